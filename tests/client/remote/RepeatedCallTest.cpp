// A write whose reply is lost on the way back is retried by the wrapper with the same request id,
// and the server answers the retry with the first reply instead of writing twice.
#include "RemoteTestSupport.h"

#include "client/remote/RemoteCall.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/app/LoginState.h"
#include "support/FaultProxy.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tessaro;
using namespace tessaro::remote;
using test::FaultProxy;

namespace {

TEST(RepeatedCallTest, ALostReplyDoesNotWriteTwice)
{
    const QString loopback = QStringLiteral("127.0.0.1");
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    FaultProxy proxy(loopback, server.port());
    ASSERT_TRUE(proxy.start());
    {
        protocol::RpcTransport transport(loopback, server.port());
        ASSERT_EQ(test::createAccountSet(transport, QStringLiteral("repeat"), QStringLiteral("pw")), QString());
    }
    test::CapturedMessages messages;
    test::resetRemoteState(messages, loopback, proxy.port());

    qint64 code = 0, publicKey = 0;
    QString userName;
    bool color = false, size = false, shelfLife = false;
    ASSERT_EQ(ServerCheckDatabase(QStringLiteral("repeat"), QStringLiteral("pw"), code, publicKey, userName, color, size, shelfLife),
              QString());
    loginState().UserDatabaseCode = code;
    ASSERT_EQ(InterfaceEmployeeLogin(1, QStringLiteral("pw")), 0);

    // The server writes the log line, the reply is lost, the wrapper tries again.
    proxy.clearRequests();
    proxy.setMode(FaultProxy::Mode::LoseReply, 1, QStringLiteral("ServerSaveOperationLog"));
    EXPECT_EQ(ServerSaveOperationLog(0, 1, QStringLiteral("一次")), 0);
    EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::Ok);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'|').toStdString();
    EXPECT_EQ(proxy.requests().count(QStringLiteral("ServerSaveOperationLog")), 2);
    // A second call of the same content is a call of its own.
    EXPECT_EQ(ServerSaveOperationLog(0, 1, QStringLiteral("一次")), 0);

    clientDataConnection().reset();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((server.dataDir() + QStringLiteral("/accountsets/repeat.db")).toUtf8().constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM OperationLog WHERE OperationContent = '一次'", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(q, 0), 2) << "one line for each call, none for the retry";
    sqlite3_finalize(q);
    sqlite3_close(db);
    proxy.stop();
    EXPECT_EQ(server.stop(), 0);
}

}
