/*
 * Serves the storage layer's databases from one PostgreSQL database through libpq, mapping each
 * database path to a schema. The mapping gives "sys" for the system file, accountset_/creating_
 * names for account sets, and scratch_ for anything else. configure stores the connection setting
 * and creates the shared domains. open and openReader connect, make or check the schema, set the
 * search path, and wrap the connection in PgDatabase. PgDatabase rewrites SQLite-style text with
 * postgresText and hands statements to PgStatement, which sends parameters as text, runs on the
 * first step, and reports values the way SQLite would. Guarded reads run on reader connections
 * inside a read-only, time-limited transaction, are vetted through EXPLAIN against a ReadPolicy,
 * and have hidden columns masked. Whole-schema exists, remove and rename share one mutex-guarded
 * utility connection.
 */
#include "server/storage/postgresql/PostgresEngine.h"

#include "server/storage/SqlIdentifier.h"
#include "server/storage/postgresql/PostgresDialect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tessaro::server::postgres {

namespace {

// Type numbers of PostgreSQL's built-in types (pg_type.oid; fixed by the system catalogue).
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// The system database's schema: the name module reads give it ("sys"), as SQLite attaches it.
const char *const SystemSchema = "sys";
// The lock that makes schemas and shared types one process at a time.
const char *const CatalogueLock = "SELECT pg_advisory_lock(hashtext('tessaro catalogue'))";
// An advisory lock is held by the session until it is unlocked, so every CatalogueLock run must be
// paired with this on the same connection, on error paths too. hashtext turns the text into the
// lock key, so every process using this text waits on the same lock.
const char *const CatalogueUnlock = "SELECT pg_advisory_unlock(hashtext('tessaro catalogue'))";

// The process-wide setting, written by configure under the mutex and read by connect; until
// configure has parsed a setting, connect without an explicit choice throws.
struct Settings
{
    std::mutex mutex;
    QByteArray connection;
    QByteArray password;
    bool configured = false;
};

Settings &settings()
{
    static Settings s;
    return s;
}

// libpq's last message for the connection, trimmed, with a generic text when libpq gives none.
std::string errorOf(PGconn *conn)
{
    QByteArray m = QByteArray(PQerrorMessage(conn)).trimmed();
    return m.isEmpty() ? std::string("PostgreSQL connection failed") : m.toStdString();
}

// A result freed when it goes out of scope.
struct Result
{
    // Owns one PGresult; a default-constructed or moved-from Result holds null.
    PGresult *r = nullptr;
    explicit Result(PGresult *res = nullptr) : r(res) {}
    ~Result() { PQclear(r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    Result(Result &&o) noexcept : r(o.r) { o.r = nullptr; }
    // Swapping hands the previous result to the source, so it is cleared when the source is
    // destroyed rather than here.
    Result &operator=(Result &&o) noexcept
    {
        std::swap(r, o.r);
        return *this;
    }
    // Only command and row results count as success; an empty query, a COPY state or any error
    // status makes callers throw.
    bool ok() const
    {
        const auto s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    QByteArray sqlState() const
    {
        const char *s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? QByteArray(s) : QByteArray();
    }
    // Prefers the result's own error text and falls back to the connection's message when the
    // result is null or carries no text.
    std::string message(PGconn *conn) const
    {
        const char *m = r ? PQresultErrorMessage(r) : nullptr;
        QByteArray t = QByteArray(m && *m ? m : PQerrorMessage(conn)).trimmed();
        return t.toStdString();
    }
};

// Runs statements without parameters; throws StorageError.
void run(PGconn *conn, const QByteArray &sql)
{
    Result r(PQexec(conn, sql.constData()));
    if (!r.ok())
        throw StorageError(r.message(conn));
}

// `where` overrides the configured setting (open passes it). The configured values are copied
// under the mutex, so the lock is not held during the network connect. `reader` adds a session
// default of read-only transactions.
PGconn *connect(bool reader, const EngineChoice *where = nullptr)
{
    Settings &s = settings();
    QByteArray connection, password;
    if (where) {
        connection = where->connection.toUtf8();
        password = where->password.toUtf8();
    } else {
        std::lock_guard lock(s.mutex);
        if (!s.configured)
            throw StorageError("the PostgreSQL engine is not configured");
        connection = s.connection;
        password = s.password;
    }
    // Dates as "YYYY-MM-DD HH:MM:SS", every commit durable before it returns, floats in their
    // shortest exact text; a reader runs read-only transactions only.
    QByteArray options = "-c DateStyle=ISO,YMD -c synchronous_commit=on -c extra_float_digits=1 -c client_min_messages=warning";
    if (reader)
        options += " -c default_transaction_read_only=on";
    // Keywords and values are parallel arrays ended by null. The final 1 (expand_dbname) lets the
    // dbname value be a whole connection string, so the configured setting can carry host, port,
    // user and the rest. An empty password adds no key.
    std::vector<const char *> keys{"dbname", "application_name", "client_encoding", "options"};
    std::vector<const char *> values{connection.constData(), "tessaro-server", "UTF8", options.constData()};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // libpq returns a connection object even when connecting fails, so it is finished before the
    // error is thrown.
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string msg = errorOf(conn);
        PQfinish(conn);
        throw StorageError("cannot connect to PostgreSQL: " + msg);
    }
    return conn;
}

// One connection of the process for work on whole schemas (exists, remove, rename).
struct Utility
{
    // Callers hold the mutex for as long as they use conn, so schema work from different threads
    // runs one at a time.
    std::mutex mutex;
    PGconn *conn = nullptr;

    // A connection found broken is finished and replaced. If connect throws, conn stays null and
    // the next call tries again.
    PGconn *get()
    {
        if (conn && PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            conn = nullptr;
        }
        if (!conn)
            conn = connect(false);
        return conn;
    }
};

Utility &utility()
{
    static Utility u;
    return u;
}

// The name goes as a parameter value, so any character in it is compared as written rather than
// read as SQL.
bool schemaExists(PGconn *conn, const QString &schema)
{
    const QByteArray name = schema.toUtf8();
    const char *values[] = {name.constData()};
    Result r(PQexecParams(conn, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, values, nullptr, nullptr, 0));
    if (!r.ok())
        throw StorageError(r.message(conn));
    return PQntuples(r.r) > 0;
}

// Matches the prefix schemaOf gives to paths outside the known locations; open drops such schemas
// on close unless they were created by that open.
bool isScratch(const QString &schema)
{
    return schema.startsWith(QLatin1String("scratch_"));
}

// A schema name of at most 63 bytes (PostgreSQL's limit, past which it cuts names).
QString boundedName(const QString &prefix, const QString &name)
{
    const QString full = prefix + name;
    // The limit counts UTF-8 bytes, not characters. "accountset_" (11 bytes) plus a 52-byte name
    // gives exactly 63 and is kept. A 60-byte name gives 71, so it becomes "accountset_" plus 32
    // hex digits of the name's MD5, 43 bytes in all.
    if (full.toUtf8().size() <= 63)
        return full;
    return prefix + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex());
}

// ---------------------------------------------------------------- statements

class PgDatabase;

// Where one result column comes from (schema, table, column) and the type it was declared with,
// cached per PgDatabase.
struct ColumnInfo
{
    QString schema;
    QString table;
    QString column;
    QString declared;
};

// Holds the statement text with $n placeholders and one slot per parameter in four parallel
// vectors, indexed by position - 1. Nothing is sent to the server until the first step.
// PQexecParams returns the whole result at once, and m_row then walks it row by row.
class PgStatement final : public StatementEngine
{
public:
    // `parameters` sizes every binding vector. A non-null policy makes this a guarded read, run
    // through guardedRun instead of a plain execute.
    PgStatement(PgDatabase &db, QByteArray sql, int parameters, const ReadPolicy *policy = nullptr, int timeLimit = 0)
        : m_db(db), m_sql(std::move(sql)), m_values(std::size_t(parameters)), m_set(std::size_t(parameters), false),
          m_types(std::size_t(parameters), 0), m_formats(std::size_t(parameters), 0), m_policy(policy), m_timeLimit(timeLimit)
    {
    }

