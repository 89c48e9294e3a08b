/*
 * Rewrites short display texts: it swaps a trailing bracketed part, turns dated text into dash
 * form and measures width in character cells, each from a view into a new value.
 */
#include "core/util/TextFormatting.h"

namespace tessaro {

QString ReplaceBracketSuffix(QStringView text, QStringView suffix)
{
    // The last "(" is used, so "A(b)(c)" with suffix "d" gives "A(b)(d)"; anything after that
    // bracket is dropped too.
    const qsizetype at = text.lastIndexOf(u'(');
    QString result = (at < 0 ? text : text.left(at)).toString();
    result.append(u'(').append(suffix).append(u')');
    return result;
}

QString DateTextToDashes(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'年' || c == u'月')
            result.append(u'-');
        else if (c != u'日')
            result.append(c);
    }
    return result;
}

int TextDisplayWidth(QStringView text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate counts as a pair only when a low surrogate follows it; a lone one falls
        // through to the code test and counts 2, being above 254.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            width += 2;
        } else {
            width += c.unicode() > 254 ? 2 : 1;
        }
    }
    return width;
}

}
