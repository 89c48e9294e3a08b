#pragma once

#include <QString>

namespace tessaro {

class DataSet;
struct LoginState;

// The edition of this build: a row of the system table "frmApplicationType" (docs/client-start.md).
inline constexpr const char *BuildApplicationTypeCode = "Standard";

// Codes of the standalone tool editions: they turn the main window into one tool panel and do
// not log in.
bool IsStandaloneToolApplicationType(const QString &applicationTypeCode);

// Copies the row of `code` (compared ignoring case) of the "frmApplicationType" rows into the
// login state: code, name, the three goods flags (and colour-or-size), "ExeFileName" and
// "TestDatabase". False, leaving the state alone, when there is no such row.
bool InitApplicationTypeFrom(const DataSet &rows, const QString &code, LoginState &state);

// The start-up step: reads the cached "frmApplicationType" file of the system-data folder and
// applies the build's row to the process-wide login state. False when the file cannot be read
// or holds no row of the build's code.
bool InitApplicationType();

}
