// Account-set creation by clients (off unless set, limited when on), creations killed half-way,
// and the rights tables that only administrators write.
#include "DemoServer.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/WireCodec.h"
#include "server/app/ServerSettings.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace tessaro;
using namespace tessaro::test;
using protocol::CallOutcome;
using protocol::Value;

namespace {

// Writes the settings file into the server's data folder before it starts; opening with WriteOnly
// truncates any earlier file. A failed open ends only this helper, through ASSERT_TRUE.
void writeSettings(ServerProcess &server, const QByteArray &text)
{
    QFile ini(server.dataDir() + QStringLiteral("/tessaro-server.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
}

TEST(AccountSetGuards, ClientCreationIsOffByDefaultAndLimitedWhenOn)
{
    // Built with defaults, the settings leave client creation off.
    EXPECT_FALSE(server::ServerSettings().allowClientCreate);
    {
        ServerProcess server;
        // With creation turned off, the server says so, creation returns an error message (a
        // non-empty string means refused), and no database file appears.
        writeSettings(server, "[accounts]\nallow_client_create=false\n");
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        EXPECT_FALSE(callMethod(rpc, "Interface_UserDatabase_IsAllowClientCreate").reply.result.toBoolean());
        EXPECT_NE(createAccountSet(rpc, QStringLiteral("nope"), QStringLiteral("pw")), QString());
        EXPECT_FALSE(QFile::exists(server.dataDir() + QStringLiteral("/accountsets/nope.db")));
    }
    ServerProcess server;
    // Creation on, at most 2 creations per address per hour and 5 account sets in all.
    writeSettings(server, "[accounts]\nallow_client_create=true\ncreate_per_address_per_hour=2\nmax_account_sets=5\n");
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    // An account set without a password is refused before it counts against the limit.
    const QString blank = createAccountSet(rpc, QStringLiteral("blank"), QString());
    EXPECT_TRUE(blank.contains(QStringLiteral("密码"))) << blank.toStdString();
    EXPECT_FALSE(QFile::exists(server.dataDir() + QStringLiteral("/accountsets/blank.db")));
    EXPECT_EQ(createAccountSet(rpc, QStringLiteral("one"), QStringLiteral("pw")), QString());
    // Its administrator (employee 1) starts with the account set's password, never with none.
    const std::int64_t code = openSession(rpc, QStringLiteral("one"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);
    // Logs employee 1 in on `code` and returns the login result; 0 means accepted.
    auto adminLogin = [&](const QString &password) {
        return callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(password)}, code)
            .reply.result.toInteger();
    };
    // An empty password is refused, while the account set's own password is accepted.
    EXPECT_NE(adminLogin(QString()), 0);
    EXPECT_EQ(adminLogin(QStringLiteral("pw")), 0);
    EXPECT_EQ(createAccountSet(rpc, QStringLiteral("two"), QStringLiteral("pw")), QString());
    const QString third = createAccountSet(rpc, QStringLiteral("three"), QStringLiteral("pw"));
    EXPECT_TRUE(third.contains(QStringLiteral("频繁"))) << third.toStdString();
    EXPECT_FALSE(QFile::exists(server.dataDir() + QStringLiteral("/accountsets/three.db")));
}

// An account set made by the administrator command has no administrator without a password.
TEST(AccountSetGuards, TheCommandGivesTheAdministratorAPassword)
{
    ServerProcess server;
    // Creates account set "cmd" through the command, whose password comes from standard input
    // ("-") as "secret"; exit code 0 means created.
    ASSERT_EQ(server.runCommand({QStringLiteral("create-account-set"), QStringLiteral("cmd"), QStringLiteral("--password-file"),
                                 QStringLiteral("-")},
                                "secret\n"),
              0);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    const std::int64_t code = openSession(rpc, QStringLiteral("cmd"), QStringLiteral("secret"));
    ASSERT_GT(code, 0);
    auto login = [&](const char *password) {
        return callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QString::fromLatin1(password))}, code)
            .reply.result.toInteger();
    };
    // As with client creation, an empty password is refused and the given one accepted.
    EXPECT_NE(login(""), 0);
    EXPECT_EQ(login("secret"), 0);
}

