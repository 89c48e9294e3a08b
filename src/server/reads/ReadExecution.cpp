/*
 * Runs one client module read on an account-set database through a guarded, read-only connection
 * and writes its rows into a packet. readModuleRows authorises the session with authorizeRead,
 * narrows the client's condition by the mask's row condition, composes the statement, makes sure
 * the placeholder tables exist and then calls runModuleRead. runModuleRead takes the calling
 * thread's cached reader (or a lent one for PostgreSQL) and prepares the statement under a
 * MaskPolicy built from the mask. It binds the parameters, types the result columns from the first
 * stepped row and writes rows while counting them and their bytes against the limits. A
 * ReadRefusal from the guarded read becomes an RpcRefusal 422, and the failing stage is logged
 * with it.
 */
#include "server/reads/ReadExecution.h"

#include "server/app/ServerContext.h"
#include "server/rpc/CallContext.h"
#include "server/storage/ThreadConnections.h"

#include "core/data/Currency.h"
#include "core/data/FieldDef.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ModuleQueryPlaceholder.h"
#include "core/sql/SqlAmount.h"
#include "server/app/Log.h"
#include "server/reads/ReadAccess.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/TableSchema.h"

#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace tessaro::server {

using namespace Qt::Literals::StringLiterals;

namespace {

// Every refusal this file throws for a statement that cannot run, or whose result is too large,
// uses this status.
constexpr int Unprocessable = 422;

// ---------------------------------------------------------------- policy

// Functions a read statement may call: the ones the dialect writes for the condition grammar
// and the composed statements, and the aggregates of grouped reads.
bool isAllowedFunction(const QString &name)
{
    // Names are compared after lower-casing, so "SUM" and "Sum" both match "sum".
    static const QSet<QString> allowed{u"abs"_s,    u"avg"_s,    u"coalesce"_s, u"count"_s, u"ifnull"_s,
                                       u"length"_s, u"like"_s,   u"lower"_s,    u"max"_s,   u"min"_s,
                                       u"nullif"_s, u"round"_s,  u"strftime"_s, u"substr"_s, u"substring"_s,
                                       u"sum"_s,    u"total"_s,  u"upper"_s};
    return allowed.contains(name.toLower());
}

// Tables of the system database that no read may name, whatever the mask says.
bool isServerOnlyTable(const Dialect &dialect, const QString &table)
{
    // This is checked before any mask is consulted, so a mask listing "session" in systemTables
    // still cannot open it. The dialect's catalog tables count as server-only too.
    static const QSet<QString> serverOnly{u"session"_s, u"account_set"_s, u"schema_info"_s};
    const QString t = table.toLower();
    return serverOnly.contains(t) || dialect.catalogTables().contains(t);
}

// What one read may touch: the mask of the employee (when given) over the tables of the account
// set and the system database.
class MaskPolicy final : public ReadPolicy
{
public:
    // The mask is borrowed, not owned. A null mask leaves only the server-only check in force.
    MaskPolicy(const Dialect &dialect, const ReadMask *mask) : m_dialect(dialect), m_mask(mask) {}

    // The checks run in this order: server-only system tables are denied, a null mask allows, a
    // system table outside the mask's list is denied, a table-level request with no column allows,
    // and hidden columns or columns outside onlyColumns read as NULL. Example: with onlyTable
    // "employee" and onlyColumns {"code"}, employee.code is allowed but employee.name reads as
    // NULL.
    Access read(const QString &database, const QString &table, const QString &column) const override
    {
        const bool system = database == u"sys";
        if (system && isServerOnlyTable(m_dialect, table))
            return Access::Deny;
        if (!m_mask)
            return Access::Allow;
        const QString t = table.toLower();
        if (system && !m_mask->systemTables.contains(t))
            return Access::Deny;
        const QString c = column.toLower();
        // A request with no column concerns the table alone, and the table has already passed the
        // system-table check.
        if (c.isEmpty())
            return Access::Allow;
        if (m_mask->hidden.contains(maskColumnKey(t, c)))
            return Access::AsNull;
        if (!m_mask->onlyTable.isEmpty() && t == m_mask->onlyTable && !m_mask->onlyColumns.contains(c))
            return Access::AsNull;
        return Access::Allow;
    }

