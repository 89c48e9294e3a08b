#include "server/storage/ThreadConnections.h"

#include <map>

namespace tessaro::server {

namespace {
thread_local std::map<QString, SqliteDb> t_connections;
}

SqliteDb &threadConnection(const QString &path)
{
    auto it = t_connections.find(path);
    if (it == t_connections.end())
        it = t_connections.emplace(path, SqliteDb::open(path, SqliteDb::Mode::ReadWrite)).first;
    return it->second;
}

void closeThreadConnection(const QString &path)
{
    t_connections.erase(path);
}

}
