// Record-level synchronisation through a real server: changes, deletions and the same-second rule.
#include "core/data/PackData.h"
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

// The customer module number that every call below asks for.
constexpr int CustomerModuleNo = 12001; // frmCustomer

// Each test gets its own server, an account set named sync, and a session with employee 1 logged
// in.
class SyncMethodsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_EQ(test::createAccountSet(*rpc, QStringLiteral("sync"), QStringLiteral("pw")), QString());
        code = test::openSession(*rpc, QStringLiteral("sync"), QStringLiteral("pw"));
        ASSERT_GT(code, 0);
        // Reads need an employee on the session: the administrator, as the login dialog does.
        ASSERT_EQ(callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code)
                      .reply.result.toInteger(),
                  0);
    }
    void TearDown() override
    {
        // The transport is closed before the server stops.
        rpc->close();
        server.stop();
    }

    // Another writer: straight into the account set's database, as any server write would.
    void exec(const char *sql)
    {
        // Opens sync.db anew on each call and closes it on return, so each statement is complete
        // before the next call to the server.
        server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/sync.db"));
        db.exec(sql);
    }

    // One pass of InterfaceSyncModuleTable; the keys of its rows.
    QSet<int> pass(int moduleNo, const QString &since, int index, int *indexBack = nullptr, int *status = nullptr)
    {
        // The index picks the answer: 0 for deletions, 1 for changes, as the tests below show.
        auto out = callMethod(*rpc, "InterfaceSyncModuleTable",
                              {Value::fromInteger(moduleNo), Value::fromString(since), Value::fromInteger(index)}, code);
        if (status)
            *status = out.httpStatus;
        if (indexBack)
            *indexBack = test::replyParam("InterfaceSyncModuleTable", out, "intSyncedTableIndex").toInteger();
        QSet<int> keys;
        DataSet rows;
        // A failed call or an undecodable packet yields an empty set, so callers check status to
        // tell this apart from no rows.
        if (!out.ok() || !unpackDataSet(out.reply.result.toPacket(), rows).isEmpty())
            return keys;
        const int k = rows.fieldIndex(u"CustomerNo");
        for (int r = 0; r < rows.rowCount(); ++r)
            keys.insert(int(rows.integerValue(r, k)));
        if (rows.rowCount() > 0) {
            EXPECT_GE(rows.fieldIndex(u"EditDate"), 0);
        }
        return keys;
    }

    test::ServerProcess server;
    std::unique_ptr<protocol::RpcTransport> rpc;
    std::int64_t code = 0;
};

TEST_F(SyncMethodsTest, ChangesAndDeletionsSinceADate)
{
    exec("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (1,'C1','甲'),(2,'C2','乙'),(3,'C3','丙')");
    const QString epoch = QStringLiteral("19700101 00:00:00");
    int index = -1;
    // Nothing is deleted yet, and the reply names index 0.
    EXPECT_TRUE(pass(CustomerModuleNo, epoch, 0, &index).isEmpty());
    EXPECT_EQ(index, 0);
    // Since the epoch all three customers count as changed.
    EXPECT_EQ(pass(CustomerModuleNo, epoch, 1, &index), (QSet<int>{1, 2, 3}));
    EXPECT_EQ(index, 1);

    // The server stamps EditDate itself, whatever a writer puts there.
    exec("UPDATE Customer SET CustomerName='乙改', EditDate='2000-01-01 00:00:00' WHERE CustomerNo=2");
    exec("DELETE FROM Customer WHERE CustomerNo=3");
    exec("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (4,'C4','丁')");
    // The current second, in the same yyyyMMdd HH:mm:ss form as the epoch above.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    // Asking with the current second still brings every change of that second.
    EXPECT_EQ(pass(CustomerModuleNo, now, 0), (QSet<int>{3}));
    QSet<int> changed = pass(CustomerModuleNo, now, 1);
    EXPECT_TRUE(changed.contains(2) && changed.contains(4)) << "changed: " << changed.size();
    EXPECT_FALSE(changed.contains(3));

    // A key written again is no longer reported deleted.
    exec("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (3,'C3','丙')");
    // Writing key 3 again removes it from the deletions.
    EXPECT_TRUE(pass(CustomerModuleNo, now, 0).isEmpty());

    // Past the last table, and for modules clients do not synchronise, the loop ends.
    EXPECT_TRUE(pass(CustomerModuleNo, now, 2, &index).isEmpty());
    EXPECT_EQ(index, 2);
    // For module 10 asked at index 0, the reply still names 2, the end.
    EXPECT_TRUE(pass(10 /* a system list */, now, 0, &index).isEmpty());
    EXPECT_EQ(index, 2);

    int status = 0;
    // A dashed date is not in the expected form and gives 400.
    pass(CustomerModuleNo, QStringLiteral("2024-01-01"), 0, nullptr, &status);
    EXPECT_EQ(status, 400);
    // An unknown module number also gives 400.
    pass(999999, now, 0, nullptr, &status);
    EXPECT_EQ(status, 400);
}