    // An integer is sent as bigint, as SQLite keeps it as an integer: it stays a number where
    // nothing else gives it a type (SELECT ? UNION SELECT a key). Texts go untyped and take the
    // type of what they are compared with or stored in.
    void bindInt64(int pos, std::int64_t value) override { set(pos, QByteArray::number(qlonglong(value)), Int8Oid); }
    // Sent untyped as text with the shortest digits that read back to the same double, e.g. 0.1
    // gives "0.1".
    void bindDouble(int pos, double value) override
    {
        set(pos, QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    }
    void bindCurrency(int pos, Currency value) override
    {
        // numeric takes the exact decimal text.
        set(pos, value.toString().toLatin1());
    }
    // The last argument is not used; the UTF-8 bytes go as untyped text.
    void bindText(int pos, QByteArrayView utf8, bool) override { set(pos, utf8.toByteArray()); }
    // Sent as bytea in binary format (1), so the bytes go unescaped and libpq uses their length
    // rather than a terminating zero.
    void bindBlob(int pos, QByteArrayView bytes) override { set(pos, bytes.toByteArray(), ByteaOid, 1); }
    // Clearing the flag makes execute pass a null pointer for this slot, which libpq sends as SQL
    // NULL.
    void bindNull(int pos) override
    {
        check(pos);
        m_set[std::size_t(pos - 1)] = false;
        m_values[std::size_t(pos - 1)].clear();
    }

    bool step() override;
    // Dropping the result makes the next step run the statement again; bindings stay unless
    // clearBindings asks otherwise, so the same values can be rerun.
    void reset(bool clearBindings) override
    {
        m_result = Result();
        m_executed = false;
        m_row = -1;
        if (clearBindings) {
            for (std::size_t i = 0; i < m_values.size(); ++i) {
                m_values[i].clear();
                m_set[i] = false;
                m_types[i] = 0;
                m_formats[i] = 0;
            }
        }
    }

    // Maps the result column's type oid to SQLite's storage classes: boolean counts as Integer,
    // numeric as Real, and every other type (text, varchar, timestamp, date and the like) as Text.
    ValueType type(int col) const override
    {
        if (isNullValue(col))
            return ValueType::Null;
        switch (PQftype(m_result.r, col)) {
        case BoolOid:
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid: return ValueType::Integer;
        case Float4Oid:
        case Float8Oid:
        case NumericOid: return ValueType::Real;
        case ByteaOid: return ValueType::Blob;
        default: return ValueType::Text;
        }
    }
    // Integer text parses whole. Otherwise strtoll stops early and the value goes through strtod
    // and is truncated toward zero, so numeric "12.5" gives 12 and "-3.9" gives -3.
    std::int64_t int64(int col) const override
    {
        if (isNullValue(col))
            return 0;
        const char *v = PQgetvalue(m_result.r, m_row, col);
        if (PQftype(m_result.r, col) == BoolOid)
            return *v == 't' ? 1 : 0;
        char *end = nullptr;
        const long long n = std::strtoll(v, &end, 10);
        if (end && *end == '\0')
            return n;
        return std::int64_t(std::strtod(v, nullptr));
    }
    // Non-numeric text yields whatever numeric prefix strtod finds, or 0.0.
    double real(int col) const override
    {
        if (isNullValue(col))
            return 0.0;
        const char *v = PQgetvalue(m_result.r, m_row, col);
        if (PQftype(m_result.r, col) == BoolOid)
            return *v == 't' ? 1.0 : 0.0;
        return std::strtod(v, nullptr);
    }
    // Bytea columns return their decoded bytes through blob(); booleans return "1" or "0" as
    // SQLite stores them.
    QByteArrayView textUtf8(int col) const override
    {
        if (isNullValue(col))
            return {};
        if (PQftype(m_result.r, col) == ByteaOid)
            return blob(col);
        if (PQftype(m_result.r, col) == BoolOid)
            return *PQgetvalue(m_result.r, m_row, col) == 't' ? QByteArrayView("1") : QByteArrayView("0");
        const QByteArrayView raw(PQgetvalue(m_result.r, m_row, col), PQgetlength(m_result.r, m_row, col));
        const Oid type = PQftype(m_result.r, col);
        if (type != NumericOid && type != Float8Oid && type != Float4Oid)
            return raw;
        // Numbers read as text as SQLite shows them: an amount without its trailing zeros
        // ("12.5", "100"), a float with at least one decimal ("100.0").
        auto &cached = m_blobs[std::size_t(col)];
        // Cached per column and row, so the returned view stays valid until the cursor moves. It
        // shares m_blobs with blob(), which only uses it for bytea columns.
        if (cached.row != m_row) {
            QByteArray t = raw.toByteArray();
            if (type == NumericOid) {
                // Only a plain decimal is trimmed: "12.50" becomes "12.5", "100.00" becomes "100."
                // and then "100", and "-0.00" ends as "0". Text with an exponent is left alone.
                if (t.contains('.') && !t.contains('e') && !t.contains('E')) {
                    while (t.endsWith('0'))
                        t.chop(1);
                    if (t.endsWith('.'))
                        t.chop(1);
                    if (t == "-0")
                        t = "0";
                }
            } else if (!t.contains('.') && !t.contains('e') && !t.contains('n') && !t.contains('N')) {
                // A float without a point gets ".0": "100" becomes "100.0". Text holding an
                // exponent, "NaN" or "Infinity" (excluded by the 'n' and 'N' tests) is kept as it
                // is.
                t += ".0";
            }
            cached.bytes = t;
            cached.row = m_row;
        }
        return cached.bytes;
    }
    // Columns of other types return their raw text bytes. A bytea column arrives as escaped text
    // (format 0), which is decoded once per row.
    QByteArrayView blob(int col) const override
    {
        if (isNullValue(col))
            return {};
        if (PQftype(m_result.r, col) != ByteaOid)
            return QByteArrayView(PQgetvalue(m_result.r, m_row, col), PQgetlength(m_result.r, m_row, col));
        auto &cached = m_blobs[std::size_t(col)];
        if (cached.row != m_row) {
            std::size_t n = 0;
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(m_result.r, m_row, col)), &n);
            cached.bytes = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(n));
            PQfreemem(bytes);
            cached.row = m_row;
        }
        return cached.bytes;
    }
    // The length of the text form, so a numeric is counted after trimming and a bytea by its
    // decoded length.
    int bytes(int col) const override { return int(textUtf8(col).size()); }
    // Parsed from the same text SQLite would show, so "12.5" rather than "12.50".
    std::optional<Currency> currency(int col) const override
    {
        if (isNullValue(col))
            return std::nullopt;
        return Currency::parse(QString::fromLatin1(textUtf8(col)));
    }

