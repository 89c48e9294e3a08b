/*
 * Opens SQLite connections and wraps their prepared statements behind the engine interfaces.
 * Writer connections come from open() and run any SQL through exec() and prepare(). Reader
 * connections come from openReader() and carry a Guard that the authorizer and the progress
 * handler read. prepareGuardedRead puts a ReadPolicy and an optional deadline into that Guard.
 * Destroying the returned statement clears the Guard again, so the connection refuses everything
 * between reads. The Guard holds one policy, so it belongs to the most recently prepared guarded
 * statement.
 */
#include "server/storage/sqlite/SqliteEngine.h"

#include "server/storage/sqlite/SqliteDialect.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <utility>

namespace tessaro::server::sqlite {

namespace {

// Always throws. A null db means no connection handle exists to ask for a message.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw StorageError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// ---------------------------------------------------------------- guarded reads

// The policy of the statement being prepared or run on a reader connection; none between reads,
// when the authorizer refuses everything.
struct Guard
{
    // A null policy makes authorize deny every action.
    const ReadPolicy *policy = nullptr;
    // Meaningful only while limited is true.
    std::chrono::steady_clock::time_point until;
    bool limited = false;
    // Set by progress so that step can report a time-out rather than a plain engine error.
    bool expired = false;
};

// SQLite calls this while compiling a statement. Only SELECT itself, column reads judged by the
// policy (database, table in arg1, column in arg2) and functions named in arg2 that mayCall
// accepts can pass. Every other action is denied, as is everything when no policy is set,
// including exec and prepare on a reader connection.
int authorize(void *data, int action, const char *arg1, const char *arg2, const char *database, const char *)
{
    const auto *guard = static_cast<const Guard *>(data);
    if (!guard->policy)
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_SELECT: return SQLITE_OK;
    case SQLITE_READ:
        switch (guard->policy->read(QString::fromUtf8(database), QString::fromUtf8(arg1), QString::fromUtf8(arg2))) {
        case ReadPolicy::Access::Allow: return SQLITE_OK;
        // SQLITE_IGNORE makes SQLite read the column as NULL instead of failing the statement.
        case ReadPolicy::Access::AsNull: return SQLITE_IGNORE;
        case ReadPolicy::Access::Deny: return SQLITE_DENY;
        }
        return SQLITE_DENY;
    case SQLITE_FUNCTION: return arg2 && guard->policy->mayCall(QString::fromUtf8(arg2)) ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// Registered to run every 1000 virtual-machine steps. A nonzero return interrupts the statement,
// and step then sees SQLITE_INTERRUPT.
int progress(void *data)
{
    auto *guard = static_cast<Guard *>(data);
    if (guard->limited && std::chrono::steady_clock::now() >= guard->until) {
        guard->expired = true;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- statements

class SqliteStatement final : public StatementEngine
{
public:
    // Owns stmt and finalizes it in the destructor. guard is non-null only for statements from
    // prepareGuardedRead.
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, Guard *guard = nullptr) : m_db(db), m_stmt(stmt), m_guard(guard) {}
    ~SqliteStatement() override
    {
        sqlite3_finalize(m_stmt);
        if (m_guard) {
            // The reader goes back to refusing everything until the next guarded read.
            m_guard->policy = nullptr;
            m_guard->limited = false;
        }
    }

    void bindInt64(int pos, std::int64_t value) override { check(sqlite3_bind_int64(m_stmt, pos, value)); }
    void bindDouble(int pos, double value) override { check(sqlite3_bind_double(m_stmt, pos, value)); }
    // For example, an amount of exactly 12 binds as integer 12, while a fractional amount goes
    // through its decimal text to the nearest double.
    void bindCurrency(int pos, Currency value) override
    {
        // Money is a REAL in SQLite: a whole amount goes in as an integer, any other as the double
        // nearest to its exact decimal text.
        if (value.raw() % Currency::Scale == 0)
            check(sqlite3_bind_int64(m_stmt, pos, value.integerPart()));
        else
            check(sqlite3_bind_double(m_stmt, pos, value.toString().toLatin1().toDouble()));
    }
    void bindText(int pos, QByteArrayView utf8, bool copy) override
    {
        // An empty view may have a null data pointer. Passing "" binds an empty string rather than
        // NULL. With copy false, the caller keeps the bytes alive while they stay bound.
        check(sqlite3_bind_text(m_stmt, pos, utf8.data() ? utf8.data() : "", int(utf8.size()),
                                copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
    }
    void bindBlob(int pos, QByteArrayView bytes) override
    {
        // Blobs are always copied by SQLite, so the caller's buffer may go away at once.
        check(sqlite3_bind_blob(m_stmt, pos, bytes.data() ? bytes.data() : "", int(bytes.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int pos) override { check(sqlite3_bind_null(m_stmt, pos)); }

    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        if (m_guard) {
            // Extended result codes are on, so the low byte is masked off to recognise any
            // interrupt variant.
            if (m_guard->expired || (rc & 0xff) == SQLITE_INTERRUPT)
                throw ReadRefusal(ReadRefusal::Reason::TimeLimit, "time limit");
            throw ReadRefusal(ReadRefusal::Reason::Engine, sqlite3_errmsg(m_db));
        }
        fail(m_db, "step");
    }
    // sqlite3_reset keeps bound values. clearBindings additionally sets every parameter to NULL.
    void reset(bool clearBindings) override
    {
        sqlite3_reset(m_stmt);
        if (clearBindings)
            sqlite3_clear_bindings(m_stmt);
    }

    ValueType type(int col) const override
    {
        switch (sqlite3_column_type(m_stmt, col)) {
        case SQLITE_INTEGER: return ValueType::Integer;
        case SQLITE_FLOAT: return ValueType::Real;
        case SQLITE_BLOB: return ValueType::Blob;
        case SQLITE_NULL: return ValueType::Null;
        // SQLITE_TEXT lands here.
        default: return ValueType::Text;
        }
    }
    std::int64_t int64(int col) const override { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const override { return sqlite3_column_double(m_stmt, col); }
    QByteArrayView textUtf8(int col) const override
    {
        // Text is fetched before sqlite3_column_bytes so that the byte count matches the UTF-8
        // form just produced. A NULL column yields a null pointer and so an empty view.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, col)) : QByteArrayView();
    }
    QByteArrayView blob(int col) const override
    {
        const void *p = sqlite3_column_blob(m_stmt, col);
        return p ? QByteArrayView(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col)) : QByteArrayView();
    }
    int bytes(int col) const override { return sqlite3_column_bytes(m_stmt, col); }
    std::optional<Currency> currency(int col) const override
    {
        switch (sqlite3_column_type(m_stmt, col)) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_INTEGER: return Currency::fromUnits(sqlite3_column_int64(m_stmt, col));
        case SQLITE_FLOAT: {
            // The shortest text of the stored double, read exactly; a tiny or huge one that SQLite
            // prints with an exponent is read to four places.
            if (auto exact = Currency::parse(QString::fromLatin1(textUtf8(col))))
                return exact;
            return Currency::parse(QString::number(sqlite3_column_double(m_stmt, col), 'f', 4));
        }
        // Text and blob columns are parsed from their text, and what parse does with unparsable
        // text decides the result.
        default: return Currency::parse(QString::fromUtf8(textUtf8(col)));
        }
    }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int col) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, col)); }
    QString declaredType(int col) const override { return QString::fromUtf8(sqlite3_column_decltype(m_stmt, col)); }
    ColumnOrigin origin(int col) const override
    {
        const char *table = sqlite3_column_table_name(m_stmt, col);
        const char *column = sqlite3_column_origin_name(m_stmt, col);
        // Expressions and computed result columns have no source table or column, and they get an
        // empty origin.
        if (!table || !column)
            return {};
        return {QString::fromUtf8(table), QString::fromUtf8(column)};
    }

private:
    // Guarded statements report bind errors as a ReadRefusal, and others throw StorageError.
    void check(int rc)
    {
        if (rc == SQLITE_OK)
            return;
        if (m_guard)
            throw ReadRefusal(ReadRefusal::Reason::Engine, sqlite3_errmsg(m_db));
        fail(m_db, "bind");
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    Guard *m_guard;
};

// ---------------------------------------------------------------- connections

class SqliteDatabase final : public DatabaseEngine
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase() override
    {
        // close_v2 defers the actual close until every statement still open on the connection has
        // been finalized.
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    static std::unique_ptr<SqliteDatabase> open(const QString &path, OpenMode mode)
    {
        // NOMUTEX disables SQLite's own locking, so each connection must be used by one thread at
        // a time.
        int flags = SQLITE_OPEN_NOMUTEX;
        switch (mode) {
        case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
        }
        auto db = std::make_unique<SqliteDatabase>();
        const QByteArray file = path.toUtf8();
        if (sqlite3_open_v2(file.constData(), &db->m_db, flags, nullptr) != SQLITE_OK) {
            const std::string msg = db->m_db ? sqlite3_errmsg(db->m_db) : "out of memory";
            throw StorageError("cannot open database " + file.toStdString() + ": " + msg);
        }
        sqlite3_extended_result_codes(db->m_db, 1);
        // Waits up to 10000 ms for a lock before a call fails with busy.
        sqlite3_busy_timeout(db->m_db, 10000);
        sqlite3_db_config(db->m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // Switching the journal mode writes to the database file, which a read-only connection
        // cannot do.
        if (mode != OpenMode::ReadOnly)
            db->exec("PRAGMA journal_mode=WAL");
        // Foreign-key enforcement is a per-connection setting and is off by default in SQLite, so
        // every connection sets it.
        db->exec("PRAGMA foreign_keys=ON");
        // FULL: in WAL mode every commit is synced before it returns, so a save the client saw
        // succeed survives a power cut (docs/reliability.md). NORMAL only for bench/durability,
        // which measures what FULL costs.
        const bool benchNormal = qEnvironmentVariable("TESSARO_BENCH_SYNCHRONOUS") == QLatin1String("NORMAL");
        db->exec(benchNormal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        return db;
    }

    static std::unique_ptr<SqliteDatabase> openReader(const QString &path, const QString &systemDbPath)
    {
        auto db = std::make_unique<SqliteDatabase>();
        if (sqlite3_open_v2(path.toUtf8().constData(), &db->m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw StorageError(std::string("cannot open for reading: ") + (db->m_db ? sqlite3_errmsg(db->m_db) : "out of memory"));
        sqlite3_extended_result_codes(db->m_db, 1);
        sqlite3_busy_timeout(db->m_db, 10000);
        sqlite3_db_config(db->m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // Defensive mode blocks statements that could corrupt the file. Turning trusted_schema off
        // stops views and triggers from calling functions not marked innocuous.
        sqlite3_db_config(db->m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db->m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // The attach must run before the authorizer is installed, because the authorizer denies
        // ATTACH. Its tables then show up under the database name sys in authorize.
        if (!systemDbPath.isEmpty()) {
            sqlite3_stmt *attach = nullptr;
            if (sqlite3_prepare_v2(db->m_db, "ATTACH DATABASE ? AS sys", -1, &attach, nullptr) == SQLITE_OK) {
                const QByteArray file = systemDbPath.toUtf8();
                sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
                sqlite3_step(attach);
            }
            sqlite3_finalize(attach);
        }
        // From here on the connection runs nothing but single guarded SELECT statements.
        db->m_guard = std::make_unique<Guard>();
        sqlite3_set_authorizer(db->m_db, authorize, db->m_guard.get());
        return db;
    }

    const Dialect &dialect() const override { return SqliteDialect::instance(); }

    void exec(const QByteArray &sql) override { exec(sql.constData()); }

    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw StorageError(msg);
        }
    }

    // Unguarded. On a reader connection, the authorizer's null policy makes the prepare fail.
    std::unique_ptr<StatementEngine> prepare(const QByteArray &sql) override
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail(m_db, "prepare");
        return std::make_unique<SqliteStatement>(m_db, stmt);
    }

    std::unique_ptr<StatementEngine> prepareGuardedRead(const QByteArray &sql, const ReadPolicy &policy,
                                                        int timeLimitMilliseconds) override
    {
        if (!m_guard)
            throw StorageError("a guarded read needs a reader connection");
        // The policy is in force while the statement is prepared (and re-prepared) and run; the
        // statement takes it away again when it is destroyed.
        m_guard->policy = &policy;
        m_guard->expired = false;
        m_guard->limited = false;
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail);
        // The statement object is created before any check, so a throw below destroys it. That
        // finalizes stmt and clears the policy.
        auto st = std::make_unique<SqliteStatement>(m_db, stmt, m_guard.get());
        if (rc != SQLITE_OK || !stmt)
            throw ReadRefusal(ReadRefusal::Reason::Engine, sqlite3_errmsg(m_db));
        // The tail is the text after the first statement. For example, "SELECT 1;" passes, but
        // "SELECT 1; SELECT 2" or "SELECT 1; -- x" is refused.
        if (tail && QByteArray(tail).trimmed().size() > 0)
            throw ReadRefusal(ReadRefusal::Reason::SeveralStatements, "several statements");
        // Catches writes that the authorizer alone would not reject at this point, such as
        // statements that modify data.
        if (!sqlite3_stmt_readonly(stmt))
            throw ReadRefusal(ReadRefusal::Reason::NotAQuery, "not a query");
        // A limit of 250 sets the deadline 250 ms from now. A limit of zero or less removes the
        // handler, so an earlier read's limit cannot linger.
        if (timeLimitMilliseconds > 0) {
            m_guard->until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMilliseconds);
            m_guard->limited = true;
            sqlite3_progress_handler(m_db, 1000, progress, m_guard.get());
        } else {
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        }
        return st;
    }

    // The rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    int changes() const override { return sqlite3_changes(m_db); }

    QString fileKey() const override
    {
        // Names the main database's file, so attached databases do not affect the key.
        const char *file = sqlite3_db_filename(m_db, "main");
        return file ? QString::fromUtf8(file) : QString();
    }

    void copyTo(const QString &path) override
    {
        QString quoted = path;
        // Doubling single quotes keeps the path a single SQL literal. For example, a'b.db becomes
        // 'a''b.db'.
        quoted.replace(u'\'', QStringLiteral("''"));
        // VACUUM INTO writes a compacted, consistent copy to a new file while the connection stays
        // open.
        exec(QStringLiteral("VACUUM INTO '%1'").arg(quoted).toUtf8());
    }

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Guard> m_guard; // reader connections only
};

}

// Writer or read-only connections. The Dialect is the shared SqliteDialect instance.
std::unique_ptr<DatabaseEngine> open(const QString &path, OpenMode mode)
{
    return SqliteDatabase::open(path, mode);
}

const Dialect &dialect()
{
    return SqliteDialect::instance();
}

// A reader connection. Only prepareGuardedRead can run statements on it.
std::unique_ptr<DatabaseEngine> openReader(const QString &path, const QString &systemDbPath)
{
    return SqliteDatabase::openReader(path, systemDbPath);
}

}
