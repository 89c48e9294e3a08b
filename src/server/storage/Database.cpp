/*
 * Forwards Statement and Database calls to an engine object held in `m`. The static methods pick
 * SQLite or PostgreSQL through process-wide state that chooseEngine sets. When nothing was chosen,
 * open falls back to the data folder's ini settings. Transaction serialises the writers of one
 * database in this process with a recursive mutex keyed by fileKey, held from BEGIN until COMMIT
 * or rollback. StatementCache reuses prepared statements by their SQL text.
 */
#include "server/storage/Database.h"

#include "server/storage/Dialect.h"
#include "server/storage/Engine.h"
#include "server/storage/postgresql/PostgresEngine.h"
#include "server/storage/sqlite/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <map>
#include <optional>
#include <string>

namespace tessaro::server {

// ---------------------------------------------------------------- Statement

Statement::Statement(std::unique_ptr<StatementEngine> engine) : m(std::move(engine)) {}
Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;
Statement &Statement::operator=(Statement &&other) noexcept = default;

Statement &Statement::bind(int pos, std::int64_t value)
{
    m->bindInt64(pos, value);
    return *this;
}

Statement &Statement::bind(int pos, double value)
{
    m->bindDouble(pos, value);
    return *this;
}

Statement &Statement::bind(int pos, const QString &value)
{
    // The UTF-8 bytes are a temporary, so the flag true has the engine keep its own copy;
    // bindUtf8Unowned passes false instead.
    m->bindText(pos, value.toUtf8(), true);
    return *this;
}

Statement &Statement::bind(int pos, Currency value)
{
    m->bindCurrency(pos, value);
    return *this;
}

Statement &Statement::bindUtf8(int pos, QByteArrayView utf8)
{
    m->bindText(pos, utf8, true);
    return *this;
}

Statement &Statement::bindUtf8Unowned(int pos, QByteArrayView utf8)
{
    m->bindText(pos, utf8, false);
    return *this;
}

Statement &Statement::bindBlob(int pos, const QByteArray &value)
{
    m->bindBlob(pos, value);
    return *this;
}

Statement &Statement::bindNull(int pos)
{
    m->bindNull(pos);
    return *this;
}

bool Statement::step() { return m->step(); }
// The flag tells the engine whether to clear bound values as well as return to the start.
void Statement::reset() { m->reset(true); }
void Statement::rewind() { m->reset(false); }
ValueType Statement::type(int col) const { return m->type(col); }
std::int64_t Statement::int64(int col) const { return m->int64(col); }
double Statement::real(int col) const { return m->real(col); }
// Copies into a QString, so the result outlives the next step, unlike textUtf8.
QString Statement::text(int col) const { return QString::fromUtf8(m->textUtf8(col)); }
QByteArrayView Statement::textUtf8(int col) const { return m->textUtf8(col); }
QByteArrayView Statement::blobView(int col) const { return m->blob(col); }
int Statement::bytes(int col) const { return m->bytes(col); }
std::optional<Currency> Statement::currency(int col) const { return m->currency(col); }
int Statement::columnCount() const { return m->columnCount(); }
QString Statement::columnName(int col) const { return m->columnName(col); }
QString Statement::declaredType(int col) const { return m->declaredType(col); }
ColumnOrigin Statement::origin(int col) const { return m->origin(col); }

// ---------------------------------------------------------------- Database

Database::Database() = default;
Database::Database(std::unique_ptr<DatabaseEngine> engine) : m(std::move(engine)) {}
Database::~Database() = default;
Database::Database(Database &&other) noexcept = default;
Database &Database::operator=(Database &&other) noexcept = default;

namespace {

// The engine of this process: chosen once at start, before any database is opened.
EngineKind g_engine = EngineKind::SQLite;
// Separates SQLite as a default from SQLite as a choice, so open consults the folder's settings
// only when nothing was chosen.
bool g_chosen = false;

// A process that chose no engine (a tool, a test reading what a server wrote) opens a database
// where the settings of its data folder say it is: tessaro-server.ini beside system.db.
std::optional<EngineChoice> folderChoice(const QString &path)
{
    // Account-set databases sit in an accountsets subfolder. Going up once finds the ini, so
    // /data/accountsets/x.db looks for /data/tessaro-server.ini.
    QDir dir = QFileInfo(path).absoluteDir();
    if (dir.dirName() == QLatin1String("accountsets"))
        dir.cdUp();
    const QString ini = dir.filePath(QStringLiteral("tessaro-server.ini"));
    if (!QFileInfo::exists(ini))
        return std::nullopt;
    QSettings s(ini, QSettings::IniFormat);
    // A missing ini or any engine other than "postgresql" gives nullopt, and open then uses
    // g_engine.
    if (s.value(QStringLiteral("storage/engine")).toString() != QLatin1String("postgresql"))
        return std::nullopt;
    EngineChoice c;
    c.kind = EngineKind::PostgreSQL;
    const QVariant connection = s.value(QStringLiteral("storage/connection"));
    // QSettings reads an unquoted comma-separated ini value as a string list; joining with ','
    // restores the original text.
    c.connection = connection.typeId() == QMetaType::QStringList ? connection.toStringList().join(u',') : connection.toString();
    const QString passwordFile = s.value(QStringLiteral("storage/password_file")).toString();
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        // Only the first line is read, with its line ending stripped. A file that cannot be opened
        // leaves the password empty.
        if (f.open(QIODevice::ReadOnly))
            c.password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
    } else {
        c.password = qEnvironmentVariable("TESSARO_POSTGRESQL_PASSWORD");
    }
    return c;
}

}