    // Before the first step this goes through described(), which prepares the statement on the
    // server only to learn its columns.
    int columnCount() const override { return PQnfields(described()); }
    QString columnName(int col) const override { return QString::fromUtf8(PQfname(described(), col)); }
    QString declaredType(int col) const override;
    ColumnOrigin origin(int col) const override;

private:
    struct Blob
    {
        int row = -1;
        QByteArray bytes;
    };

    // Parameter positions are 1-based; 0 or a position past the count throws.
    void check(int pos) const
    {
        if (pos < 1 || std::size_t(pos) > m_values.size())
            throw StorageError("bind: column index out of range");
    }
    void set(int pos, QByteArray value, Oid type = 0, int format = 0)
    {
        check(pos);
        const auto i = std::size_t(pos - 1);
        m_values[i] = std::move(value);
        m_set[i] = true;
        m_types[i] = type;
        m_formats[i] = format;
    }
    // NULL is reported with no result, before the first step (m_row -1), past the last row, or
    // when the policy masked the column.
    bool isNullValue(int col) const
    {
        if (!m_result.r || m_row < 0 || m_row >= PQntuples(m_result.r))
            return true;
        if (col < int(m_masked.size()) && m_masked[std::size_t(col)])
            return true;
        return PQgetisnull(m_result.r, m_row, col);
    }
    // The result, or the statement's description before it ran.
    const PGresult *described() const;
    Result execute(const QByteArray &sql);
    void guardedRun();
    const ColumnInfo *columnInfo(int col) const;

    PgDatabase &m_db;
    QByteArray m_sql;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_set;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    const ReadPolicy *m_policy;
    int m_timeLimit;
    Result m_result;
    // mutable because the const described() fills it lazily.
    mutable Result m_description;
    bool m_executed = false;
    int m_row = -1;
    // One cache entry per result column, sized in step once the result is known.
    mutable std::vector<Blob> m_blobs;
    std::vector<bool> m_masked;
};

// ---------------------------------------------------------------- connections

class PgDatabase final : public DatabaseEngine
{
public:
    // Takes ownership of conn. `setup` is the search-path statement, run again whenever revive
    // reconnects.
    PgDatabase(PGconn *conn, QString schema, bool reader, QByteArray setup)
        : m_conn(conn), m_schema(std::move(schema)), m_reader(reader), m_setup(std::move(setup))
    {
    }
    // A scratch schema marked by open is dropped with its tables before the connection is
    // finished; the outcome of that DROP is ignored.
    ~PgDatabase() override
    {
        if (m_dropOnClose) {
            Result r(PQexec(m_conn, ("DROP SCHEMA IF EXISTS " + quotedIdentifier(m_schema) + " CASCADE").toUtf8().constData()));
        }
        PQfinish(m_conn);
    }

    PGconn *conn() const { return m_conn; }
    const QString &schema() const { return m_schema; }
    bool reader() const { return m_reader; }
    void setChanges(int n) { m_changes = n; }
    void dropOnClose() { m_dropOnClose = true; }

    const Dialect &dialect() const override { return PostgresDialect::instance(); }
    void exec(const QByteArray &sql) override
    {
        if (m_reader)
            throw StorageError("a reader connection runs guarded reads only");
        const bool ends = sql == "COMMIT" || sql == "ROLLBACK";
        if (ends && m_inTransaction && PQstatus(m_conn) == CONNECTION_BAD) {
            // PostgreSQL rolled the transaction back when the connection ended: a rollback has
            // nothing left to do, a commit fails.
            m_inTransaction = false;
            if (sql == "ROLLBACK")
                return;
            throw StorageError("the connection to PostgreSQL was lost before the commit; nothing was written");
        }
        revive();
        Result r(PQexec(m_conn, postgresText(sql, nullptr).constData()));
        // The transaction flag is cleared before the result is checked, so a COMMIT or ROLLBACK
        // that fails still ends the tracking.
        if (ends)
            m_inTransaction = false;
        if (!r.ok())
            throw StorageError(r.message(m_conn));
        // Any statement beginning with BEGIN marks a transaction, which stops revive from
        // reconnecting until it ends.
        if (sql.startsWith("BEGIN"))
            m_inTransaction = true;
        // PQcmdTuples gives the affected row count as text; commands without one give an empty
        // string, read as 0.
        const char *n = PQcmdTuples(r.r);
        m_changes = n && *n ? std::atoi(n) : 0;
    }
    // Nothing goes to the server yet. count is the highest placeholder number postgresText saw.
    std::unique_ptr<StatementEngine> prepare(const QByteArray &sql) override
    {
        if (m_reader)
            throw StorageError("a reader connection runs guarded reads only");
        revive();
        int count = 0;
        QByteArray text = postgresText(sql, &count);
        return std::make_unique<PgStatement>(*this, std::move(text), count);
    }
    std::unique_ptr<StatementEngine> prepareGuardedRead(const QByteArray &sql, const ReadPolicy &policy,
                                                        int timeLimitMilliseconds) override
    {
        if (!m_reader)
            throw StorageError("a guarded read needs a reader connection");
        revive();
        int count = 0;
        QByteArray text = postgresText(sql, &count);
        // Parsed and checked against the tables now, as SQLite prepares: a syntax error, an
        // unknown name or a second statement is refused before anything runs.
        Result r(PQprepare(m_conn, "", text.constData(), 0, nullptr));
        if (!r.ok()) {
            const std::string msg = r.message(m_conn);
            if (msg.find("multiple commands") != std::string::npos)
                throw ReadRefusal(ReadRefusal::Reason::SeveralStatements, "several statements");
            throw ReadRefusal(ReadRefusal::Reason::Engine, msg);
        }
        // The server's own parameter count is used when it is larger, so no $n placeholder lacks a
        // slot.
        Result d(PQdescribePrepared(m_conn, ""));
        if (d.ok())
            count = std::max(count, PQnparams(d.r));
        return std::make_unique<PgStatement>(*this, std::move(text), count, &policy, timeLimitMilliseconds);
    }
    int changes() const override { return m_changes; }
    QString fileKey() const override { return QStringLiteral("postgresql:") + m_schema; }
    void copyTo(const QString &path) override;