    bool mayCall(const QString &function) const override { return isAllowedFunction(function); }

private:
    const Dialect &m_dialect;
    const ReadMask *m_mask;
};

// ---------------------------------------------------------------- connections

// A read-only connection to one account-set database with the system database attached.
struct ReadConnection
{
    // device and inode record the file the connection was opened on, so readConnection can tell
    // when the path now names a different file.
    Database db;
    dev_t device = 0;
    ino_t inode = 0;
};

// On failure this returns false and leaves device and inode untouched.
bool fileIdentity(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat st;
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// StorageError is thrown only when the path neither stats nor exists to Database::exists. A
// database without a file keeps device and inode at 0.
std::unique_ptr<ReadConnection> openReadConnection(const QString &path, const QString &systemDbPath)
{
    auto c = std::make_unique<ReadConnection>();
    // A database server's database has no file of its own to follow.
    if (!fileIdentity(path, c->device, c->inode) && !Database::exists(path))
        throw StorageError("account-set database missing: " + path.toStdString());
    c->db = Database::openReader(path, systemDbPath);
    return c;
}

// For PostgreSQL the lending key joins "reader", the path and the system path with newlines. For
// the file engine the connection is cached per thread and keyed by path alone.
Database &readConnection(const QString &path, const QString &systemDbPath)
{
    // A database server's reader is lent for the request, as its writers are.
    if (Database::engineKind() == EngineKind::PostgreSQL)
        return lentConnection(QStringLiteral("reader\n") + path + u'\n' + systemDbPath,
                              [&] { return std::move(openReadConnection(path, systemDbPath)->db); });
    // thread_local gives each thread its own map, so the cache needs no lock.
    thread_local QHash<QString, std::shared_ptr<ReadConnection>> connections;
    auto it = connections.find(path);
    if (it != connections.end()) {
        // If stat fails, a non-SQLite engine keeps the cached connection, while SQLite drops it
        // and reopens, which throws when the file is gone. If stat succeeds, a changed device or
        // inode means the file was replaced.
        dev_t device;
        ino_t inode;
        // A database file replaced (an account set removed and made again) gets a new connection.
        if (fileIdentity(path, device, inode) ? device == (*it)->device && inode == (*it)->inode
                                              : Database::engineKind() != EngineKind::SQLite)
            return (*it)->db;
        connections.erase(it);
    }
    std::shared_ptr<ReadConnection> c = openReadConnection(path, systemDbPath);
    connections.insert(path, c);
    return c->db;
}

// ---------------------------------------------------------------- packet

struct Column
{
    // secret and hidden never both hold, because resultColumns sets hidden only when secret is
    // false.
    FieldDef field;
    bool secret = false;
    bool hidden = false;  // sent as NULL
};

// The field type is chosen in this order: a secret gets varchar(255); otherwise the declared type,
// then the query's resultTypes hint under the lower-cased name, then the runtime type of the first
// row, and finally nvarchar(3072). Example: "sum(x) AS Total" has no declared type; without a hint
// for "total", an integer first value makes it Int64. haveRow must be true before st.type(i) is
// used.
QList<Column> resultColumns(const Statement &st, const ModuleReadQuery &q, const ReadMask &mask, bool haveRow)
{
    QList<Column> columns;
    const int n = st.columnCount();
    QSet<QString> secrets;
    for (const QString &s : q.secretColumns)
        secrets.insert(s.toLower());
    for (int i = 0; i < n; ++i) {
        const QString name = st.columnName(i);
        Column c;
        // A secret is recognised by where the value comes from (any alias, any "*"), and by the
        // module's own secret result names for values computed from it.
        const ColumnOrigin origin = st.origin(i);
        // A computed column has an empty origin table, so only the module's secretColumns names
        // can mark it secret.
        const bool fromSecret = !origin.table.isEmpty() && mask.secret.contains(maskColumnKey(origin.table, origin.column));
        c.secret = fromSecret || secrets.contains(name.toLower());
        // When a name is both secret and a hidden name, secret wins.
        c.hidden = !c.secret && mask.hiddenNames.contains(name.toLower());
        std::optional<FieldDef> f;
        if (c.secret) {
            // A secret is always typed as text, because what is sent is the marker or an empty
            // string, never the stored value.
            f = FieldDef::fromSqlType(name, QStringLiteral("varchar(255)"));
        } else {
            const QString decl = st.declaredType(i);
            if (!decl.isEmpty())
                f = FieldDef::fromSqlType(name, decl);
            if (!f) {
                const QString hint = q.resultTypes.value(name.toLower());
                if (!hint.isEmpty())
                    f = FieldDef::fromSqlType(name, hint);
            }
        }
        if (!f) {
            // Without a row, every untyped column falls back to text.
            switch (haveRow ? st.type(i) : ValueType::Text) {
            case ValueType::Integer: f = FieldDef::make(name, FieldKind::Int64); break;
            case ValueType::Real: f = FieldDef::make(name, FieldKind::Float64); break;
            case ValueType::Blob: f = FieldDef::make(name, FieldKind::Blob); break;
            default: f = FieldDef::fromSqlType(name, QStringLiteral("nvarchar(3072)")); break;
            }
        }
        c.field = *f;
        columns << c;
    }
    return columns;
}

// A secret that is NULL or zero bytes long is sent as an empty string, and any other secret as
// SecretMarker. The client can thus tell whether a password is set without seeing it.
void addValue(PacketWriter &w, const Column &c, const Statement &st, int col)
{
    if (c.secret) {
        const bool empty = st.isNull(col) || st.bytes(col) == 0;
        w.addText(empty ? QString() : SecretMarker);
        return;
    }
    if (c.hidden) {
        w.addNull();
        return;
    }
    addColumnValue(w, c.field, st, col);
}

// The log gets the stage and the full statement text. The client gets the engine's message behind
// a fixed prefix.
[[noreturn]] void refuseEngine(const QString &message, const ModuleReadQuery &q, const char *stage)
{
    logEvent(LogLevel::Warning, "read.refused_by_database", {{"stage", QString::fromLatin1(stage)}, {"reason", message}, {"sql", q.sql}});
    throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：") + message);
}

// The refusal a client sees for a statement the guarded read refused.
[[noreturn]] void refuse(const ReadRefusal &e, const ModuleReadQuery &q, const ReadLimits &limits, const char *stage)
{
    // Only an engine refusal reaches refuseEngine; the other reasons have fixed messages. The
    // time-limit message shows seconds: 60000 ms shows as 60.
    switch (e.reason()) {
    case ReadRefusal::Reason::SeveralStatements:
        throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：只能执行一条查询语句。"));
    case ReadRefusal::Reason::NotAQuery: throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：只能执行查询。"));
    case ReadRefusal::Reason::TimeLimit:
        throw RpcRefusal(Unprocessable, QStringLiteral("查询超过了 %1 秒的时间限制，请增加查询条件后再查询。")
                                            .arg(limits.timeLimitMilliseconds / 1000.0));
    case ReadRefusal::Reason::Engine: break;
    }
    refuseEngine(QString::fromUtf8(e.what()), q, stage);
}

}

// Only ReadRefusal is translated here. The row and byte caps throw RpcRefusal directly and pass
// through.
ReadResult runModuleRead(const QString &accountSetPath, const QString &systemDbPath, const ModuleReadQuery &query,
                         const ReadLimits &limits, const ReadMask *mask)
{
    Database &db = readConnection(accountSetPath, systemDbPath);
    // The static empty mask gives resultColumns a mask to read. The policy still receives the raw
    // pointer, so a null mask stays unrestricted there.
    static const ReadMask noMask;
    const ReadMask &m = mask ? *mask : noMask;
    const MaskPolicy policy(db.dialect(), mask);
    // stage records which step a ReadRefusal came from ("prepare", "bind" or "step"), for the log.
    const char *stage = "prepare";
    try {
        Statement st = db.prepareGuardedRead(query.sql, policy, limits.timeLimitMilliseconds);
        stage = "bind";
        // Bind positions are 1-based, so parameters[i] binds at i + 1.
        for (int i = 0; i < query.parameters.size(); ++i) {
            const sql::SqlParameter &p = query.parameters[i];
            switch (p.type) {
            case sql::SqlParameter::Type::Integer: st.bind(i + 1, std::int64_t(p.integer)); break;
            case sql::SqlParameter::Type::Decimal:
                // An amount binds exactly (PostgreSQL gets its decimal text); only a decimal no
                // amount can hold (more places, too large) goes as the nearest double.
                if (const auto amount = sql::exactAmount(p))
                    st.bind(i + 1, *amount);
                else
                    st.bind(i + 1, p.decimal);
                break;
            case sql::SqlParameter::Type::Text:
            case sql::SqlParameter::Type::DateTime: st.bind(i + 1, p.text); break;
            }
        }
        stage = "step";
        ReadResult result;
        // The first step comes before typing, so resultColumns can use the runtime types of the
        // first row.
        bool more = st.step();
        const QList<Column> columns = resultColumns(st, query, m, more);
        QList<FieldDef> fields;
        for (const Column &c : columns)
            fields << c.field;
        PacketWriter w(fields);
        qint64 bytes = 0;
        while (more) {
            // The cap is checked before a row is written, so exactly maxRows rows pass and the
            // next one is refused.
            if (limits.maxRows > 0 && result.rows >= limits.maxRows)
                throw RpcRefusal(Unprocessable, rowCapRefusal(limits.maxRows));
            w.beginRow();
            for (int c = 0; c < columns.size(); ++c) {
                // Each value adds 8 plus its stored byte length, counting secret and hidden
                // columns even though their values are not sent. Example: three 4-byte texts add
                // 36.
                bytes += 8 + st.bytes(c);
                addValue(w, columns[c], st, c);
            }
            // The check comes after the row is counted. The message shows whole MB: 268435456
            // bytes shows as 256.
            if (limits.maxBytes > 0 && bytes > limits.maxBytes)
                throw RpcRefusal(Unprocessable, QStringLiteral("查询结果超过 %1 MB 的上限，请增加查询条件后再查询。")
                                                    .arg(limits.maxBytes / (1024 * 1024)));
            w.endRow();
            ++result.rows;
            more = st.step();
        }
        result.packet = w.finish();
        return result;
    } catch (const ReadRefusal &e) {
        refuse(e, query, limits, stage);
    }
}

// done is process-wide and guarded by a mutex held for the whole run, so concurrent callers wait
// rather than seeding twice. The key joins the path with the file's device and inode, so a
// recreated file is seeded again.
void ensurePlaceholderTables(Database &db, const QString &path, const ModuleRegistry &registry)
{
    static std::mutex mutex;
    static QSet<QString> done;
    std::lock_guard lock(mutex);
    dev_t device;
    ino_t inode;
    // Without a file to stat, the path alone is the key.
    const QString key = fileIdentity(path, device, inode)
                            ? path + u'|' + QString::number(qulonglong(device)) + u'|' + QString::number(qulonglong(inode))
                            : path;
    if (done.contains(key))
        return;
    const sql::PlaceholderSeed seed = sql::placeholderSeed(registry);
    QList<TableSpec> tables;
    TableSpec general{sql::PlaceholderTable::General, {}, {}};
    for (const auto &c : seed.generalColumns)
        general.columns << ColumnSpec{c.name, c.dataType};
    tables << general;
    tables << TableSpec{sql::PlaceholderTable::CheckBox, {ColumnSpec{sql::PlaceholderTable::CheckBoxColumn, QStringLiteral("bit")}},
                        {sql::PlaceholderTable::CheckBoxColumn}};
    tables << TableSpec{sql::PlaceholderTable::Integer, {ColumnSpec{sql::PlaceholderTable::IntegerColumn, QStringLiteral("int")}},
                        {sql::PlaceholderTable::IntegerColumn}};
    // Its own transaction, never a part of a request's writes: the tables serve every read after.
    Transaction tx(db);
    syncTables(db, tables);
    const Dialect &d = db.dialect();
    // The check-box table gets rows 0 and 1, and the integer table gets the seeded integers.
    // insertOrIgnore lets a later run meet rows that already exist.
    for (int v : {0, 1})
        db.prepare(d.insertOrIgnore(u'"' + sql::PlaceholderTable::CheckBox + u'"', {}, u"?"_s)).bind(1, v).run();
    for (std::int64_t v : seed.integers)
        db.prepare(d.insertOrIgnore(u'"' + sql::PlaceholderTable::Integer + u'"', {}, u"?"_s)).bind(1, v).run();
    // The general table has no rows: every column of it is a typed NULL.
    db.exec("DELETE FROM \"TempTable\"");
    // done is marked only after the commit, so a throw on any earlier step leaves the key out and
    // the next call retries.
    tx.commit();
    done.insert(key);
}

// Returns the unpacked packet. The mask is computed once and used both for the row condition and
// for the run.
QByteArray readModuleRows(CallContext &c, const ModuleReadRequest &request)
{
    ServerContext &server = c.server();
    const QString accountSet = c.requireSession().accountSet;
    const ReadMask mask = authorizeRead(c, request.moduleNo);
    ModuleReadRequest restricted;
    if (!mask.rowCondition.isEmpty()) {
        // The client's condition must stand on its own before it is joined, so that it cannot
        // reach past the parentheses around it.
        composeModuleRead(server.registry(), server.dialect().composer(), request, 1);
        restricted = request;
        QString own = request.where.trimmed();
        // A leading "and" is stripped before wrapping. Example: "and Name like 'A%'" becomes
        // "(Name like 'A%') and (rowCondition)"; "and(x)" leaves "(x)".
        if (own.startsWith(QLatin1String("and "), Qt::CaseInsensitive) || own.startsWith(QLatin1String("and("), Qt::CaseInsensitive))
            own = own.mid(3).trimmed();
        restricted.where = own.isEmpty() ? mask.rowCondition : QStringLiteral("(%1) and (%2)").arg(own, mask.rowCondition);
    }
    const ModuleReadRequest &effective = mask.rowCondition.isEmpty() ? request : restricted;
    // The time limit is set in seconds and converted to milliseconds here.
    const ReadLimits limits{server.settings().readMaxRows, server.settings().readTimeLimitSeconds * 1000,
                            server.settings().readMaxReplyBytes};
    const ModuleReadQuery query = composeModuleRead(server.registry(), server.dialect().composer(), effective, limits.maxRows);
    const QString path = server.folder().accountSetPath(accountSet);
    // The placeholder tables are made on the account set's writable database, because the read
    // connection is read-only.
    ensurePlaceholderTables(server.accountSetDb(accountSet), path, server.registry());
    return runModuleRead(path, server.folder().systemDbPath(), query, limits, &mask).packet;
}

}
