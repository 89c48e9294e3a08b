#pragma once

#include "server/storage/Engine.h"

namespace tessaro::server::postgres {

// The PostgreSQL engine: every database of a data folder is a schema of one PostgreSQL database
// (docs/postgresql.md). configure() runs once before anything is opened.
QString configure(const EngineChoice &choice);
// `where`: another PostgreSQL database than the configured one.
std::unique_ptr<DatabaseEngine> open(const QString &path, OpenMode mode, const EngineChoice *where = nullptr);
std::unique_ptr<DatabaseEngine> openReader(const QString &path, const QString &systemDbPath);
const Dialect &dialect();

// The schema that holds the database SQLite would keep in the file at `path`.
QString schemaOf(const QString &path);
bool exists(const QString &path);
void remove(const QString &path);
void rename(const QString &from, const QString &to);

// A statement as PostgreSQL runs it: "?" and "?n" placeholders become "$n", and names written
// with capitals but without quotes are quoted, so that they keep their case as on SQLite
// (PostgreSQL would fold them to lower case). Literals, quoted names, comments and
// dollar-quoted bodies are kept as written; `count` receives the highest parameter number.
QByteArray postgresText(const QByteArray &sql, int *count);

}