    // Cached by "oid:attnum", e.g. "16384:2". A lookup that does not find exactly one row returns
    // null and is not cached, so it is asked again next time.
    const ColumnInfo *columnInfo(Oid table, int column)
    {
        const QString key = QString::number(table) + u':' + QString::number(column);
        auto it = m_columns.find(key);
        if (it != m_columns.end())
            return &*it;
        const QByteArray t = QByteArray::number(table), c = QByteArray::number(column);
        const char *values[] = {t.constData(), c.constData()};
        // Collects the schema, table and column name, the formatted type, and the type's own name
        // and schema, which declaredName needs to choose a spelling.
        Result r(PQexecParams(m_conn,
                              "SELECT n.nspname, cl.relname, a.attname, format_type(a.atttypid, a.atttypmod), ty.typname, tn.nspname"
                              " FROM pg_attribute a JOIN pg_class cl ON cl.oid = a.attrelid"
                              " JOIN pg_namespace n ON n.oid = cl.relnamespace JOIN pg_type ty ON ty.oid = a.atttypid"
                              " JOIN pg_namespace tn ON tn.oid = ty.typnamespace WHERE a.attrelid = $1 AND a.attnum = $2",
                              2, nullptr, values, nullptr, nullptr, 0));
        if (!r.ok() || PQntuples(r.r) != 1)
            return nullptr;
        ColumnInfo info{QString::fromUtf8(PQgetvalue(r.r, 0, 0)), QString::fromUtf8(PQgetvalue(r.r, 0, 1)),
                        QString::fromUtf8(PQgetvalue(r.r, 0, 2)), declaredName(r.r)};
        return &*m_columns.insert(key, info);
    }

public:
    // A connection that PostgreSQL ended while it sat idle (a restart, an administrator ending
    // backends) is opened again before its next statement, so one restart does not fail every
    // later request of the thread that holds it. Inside a transaction nothing is reopened: the
    // statement fails, PostgreSQL has rolled the transaction back, and no later statement of it
    // may run on a fresh connection as if it were still part of it.
    void revive()
    {
        // An ended backend leaves its last message and then the closed socket: the first read
        // takes the message, the second finds the socket closed.
        if (!m_inTransaction && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
            for (int i = 0; i < 2 && PQstatus(m_conn) == CONNECTION_OK; ++i)
                PQconsumeInput(m_conn);
        // After the drain above, a backend that ended shows as not CONNECTION_OK here, while a
        // live idle one returns at once.
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction)
            throw StorageError("the connection to PostgreSQL was lost inside a transaction; PostgreSQL rolled it back");
        // PQreset reconnects with the same parameters, so connect's options return. Session
        // settings such as the search path do not, hence setup is run again.
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw StorageError("cannot connect to PostgreSQL again: " + errorOf(m_conn));
        run(m_conn, m_setup);
    }

private:
    // The type a column was declared with, in the field data type's own words where PostgreSQL
    // spells it differently.
    static QString declaredName(PGresult *r)
    {
        // format_type's spelling, e.g. "character varying(40)" or "numeric(18,2)"; name is the
        // bare type name such as "varchar".
        const QString formatted = QString::fromUtf8(PQgetvalue(r, 0, 3));
        const QString name = QString::fromUtf8(PQgetvalue(r, 0, 4));
        // Domains from the shared types schema (bit, tinyint, datetime) already carry the field
        // data type's name.
        if (QString::fromUtf8(PQgetvalue(r, 0, 5)) == PostgresDialect::typesSchema())
            return name;
        if (name == u"int2")
            return QStringLiteral("smallint");
        if (name == u"int4")
            return QStringLiteral("int");
        if (name == u"int8")
            return QStringLiteral("bigint");
        if (name == u"float8")
            return QStringLiteral("float");
        if (name == u"float4")
            return QStringLiteral("real");
        if (name == u"bool")
            return QStringLiteral("bit");
        if (name == u"timestamp" || name == u"date")
            return QStringLiteral("datetime");
        // "character varying(40)" gives "nvarchar(40)"; a varchar with no length gives
        // "nvarchar(4000)".
        if (name == u"varchar") {
            const int open = formatted.indexOf(u'(');
            return open < 0 ? QStringLiteral("nvarchar(4000)") : QStringLiteral("nvarchar") + formatted.mid(open);
        }
        // A fixed-length "character(3)" (bpchar) gives "nchar(3)".
        if (name == u"bpchar")
            return QStringLiteral("nchar") + formatted.mid(formatted.indexOf(u'('));
        if (name == u"bytea")
            return QStringLiteral("image");
        if (name == u"text")
            return QStringLiteral("TEXT");
        // Anything else keeps PostgreSQL's formatting, e.g. "numeric(18,2)".
        return formatted;
    }

    PGconn *m_conn;
    QString m_schema;
    bool m_reader;
    int m_changes = 0;
    bool m_dropOnClose = false;
    // Set and cleared only by exec's BEGIN, COMMIT and ROLLBACK text, and read by revive.
    bool m_inTransaction = false;
    QByteArray m_setup; // run again on a reopened connection (the search path)
    QHash<QString, ColumnInfo> m_columns;
};

// Once the statement has run, its result describes the columns. Otherwise the text is prepared as
// the unnamed statement and described at once, since a later unnamed prepare on the connection
// replaces it. Guarded reads skip revive here.
const PGresult *PgStatement::described() const
{
    if (m_result.r)
        return m_result.r;
    if (!m_description.r) {
        if (!m_policy)
            m_db.revive();
        Result p(PQprepare(m_db.conn(), "", m_sql.constData(), 0, nullptr));
        if (!p.ok())
            throw StorageError(p.message(m_db.conn()));
        m_description = Result(PQdescribePrepared(m_db.conn(), ""));
        if (!m_description.ok())
            throw StorageError(m_description.message(m_db.conn()));
    }
    return m_description.r;
}

