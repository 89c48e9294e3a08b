#pragma once

#include <QString>
#include <QTextStream>

namespace tessaro::server {

class ServerContext;

// tessaro-server move-account-set NAME --to postgresql: copies one account set of a SQLite data
// folder into the PostgreSQL database of the folder's settings (storage/connection) in one
// transaction, checks every table's row count and that verify finds the same on both sides,
// and only then registers it there. The SQLite file stays where it is. When every account set of
// the folder is on PostgreSQL, the settings file is switched to storage/engine=postgresql.
// Returns the exit code.
int moveAccountSet(ServerContext &sqlite, const QString &settingsFile, const QString &name, QTextStream &out, QTextStream &err);

}
