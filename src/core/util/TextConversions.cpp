/*
 * Converts texts to integers, amounts and Booleans, and Booleans to texts. ParseInt64Text is the
 * strict parser that the integer conversions share; TextToInt and TextToInt64 turn its failure,
 * and for int an out-of-range value, into 0, and TextToCurrency does the same with
 * Currency::parse.
 */
#include "core/util/TextConversions.h"

#include <limits>

namespace tessaro {

std::optional<std::int64_t> ParseInt64Text(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // A sign alone, or an empty text, holds no number.
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number: its range holds the magnitude of the int64 minimum.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // GCC and Clang overflow built-ins: any step leaving the int64 range makes the whole text
        // fail.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - u'0', &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // "-9223372036854775808" ends at the minimum and is returned above, while
    // "9223372036854775808" also reaches it but cannot be negated.
    if (value == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return -value;
}

int TextToInt(QStringView text)
{
    const auto value = ParseInt64Text(text);
    // "3000000000" parses as an int64 but exceeds the int range, so it gives 0.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return 0;
    return int(*value);
}

std::int64_t TextToInt64(QStringView text)
{
    return ParseInt64Text(text).value_or(0);
}

Currency TextToCurrency(QStringView text)
{
    return Currency::parse(text).value_or(Currency());
}

QString BoolToBitText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString BoolToFlagText(bool value)
{
    return value ? QStringLiteral("1") : QString();
}

namespace {

// "false" in any mix of ASCII letter cases.
bool isFalseWord(QStringView text)
{
    constexpr char16_t Word[] = u"false";
    if (text.size() != 5)
        return false;
    for (qsizetype i = 0; i < 5; ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != Word[i])
            return false;
    }
    return true;
}

}

bool TextToBool(QStringView text)
{
    // The text is not trimmed, so " 0" with a leading blank is true.
    return !(text.isEmpty() || text == u"0" || isFalseWord(text) || text == u"否");
}

}
