// Creating employees' right rows: administrators only, idempotent, disabled by default.
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

// Runs a fresh server process with its own account set, adds employees straight into the database
// file while it runs, checks which sessions may create right rows, and then counts the rows
// written.
TEST(RightsMethodsTest, OnlyAdministratorsCreateRightRows)
{
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(test::createAccountSet(rpc, QStringLiteral("rights"), QStringLiteral("pw")), QString());
    const QString dbPath = server.dataDir() + QStringLiteral("/accountsets/rights.db");
    {
        // The inner block closes the handle before any call is made, so the server sees employee 2
        // with an empty password.
        server::Database db = server::Database::open(dbPath);
        db.exec("INSERT INTO Employee(EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, SystemFlag, StopFlag, Password) "
                "VALUES (2, '0002', '营业员', 1, 0, 0, '')");
    }
    // Calls both creating methods with the same session and employee and expects the same status
    // from each; the first status is returned.
    auto insertRights = [&](std::int64_t code, int employeeNo) {
        const int a = callMethod(rpc, "ServerInsertEmployeeModuleRight", {Value::fromInteger(employeeNo)}, code).httpStatus;
        const int b = callMethod(rpc, "ServerInsertEmployeeModuleOperationRight", {Value::fromInteger(employeeNo)}, code).httpStatus;
        EXPECT_EQ(a, b);
        return a;
    };
    // Each login opens a new session, so sessions of different employees never mix; a result of 0
    // from InterfaceEmployeeLogin is taken as success.
    auto login = [&](int employeeNo, const QString &password = QString()) {
        const std::int64_t code = test::openSession(rpc, QStringLiteral("rights"), QStringLiteral("pw"));
        EXPECT_EQ(callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code)
                      .reply.result.toInteger(),
                  0);
        return code;
    };

    // No employee logged in on the session: refused.
    EXPECT_EQ(insertRights(test::openSession(rpc, QStringLiteral("rights"), QStringLiteral("pw")), 2), 403);
    // A plain employee may not hand out rights, not even to itself.
    EXPECT_EQ(insertRights(login(2), 2), 403);

    const std::int64_t admin = login(1, QStringLiteral("pw"));
    EXPECT_EQ(insertRights(admin, 2), 200);
    // The second identical call must succeed as well; the counts at the end check that it added
    // nothing.
    EXPECT_EQ(insertRights(admin, 2), 200);
    EXPECT_EQ(insertRights(admin, 77), 400) << "an unknown employee";

    // An employee stopped while logged in loses its rights at once.
    {
        server::Database w = server::Database::open(dbPath);
        // Employee 3 differs from employee 2 only in SystemFlag 1, and the 200 below shows that
        // this lets it hand out rights.
        w.exec("INSERT INTO Employee(EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, SystemFlag, StopFlag, Password) "
               "VALUES (3, '0003', '副管理员', 1, 1, 0, '')");
    }
    const std::int64_t deputy = login(3);
    EXPECT_EQ(insertRights(deputy, 2), 200);
    {
        server::Database w = server::Database::open(dbPath);
        w.exec("UPDATE Employee SET StopFlag=1 WHERE EmployeeNo=3");
    }
    // ... and its session ends with the refusal.
    EXPECT_EQ(callMethod(rpc, "ServerInsertEmployeeModuleRight", {Value::fromInteger(2)}, deputy).httpStatus, 403);
    // The 403 above ended the deputy's session, so this call with the same code already fails the
    // session check and gets 401.
    EXPECT_EQ(callMethod(rpc, "ServerInsertEmployeeModuleOperationRight", {Value::fromInteger(2)}, deputy).httpStatus, 401);

    // Opened read-only after all calls, so the counts see every row the server wrote.
    server::Database db = server::Database::open(dbPath, server::Database::Mode::ReadOnly);
    auto count = [&](const char *sql) {
        auto q = db.prepare(sql);
        // -1 marks a query that returned no row.
        return q.step() ? q.int64(0) : -1;
    };
    const qint64 modules = count("SELECT count(*) FROM EmployeeModuleRight WHERE EmployeeNo=2");
    EXPECT_GT(modules, 100);
    // Every row is created disabled.
    EXPECT_EQ(count("SELECT count(*) FROM EmployeeModuleRight WHERE EmployeeNo=2 AND EnabledFlag<>0"), 0);
    EXPECT_EQ(count("SELECT count(DISTINCT ModuleNo) FROM EmployeeModuleRight WHERE EmployeeNo=2"), modules)
        << "a second call adds no duplicates";
    // A document has all eight operations, a base-data list six.
    EXPECT_EQ(count("SELECT count(*) FROM EmployeeModuleOperationRight WHERE EmployeeNo=2 AND ModuleNo=13002"), 8);
    EXPECT_EQ(count("SELECT count(*) FROM EmployeeModuleOperationRight WHERE EmployeeNo=2 AND ModuleNo=12001"), 6);
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
}

}
