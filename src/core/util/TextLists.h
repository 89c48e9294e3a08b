#pragma once

#include <QString>
#include <QStringView>

namespace tessaro {

// Building texts piece by piece and walking delimited lists ("a,b,c").

// text := text + piece
void AppendText(QString &text, QStringView piece);
// text := piece + text
void PrependText(QString &text, QStringView piece);
// text := text + separator + item; the separator only when the text was not empty.
void AppendWithSeparator(QString &text, QStringView separator, QStringView item);
// text := item + separator + text; the separator only when the text was not empty.
void PrependWithSeparator(QString &text, QStringView separator, QStringView item);

// Which answer a TakeHead call gives.
enum class TakeHeadAnswer {
    HeadNotEmpty,    // whether the head taken is not empty (the form list loops use)
    DelimiterFound,  // whether the delimiter occurred in the list
};

// Takes the head off a delimited list. When the delimiter occurs, `head` becomes the part
// before its first occurrence and `list` keeps the part after it; otherwise `head` becomes the
// whole list and `list` becomes empty. An empty delimiter never occurs.
//
// The default form answers whether the head is not empty, so a loop
//     while (TakeHead(list, u",", head)) ...
// ends at the first empty item: "a,,b" yields only "a".
bool TakeHead(QString &list, QStringView delimiter, QString &head,
              TakeHeadAnswer answer = TakeHeadAnswer::HeadNotEmpty);

// The part before the first occurrence of the delimiter; the whole text when it does not occur.
QString TextBefore(QStringView text, QStringView delimiter);
// The part after the last occurrence of the delimiter; the whole text when it does not occur.
QString TextAfterLast(QStringView text, QChar delimiter);
// The number of TakeHead steps that empty the text: "" 0, "a" 1, "a;b" 2, "a;" 1, "a;;b" 3.
int CountParts(QStringView text, QStringView delimiter);
// Whether separator + item + separator occurs in separator + list + separator.
bool ListContains(QStringView list, QStringView item, QStringView separator);

}
