#pragma once

#include <QString>

namespace tessaro {

// Settings access used by every part that keeps local settings. Each call opens the file anew,
// so a change made by another window (or by hand) is seen at once. The format is that of
// IniFile (docs/ini-files.md).

// The value of one key; empty when the file, the section or the key is missing or the file
// cannot be read.
QString ReadIniText(const QString &fileName, const QString &section, const QString &key);

// A stored Boolean: false when the value, lower-cased, is "false", "0", "否" or empty (also a
// missing key); true otherwise ("1", "yes", "true" ...). Booleans are written as "1" and "0".
bool ReadIniBool(const QString &fileName, const QString &section, const QString &key);

// Stores the text under the key. Nothing is written when the key already holds this text (as it
// would be read back: blanks around a value are not kept); otherwise every other line of the
// file stays as it was and the file is replaced atomically, so a crash never leaves half a file.
// A missing file (and its folder) is created; an empty text stores the key with an empty value.
// Returns false, leaving the file alone, when the text or a name holds a line break (or cannot
// be stored otherwise, see IniFile::isWritable), when an existing file cannot be read, or when
// the write fails.
bool WriteIniText(const QString &fileName, const QString &section, const QString &key, const QString &text);

}
