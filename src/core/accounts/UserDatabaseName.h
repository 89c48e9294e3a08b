#pragma once

#include <QString>

namespace tessaro {

// Rules for account-set names. The name becomes a file name on the server, so the server applies
// the same rules before it touches the file system.
inline constexpr int MaxUserDatabaseNameLength = 8;

// Trimmed and lower-cased, as it is sent and stored.
QString NormalizeUserDatabaseName(const QString &name);

// Returns the accumulated message text, empty when the (already normalised) name is valid:
// required, at most eight characters, starting with a letter, ASCII letters and digits only.
// The Chinese pieces pass through `translate` one by one.
QString ValidateUserDatabaseName(const QString &name, QString (*translate)(const QString &) = nullptr);

// True when the normalised name passes every rule.
bool IsValidUserDatabaseName(const QString &name);

}
