// A write's first reply is stored with the write: a request sent again after a restart, or from
// another session of the same employee, is answered from it and stores nothing twice.
#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "server/rpc/WriteTransaction.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;
using server::Database;
using server::RequestTransaction;
using server::WriteTransaction;

namespace {

QString scalar(Database &db, const char *sql)
{
    auto q = db.prepare(sql);
    return q.step() ? q.text(0) : QStringLiteral("(none)");
}

// The lambda opens a WriteTransaction on `d`, inserts `x`, and commits only when `commit` is true;
// otherwise the transaction is destroyed at the lambda's end without commit, which is expected to
// undo that one row.
TEST(WriteTransactionTest, WritesOfARequestCommitTogetherAndAFailedOneUndoesOnlyItself)
{
    TempDir dir;
    Database db = Database::open(dir.path() + QStringLiteral("/a.db"), Database::Mode::ReadWriteCreate);
    Database other = Database::open(dir.path() + QStringLiteral("/b.db"), Database::Mode::ReadWriteCreate);
    db.exec("CREATE TABLE t(x INTEGER)");
    other.exec("CREATE TABLE t(x INTEGER)");
    auto write = [](Database &d, int x, bool commit) {
        WriteTransaction tx(d);
        d.prepare("INSERT INTO t VALUES (?)").bind(1, x).run();
        if (commit)
            tx.commit();
    };

    // Outside a request each is a transaction of its own.
    write(db, 1, true);
    // The write of 2 ends without commit, so of the two writes only 1 stays and group_concat gives
    // "1".
    write(db, 2, false);
    EXPECT_EQ(scalar(db, "SELECT group_concat(x) FROM t"), QStringLiteral("1"));

    // Inside one, nothing is kept until the request commits; a write destroyed without commit
    // undoes its own rows only; a write to another database is not part of the request.
    {
        RequestTransaction request(db);
        // No write has run yet, so the request has not begun; after the writes below it is
        // expected to have begun.
        EXPECT_FALSE(request.begun());
        write(db, 3, true);
        write(db, 4, false);
        // The write to `other` commits on its own database, so the request's rollback leaves it in
        // place and `other` later holds "5".
        write(other, 5, true);
        EXPECT_TRUE(request.begun());
        // Rolling back drops 3 even though its own write committed: inside a request that commit
        // only joins the request, so `db` is back to "1".
        request.rollback();
    }
    EXPECT_EQ(scalar(db, "SELECT group_concat(x) FROM t"), QStringLiteral("1"));
    EXPECT_EQ(scalar(other, "SELECT group_concat(x) FROM t"), QStringLiteral("5"));
    {
        RequestTransaction request(db);
        // Here 3 and 6 commit into the request and 4 undoes only itself, so after the request
        // commits `db` holds 1, 3 and 6.
        write(db, 3, true);
        write(db, 4, false);
        write(db, 6, true);
        request.commit();
    }
    EXPECT_EQ(scalar(db, "SELECT group_concat(x) FROM t ORDER BY x"), QStringLiteral("1,3,6"));
    // A request that ends without commit (a failure on the way) keeps nothing.
    {
        RequestTransaction request(db);
        // The request is destroyed without commit, so the committed write of 7 is dropped with it
        // and its count is "0".
        write(db, 7, true);
    }
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM t WHERE x = 7"), QStringLiteral("0"));
}

class StoredRepliesTest : public ::testing::Test
{
protected:
    // Starts the server, creates account set "ids" with password "pw" (an empty message means
    // success), then adds employee 2 straight into its database with an empty password, for the
    // other-employee check below.
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_EQ(createAccountSet(*rpc, QStringLiteral("ids"), QStringLiteral("pw")), QString());
        {
            Database db = Database::open(dbPath());
            db.exec("INSERT INTO Employee(EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, SystemFlag, StopFlag, Password) "
                    "VALUES (2, '0002', '营业员', 1, 0, 0, '')");
        }
    }

    // The account set's database file inside the server's data folder.
    QString dbPath() const { return server.dataDir() + QStringLiteral("/accountsets/ids.db"); }

    // Opens a new session on "ids" and logs `employeeNo` in; a login result of 0 means accepted.
    // The code is returned even when the login fails, and the failure is only recorded as a
    // non-fatal expectation.
    std::int64_t session(int employeeNo, const QString &password)
    {
        const std::int64_t code = openSession(*rpc, QStringLiteral("ids"), QStringLiteral("pw"));
        auto out = callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code);
        EXPECT_TRUE(out.ok() && out.reply.result.toInteger() == 0) << out.message.toStdString();
        return code;
    }

    // SaveBaseData of one new customer with that code, on `code`'s session, under `id`.
    protocol::CallOutcome saveCustomer(std::int64_t code, const QString &customerCode, const QByteArray &id)
    {
        // One row whose CustomerCode and CustomerName are set and whose CustomerNo is left unset.
        DataSet record({*FieldDef::fromSqlType(QStringLiteral("CustomerNo"), QStringLiteral("int")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerCode"), QStringLiteral("varchar(255)")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerName"), QStringLiteral("nvarchar(3072)"))});
        record.appendRow();
        record.setValue(0, 1, customerCode);
        record.setValue(0, 2, QStringLiteral("客户") + customerCode);
        const protocol::MethodInfo *save = protocol::findMethod(u"SaveBaseData");
        // `id` goes with the call as its request id; a later call with the same id is what the
        // server may answer from the stored reply.
        return rpc->call(*save,
                         {Value::fromInteger(653), Value::fromInt64(code), Value::fromInteger(12001), Value(),
                          Value::fromPacket(PackData(encodePacket(record))), Value::fromString(QString()),
                          Value::fromString(QString()), Value::fromInteger(1)},
                         id);
    }

    // Opens its own read-only connection for each query and gives the first column of the first
    // row as text, or an empty string when there is no row.
    QString count(const QString &sql)
    {
        Database db = Database::open(dbPath(), Database::Mode::ReadOnly);
        auto q = db.prepare(sql);
        return q.step() ? q.text(0) : QString();
    }

    // Closes the client's connection, requires a stop with exit code 0, then starts the same
    // ServerProcess again, so the account set and its stored replies carry over.
    void restart()
    {
        rpc->close();
        ASSERT_EQ(server.stop(), 0);
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }

    ServerProcess server;
    std::unique_ptr<protocol::RpcTransport> rpc;
};

