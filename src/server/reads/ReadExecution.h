#pragma once

#include "server/reads/ModuleReadQuery.h"

#include <QByteArray>
#include <QString>

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::server {

// The limits of one read (settings [reads]).
struct ReadLimits
{
    int maxRows = 1000000;        // more rows are refused (0: no limit)
    int timeLimitMilliseconds = 60000;  // a statement running longer is stopped and refused
    qint64 maxBytes = 256ll * 1024 * 1024;  // a reply of more value bytes is refused (0: no limit)
};

struct ReadMask;

struct ReadResult
{
    QByteArray packet;  // the unpacked data packet
    int rows = 0;
};

// Runs one read statement on an account-set database (SQLite) through the calling thread's
// read-only connection to it: the system database is attached as "sys"; extension loading is
// off; an authorizer allows reading and the listed functions only, so nothing but a single
// SELECT can run, and never on the server's own tables of the system database (sessions,
// account-set registry); a progress handler stops a statement that passes the time limit. Rows go
// straight into a packet, typed by the declared column types and the statement's result types.
// The mask (when given) decides further: the system tables it lists are the only ones readable;
// its hidden columns read as NULL wherever the statement names them; values that come from a
// secret column, under any name, are sent as "" (empty) or the password marker. Throws
// RpcRefusal 422 for a statement the database refuses, a time-out and a result over the row or
// byte limit.
ReadResult runModuleRead(const QString &accountSetPath, const QString &systemDbPath, const ModuleReadQuery &query,
                         const ReadLimits &limits, const ReadMask *mask = nullptr);

class CallContext;
// One read of a module table for the session's account set, with the limits of the settings:
// authorised for the session's employee (authorizeRead), composed, checked, run read-only with
// the employee's mask. Returns the unpacked packet.
QByteArray readModuleRows(CallContext &c, const ModuleReadRequest &request);

// The marker sent in place of a stored secret (an employee's password hash).
inline const QString SecretMarker = QStringLiteral("********");

// Makes sure the placeholder tables of the null-reference statements ("TempTable",
// "TempTableCheckBox", "TempTableInteger") exist in an account-set database with every column
// and row the metadata needs. Runs once per database file and process; thread-safe.
class Database;
void ensurePlaceholderTables(Database &db, const QString &path, const ModuleRegistry &registry);

}