// Takes the text as a parameter so guardedRun can run "EXPLAIN ..." with the same bindings.
// Lengths are passed for every slot, but libpq reads them only for binary ones.
Result PgStatement::execute(const QByteArray &sql)
{
    std::vector<const char *> values(m_values.size());
    std::vector<int> lengths(m_values.size());
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        values[i] = m_set[i] ? m_values[i].constData() : nullptr;
        lengths[i] = int(m_values[i].size());
    }
    if (!m_policy) // a guarded read revives its connection when it is prepared, never inside its own transaction
        m_db.revive();
    return Result(PQexecParams(m_db.conn(), sql.constData(), int(m_values.size()), m_types.data(), values.data(),
                               lengths.data(), m_formats.data(), 0));
}

// The first call executes and sizes the caches. Each call then advances m_row but never past the
// row count: with two rows, calls return true, true, false, false.
bool PgStatement::step()
{
    if (!m_executed) {
        m_executed = true;
        m_row = -1;
        m_blobs.clear();
        m_masked.clear();
        if (m_policy) {
            guardedRun();
        } else {
            m_result = execute(m_sql);
            if (!m_result.ok())
                throw StorageError("step: " + m_result.message(m_db.conn()));
            const char *n = PQcmdTuples(m_result.r);
            m_db.setChanges(n && *n ? std::atoi(n) : 0);
        }
        m_blobs.resize(std::size_t(PQnfields(m_result.r)));
    }
    if (m_row < PQntuples(m_result.r))
        ++m_row;
    return m_row < PQntuples(m_result.r);
}

namespace {

// Every table a plan reads and whether it writes, from EXPLAIN's JSON form.
void walkPlan(const QJsonObject &node, QList<QPair<QString, QString>> &relations, bool &writes, QStringList &functions)
{
    // A ModifyTable node stands for an INSERT, UPDATE or DELETE anywhere in the plan, including
    // inside a WITH clause.
    if (node.value(QLatin1String("Node Type")).toString() == QLatin1String("ModifyTable"))
        writes = true;
    // VERBOSE adds the schema to each relation, which guardedRun needs to tell the connection's
    // own tables from the system schema's.
    if (node.contains(QLatin1String("Relation Name")))
        relations.append({node.value(QLatin1String("Schema")).toString(), node.value(QLatin1String("Relation Name")).toString()});
    // Only nodes carrying a "Function Name" key, such as function scans, add a name here; the walk
    // then recurses through each child plan under "Plans".
    if (node.contains(QLatin1String("Function Name")))
        functions << node.value(QLatin1String("Function Name")).toString();
    for (const QJsonValue &child : node.value(QLatin1String("Plans")).toArray())
        walkPlan(child.toObject(), relations, writes, functions);
}

}

// Runs in a fixed order on the reader connection: begin a read-only transaction with a local time
// limit, plan with EXPLAIN and check the tables, writes and functions, run the statement, commit,
// then mask or refuse columns by their source. Each refusal rolls back first, so the connection is
// not left inside a failed transaction.
void PgStatement::guardedRun()
{
    PGconn *conn = m_db.conn();
    // statement_timeout 0 means no limit, and a negative limit is clamped to 0. SET LOCAL ends
    // with the transaction, so later reads on this connection do not inherit it.
    const bool timeout = [&] {
        Result b(PQexec(conn, QByteArray("BEGIN READ ONLY; SET LOCAL statement_timeout = ")
                                  .append(QByteArray::number(std::max(0, m_timeLimit)))
                                  .constData()));
        return b.ok();
    }();
    if (!timeout)
        throw ReadRefusal(ReadRefusal::Reason::Engine, PQerrorMessage(conn));
    // The message and SQLSTATE are read before the rollback. "57014" is the SQLSTATE of a
    // cancelled statement, which is what statement_timeout raises, so it is reported as a time
    // limit.
    auto refuse = [&](const Result &r) {
        const std::string msg = r.message(conn);
        const bool late = r.sqlState() == "57014";
        Result rb(PQexec(conn, "ROLLBACK"));
        if (late)
            throw ReadRefusal(ReadRefusal::Reason::TimeLimit, "time limit");
        throw ReadRefusal(ReadRefusal::Reason::Engine, msg);
    };
    // What the statement touches, from its plan: the tables it names (checked against the
    // policy as SQLite's authorizer checks them) and whether it would write.
    {
        // EXPLAIN without ANALYZE only plans the statement, so nothing of it runs before the
        // checks pass.
        Result plan = execute("EXPLAIN (VERBOSE, FORMAT JSON) " + m_sql);
        if (!plan.ok())
            refuse(plan);
        // EXPLAIN's JSON form is an array holding one object per statement, each with its tree
        // under "Plan".
        const QJsonArray doc = QJsonDocument::fromJson(QByteArray(PQgetvalue(plan.r, 0, 0))).array();
        QList<QPair<QString, QString>> relations;
        bool writes = false;
        QStringList functions;
        for (const QJsonValue &v : doc)
            walkPlan(v.toObject().value(QLatin1String("Plan")).toObject(), relations, writes, functions);
        auto deny = [&](ReadRefusal::Reason reason, const std::string &msg) {
            Result rb(PQexec(conn, "ROLLBACK"));
            throw ReadRefusal(reason, msg);
        };
        if (writes)
            deny(ReadRefusal::Reason::NotAQuery, "not a query");
        for (const auto &[schema, table] : relations) {
            // Catalogue tables are refused outright. A table in any schema other than the
            // connection's own or the system schema is refused too. The rest go to the policy as
            // database "sys" or "main" with an empty column name, which asks about the whole
            // table.
            const bool catalogue = schema == QLatin1String("pg_catalog") || schema == QLatin1String("information_schema");
            const QString database = schema == QLatin1String(SystemSchema) ? QStringLiteral("sys") : QStringLiteral("main");
            if (catalogue || (schema != m_db.schema() && database != QLatin1String("sys"))
                || m_policy->read(database, table, QString()) == ReadPolicy::Access::Deny)
                deny(ReadRefusal::Reason::Engine, "access to " + table.toStdString() + " is prohibited");
        }
        // Every function found in the plan must be allowed by the policy, or the read is refused
        // as if the function did not exist.
        for (const QString &f : functions)
            if (!m_policy->mayCall(f))
                deny(ReadRefusal::Reason::Engine, "no such function: " + f.toStdString());
    }
    // The real run stays in the same read-only transaction, so the time limit still applies.
    m_result = execute(m_sql);
    if (!m_result.ok())
        refuse(m_result);
    {
        // The rows are already held in m_result, so the commit's outcome is not checked.
        Result c(PQexec(conn, "COMMIT"));
    }
    // The columns the policy hides or forbids, by the table column each result reads.
    const int n = PQnfields(m_result.r);
    // Each result column is traced to its table column; computed columns have no source and are
    // not checked. AsNull makes isNullValue report NULL, while Deny drops the whole result and
    // refuses.
    m_masked.assign(std::size_t(n), false);
    for (int i = 0; i < n; ++i) {
        const ColumnInfo *info = columnInfo(i);
        if (!info)
            continue;
        const QString database = info->schema == QLatin1String(SystemSchema) ? QStringLiteral("sys") : QStringLiteral("main");
        switch (m_policy->read(database, info->table, info->column)) {
        case ReadPolicy::Access::Allow: break;
        case ReadPolicy::Access::AsNull: m_masked[std::size_t(i)] = true; break;
        case ReadPolicy::Access::Deny:
            m_result = Result();
            throw ReadRefusal(ReadRefusal::Reason::Engine, "access to " + info->table.toStdString() + "." + info->column.toStdString() + " is prohibited");
        }
    }
}

