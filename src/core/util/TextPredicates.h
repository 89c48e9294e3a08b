#pragma once

#include <QStringView>

namespace tessaro {

// Character-class tests on whole texts. Each is false for an empty text.

// Every character an ASCII letter A-Z or a-z.
bool IsLettersOnly(QStringView text);
// Every character a digit 0-9 (ASCII only; no sign).
bool IsDigitsOnly(QStringView text);
// Every character an ASCII letter or digit.
bool IsLettersOrDigits(QStringView text);
// Every character an ASCII letter, digit or "_"; a leading digit is accepted.
bool IsIdentifierText(QStringView text);
// Every character code from 33 to 126: no blank, no control character, nothing beyond ASCII.
bool IsPrintableAscii(QStringView text);

// Whether the text reads as a signed 64-bit integer: optional blanks around it, an optional
// "+" or "-", then ASCII digits only, with the value inside the int64 range.
bool IsInt64Text(QStringView text);

}
