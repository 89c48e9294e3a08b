#include "server/reads/ReadExecution.h"

#include "server/app/ServerContext.h"
#include "server/rpc/CallContext.h"

#include "core/data/Currency.h"
#include "core/data/FieldDef.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ModuleQueryPlaceholder.h"
#include "server/app/Log.h"
#include "server/reads/ReadAccess.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/SqliteDb.h"
#include "server/storage/TableSchema.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace tessaro::server {

namespace {

constexpr int Unprocessable = 422;

// ---------------------------------------------------------------- authorizer

// Functions a read statement may call: the ones the dialect writes for the condition grammar
// and the composed statements, and the aggregates of grouped reads.
bool isAllowedFunction(const char *name)
{
    static const QSet<QByteArray> allowed{"abs",   "avg",   "coalesce", "count",  "ifnull", "length", "like",
                                          "lower", "max",   "min",      "nullif", "round",  "strftime",
                                          "substr", "substring", "sum", "total",  "upper"};
    return name && allowed.contains(QByteArray(name).toLower());
}

// Tables of the system database that no read may name, whatever the mask says.
bool isServerOnlyTable(const char *table)
{
    static const QSet<QByteArray> serverOnly{"session", "account_set", "schema_info", "sqlite_master", "sqlite_schema"};
    return table && serverOnly.contains(QByteArray(table).toLower());
}

int authorize(void *data, int action, const char *arg1, const char *arg2, const char *database, const char *)
{
    switch (action) {
    case SQLITE_SELECT: return SQLITE_OK;
    case SQLITE_READ: {
        const bool system = database && qstrcmp(database, "sys") == 0;
        if (system && isServerOnlyTable(arg1))
            return SQLITE_DENY;
        const auto *mask = static_cast<const ReadMask *>(data);
        if (!mask)
            return SQLITE_OK;
        const QString table = QString::fromUtf8(arg1).toLower();
        if (system && !mask->systemTables.contains(table))
            return SQLITE_DENY;
        const QString column = QString::fromUtf8(arg2).toLower();
        if (column.isEmpty())
            return SQLITE_OK;
        if (mask->hidden.contains(maskColumnKey(table, column)))
            return SQLITE_IGNORE;
        if (!mask->onlyTable.isEmpty() && table == mask->onlyTable && !mask->onlyColumns.contains(column))
            return SQLITE_IGNORE;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: return isAllowedFunction(arg2) ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

struct Deadline
{
    std::chrono::steady_clock::time_point until;
    bool expired = false;
};

int progress(void *data)
{
    auto *d = static_cast<Deadline *>(data);
    if (std::chrono::steady_clock::now() >= d->until) {
        d->expired = true;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- connections

// A read-only connection to one account-set database with the system database attached.
struct ReadConnection
{
    sqlite3 *db = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    ~ReadConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

bool fileIdentity(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat st;
    if (::stat(path.toUtf8().constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

std::unique_ptr<ReadConnection> openReadConnection(const QString &path, const QString &systemDbPath)
{
    auto c = std::make_unique<ReadConnection>();
    if (!fileIdentity(path, c->device, c->inode))
        throw SqliteError("account-set database missing: " + path.toStdString());
    if (sqlite3_open_v2(path.toUtf8().constData(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw SqliteError(std::string("cannot open for reading: ") + (c->db ? sqlite3_errmsg(c->db) : "out of memory"));
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_timeout(c->db, 10000);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (!systemDbPath.isEmpty()) {
        sqlite3_stmt *attach = nullptr;
        if (sqlite3_prepare_v2(c->db, "ATTACH DATABASE ? AS sys", -1, &attach, nullptr) == SQLITE_OK) {
            const QByteArray file = systemDbPath.toUtf8();
            sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
            sqlite3_step(attach);
        }
        sqlite3_finalize(attach);
    }
    // From here on the connection runs nothing but single SELECT statements; each read sets its
    // own mask while it prepares and runs.
    sqlite3_set_authorizer(c->db, authorize, nullptr);
    return c;
}

sqlite3 *readConnection(const QString &path, const QString &systemDbPath)
{
    thread_local QHash<QString, std::shared_ptr<ReadConnection>> connections;
    auto it = connections.find(path);
    if (it != connections.end()) {
        dev_t device;
        ino_t inode;
        // A database file replaced (an account set removed and made again) gets a new connection.
        if (fileIdentity(path, device, inode) && device == (*it)->device && inode == (*it)->inode)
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
    FieldDef field;
    bool secret = false;
    bool hidden = false;  // sent as NULL
};

QList<Column> resultColumns(sqlite3_stmt *st, const ModuleReadQuery &q, const ReadMask &mask, bool haveRow)
{
    QList<Column> columns;
    const int n = sqlite3_column_count(st);
    QSet<QString> secrets;
    for (const QString &s : q.secretColumns)
        secrets.insert(s.toLower());
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        Column c;
        // A secret is recognised by where the value comes from (any alias, any "*"), and by the
        // module's own secret result names for values computed from it.
        const char *table = sqlite3_column_table_name(st, i);
        const char *origin = sqlite3_column_origin_name(st, i);
        const bool fromSecret = table && origin
            && mask.secret.contains(maskColumnKey(QString::fromUtf8(table), QString::fromUtf8(origin)));
        c.secret = fromSecret || secrets.contains(name.toLower());
        c.hidden = !c.secret && mask.hiddenNames.contains(name.toLower());
        std::optional<FieldDef> f;
        if (c.secret) {
            f = FieldDef::fromSqlType(name, QStringLiteral("varchar(255)"));
        } else {
            if (const char *decl = sqlite3_column_decltype(st, i))
                f = FieldDef::fromSqlType(name, QString::fromUtf8(decl));
            if (!f) {
                const QString hint = q.resultTypes.value(name.toLower());
                if (!hint.isEmpty())
                    f = FieldDef::fromSqlType(name, hint);
            }
        }
        if (!f) {
            switch (haveRow ? sqlite3_column_type(st, i) : SQLITE_TEXT) {
            case SQLITE_INTEGER: f = FieldDef::make(name, FieldKind::Int64); break;
            case SQLITE_FLOAT: f = FieldDef::make(name, FieldKind::Float64); break;
            case SQLITE_BLOB: f = FieldDef::make(name, FieldKind::Blob); break;
            default: f = FieldDef::fromSqlType(name, QStringLiteral("nvarchar(3072)")); break;
            }
        }
        c.field = *f;
        columns << c;
    }
    return columns;
}

void addValue(PacketWriter &w, const Column &c, sqlite3_stmt *st, int col)
{
    if (c.secret) {
        const bool empty = sqlite3_column_type(st, col) == SQLITE_NULL || sqlite3_column_bytes(st, col) == 0;
        w.addText(empty ? QString() : SecretMarker);
        return;
    }
    if (c.hidden) {
        w.addNull();
        return;
    }
    addColumnValue(w, c.field, st, col);
}

struct StatementGuard
{
    sqlite3 *db;
    sqlite3_stmt *st = nullptr;
    ~StatementGuard()
    {
        sqlite3_finalize(st);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        sqlite3_set_authorizer(db, authorize, nullptr);
    }
};

[[noreturn]] void refuseEngine(sqlite3 *db, const ModuleReadQuery &q, const char *stage)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    logEvent(LogLevel::Warning, "read.refused_by_database", {{"stage", QString::fromLatin1(stage)}, {"reason", message}, {"sql", q.sql}});
    throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：") + message);
}

}

ReadResult runModuleRead(const QString &accountSetPath, const QString &systemDbPath, const ModuleReadQuery &query,
                         const ReadLimits &limits, const ReadMask *mask)
{
    sqlite3 *db = readConnection(accountSetPath, systemDbPath);
    static const ReadMask noMask;
    const ReadMask &m = mask ? *mask : noMask;
    StatementGuard guard{db};
    // The mask is in force while the statement is prepared (and re-prepared).
    sqlite3_set_authorizer(db, authorize, mask ? const_cast<ReadMask *>(mask) : nullptr);
    const QByteArray sql = query.sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &guard.st, &tail) != SQLITE_OK || !guard.st)
        refuseEngine(db, query, "prepare");
    if (tail && QByteArray(tail).trimmed().size() > 0)
        throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：只能执行一条查询语句。"));
    if (!sqlite3_stmt_readonly(guard.st))
        throw RpcRefusal(Unprocessable, QStringLiteral("查询无法执行：只能执行查询。"));
    for (int i = 0; i < query.parameters.size(); ++i) {
        const sql::SqlParameter &p = query.parameters[i];
        int rc = SQLITE_OK;
        switch (p.type) {
        case sql::SqlParameter::Type::Integer: rc = sqlite3_bind_int64(guard.st, i + 1, p.integer); break;
        case sql::SqlParameter::Type::Decimal: rc = sqlite3_bind_double(guard.st, i + 1, p.decimal); break;
        case sql::SqlParameter::Type::Text:
        case sql::SqlParameter::Type::DateTime: {
            const QByteArray t = p.text.toUtf8();
            rc = sqlite3_bind_text(guard.st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            refuseEngine(db, query, "bind");
    }
    Deadline deadline;
    deadline.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeLimitMilliseconds);
    if (limits.timeLimitMilliseconds > 0)
        sqlite3_progress_handler(db, 1000, progress, &deadline);

    auto step = [&]() {
        const int rc = sqlite3_step(guard.st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        if (deadline.expired || (rc & 0xff) == SQLITE_INTERRUPT)
            throw RpcRefusal(Unprocessable, QStringLiteral("查询超过了 %1 秒的时间限制，请增加查询条件后再查询。")
                                                .arg(limits.timeLimitMilliseconds / 1000.0));
        refuseEngine(db, query, "step");
    };

    ReadResult result;
    bool more = step();
    const QList<Column> columns = resultColumns(guard.st, query, m, more);
    QList<FieldDef> fields;
    for (const Column &c : columns)
        fields << c.field;
    PacketWriter w(fields);
    qint64 bytes = 0;
    while (more) {
        if (limits.maxRows > 0 && result.rows >= limits.maxRows)
            throw RpcRefusal(Unprocessable, rowCapRefusal(limits.maxRows));
        w.beginRow();
        for (int c = 0; c < columns.size(); ++c) {
            bytes += 8 + sqlite3_column_bytes(guard.st, c);
            addValue(w, columns[c], guard.st, c);
        }
        if (limits.maxBytes > 0 && bytes > limits.maxBytes)
            throw RpcRefusal(Unprocessable, QStringLiteral("查询结果超过 %1 MB 的上限，请增加查询条件后再查询。")
                                                .arg(limits.maxBytes / (1024 * 1024)));
        w.endRow();
        ++result.rows;
        more = step();
    }
    result.packet = w.finish();
    return result;
}

void ensurePlaceholderTables(SqliteDb &db, const QString &path, const ModuleRegistry &registry)
{
    static std::mutex mutex;
    static QSet<QString> done;
    std::lock_guard lock(mutex);
    dev_t device;
    ino_t inode;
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
    SqliteTransaction tx(db);
    syncTables(db, tables);
    for (int v : {0, 1})
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO \"%1\" VALUES (?)").arg(sql::PlaceholderTable::CheckBox)).bind(1, v).run();
    for (std::int64_t v : seed.integers)
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO \"%1\" VALUES (?)").arg(sql::PlaceholderTable::Integer)).bind(1, v).run();
    // The general table has no rows: every column of it is a typed NULL.
    db.exec("DELETE FROM \"TempTable\"");
    tx.commit();
    done.insert(key);
}

QByteArray readModuleRows(CallContext &c, const ModuleReadRequest &request)
{
    ServerContext &server = c.server();
    const QString accountSet = c.requireSession().accountSet;
    const ReadMask mask = authorizeRead(c, request.moduleNo);
    ModuleReadRequest restricted;
    if (!mask.rowCondition.isEmpty()) {
        // The client's condition must stand on its own before it is joined, so that it cannot
        // reach past the parentheses around it.
        composeModuleRead(server.registry(), sql::SqlDialect::sqlite(), request, 1);
        restricted = request;
        QString own = request.where.trimmed();
        if (own.startsWith(QLatin1String("and "), Qt::CaseInsensitive) || own.startsWith(QLatin1String("and("), Qt::CaseInsensitive))
            own = own.mid(3).trimmed();
        restricted.where = own.isEmpty() ? mask.rowCondition : QStringLiteral("(%1) and (%2)").arg(own, mask.rowCondition);
    }
    const ModuleReadRequest &effective = mask.rowCondition.isEmpty() ? request : restricted;
    const ReadLimits limits{server.settings().readMaxRows, server.settings().readTimeLimitSeconds * 1000,
                            server.settings().readMaxReplyBytes};
    const ModuleReadQuery query = composeModuleRead(server.registry(), sql::SqlDialect::sqlite(), effective, limits.maxRows);
    const QString path = server.folder().accountSetPath(accountSet);
    ensurePlaceholderTables(server.accountSetDb(accountSet), path, server.registry());
    return runModuleRead(path, server.folder().systemDbPath(), query, limits, &mask).packet;
}

}
