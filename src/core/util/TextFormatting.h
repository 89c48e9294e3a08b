#pragma once

#include <QString>
#include <QStringView>

namespace tessaro {

// Small rewrites of display texts.

// The text cut before its last "(" (when it has one) followed by "(" + suffix + ")":
// "Name(old)" and "Name" with suffix "new" both give "Name(new)".
QString ReplaceBracketSuffix(QStringView text, QStringView suffix);
// "年" and "月" replaced by "-", "日" removed: "2020年1月2日" gives "2020-1-2".
QString DateTextToDashes(QStringView text);
// The width of a text in character cells: every character counts once, a character whose code
// is above 254 twice. A character outside the basic plane (a surrogate pair) is one wide
// character.
int TextDisplayWidth(QStringView text);

}
