#pragma once

// The server's storage interface: a database connection, its prepared statements, write
// transactions and a statement cache. Server code reaches a database only through these classes;
// the engines behind them (today SQLite, in storage/sqlite/) are the only code that includes an
// engine library. docs/storage.md states the rules.
//
// Parameters are positional: "?" in the SQL text, numbered from 1 in the order they appear. An
// engine whose own placeholders differ rewrites them when it prepares the statement.

#include "core/data/Currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaro::server {

class Dialect;
class StatementEngine;
class DatabaseEngine;

// A storage failure inside the server. It never crosses the wire: the request boundary turns it
// into a server-failure reply.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A statement from outside that a guarded read refuses (see Database::prepareGuardedRead).
class ReadRefusal : public StorageError
{
public:
    enum class Reason {
        Engine,            // the database rejected it; what() holds the engine's words
        SeveralStatements, // more than one statement
        NotAQuery,         // a statement that would write
        TimeLimit,         // it ran past its time limit
    };
    ReadRefusal(Reason reason, const std::string &message) : StorageError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

// The database system a data folder keeps its databases in (the storage settings).
enum class EngineKind { SQLite, PostgreSQL };

// Where the databases live. SQLite: one file per database in the data folder. PostgreSQL: one
// database on a server, reached through a libpq connection string; each database of the data
// folder (the system database, every account set) is a schema in it, named after the file the
// SQLite engine would use (docs/postgresql.md).
struct EngineChoice
{
    EngineKind kind = EngineKind::SQLite;
    // libpq keywords (host, port, dbname, user, sslmode ...); never a password.
    QString connection;
    // The password, read from a file or the environment; empty when libpq finds its own.
    QString password;
};

// What a column value is stored as.
enum class ValueType { Null, Integer, Real, Text, Blob };

// The table column a result column reads, empty for a computed one.
struct ColumnOrigin
{
    QString table;
    QString column;
};

// Decides what a guarded read may touch. Asked while the statement is prepared (and whenever the
// engine prepares it again), never per row.
class ReadPolicy
{
public:
    enum class Access { Allow, Deny, AsNull };
    virtual ~ReadPolicy() = default;
    // Reading `column` of `table` in `database` ("main", or the attached system database "sys");
    // `column` is empty when the table is named as a whole.
    virtual Access read(const QString &database, const QString &table, const QString &column) const = 0;
    virtual bool mayCall(const QString &function) const = 0;
};

// A prepared statement. Bind positions start at 1, columns at 0. Text and blob views stay valid
// until the next step, reset or destruction.
class Statement
{
public:
    explicit Statement(std::unique_ptr<StatementEngine> engine);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;

    Statement &bind(int pos, std::int64_t value);
    Statement &bind(int pos, int value) { return bind(pos, std::int64_t(value)); }
    Statement &bind(int pos, bool value) { return bind(pos, std::int64_t(value ? 1 : 0)); }
    // A float value; never an amount (amounts bind as Currency).
    Statement &bind(int pos, double value);
    Statement &bind(int pos, const QString &value);
    // An exact amount, stored as the engine keeps money (see docs/storage.md).
    Statement &bind(int pos, Currency value);
    Statement &bindUtf8(int pos, QByteArrayView utf8);
    // UTF-8 text bound without a copy: the bytes must stay unchanged until the statement is reset
    // and bound again, or destroyed.
    Statement &bindUtf8Unowned(int pos, QByteArrayView utf8);
    Statement &bindBlob(int pos, const QByteArray &value);
    Statement &bindNull(int pos);

    // Advances one row: true while a row is available, false when done. Throws StorageError.
    bool step();
    // Runs a statement that returns no rows.
    void run() { while (step()) {} }
    // Back to the start with no values bound.
    void reset();
    // Back to the start, keeping the values bound.
    void rewind();

