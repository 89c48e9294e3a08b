#pragma once

#include <QString>

namespace tessaro::server {

// A table or column name as a quoted SQL identifier (a double quote inside is doubled), the same
// on SQLite and PostgreSQL.
inline QString quotedIdentifier(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

}
