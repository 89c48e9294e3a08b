#pragma once

#include "server/storage/Database.h"

#include <QString>

#include <functional>

namespace tessaro::server {

// The calling thread's own connection to a database file, opened on first use and kept for the
// life of the thread. Workers never share connections.
//
// On a database server (PostgreSQL) a connection is instead lent to the thread until its request
// ends (RequestConnections): a process then holds about as many connections as it runs requests
// at once, not one per client connection's thread, and the idle ones wait for the next request.
Database &threadConnection(const QString &path);

// The connection lent to the calling thread under `key` for the rest of its request: the same one
// on every call until the request ends, taken from the idle ones of the process or opened by
// `open`. Outside a request (commands, background threads) the thread keeps it.
Database &lentConnection(const QString &key, const std::function<Database()> &open);

// Closes the calling thread's connection to `path`, if any (before a file is removed or replaced),
// and every idle one of the process whose key names it.
void closeThreadConnection(const QString &path);

// Gives the connections lent to the calling thread back when a request ends. Nested (a request
// that runs itself again inside, as a request with an id does), only the outermost gives back.
class RequestConnections
{
public:
    RequestConnections();
    ~RequestConnections();
    RequestConnections(const RequestConnections &) = delete;
    RequestConnections &operator=(const RequestConnections &) = delete;
};

// Idle lent connections a process keeps at most (the oldest is closed first).
constexpr int IdleLentConnections = 16;

}