    ValueType type(int col) const;
    bool isNull(int col) const { return type(col) == ValueType::Null; }
    std::int64_t int64(int col) const;
    // A float column's value; amounts are read with currency().
    double real(int col) const;
    QString text(int col) const;
    QByteArrayView textUtf8(int col) const;
    QByteArray blob(int col) const { return blobView(col).toByteArray(); }
    QByteArrayView blobView(int col) const;
    // The bytes of the value in its text or blob form.
    int bytes(int col) const;
    // The stored number read exactly: nullopt for NULL and for a value that is no number. A
    // float the engine stored is read through its shortest text, as the engine prints it.
    std::optional<Currency> currency(int col) const;

    int columnCount() const;
    QString columnName(int col) const;
    // The declared type of the column a result reads ("numeric(18,2)"), empty for computed ones.
    QString declaredType(int col) const;
    ColumnOrigin origin(int col) const;

private:
    std::unique_ptr<StatementEngine> m;
};

// One connection. Not shared between threads: each worker opens its own.
class Database
{
public:
    using Mode = OpenMode;

    Database();
    explicit Database(std::unique_ptr<DatabaseEngine> engine);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;

    // Opens a database file: write-ahead log, a busy time-out, foreign keys on, extension
    // loading off. Throws StorageError.
    static Database open(const QString &path, Mode mode = Mode::ReadWrite);
    // A read-only connection for statements that arrive from outside: defensive settings, the
    // system database at `systemDbPath` attached as "sys" (when given), and nothing runs on it
    // but guarded reads.
    static Database openReader(const QString &path, const QString &systemDbPath);

    // The dialect of the engine that open() and openReader() use.
    static const Dialect &engineDialect();

    // Chooses the engine of this process before any database is opened; the error text of a
    // PostgreSQL server that cannot be reached or used, empty on success.
    static QString chooseEngine(const EngineChoice &choice);
    static EngineKind engineKind();
    // Opens a database with the given engine whatever the choice (moving an account set).
    static Database openWith(EngineKind kind, const QString &path, Mode mode);
    // Whether a database exists, and removing and renaming whole databases (an account set made
    // under a temporary name and renamed when complete). Files for SQLite, schemas for PostgreSQL.
    static bool exists(const QString &path, EngineKind kind);
    static bool exists(const QString &path) { return exists(path, engineKind()); }
    static void remove(const QString &path);
    static void rename(const QString &from, const QString &to);

    bool isOpen() const { return m != nullptr; }
    const Dialect &dialect() const;

    // Runs one or more statements that return no rows.
    void exec(const char *sql);
    void exec(const QString &sql);
    Statement prepare(const char *sql);
    Statement prepare(const QString &sql);
    // One read-only statement from outside, checked by `policy` while it is prepared and run and
    // stopped after `timeLimitMilliseconds` (0: no limit). Only on a connection from
    // openReader(). Throws ReadRefusal.
    Statement prepareGuardedRead(const QString &sql, const ReadPolicy &policy, int timeLimitMilliseconds);

    // Rows changed by the last insert, update or delete.
    int changes() const;
    // Names the database file: connections of one file share it (the writer queue's key).
    QString fileKey() const;
    // Writes a consistent copy of the whole database to a new file at `path`.
    void copyTo(const QString &path);

private:
    std::unique_ptr<DatabaseEngine> m;
};

// Runs a block inside a write transaction; rolls back when the block throws. Writers of the same
// database in this process wait for each other in order before they begin.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    std::recursive_mutex &m_writers;
    bool m_done = false;
};

// Prepared statements kept by their text for the life of a piece of work (one audit, one save):
// the same statement run for every line is prepared once.
class StatementCache
{
public:
    explicit StatementCache(Database &db) : m_db(db) {}
    // The statement, reset and with no values bound.
    Statement &operator()(const QString &sql);

private:
    Database &m_db;
    std::vector<std::pair<QString, std::unique_ptr<Statement>>> m_statements;
};

}