// A creation killed at any moment leaves nothing that blocks the name or the next start.
TEST(AccountSetGuards, ACreationKilledHalfWayLeavesTheNameUsable)
{
    // Each delay kills the server at another point of the creation, from at once to 300 ms in.
    for (int delayMs : {0, 15, 40, 80, 150, 300}) {
        ServerProcess server;
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        const int port = server.port();
        // The creation runs on its own thread so the server can be killed while the call is under
        // way; its result is ignored because the connection may die.
        std::thread creation([port] {
            protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), port);
            createAccountSet(rpc, QStringLiteral("k0"), QStringLiteral("pw"));
        });
        QThread::msleep(delayMs);
        server.kill();
        // The thread is joined before the restart, so the old call is finished before the name is
        // tried again.
        creation.join();
        ASSERT_TRUE(server.start()) << delayMs << " ms: " << server.output().toStdString();
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        const QString again = createAccountSet(rpc, QStringLiteral("k0"), QStringLiteral("pw"));
        // Creating again either succeeds (the killed attempt left nothing) or reports the expected
        // existing-name text (it finished); any other message means a half-made set blocks the
        // name.
        EXPECT_TRUE(again.isEmpty() || again.contains(QStringLiteral("已经存在"))) << delayMs << " ms: " << again.toStdString();
        EXPECT_GT(openSession(rpc, QStringLiteral("k0"), QStringLiteral("pw")), 0) << delayMs << " ms";
        // No file matching "*.creating*" is left in the account-set folder.
        EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/accountsets")).entryList({QStringLiteral("*.creating*")}, QDir::Files).isEmpty());
    }
}

// A packet of one row of the employee rights table, as the rights window saves it.
QByteArray rightsRow(int employeeNo, int moduleNo)
{
    // One row of EmployeeNo, ModuleNo and EnabledFlag, enabled, packed as the SaveBaseData call
    // below sends it.
    DataSet d;
    d.addField(FieldDef::make(QStringLiteral("EmployeeNo"), FieldKind::Int32));
    d.addField(FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32));
    d.addField(FieldDef::make(QStringLiteral("EnabledFlag"), FieldKind::Bool));
    d.appendRow();
    d.setInt32(0, 0, employeeNo);
    d.setInt32(0, 1, moduleNo);
    d.setBool(0, 2, true);
    return PackData(encodePacket(d));
}

TEST(AccountSetGuards, OnlyAdministratorsWriteTheRightsTablesAndLoginColumns)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    // Employee 4 is given the module right and every operation on both rights modules.
    demo.exec(QStringLiteral("INSERT OR REPLACE INTO EmployeeModuleRight(EmployeeNo, ModuleNo, EnabledFlag) VALUES (4, %1, 1), (4, %2, 1)")
                  .arg(EmployeeRightModuleNo)
                  .arg(EmployeeOperationRightModuleNo));
    // The system database is attached so every operation number can be read; joined with the two
    // module numbers, employee 4 gets each operation on both rights modules.
    demo.exec(QStringLiteral("ATTACH DATABASE '%3' AS sys; "
                             "INSERT OR REPLACE INTO EmployeeModuleOperationRight(EmployeeNo, ModuleNo, OperationNo, EnabledFlag) "
                             "SELECT 4, m.ModuleNo, o.OperationNo, 1 FROM sys.Operation o, (SELECT %1 AS ModuleNo UNION SELECT %2) m")
                  .arg(EmployeeRightModuleNo)
                  .arg(EmployeeOperationRightModuleNo)
                  .arg(demo.systemDbPath()));
    {
        // The grant is there: only the administrators' rule stands in the way below.
        server::Database db = server::Database::open(demo.accountSetPath(), server::Database::Mode::ReadOnly);
        auto q = db.prepare(QStringLiteral("SELECT count(*) FROM EmployeeModuleOperationRight WHERE EmployeeNo = 4 AND ModuleNo = %1 AND EnabledFlag <> 0")
                                .arg(EmployeeRightModuleNo));
        ASSERT_TRUE(q.step());
        ASSERT_GE(q.int64(0), 3);
    }
    const std::int64_t salesperson = demo.session(DemoSalesperson);
    ASSERT_GT(salesperson, 0);
    // The salesperson saves a rights row granting employee 4 the salary order module through the
    // employee rights module.
    const CallOutcome grant = demo.call("SaveBaseData",
                                        {Value::fromInteger(EmployeeRightModuleNo), Value(), Value::fromPacket(rightsRow(4, SalaryOrderModuleNo)),
                                         Value::fromString(QString()), Value::fromString(QString()), Value::fromInteger(DemoSalesperson)},
                                        salesperson);
    // Refused with 403 despite the grants, and the salary order module still reads as 403, so no
    // right was written.
    EXPECT_EQ(grant.httpStatus, 403) << grant.message.toStdString();
    EXPECT_EQ(demo.read(salesperson, SalaryOrderModuleNo).httpStatus, 403);
}

}
