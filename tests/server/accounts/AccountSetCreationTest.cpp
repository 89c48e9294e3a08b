// A created account set, its first rows and the employee login, through a real server.
#include "core/data/PackData.h"
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

// Logs the employee in on an already opened session and returns the method's result code. The
// tests read 0 as accepted, 500 as a wrong password or an unknown employee, and 501 as a stopped
// employee. A refused HTTP call is flagged by EXPECT_TRUE, but the reply's result is still read
// and returned.
int employeeLogin(protocol::RpcTransport &rpc, std::int64_t code, int employeeNo, const QString &password)
{
    auto out = callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code);
    EXPECT_TRUE(out.ok()) << out.message.toStdString();
    return out.reply.result.toInteger();
}

TEST(AccountSetCreationTest, CompleteAccountSetAndEmployeeLogin)
{
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    // An empty QString from createAccountSet means success. The third argument is the company
    // name, which must later appear in Company row 1.
    ASSERT_EQ(test::createAccountSet(rpc, QStringLiteral("full"), QStringLiteral("pw"), QStringLiteral("丙贸易公司")), QString());
    // The session code must be positive to be usable. Logging an employee in is a separate step on
    // that session.
    const std::int64_t code = test::openSession(rpc, QStringLiteral("full"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);

    {
        // Opens the account set's own file, kept under accountsets/ and named after the set,
        // read-only beside the running server. The block scope closes it before the RPC calls that
        // follow.
        server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/full.db"),
                                                     server::Database::Mode::ReadOnly);
        // Returns the first column of the first row, or -1 when the query yields no row, so a
        // missing row fails the comparison instead of reading past the result.
        auto count = [&](const char *sql) {
            auto q = db.prepare(sql);
            return q.step() ? q.int64(0) : -1;
        };
        // More than 100 tables shows the full schema was created, not only a few core tables.
        EXPECT_GT(count("SELECT count(*) FROM sqlite_master WHERE type='table'"), 100);
        EXPECT_EQ(count("SELECT count(*) FROM pragma_table_info('PurchaseOrderDetail') WHERE name IN ('Quantity','Price','Amount')"), 3);
        // Employee 1 is the administrator, marked by SystemFlag 1.
        EXPECT_EQ(count("SELECT SystemFlag FROM Employee WHERE EmployeeNo=1"), 1);
        EXPECT_EQ(count("SELECT count(*) FROM Warehouse"), 1);
        auto q = db.prepare("SELECT CompanyName FROM Company WHERE CompanyNo=1");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.text(0), QStringLiteral("丙贸易公司"));
    }

    // Called with no arguments; the reply is a packet that must unpack to exactly one row of the
    // account set's settings.
    auto info = callMethod(rpc, "InterfaceGetUserDatabaseInfo", {}, code);
    ASSERT_TRUE(info.ok()) << info.message.toStdString();
    DataSet rows;
    ASSERT_EQ(unpackDataSet(info.reply.result.toPacket(), rows), QString());
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_TRUE(rows.boolValue(0, rows.fieldIndex(u"ManufacturingEnabled")));
    EXPECT_EQ(callMethod(rpc, "InterfaceGetSystemParameter", {Value::fromString(QStringLiteral("DefaultTaxRate"))}, code)
                  .reply.result.toString(),
              QStringLiteral("13"));

    // The administrator starts with the account set's password, never with none.
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("x")), 500);
    EXPECT_EQ(employeeLogin(rpc, code, 1, QString()), 500);
    // Only the account set's password "pw" gives 0; the wrong and the empty password above both
    // give 500.
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("pw")), 0);
    // Calls InterfaceEmployeeModifyPassword for employee 1 with the old and the new password, both
    // given as UTF-8, and returns the method's boolean result.
    auto modify = [&](const char *old, const char *now) {
        return callMethod(rpc, "InterfaceEmployeeModifyPassword",
                          {Value::fromInteger(1), Value::fromString(QString::fromUtf8(old)), Value::fromString(QString::fromUtf8(now))},
                          code)
            .reply.result.toBoolean();
    };
    // A wrong old password and an empty old password are both refused; only the current one, "pw",
    // lets the change through.
    EXPECT_FALSE(modify("wrong", "n"));
    EXPECT_FALSE(modify("", "n"));
    EXPECT_TRUE(modify("pw", "管理员密码"));
    // After the change the old password is refused and the new, non-ASCII one is accepted.
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("pw")), 500);
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("管理员密码")), 0);
    EXPECT_EQ(employeeLogin(rpc, code, 99, QString()), 500) << "an unknown employee is told like a wrong password";
    // Another employee's password cannot be changed through this session.
    EXPECT_EQ(callMethod(rpc, "InterfaceEmployeeModifyPassword",
                         {Value::fromInteger(2), Value::fromString(QString()), Value::fromString(QStringLiteral("x"))}, code)
                  .httpStatus,
              403);

    {
        // Stops employee 1 by writing straight into the account set's file, with no RPC. The scope
        // closes this connection before the next login.
        server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/full.db"));
        db.exec("UPDATE Employee SET StopFlag=1 WHERE EmployeeNo=1");
    }
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("wrong")), 500) << "the password is checked first";
    // The right password on a stopped employee gives 501, distinct from the 500 of a wrong
    // password.
    EXPECT_EQ(employeeLogin(rpc, code, 1, QStringLiteral("管理员密码")), 501);

    // The stored value is a hash, never the password.
    {
        server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/full.db"),
                                                     server::Database::Mode::ReadOnly);
        auto q = db.prepare("SELECT Password FROM Employee WHERE EmployeeNo=1");
        ASSERT_TRUE(q.step());
        // The "$argon2id$" prefix is how an Argon2id hash string begins.
        EXPECT_TRUE(q.text(0).startsWith(QStringLiteral("$argon2id$")));
    }
    // The client connection is closed first, then stop must return 0.
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
}

}