TEST_F(SyncMethodsTest, SecretsNeverTravel)
{
    auto modify = callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code);
    ASSERT_EQ(modify.reply.result.toInteger(), 0);
    // The password change must return true before the employee rows are read.
    ASSERT_TRUE(callMethod(*rpc, "InterfaceEmployeeModifyPassword",
                           {Value::fromInteger(1), Value::fromString(QStringLiteral("pw")), Value::fromString(QStringLiteral("秘密"))}, code)
                    .reply.result.toBoolean());
    auto out = callMethod(*rpc, "InterfaceSyncModuleTable",
                          {Value::fromInteger(10003 /* frmEmployee */), Value::fromString(QStringLiteral("19700101 00:00:00")),
                           Value::fromInteger(1)},
                          code);
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    DataSet rows;
    ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), rows), QString());
    ASSERT_GE(rows.rowCount(), 1);
    const int pw = rows.fieldIndex(u"Password");
    ASSERT_GE(pw, 0);
    // Each Password value is null, asterisks or empty, so the new password never leaves the
    // server.
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_TRUE(rows.isNull(r, pw) || rows.text(r, pw) == QStringLiteral("********") || rows.text(r, pw).isEmpty())
            << rows.text(r, pw).toStdString();
}

TEST_F(SyncMethodsTest, ReferencedModulesAnswerInPairs)
{
    // Goods refer to goods types (and other user lists): every referenced module gets two
    // answers, deletions then changes.
    exec("INSERT INTO GoodsType(GoodsTypeNo, GoodsTypeCode, GoodsTypeName) VALUES (1,'T1','衬衫')");
    const int goodsModuleNo = 11006;
    int k = 0, answers = 0;
    bool sawGoodsType = false;
    QStringList dates;
    // Forty epoch dates for the referenced modules.
    for (int i = 0; i < 40; ++i)
        dates << QStringLiteral("19700101 00:00:00");
    // The cap of 100 answers ends the loop even if the server never sends the end.
    while (answers < 100) {
        auto out = callMethod(*rpc, "InterfaceSyncModuleRefTableList",
                              {Value::fromInteger(goodsModuleNo), Value::fromInteger(1), Value::fromString(dates.join(u',')),
                               Value::fromInteger(k)},
                              code);
        ASSERT_TRUE(out.ok()) << out.message.toStdString();
        const int back = test::replyParam("InterfaceSyncModuleRefTableList", out, "intSyncedTableIndex").toInteger();
        // A null result marks the end, where the reply's index equals k.
        if (out.reply.result.isNull()) {
            EXPECT_EQ(back, k) << "past the end the index names the end (twice the module count)";
            break;
        }
        EXPECT_EQ(back, k);
        DataSet rows;
        ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), rows), QString());
        // Odd k is a changes answer. A single row with a GoodsTypeNo column is the goods type
        // inserted above.
        if (k % 2 == 1 && rows.fieldIndex(u"GoodsTypeNo") >= 0 && rows.rowCount() == 1)
            sawGoodsType = true;
        ++answers;
        ++k;
    }
    EXPECT_GT(answers, 0);
    // An even count means each referenced module answered twice.
    EXPECT_EQ(answers % 2, 0);
    EXPECT_TRUE(sawGoodsType);
}

}
