/*
 * DemoServer writes the settings file into the process's data folder, runs the demo command with
 * 20 goods, then starts the server and opens a transport; a failed step records its message and
 * leaves ok() false. The session, call and read methods all go through that transport, while exec
 * changes the account set's database directly. Memory readings come from the server process's
 * /proc status entries. shippedModules builds the module registry once from the source tree's
 * system data, and unpacked turns a packet value into its plain bytes.
 */
#include "DemoServer.h"

#include "core/data/PackData.h"
#include "core/sql/SqlDialect.h"
#include "server/accounts/DataFolder.h"
#include "server/metadata/ServerMetadata.h"
#include "server/storage/Database.h"
#include "server/systemdata/SystemDataStore.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <QFile>

#include <csignal>

namespace tessaro::test {

using protocol::Value;

namespace {

// The server closes connections whose requests it refuses early: a write after that must fail,
// not end the test program.
const bool ignoringSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Finds the line of /proc/<pid>/status that starts with `key` and returns the first number after
// it, e.g. "VmRSS:   1234 kB" gives 1234; it returns -1 when the file cannot be opened or has no
// such line.
qint64 statusKb(qint64 pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}

// A failed step stores its message and returns early, leaving m_ok false and m_rpc null, so rpc()
// and the calls that use it are valid only after ok() is true.
DemoServer::DemoServer(const QByteArray &settings, protocol::TransportOptions transport)
{
    {
        QFile ini(m_server.dataDir() + QStringLiteral("/tessaro-server.ini"));
        if (!ini.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the settings");
            return;
        }
        ini.write(settings);
    }
    QString out, err;
    if (m_server.runCommand({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("20")}, {}, &out, &err) != 0) {
        m_error = err;
        return;
    }
    if (!m_server.start()) {
        m_error = m_server.output();
        return;
    }
    m_rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), m_server.port(), transport);
    m_ok = true;
}

QString DemoServer::accountSetPath() const
{
    // dataDir is called through a non-const reference, so the const method casts const away.
    return const_cast<ServerProcess &>(m_server).dataDir() + QStringLiteral("/accountsets/demo.db");
}

QString DemoServer::systemDbPath() const
{
    return const_cast<ServerProcess &>(m_server).dataDir() + QStringLiteral("/system.db");
}

std::int64_t DemoServer::session(int employeeNo)
{
    // Opens a session with the demo account set's password; a failed open (code of 0 or less) or
    // no employee returns the code as is. The administrator logs in with an empty password and
    // every other employee with "123"; a refused login gives 0.
    const std::int64_t code = openSession(*m_rpc, QStringLiteral("demo"), QStringLiteral("123"));
    if (code <= 0 || employeeNo <= 0)
        return code;
    const QString password = employeeNo == DemoAdministrator ? QString() : QStringLiteral("123");
    auto out = call("InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code);
    return out.ok() && out.reply.result.toInteger() == 0 ? code : 0;
}

protocol::CallOutcome DemoServer::call(const char *method, std::vector<Value> args, std::int64_t code)
{
    return callMethod(*m_rpc, method, std::move(args), code);
}

protocol::CallOutcome DemoServer::read(std::int64_t code, int moduleNo, const QString &fieldList, const QString &where,
                                       QByteArray *packet, int tableNo)
{
    // Arguments in order: module, table, where clause, an empty string, field list, an empty
    // string.
    auto out = call("InterfaceGetModuleSqlFieldData",
                    {Value::fromInteger(moduleNo), Value::fromInteger(tableNo), Value::fromString(where),
                     Value::fromString(QString()), Value::fromString(fieldList), Value::fromString(QString())},
                    code);
    if (packet)
        *packet = out.ok() ? unpacked(out.reply.result) : QByteArray();
    return out;
}

void DemoServer::exec(const QString &sql)
{
    // A new read-write connection for each call, while the server keeps running.
    server::Database db = server::Database::open(accountSetPath());
    db.exec(sql.toUtf8().constData());
}

qint64 DemoServer::residentKb() const
{
    return statusKb(m_server.pid(), "VmRSS:");
}

qint64 DemoServer::peakKb() const
{
    return statusKb(m_server.pid(), "VmHWM:");
}

const ModuleRegistry &shippedModules()
{
    // Built on the first call and kept for the rest of the program; the temporary data folder is
    // needed only while it is built.
    static std::unique_ptr<ModuleRegistry> registry;
    if (!registry) {
        TempDir dir;
        server::DataFolder folder(dir.path());
        folder.prepare();
        server::SystemDataStore store(folder);
        store.load(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"));
        registry = server::buildServerRegistry(store, sql::SqlDialect::sqlite());
    }
    return *registry;
}

QByteArray unpacked(const Value &packet)
{
    const QByteArray packed = packet.toPacket();
    // A null packet gives an empty result without unpacking.
    if (packed.isNull())
        return {};
    return UnpackData(packed).data;
}

}