// PQftable and PQftablecol give the source table's oid and column number, or InvalidOid and 0 for
// a computed column.
const ColumnInfo *PgStatement::columnInfo(int col) const
{
    const PGresult *r = described();
    const Oid table = PQftable(r, col);
    const int column = PQftablecol(r, col);
    if (table == InvalidOid || column <= 0)
        return nullptr;
    return m_db.columnInfo(table, column);
}

QString PgStatement::declaredType(int col) const
{
    const ColumnInfo *info = columnInfo(col);
    return info ? info->declared : QString();
}

ColumnOrigin PgStatement::origin(int col) const
{
    const ColumnInfo *info = columnInfo(col);
    if (!info)
        return {};
    return {info->table, info->column};
}

// Every table of one schema copied into another, with its rows, keys, defaults and indexes.
void copySchema(PGconn *conn, const QString &from, const QString &to)
{
    // The target schema is dropped and made anew, so an earlier copy at that path is replaced.
    run(conn, ("DROP SCHEMA IF EXISTS " + quotedIdentifier(to) + " CASCADE; CREATE SCHEMA " + quotedIdentifier(to)).toUtf8());
    const QByteArray name = from.toUtf8();
    const char *values[] = {name.constData()};
    Result tables(PQexecParams(conn, "SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY tablename", 1, nullptr,
                               values, nullptr, nullptr, 0));
    if (!tables.ok())
        throw StorageError(tables.message(conn));
    for (int i = 0; i < PQntuples(tables.r); ++i) {
        const QString t = quotedIdentifier(QString::fromUtf8(PQgetvalue(tables.r, i, 0)));
        // LIKE ... INCLUDING ALL copies defaults, constraints, indexes and identity definitions.
        // OVERRIDING SYSTEM VALUE lets the rows keep their identity values.
        run(conn, QStringLiteral("CREATE TABLE %1.%3 (LIKE %2.%3 INCLUDING ALL); INSERT INTO %1.%3 OVERRIDING SYSTEM VALUE SELECT * FROM %2.%3")
                      .arg(quotedIdentifier(to), quotedIdentifier(from), t)
                      .toUtf8());
    }
    // Identity columns go on from the highest number copied.
    const QByteArray target = to.toUtf8();
    const char *targetValues[] = {target.constData()};
    // With is_called false the next value is the one set: a highest copied key of 41 makes the
    // next insert get 42, and an empty table starts at 1.
    Result identities(PQexecParams(conn,
                                   "SELECT table_name, column_name FROM information_schema.columns"
                                   " WHERE table_schema = $1 AND is_identity = 'YES'",
                                   1, nullptr, targetValues, nullptr, nullptr, 0));
    if (!identities.ok())
        throw StorageError(identities.message(conn));
    for (int i = 0; i < PQntuples(identities.r); ++i) {
        const QString table = quotedIdentifier(to) + u'.' + quotedIdentifier(QString::fromUtf8(PQgetvalue(identities.r, i, 0)));
        const QString column = QString::fromUtf8(PQgetvalue(identities.r, i, 1));
        // The quoted table name and the column are placed inside string literals, so their single
        // quotes are doubled.
        QString literal = table;
        literal.replace(u'\'', QStringLiteral("''"));
        QString columnLiteral = column;
        columnLiteral.replace(u'\'', QStringLiteral("''"));
        run(conn, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%3), 0) + 1, false) FROM %1")
                      .arg(literal, columnLiteral, quotedIdentifier(column))
                      .toUtf8());
    }
}

void PgDatabase::copyTo(const QString &path)
{
    // The target path is mapped to its schema in the same server database, and that schema is
    // replaced by the copy.
    copySchema(m_conn, m_schema, schemaOf(path));
}

// The domains that keep a field data type's name where PostgreSQL has no type of that name.
void createSharedTypes(PGconn *conn)
{
    // The lock keeps two processes from creating the schema or a domain at once. On failure it is
    // released, with that outcome ignored, and the first error is rethrown.
    run(conn, CatalogueLock);
    try {
        run(conn, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(PostgresDialect::typesSchema()).toUtf8());
        // bit and tinyint become smallint domains and datetime becomes timestamp(0), which keeps
        // whole seconds.
        const QList<QPair<QString, QString>> domains{{QStringLiteral("bit"), QStringLiteral("smallint")},
                                                     {QStringLiteral("tinyint"), QStringLiteral("smallint")},
                                                     {QStringLiteral("datetime"), QStringLiteral("timestamp(0)")}};
        for (const auto &[name, base] : domains) {
            const QByteArray n = name.toUtf8(), s = PostgresDialect::typesSchema().toUtf8();
            const char *values[] = {n.constData(), s.constData()};
            Result r(PQexecParams(conn,
                                  "SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace"
                                  " WHERE t.typname = $1 AND n.nspname = $2",
                                  2, nullptr, values, nullptr, nullptr, 0));
            if (!r.ok())
                throw StorageError(r.message(conn));
            // CREATE DOMAIN has no IF NOT EXISTS, so each domain is looked up first and created
            // only when it is missing.
            if (PQntuples(r.r) == 0)
                run(conn, QStringLiteral("CREATE DOMAIN %1.%2 AS %3").arg(PostgresDialect::typesSchema(), quotedIdentifier(name), base).toUtf8());
        }
        // USAGE on the schema lets every role resolve these types.
        run(conn, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(PostgresDialect::typesSchema()).toUtf8());
    } catch (...) {
        Result r(PQexec(conn, CatalogueUnlock));
        throw;
    }
    run(conn, CatalogueUnlock);
}

}