TEST_F(StoredRepliesTest, AWriteSentAgainAfterARestartIsAnsweredFromItsFirstReply)
{
    // One id for the first save and every repeat below.
    const QByteArray id = protocol::RpcTransport::newRequestId();
    const auto first = saveCustomer(session(1, QStringLiteral("pw")), QStringLiteral("K1"), id);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    ASSERT_EQ(first.reply.result.toInteger(), 0);
    // The key the first save gave the new customer; the repeat must return the same one.
    const QString key = replyParam("SaveBaseData", first, "strKeyFieldValue").toString();
    ASSERT_FALSE(key.isEmpty());

    // A read with an id writes nothing and leaves no reply behind.
    const auto read = rpc->call(*protocol::findMethod(u"InterfaceGetUserDatabaseInfo"),
                                {Value::fromInteger(653), Value::fromInt64(session(1, QStringLiteral("pw")))},
                                protocol::RpcTransport::newRequestId());
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    // Only the save stored a reply: one row, though the read carried an id too.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM RequestReply")), QStringLiteral("1"));

    ASSERT_NO_FATAL_FAILURE(restart());
    // The client started again too: a new session of the same employee sends the same request.
    const std::int64_t again = session(1, QStringLiteral("pw"));
    // The first module reads of the new process: one refused, the next served.
    auto readWith = [&](const char *where) {
        return rpc->call(*protocol::findMethod(u"InterfaceGetModuleSqlData"),
                         {Value::fromInteger(653), Value::fromInt64(again), Value::fromInteger(12001), Value::fromInteger(1),
                          Value::fromString(QString::fromLatin1(where)), Value::fromString(QString())},
                         protocol::RpcTransport::newRequestId());
    };
    // A where clause carrying a statement separator is refused with a 4xx status; the plain
    // condition that follows must still get 200.
    EXPECT_EQ(readWith("; drop table Customer").httpStatus / 100, 4);
    const auto rows = readWith(" and 1=1");
    EXPECT_EQ(rows.httpStatus, 200) << rows.message.toStdString();
    // Same id and same body, from a new session of the same employee after the restart: answered
    // with result 0 and the first key, and still one customer K1.
    const auto repeat = saveCustomer(again, QStringLiteral("K1"), id);
    ASSERT_TRUE(repeat.ok()) << repeat.message.toStdString();
    EXPECT_EQ(repeat.reply.result.toInteger(), 0);
    EXPECT_EQ(replyParam("SaveBaseData", repeat, "strKeyFieldValue").toString(), key);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Customer WHERE CustomerCode = 'K1'")), QStringLiteral("1"));

    // The id of another request, or of another employee, is refused and runs nothing.
    EXPECT_EQ(saveCustomer(again, QStringLiteral("K2"), id).httpStatus, 400);
    // Same id and body, but sent by employee 2 with its empty password: refused with 400 like the
    // changed body above.
    EXPECT_EQ(saveCustomer(session(2, QString()), QStringLiteral("K1"), id).httpStatus, 400);
    // Neither refused call ran: only the first K1 exists, and no second reply was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Customer WHERE CustomerCode IN ('K1', 'K2')")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM RequestReply")), QStringLiteral("1")) << "reads leave no replies";
}

TEST_F(StoredRepliesTest, AStartAddsTheTableToOlderAccountSetsAndDropsOldReplies)
{
    // The save stores one reply.
    ASSERT_TRUE(saveCustomer(session(1, QStringLiteral("pw")), QStringLiteral("K1"), protocol::RpcTransport::newRequestId()).ok());
    {
        Database db = Database::open(dbPath());
        // Every stored reply is backdated far into the past, so the next start treats it as old
        // and drops it.
        db.exec("UPDATE RequestReply SET StoredAt = '2000-01-01 00:00:00'");
    }
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM RequestReply")), QStringLiteral("0"));

    // Dropping the table with the server stopped makes the account set look like one made before
    // the table existed; the next start must add it back.
    rpc->close();
    ASSERT_EQ(server.stop(), 0);
    {
        Database db = Database::open(dbPath());
        db.exec("DROP TABLE RequestReply");
    }
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QByteArray id = protocol::RpcTransport::newRequestId();
    ASSERT_EQ(saveCustomer(session(1, QStringLiteral("pw")), QStringLiteral("K2"), id).reply.result.toInteger(), 0);
    // The new save stores exactly one reply under its own id.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM RequestReply WHERE RequestId = '%1'").arg(QString::fromLatin1(id))),
              QStringLiteral("1"));
}

}
