#pragma once

#include "server/storage/Engine.h"

namespace tessaro::server::sqlite {

// The SQLite engine: a database file opened as Database::open and Database::openReader say.
std::unique_ptr<DatabaseEngine> open(const QString &path, OpenMode mode);
std::unique_ptr<DatabaseEngine> openReader(const QString &path, const QString &systemDbPath);
const Dialect &dialect();

}
