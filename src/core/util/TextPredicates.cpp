/*
 * Tests whether every character of a text falls in a class. All of them use allOf, which rejects
 * empty text and stops at the first character that fails. The exception is IsInt64Text, which
 * defers to ParseInt64Text.
 */
#include "core/util/TextPredicates.h"

#include "core/util/TextConversions.h"

namespace tessaro {

namespace {

bool isAsciiLetter(char16_t c)
{
    // Raw UTF-16 code units are compared, so full-width and other non-ASCII letters fail.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

template <typename Pred>
bool allOf(QStringView text, Pred pred)
{
    // Rejecting "" here makes every class test false for an empty text.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!pred(c.unicode()))
            return false;
    }
    return true;
}

}

bool IsLettersOnly(QStringView text)
{
    return allOf(text, isAsciiLetter);
}

bool IsDigitsOnly(QStringView text)
{
    return allOf(text, isAsciiDigit);
}

bool IsLettersOrDigits(QStringView text)
{
    return allOf(text, [](char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

bool IsIdentifierText(QStringView text)
{
    return allOf(text, [](char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; });
}

bool IsPrintableAscii(QStringView text)
{
    return allOf(text, [](char16_t c) { return c >= 33 && c <= 126; });
}

bool IsInt64Text(QStringView text)
{
    return ParseInt64Text(text).has_value();
}

}
