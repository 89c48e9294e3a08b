/*
 * Test support for reads through a real server process: ReadServer starts the server, creates the
 * account set "reads", opens a session and logs in employee 1, then offers RPC calls, a typed read
 * and direct row inserts into the account set's database file. shippedRegistry builds module
 * metadata from the source tree's system data once per dialect and keeps it in a function-local
 * static map; insert and read use the SQLite one to turn module codes into table names and module
 * numbers. Other members need ok() first, since m_rpc stays null when startup fails.
 */
#include "ReadFixture.h"

#include "core/data/PackData.h"
#include "server/accounts/DataFolder.h"
#include "server/metadata/ServerMetadata.h"
#include "server/systemdata/SystemDataStore.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <QFile>

#include <map>

namespace tessaro::test {

using protocol::Value;

const ModuleRegistry &shippedRegistry(const sql::SqlDialect &dialect)
{
    static std::map<int, std::unique_ptr<ModuleRegistry>> registries;
    // operator[] inserts an empty pointer for a new dialect kind, and the null check then fills
    // it; entries live until the program exits.
    auto &r = registries[int(dialect.kind())];
    if (!r) {
        // The data folder and the store are locals in a temporary directory; only the built
        // registry is kept.
        TempDir dir;
        server::DataFolder folder(dir.path());
        folder.prepare();
        server::SystemDataStore store(folder);
        store.load(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"));
        r = server::buildServerRegistry(store, dialect);
    }
    return *r;
}

ReadServer::ReadServer(const QStringList &serverArgs, const QString &settings)
{
    QStringList args = serverArgs;
    // Settings are written to an ini file in the server's data directory and passed on with
    // --settings ahead of start.
    if (!settings.isEmpty()) {
        const QString file = m_server.dataDir() + QStringLiteral("/reads-test.ini");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(settings.toUtf8());
        f.close();
        args << QStringLiteral("--settings") << file;
    }
    // When start fails, the server's output becomes the error and the connection is never made.
    if (!m_server.start(args)) {
        m_error = m_server.output();
        return;
    }
    m_rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), m_server.port());
    const QString created = createAccountSet(*m_rpc, QStringLiteral("reads"), QStringLiteral("pw"));
    if (!created.isEmpty()) {
        m_error = created;
        return;
    }
    // A session id above zero counts as opened. Login is attempted only then, and it succeeds only
    // when it returns 0.
    m_session = openSession(*m_rpc, QStringLiteral("reads"), QStringLiteral("pw"));
    // Reads need an employee: the administrator, as the client's login dialog does.
    m_ok = m_session > 0
        && callMethod(*m_rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, m_session)
                   .reply.result.toInteger()
               == 0;
}

QString ReadServer::databasePath() const
{
    // dataDir is reached through a const_cast because this method is const.
    return const_cast<ServerProcess &>(m_server).dataDir() + QStringLiteral("/accountsets/reads.db");
}

server::Database &ReadServer::db()
{
    // The write connection is opened lazily on the first use and kept for the object's lifetime.
    if (!m_db)
        m_db = std::make_unique<server::Database>(server::Database::open(databasePath()));
    return *m_db;
}

void ReadServer::insert(const QString &moduleCode, int tableNo, const QVariantMap &values)
{
    const ModuleRegistry &r = shippedRegistry(sql::SqlDialect::sqlite());
    const TModuleClass *m = r.GetModuleByCode(moduleCode);
    if (!m)
        throw std::runtime_error("no module " + moduleCode.toStdString());
    QStringList cols, marks;
    // Column names are double-quoted. Both loops walk the same QVariantMap in key order, so the
    // i-th placeholder matches the i-th column; {"B":1,"A":"x"} gives ("A","B") VALUES (?,?) with
    // 1 bound to "x" and 2 bound to 1.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols << u'"' + it.key() + u'"';
        marks << QStringLiteral("?");
    }
    auto st = db().prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(r.TableNameOf(m->ModuleNo, tableNo), cols.join(u','), marks.join(u',')));
    int i = 1;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it, ++i) {
        const QVariant &v = it.value();
        // Null variants bind NULL. Int, LongLong and Bool bind as 64-bit integers, so true becomes
        // 1. Doubles bind as reals, and everything else binds as text, which includes date
        // strings.
        if (v.isNull())
            st.bindNull(i);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
            st.bind(i, std::int64_t(v.toLongLong()));
        else if (v.typeId() == QMetaType::Double)
            st.bind(i, v.toDouble());
        else
            st.bind(i, v.toString());
    }
    st.run();
}

protocol::CallOutcome ReadServer::call(const char *method, std::vector<Value> args)
{
    return callMethod(*m_rpc, method, std::move(args), m_session);
}

std::optional<DataSet> ReadServer::read(const QString &moduleCode, int tableNo, const QString &where, const QString &groupBy,
                                        const QString &fieldList, const QString &orderBy, QString *message, int *httpStatus)
{
    const int moduleNo = shippedRegistry(sql::SqlDialect::sqlite()).ModuleNoOfCode(moduleCode);
    // The arguments go in the order module, table, where, group by, field list, order by.
    auto out = call("InterfaceGetModuleSqlFieldData",
                    {Value::fromInteger(moduleNo), Value::fromInteger(tableNo), Value::fromString(where), Value::fromString(groupBy),
                     Value::fromString(fieldList), Value::fromString(orderBy)});
    // The HTTP status is reported even when the call succeeds.
    if (httpStatus)
        *httpStatus = out.httpStatus;
    if (!out.ok()) {
        if (message)
            *message = out.message;
        return std::nullopt;
    }
    DataSet ds;
    // unpackDataSet returns an empty text on success; a decoding error is reported through
    // `message` just like a refusal.
    const QString error = unpackDataSet(out.reply.result.toPacket(), ds);
    if (!error.isEmpty()) {
        if (message)
            *message = error;
        return std::nullopt;
    }
    return ds;
}

// A missing column gives "<no column>" for every row, so a comparison fails visibly while keeping
// the row count. NULL gives "<null>", and any other value gives its key text.
QStringList columnTexts(const DataSet &ds, const QString &column)
{
    QStringList out;
    const int c = ds.fieldIndex(column);
    for (int r = 0; r < ds.rowCount(); ++r)
        out << (c < 0 ? QStringLiteral("<no column>") : ds.isNull(r, c) ? QStringLiteral("<null>") : ds.keyText(r, c));
    return out;
}

}
