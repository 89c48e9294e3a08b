/*
 * Builds texts by appending or prepending pieces with optional separators, and walks delimited
 * lists. TakeHead consumes its list in place, while TextBefore, TextAfterLast, CountParts and
 * ListContains only read. No function keeps state between calls.
 */
#include "core/util/TextLists.h"

namespace tessaro {

void AppendText(QString &text, QStringView piece)
{
    text.append(piece);
}

void PrependText(QString &text, QStringView piece)
{
    text.prepend(piece);
}

void AppendWithSeparator(QString &text, QStringView separator, QStringView item)
{
    if (!text.isEmpty())
        text.append(separator);
    text.append(item);
}

void PrependWithSeparator(QString &text, QStringView separator, QStringView item)
{
    if (!text.isEmpty())
        text.prepend(separator);
    text.prepend(item);
}

bool TakeHead(QString &list, QStringView delimiter, QString &head, TakeHeadAnswer answer)
{
    // An empty delimiter is treated as absent, because indexOf of an empty view would match at 0
    // and leave the list unchanged on every step.
    const qsizetype at = delimiter.isEmpty() ? -1 : list.indexOf(delimiter);
    if (at < 0) {
        head = list;
        list.clear();
    } else {
        head = list.left(at);
        // The delimiter goes with the head, so "a;b" leaves "b".
        list.remove(0, at + delimiter.size());
    }
    // With DelimiterFound the answer is true even for an empty head: ";b" gives head "" and true.
    return answer == TakeHeadAnswer::DelimiterFound ? at >= 0 : !head.isEmpty();
}

QString TextBefore(QStringView text, QStringView delimiter)
{
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return (at < 0 ? text : text.left(at)).toString();
}

QString TextAfterLast(QStringView text, QChar delimiter)
{
    const qsizetype at = text.lastIndexOf(delimiter);
    return (at < 0 ? text : text.mid(at + 1)).toString();
}

int CountParts(QStringView text, QStringView delimiter)
{
    // Each step takes one head: everything up to and including the next delimiter.
    if (delimiter.isEmpty())
        return text.isEmpty() ? 0 : 1;
    int count = 0;
    qsizetype from = 0;
    // A trailing delimiter ends the loop because from reaches the size: "a;" stops after one
    // count.
    while (from < text.size()) {
        ++count;
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        from = at + delimiter.size();
    }
    return count;
}

bool ListContains(QStringView list, QStringView item, QStringView separator)
{
    QString haystack;
    haystack.reserve(list.size() + 2 * separator.size());
    // Wrapping both sides in separators matches whole items only: item "b" in "ab,c" looks for
    // ",b," in ",ab,c," and fails.
    haystack.append(separator).append(list).append(separator);
    QString needle;
    needle.reserve(item.size() + 2 * separator.size());
    needle.append(separator).append(item).append(separator);
    return haystack.contains(needle);
}

}