namespace {

// Words of SQL and of PostgreSQL that are never a table or column name of ours.
bool isKeyword(const QByteArray &lower)
{
    // Built once on first use; callers pass the word already in lower case.
    static const QSet<QByteArray> words = [] {
        QSet<QByteArray> w;
        for (const char *k :
             {"add", "after", "all", "alter", "always", "analyze", "and", "any", "as", "asc", "before", "begin", "between",
              "bigint", "blob", "boolean", "by", "cascade", "case", "cast", "char", "character", "check", "collate", "column",
              "commit", "committed", "conflict", "constraint", "create", "cross", "current_date", "current_schema",
              "current_time", "current_timestamp", "date", "default", "deferrable", "delete", "desc", "disable", "distinct",
              "do", "domain", "double", "drop", "each", "else", "enable", "end", "escape", "except", "excluded", "execute",
              "exists", "explain", "false", "filter", "for", "foreign", "from", "full", "function", "generated", "grant",
              "group", "having", "identity", "if", "ilike", "immediate", "in", "index", "inner", "insert", "int", "integer",
              "intersect", "interval", "into", "is", "isnull", "isolation", "join", "json", "key", "language", "lateral",
              "left", "level", "like", "limit", "local", "localtime", "localtimestamp", "new", "not", "nothing", "notnull",
              "null", "nulls", "numeric", "of", "offset", "old", "on", "only", "or", "order", "outer", "over",
              "overriding", "partition", "plpgsql", "precision", "primary", "public", "read", "real", "recursive",
              "references", "release", "rename", "replace", "restrict", "returning", "returns", "right", "rollback", "row", "rows",
              "savepoint", "schema", "select", "session", "set", "similar", "smallint", "some", "system", "table", "text",
              "then", "time", "timestamp", "to", "trigger", "true", "tg_op", "union", "unique", "unknown", "update",
              "usage", "user", "using", "value", "values", "varchar", "varying", "view", "when", "where", "window", "with",
              "without", "zone", "first", "last", "abort", "start", "transaction", "write", "temp", "temporary"})
            w.insert(QByteArray(k));
        return w;
    }();
    return words.contains(lower);
}

// Functions a statement may write in capitals (a capitalised word before "(" is a table name
// otherwise: INSERT INTO T (...), ON T(...)).
bool isFunction(const QByteArray &lower)
{
    // Compared in lower case, so COUNT or Coalesce written before "(" is kept unquoted.
    static const QSet<QByteArray> names{"abs", "avg", "ceil", "char_length", "coalesce", "concat", "count", "date_trunc",
                                         "extract", "floor", "greatest", "group_concat", "ifnull", "least", "length", "lower",
                                         "ltrim", "max", "min", "mod", "now", "nullif", "position", "round", "rtrim",
                                         "string_agg", "substr", "substring", "sum", "to_char", "total", "trim", "trunc",
                                         "upper"};
    return names.contains(lower);
}

bool isWordStart(char c)
{
    // Bytes at or above 0x80 count as letters, so a UTF-8 name stays one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (static_cast<unsigned char>(c) >= 0x80);
}

// Digits and "$" continue a word, so "t1" and "a$b" are each read as one word.
bool isWordChar(char c)
{
    return isWordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

}

// One pass that copies the text unchanged except for two rewrites: "?" and "?n" placeholders
// become "$n", and words written with capitals are quoted. Literals, quoted names, comments and
// dollar-quoted bodies are copied as they stand.
QByteArray postgresText(const QByteArray &sql, int *count)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    int next = 0, highest = 0;
    const qsizetype n = sql.size();
    char previous = ' '; // the last character written outside literals, names and comments
    for (qsizetype i = 0; i < n;) {
        const char c = sql[i];
        // Doubled quotes inside stay part of the literal. An unclosed quote runs to the end of the
        // text.
        if (c == '\'' || c == '"') {
            // A literal or a quoted name, with its doubled quotes.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append(sql.mid(i, j + 1 - i));
            i = j + 1;
            previous = c;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment is copied up to the line break, and previous is left unchanged.
            qsizetype j = sql.indexOf('\n', i);
            if (j < 0)
                j = n;
            out.append(sql.mid(i, j - i));
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            qsizetype j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out.append(sql.mid(i, j - i));
            i = j;
        } else if (c == '$' && i + 1 < n && (sql[i + 1] == '$' || isWordStart(sql[i + 1])) && !isWordChar(previous)) {
            // A dollar-quoted body ($tag$ ... $tag$), kept as written.
            const qsizetype close = sql.indexOf('$', i + 1);
            // $$ or $tag$ opens a body that ends at the same tag, e.g. "$body$ ... $body$". After
            // a word character, "a$" is part of a name instead.
            const QByteArray tag = close < 0 ? QByteArray() : sql.mid(i, close + 1 - i);
            qsizetype j = tag.isEmpty() ? -1 : sql.indexOf(tag, close + 1);
            j = j < 0 ? n : j + tag.size();
            out.append(sql.mid(i, j - i));
            i = j;
            previous = '$';
        } else if ((c == '?' || c == '$') && !isWordChar(previous)) {
            // "a = ? AND b = ?2 AND c = ?" becomes "$1", "$2" and "$3". A numbered mark raises
            // `next`, so the bare "?" after "?2" is "$3". "$1" stays "$1", and a lone "$" is
            // copied.
            qsizetype j = i + 1;
            while (j < n && sql[j] >= '0' && sql[j] <= '9')
                ++j;
            if (j > i + 1) {
                const int number = sql.mid(i + 1, j - i - 1).toInt();
                highest = std::max(highest, number);
                next = std::max(next, number);
                out.append('$').append(QByteArray::number(number));
            } else if (c == '?') {
                ++next;
                highest = std::max(highest, next);
                out.append('$').append(QByteArray::number(next));
            } else {
                out.append(c);
            }
            i = j;
            // Treated as a word character, so letters that follow at once are copied without being
            // quoted.
            previous = '0';
        } else if (isWordStart(c) && !isWordChar(previous)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QByteArray word = sql.mid(i, j - i);
            // "SELECT Name FROM Accounts" becomes SELECT "Name" FROM "Accounts". Lower-case words
            // are left for PostgreSQL to fold, so only names written with capitals keep their
            // case.
            const bool call = isFunction(word.toLower());
            // Names keep their case as SQLite keeps it: a name written with capitals is quoted,
            // unless it is a word of SQL or a function's.
            if (word != word.toLower() && !call && !isKeyword(word.toLower()))
                out.append('"').append(word).append('"');
            else
                out.append(word);
            i = j;
            previous = 'a';
        } else {
            out.append(c);
            ++i;
            // Whitespace resets previous, so the next word or placeholder starts fresh.
            if (c != ' ' && c != '\n' && c != '\t')
                previous = c;
            else
                previous = ' ';
        }
    }
    // The highest placeholder number, not the count of marks: "?3" alone gives 3.
    if (count)
        *count = highest;
    return out;
}