QString Database::chooseEngine(const EngineChoice &choice)
{
    if (choice.kind == EngineKind::PostgreSQL) {
        // PostgreSQL is configured before the globals change, so a failed choice leaves the
        // earlier engine in place.
        const QString error = postgres::configure(choice);
        if (!error.isEmpty())
            return error;
    }
    g_engine = choice.kind;
    g_chosen = true;
    return {};
}

EngineKind Database::engineKind()
{
    return g_engine;
}

Database Database::open(const QString &path, Mode mode)
{
    if (!g_chosen)
        if (const auto where = folderChoice(path))
            return Database(postgres::open(path, mode, &*where));
    return openWith(g_engine, path, mode);
}

Database Database::openWith(EngineKind kind, const QString &path, Mode mode)
{
    if (kind == EngineKind::PostgreSQL)
        return Database(postgres::open(path, mode));
    return Database(sqlite::open(path, mode));
}

Database Database::openReader(const QString &path, const QString &systemDbPath)
{
    // Unlike open, this follows g_engine with no folder fallback.
    if (g_engine == EngineKind::PostgreSQL)
        return Database(postgres::openReader(path, systemDbPath));
    return Database(sqlite::openReader(path, systemDbPath));
}

const Dialect &Database::engineDialect()
{
    return g_engine == EngineKind::PostgreSQL ? postgres::dialect() : sqlite::dialect();
}

bool Database::exists(const QString &path, EngineKind kind)
{
    if (kind == EngineKind::PostgreSQL)
        return postgres::exists(path);
    return QFile::exists(path);
}

void Database::remove(const QString &path)
{
    if (g_engine == EngineKind::PostgreSQL) {
        postgres::remove(path);
        return;
    }
    // The WAL and shared-memory files beside the main file are removed too. Each removal's result
    // is ignored, so a missing file is not an error.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

void Database::rename(const QString &from, const QString &to)
{
    if (g_engine == EngineKind::PostgreSQL) {
        postgres::rename(from, to);
        return;
    }
    // A failed rename throws instead of being ignored.
    if (!QFile::rename(from, to))
        throw StorageError("cannot rename database " + from.toStdString() + " to " + to.toStdString());
}

const Dialect &Database::dialect() const
{
    return m->dialect();
}

void Database::exec(const char *sql)
{
    m->exec(QByteArray(sql));
}

void Database::exec(const QString &sql)
{
    m->exec(sql.toUtf8());
}

Statement Database::prepare(const char *sql)
{
    return Statement(m->prepare(QByteArray(sql)));
}

Statement Database::prepare(const QString &sql)
{
    return Statement(m->prepare(sql.toUtf8()));
}

Statement Database::prepareGuardedRead(const QString &sql, const ReadPolicy &policy, int timeLimitMilliseconds)
{
    return Statement(m->prepareGuardedRead(sql.toUtf8(), policy, timeLimitMilliseconds));
}

int Database::changes() const
{
    return m->changes();
}

QString Database::fileKey() const
{
    return m->fileKey();
}

void Database::copyTo(const QString &path)
{
    m->copyTo(path);
}

// ---------------------------------------------------------------- Transaction

namespace {

// Writers of one database in this process queue here instead of in the engine's busy handler,
// which sleeps between tries: under many concurrent writers the queue keeps the file busy.
std::recursive_mutex &writerQueueOf(const Database &db)
{
    // The guard protects only the map. Entries are never removed, so returned references stay
    // valid.
    static std::mutex guard;
    static std::map<QString, std::unique_ptr<std::recursive_mutex>> queues;
    const QString key = db.fileKey();
    std::lock_guard lock(guard);
    auto &q = queues[key];
    if (!q)
        q = std::make_unique<std::recursive_mutex>();
    return *q;
}

}

Transaction::Transaction(Database &db) : m_db(db), m_writers(writerQueueOf(db))
{
    // Locked before BEGIN. A recursive mutex lets a thread already holding it lock again instead
    // of deadlocking on itself.
    m_writers.lock();
    try {
        m_db.exec(m_db.dialect().beginWrite());
    } catch (...) {
        // A throwing constructor runs no destructor, so the queue is released here before
        // rethrowing.
        m_writers.unlock();
        throw;
    }
}

// Uncommitted: rolls back and swallows errors, since this may run while an exception unwinds. The
// queue is released either way.
Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
        m_writers.unlock();
    }
}

void Transaction::commit()
{
    // If COMMIT throws, m_done stays false, and the destructor rolls back and releases the queue.
    m_db.exec("COMMIT");
    m_done = true;
    m_writers.unlock();
}

// ---------------------------------------------------------------- StatementCache

Statement &StatementCache::operator()(const QString &sql)
{
    // Linear search by text. The statement lives behind a unique_ptr, so vector growth never moves
    // it, and references returned earlier stay valid.
    for (auto &[text, st] : m_statements)
        if (text == sql) {
            st->reset();
            return *st;
        }
    m_statements.emplace_back(sql, std::make_unique<Statement>(m_db.prepare(sql)));
    return *m_statements.back().second;
}

}
