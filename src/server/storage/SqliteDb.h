#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <mutex>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tessaro::server {

// An SQLite failure inside the server. It never crosses the wire: the request boundary turns it
// into a server-failure reply.
class SqliteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SqliteStatement;

// One SQLite connection. Not shared between threads: each worker opens its own.
class SqliteDb
{
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;
    SqliteDb(SqliteDb &&other) noexcept;
    SqliteDb &operator=(SqliteDb &&other) noexcept;

    // Opens the file in WAL mode with a busy time-out and foreign keys on; extension loading stays
    // off. Throws SqliteError.
    static SqliteDb open(const QString &path, Mode mode = Mode::ReadWrite);

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    void exec(const char *sql);
    SqliteStatement prepare(const char *sql);
    SqliteStatement prepare(const QString &sql);
    std::int64_t lastInsertRowId() const;
    int changes() const;

private:
    sqlite3 *m_db = nullptr;
};

// A prepared statement; bind positions start at 1 as in SQLite.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;

    SqliteStatement &bind(int pos, std::int64_t value);
    SqliteStatement &bind(int pos, int value) { return bind(pos, std::int64_t(value)); }
    SqliteStatement &bind(int pos, bool value) { return bind(pos, std::int64_t(value ? 1 : 0)); }
    SqliteStatement &bind(int pos, double value);
    SqliteStatement &bind(int pos, const QString &value);
    SqliteStatement &bindBlob(int pos, const QByteArray &value);
    SqliteStatement &bindNull(int pos);

    // Advances one row: true while a row is available, false when done. Throws on error.
    bool step();
    // Runs a statement that returns no rows.
    void run() { while (step()) {} }
    void reset();

    bool isNull(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    int columnCount() const;
    QString columnName(int col) const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs a block inside BEGIN IMMEDIATE ... COMMIT; rolls back when the block throws. Writers of
// the same file in this process wait for each other in order before they begin.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDb &db);
    ~SqliteTransaction();
    void commit();

private:
    SqliteDb &m_db;
    std::recursive_mutex &m_writers;
    bool m_done = false;
};

// Prepared statements kept by their text for the life of a piece of work (one audit, one save):
// the same statement run for every line is prepared once.
class StatementCache
{
public:
    explicit StatementCache(SqliteDb &db) : m_db(db) {}
    // The statement, reset and with no values bound.
    SqliteStatement &operator()(const QString &sql);

private:
    SqliteDb &m_db;
    std::vector<std::pair<QString, std::unique_ptr<SqliteStatement>>> m_statements;
};

}
