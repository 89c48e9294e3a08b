#pragma once

#include "server/storage/Database.h"

#include <QString>

namespace tessaro::server {

// The calling thread's own connection to a database file, opened on first use and kept for the
// life of the thread. Workers never share connections.
Database &threadConnection(const QString &path);

// Closes the calling thread's connection to `path`, if any (before a file is removed or replaced).
void closeThreadConnection(const QString &path);

}