// ".../system.db" outside an accountsets directory gives "sys". ".../accountsets/books.db" gives
// "accountset_books", and "books.db.creating" gives "creating_books" (".db.creating" is 12
// characters). Every other path gives "scratch_" plus the MD5 hex of its absolute path.
QString schemaOf(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.fileName();
    const bool inAccountSets = info.dir().dirName() == QLatin1String("accountsets");
    if (file == QLatin1String("system.db") && !inAccountSets)
        return QString::fromLatin1(SystemSchema);
    if (inAccountSets && file.endsWith(QLatin1String(".db")))
        return boundedName(QStringLiteral("accountset_"), file.chopped(3));
    if (inAccountSets && file.endsWith(QLatin1String(".db.creating")))
        return boundedName(QStringLiteral("creating_"), file.chopped(12));
    // Anything else is a scratch copy (verify's): named after its whole path, dropped when closed.
    return QStringLiteral("scratch_")
        + QString::fromLatin1(QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Md5).toHex());
}

// Returns an empty string on success and the reason as text otherwise; nothing is thrown.
QString configure(const EngineChoice &choice)
{
    const QByteArray connection = choice.connection.trimmed().toUtf8();
    char *parseError = nullptr;
    // PQconninfoParse reads both the key=value and the URI form; on failure it returns null with a
    // message that must be freed.
    PQconninfoOption *options = PQconninfoParse(connection.isEmpty() ? "" : connection.constData(), &parseError);
    if (!options) {
        const QString why = parseError ? QString::fromUtf8(parseError).trimmed() : QStringLiteral("out of memory");
        PQfreemem(parseError);
        return QStringLiteral("the PostgreSQL connection setting cannot be read: %1").arg(why);
    }
    bool hasPassword = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (QByteArray(o->keyword) == "password" && o->val && *o->val)
            hasPassword = true;
    PQconninfoFree(options);
    // A password is accepted only from the separate setting, never inside the connection text.
    if (hasPassword)
        return QStringLiteral("the PostgreSQL connection setting must not hold a password: give it in storage/password_file "
                              "or in the environment (TESSARO_POSTGRESQL_PASSWORD)");
    {
        // Stored before the test connection, so the setting stays configured even when the version
        // check or type creation fails.
        Settings &s = settings();
        std::lock_guard lock(s.mutex);
        s.connection = connection;
        s.password = choice.password.toUtf8();
        s.configured = true;
    }
    try {
        PGconn *conn = connect(false);
        const int version = PQserverVersion(conn);
        try {
            // PQserverVersion gives major × 10000 + minor for these versions, so 14 and later
            // start at 140000; 130012 is reported as "13".
            if (version < 140000)
                throw StorageError("PostgreSQL " + std::to_string(version / 10000) + " is too old; 14 or newer is needed");
            createSharedTypes(conn);
        } catch (...) {
            PQfinish(conn);
            throw;
        }
        PQfinish(conn);
    } catch (const StorageError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

std::unique_ptr<DatabaseEngine> open(const QString &path, OpenMode mode, const EngineChoice *where)
{
    const QString schema = schemaOf(path);
    // A read-only open still copies itself into a scratch schema (copyTo): it is an ordinary connection.
    PGconn *conn = connect(false, where);
    // The schema comes first, then the shared types schema, so unqualified names find the
    // database's tables and the bit, tinyint and datetime domains.
    const QByteArray setup = ("SET search_path TO " + quotedIdentifier(schema) + ", " + PostgresDialect::typesSchema()).toUtf8();
    try {
        // Only ReadWriteCreate makes a missing schema. The unlock runs before the create's outcome
        // is checked, so a failed create does not keep the lock.
        if (!schemaExists(conn, schema)) {
            if (mode != OpenMode::ReadWriteCreate)
                throw StorageError("cannot open database " + path.toStdString() + ": no schema " + schema.toStdString());
            run(conn, CatalogueLock);
            Result r(PQexec(conn, ("CREATE SCHEMA IF NOT EXISTS " + quotedIdentifier(schema)).toUtf8().constData()));
            run(conn, CatalogueUnlock);
            if (!r.ok())
                throw StorageError(r.message(conn));
        }
        run(conn, setup);
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    // A writer connection. openReader makes the reader kind used for guarded reads.
    auto db = std::make_unique<PgDatabase>(conn, schema, false, setup);
    // A scratch schema opened without ReadWriteCreate is dropped when this connection closes.
    if (isScratch(schema) && mode != OpenMode::ReadWriteCreate)
        db->dropOnClose();
    return db;
}

// The connection is made read-only by session default. The search path holds the schema and, when
// a system path is given, the system schema after it, so system tables resolve unqualified.
std::unique_ptr<DatabaseEngine> openReader(const QString &path, const QString &systemDbPath)
{
    const QString schema = schemaOf(path);
    PGconn *conn = connect(true);
    QByteArray setup;
    try {
        if (!schemaExists(conn, schema))
            throw StorageError("cannot open for reading: no schema " + schema.toStdString());
        QString searchPath = quotedIdentifier(schema);
        if (!systemDbPath.isEmpty())
            searchPath += u',' + quotedIdentifier(schemaOf(systemDbPath));
        setup = ("SET search_path TO " + searchPath).toUtf8();
        run(conn, setup);
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    return std::make_unique<PgDatabase>(conn, schema, true, setup);
}

const Dialect &dialect()
{
    return PostgresDialect::instance();
}

// Uses the shared utility connection under its mutex; exists, remove and rename from different
// threads run one at a time.
bool exists(const QString &path)
{
    Utility &u = utility();
    std::lock_guard lock(u.mutex);
    return schemaExists(u.get(), schemaOf(path));
}

// CASCADE drops every table and object in the schema; a schema that is missing is not an error.
void remove(const QString &path)
{
    Utility &u = utility();
    std::lock_guard lock(u.mutex);
    run(u.get(), ("DROP SCHEMA IF EXISTS " + quotedIdentifier(schemaOf(path)) + " CASCADE").toUtf8());
}

// Both paths go through schemaOf; PostgreSQL refuses the rename if the target schema already
// exists.
void rename(const QString &from, const QString &to)
{
    Utility &u = utility();
    std::lock_guard lock(u.mutex);
    run(u.get(), ("ALTER SCHEMA " + quotedIdentifier(schemaOf(from)) + " RENAME TO " + quotedIdentifier(schemaOf(to))).toUtf8());
}

}
