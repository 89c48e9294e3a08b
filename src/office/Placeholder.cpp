/*
 * Splits a "{n:Caption}suffix" cell text into band digit, caption and suffix, or gives nothing for
 * text of any other shape.
 */
#include "office/Placeholder.h"

namespace tessaro::office {

std::optional<Placeholder> parsePlaceholder(const QString &text)
{
    if (text.size() < 5 || text[0] != u'{' || text[2] != u':')
        return std::nullopt;
    const char16_t digit = text[1].unicode();
    if (digit < u'0' || digit > u'4')
        return std::nullopt;
    const qsizetype close = text.indexOf(u'}', 3);
    // The search starts at index 3, so close equal to 3 means an empty caption, as in "{1:}".
    if (close <= 3)
        return std::nullopt;
    Placeholder p;
    p.band = digit - u'0';
    p.caption = text.mid(3, close - 3);
    p.suffix = text.mid(close + 1);
    // "{1:a{b}" is refused because its caption "a{b" holds a brace.
    if (p.caption.contains(u'{'))
        return std::nullopt;
    return p;
}

}
