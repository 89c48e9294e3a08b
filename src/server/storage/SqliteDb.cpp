/*
 * Wraps the SQLite C API in owning C++ types that throw SqliteError on failure. SqliteDb owns one
 * connection, configured once by open, and prepare hands out SqliteStatement objects that own a
 * compiled statement. SqliteTransaction makes writers of one file within the process queue on a
 * shared mutex before BEGIN IMMEDIATE, and releases it at commit or destruction. StatementCache
 * keeps statements by their exact SQL text and resets each before handing it out again.
 */
#include "server/storage/SqliteDb.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <sqlite3.h>

#include <utility>

namespace tessaro::server {

namespace {

// With no connection handle there is no error message to read, so the fixed text is used.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}

SqliteDb::~SqliteDb()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

// The moved-from object is left with a null handle, so its destructor closes nothing; assignment
// closes its own handle first.
SqliteDb::SqliteDb(SqliteDb &&other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteDb &SqliteDb::operator=(SqliteDb &&other) noexcept
{
    if (this != &other) {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteDb SqliteDb::open(const QString &path, Mode mode)
{
    // NOMUTEX: SQLite does not serialise calls on this connection, so only one thread at a time
    // may use it.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    SqliteDb db;
    const QByteArray file = path.toUtf8();
    // A failed open can still leave a handle; db's destructor closes it as the exception leaves.
    if (sqlite3_open_v2(file.constData(), &db.m_db, flags, nullptr) != SQLITE_OK) {
        const std::string msg = db.m_db ? sqlite3_errmsg(db.m_db) : "out of memory";
        throw SqliteError("cannot open database " + file.toStdString() + ": " + msg);
    }
    sqlite3_extended_result_codes(db.m_db, 1);
    // Waits up to 10000 ms on a locked file before a statement fails with a busy error.
    sqlite3_busy_timeout(db.m_db, 10000);
    sqlite3_db_config(db.m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // WAL is recorded in the file itself, so a read-only connection uses the mode the file already
    // has.
    if (mode != Mode::ReadOnly)
        db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA foreign_keys=ON");
    // FULL: in WAL mode every commit is synced before it returns, so a save the client saw
    // succeed survives a power cut (docs/reliability.md). NORMAL only for bench/durability,
    // which measures what FULL costs.
    const bool benchNormal = qEnvironmentVariable("TESSARO_BENCH_SYNCHRONOUS") == QLatin1String("NORMAL");
    db.exec(benchNormal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    return db;
}

void SqliteDb::exec(const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw SqliteError(msg);
    }
}

SqliteStatement SqliteDb::prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    // Length -1 reads up to the terminating NUL; only the first statement of the text is compiled.
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(m_db, "prepare");
    return SqliteStatement(m_db, stmt);
}

SqliteStatement SqliteDb::prepare(const QString &sql)
{
    return prepare(sql.toUtf8().constData());
}

std::int64_t SqliteDb::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqliteStatement &SqliteStatement::bind(int pos, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, pos, value) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int pos, double value)
{
    if (sqlite3_bind_double(m_stmt, pos, value) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int pos, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local utf8 may go away after the
    // return.
    if (sqlite3_bind_text(m_stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bindBlob(int pos, const QByteArray &value)
{
    if (sqlite3_bind_blob(m_stmt, pos, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int pos)
{
    if (sqlite3_bind_null(m_stmt, pos) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than ROW or DONE throws; fail never returns.
    fail(m_db, "step");
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double SqliteStatement::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString SqliteStatement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // column_text is called before column_bytes so the length is that of the UTF-8 text; a NULL
    // value gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray SqliteStatement::blob(int col) const
{
    const void *p = sqlite3_column_blob(m_stmt, col);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

namespace {

// Writers of one database file in this process queue here instead of in SQLite's busy handler,
// which sleeps between tries: under many concurrent writers the queue keeps the file busy.
std::recursive_mutex &writerLockOf(sqlite3 *db)
{
    // Locks are never removed and each lives behind a unique_ptr, so the returned reference stays
    // valid for the life of the process; guard protects only the map.
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::recursive_mutex>> locks;
    const char *file = sqlite3_db_filename(db, "main");
    std::lock_guard lock(guard);
    auto &m = locks[file ? std::string(file) : std::string()];
    if (!m)
        m = std::make_unique<std::recursive_mutex>();
    return *m;
}

}

SqliteTransaction::SqliteTransaction(SqliteDb &db) : m_db(db), m_writers(writerLockOf(db.handle()))
{
    // The lock is taken before BEGIN IMMEDIATE; if BEGIN throws, the destructor never runs for
    // this half-built object, so the lock is released here.
    m_writers.lock();
    try {
        m_db.exec("BEGIN IMMEDIATE");
    } catch (...) {
        m_writers.unlock();
        throw;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    // ROLLBACK errors are swallowed because a destructor must not throw, least of all while an
    // exception unwinds.
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
        m_writers.unlock();
    }
}

void SqliteTransaction::commit()
{
    // If COMMIT throws, m_done stays false, so the destructor rolls back and releases the lock.
    m_db.exec("COMMIT");
    m_done = true;
    m_writers.unlock();
}

}

namespace tessaro::server {

SqliteStatement &StatementCache::operator()(const QString &sql)
{
    // Linear search by exact text; unique_ptr keeps references handed out earlier valid when the
    // vector grows.
    for (auto &[text, st] : m_statements)
        if (text == sql) {
            st->reset();
            return *st;
        }
    m_statements.emplace_back(sql, std::make_unique<SqliteStatement>(m_db.prepare(sql)));
    return *m_statements.back().second;
}

}
