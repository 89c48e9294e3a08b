#pragma once

#include "server/rpc/Dispatcher.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro::server {

class Database;

// The first replies of requests that wrote, kept in the account set's own database under their
// request ids, each stored in the transaction of the write it answers (see RequestTransaction).
// A request sent again after a restart of the server, or from a new session of the client, is
// answered from here instead of running again. Rows older than the retention period go.
namespace StoredReplies {

struct Entry
{
    QByteArray requestId;
    int employeeNo = 0;
    QString method;
    QByteArray fingerprint; // see fingerprint()
    RpcResponse response;
};

// The table and its index, in portable SQL; run by the account-set schema on creation and on
// every start.
void createTable(Database &db);
std::optional<Entry> find(Database &db, const QByteArray &requestId);
// Inside the request's transaction. Now and then also removes rows older than `retentionDays`.
void store(Database &db, const Entry &entry, int retentionDays);
// Removes rows older than `retentionDays`; returns how many.
int prune(Database &db, int retentionDays);

// The fingerprint of a request: SHA-256 of its method and its encoded parameters, which the
// caller gives with the session code and passwords blanked, so that the same request sent from
// another session of the same employee is recognised and nothing derived from a password is
// stored.
QByteArray fingerprint(QStringView method, QByteArrayView request);

}

}
