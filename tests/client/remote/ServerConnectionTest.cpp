/*
 * Tests the client's shared server connection against a real server process started for each test.
 * The cases are a server restarted between calls, a stopped server, a failed save before hints are
 * loaded, pointing the connection at another address, and calls to a partner server, sometimes
 * through a fault proxy. SetUp resets the shared connection, login state and hint table to the new
 * server and captures every shown message. TearDown resets the connection so that no kept
 * connection carries into the next test. GetVersionNo returns 653 from these servers and 0 when
 * the call fails.
 */
#include "RemoteTestSupport.h"

#include "client/remote/ServerMethodWrappers.h"
#include "support/FaultProxy.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::remote;
using test::FaultProxy;

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// A port on which nothing listens: the one of a server that was started and stopped.
int deadPort()
{
    test::ServerProcess stopped;
    if (!stopped.start())
        return 0;
    const int port = stopped.port();
    stopped.stop();
    return port;
}

class ServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        test::resetRemoteState(messages, Loopback, server.port());
        // This fills ConnectionErrorText, which the error checks below use as the expected start
        // of each connection error.
        clientDataConnection().BuildConnectionErrorText();
    }
    void TearDown() override { clientDataConnection().reset(); }

    test::ServerProcess server;
    test::CapturedMessages messages;
};

TEST_F(ServerConnectionTest, AServerRestartedBetweenCallsIsReachedSilently)
{
    EXPECT_EQ(GetVersionNo(), 653);
    // Killed while the client keeps its connection open, then started again on the same port.
    server.kill();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // The kept connection is dead; the call gets through on a new one without a message.
    EXPECT_EQ(GetVersionNo(), 653);
    EXPECT_TRUE(Interface_UserDatabase_IsAllowClientCreate());
    EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::Ok);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'|').toStdString();
}

TEST_F(ServerConnectionTest, AStoppedServerGivesTheConnectionErrorOnceAndTheFailureValue)
{
    EXPECT_TRUE(TestConnectToServer());
    server.kill();

    qint64 anotherOrderNo = 3;
    // The call returns the network hint code and leaves the output value at 3. It shows two
    // errors: the connection text followed by CRLF and the reason, then the text of hint 90.
    EXPECT_EQ(ServerGetAnotherOrderOfThisYearMonth(400, 2024, 5, 7, anotherOrderNo), test::TestNetworkErrorCode);
    EXPECT_EQ(anotherOrderNo, 3);
    ASSERT_EQ(messages.errors.size(), 2) << messages.errors.join(u'|').toStdString();
    EXPECT_TRUE(messages.errors[0].startsWith(clientDataConnection().ConnectionErrorText() + QStringLiteral("\r\n")));
    EXPECT_GT(messages.errors[0].size(), clientDataConnection().ConnectionErrorText().size() + 2)
        << "the technical reason follows";
    EXPECT_EQ(messages.errors[1], QStringLiteral("网络连接失败，数据没有保存。"));

    messages.clear();
    // A call with no hint result shows only the connection error and returns 0, with status
    // ConnectionFailed.
    EXPECT_EQ(GetVersionNo(), 0);
    EXPECT_EQ(messages.errors.size(), 1);
    EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::ConnectionFailed);

    // Back up again: the next call works without a message.
    messages.clear();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_EQ(GetVersionNo(), 653);
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(ServerConnectionTest, BeforeTheHintTableIsLoadedAFailedSaveIsNoSuccess)
{
    // An empty table makes the network error code -1, so SaveBaseData returns -1 rather than 0,
    // which would read as success.
    hintTable().clear();
    server.kill();
    QString key, second;
    EXPECT_EQ(SaveBaseData(300, QByteArray(), QByteArray(), key, second), -1);
    // -1 is no hint code: only the connection error is shown.
    EXPECT_EQ(messages.errors.size(), 1);
}

TEST_F(ServerConnectionTest, TestingAServerPointsTheConnectionAtIt)
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    EXPECT_TRUE(connection.TestServerConnection(Loopback, server.port()));
    EXPECT_TRUE(messages.errors.isEmpty());

    const int port = deadPort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(connection.TestServerConnection(Loopback, port));
    // A failed test still leaves the connection pointed at the dead port. ReconnectOwnServer
    // returns it to the server given in SetUp.
    EXPECT_EQ(connection.portNo(), port);
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].startsWith(connection.ConnectionErrorText() + QStringLiteral("\r\n")));

    connection.ReconnectOwnServer();
    EXPECT_EQ(connection.hostName(), Loopback);
    EXPECT_EQ(connection.portNo(), server.port());
    EXPECT_EQ(GetVersionNo(), 653);
}

TEST_F(ServerConnectionTest, PartnerCallsAlwaysReturnToTheOwnServer)
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    test::ServerProcess partner;
    ASSERT_TRUE(partner.start()) << partner.output().toStdString();
    // The own server is reached through a proxy, and the login state points at that proxy. The
    // proxy's request log shows which calls reached the own server.
    FaultProxy own(Loopback, server.port());
    ASSERT_TRUE(own.start());
    loginState().ServerPortNo = own.port();
    connection.setServer(Loopback, own.port());

    // Checks the address, then that a call reaches the own server and nothing else does.
    const auto expectOwnServer = [&](const char *what) {
        EXPECT_EQ(connection.hostName(), Loopback) << what;
        EXPECT_EQ(connection.portNo(), own.port()) << what;
        own.clearRequests();
        EXPECT_EQ(GetVersionNo(), 653) << what;
        EXPECT_EQ(own.requests(), QStringList{QStringLiteral("GetVersionNo")}) << what;
    };

    // The partner answers (it may not serve the method): the own server afterwards.
    qint64 firstParentOrderNo = 0;
    InterfaceCheck_MyCodeInForeignSystem(Loopback, partner.port(), QStringLiteral("partner"), QStringLiteral("C01"), 300);
    expectOwnServer("after a call on the partner");
    InterfaceSupplyChain_SaveToForeignOrder(Loopback, partner.port(), QStringLiteral("partner"), QStringLiteral("C01"),
                                            400, QByteArray(), QByteArray(), firstParentOrderNo, QStringLiteral("g"), 1);
    expectOwnServer("after a save on the partner");

    // An unreachable partner: the connection test's error, then the partner's address for the
    // first two methods; the confirmation shows the test's error only.
    const int port = deadPort();
    ASSERT_NE(port, 0);
    messages.clear();
    // The partner is unreachable: the connection-test error comes first, then a message with the
    // partner's host and port.
    EXPECT_FALSE(InterfaceCheck_MyCodeInForeignSystem(Loopback, port, QStringLiteral("partner"), QStringLiteral("C01"), 300));
    ASSERT_EQ(messages.errors.size(), 2);
    EXPECT_TRUE(messages.errors[0].startsWith(connection.ConnectionErrorText()));
    EXPECT_EQ(messages.errors[1],
              QStringLiteral("无法连接到服务器。\r\n服务器地址：127.0.0.1端口号：") + QString::number(port));
    expectOwnServer("after an unreachable partner");

    messages.clear();
    // For the confirmation only the connection-test error is shown, with no partner address.
    EXPECT_FALSE(InterfaceSupplyChain_SaveToForeignOrder_Confirm(Loopback, port, QStringLiteral("partner"), 400, 9));
    EXPECT_EQ(messages.errors.size(), 1);
    expectOwnServer("after an unreachable partner's confirmation");

    // A partner whose connection breaks on every call: two attempts, the connection error once.
    FaultProxy flaky(Loopback, partner.port());
    ASSERT_TRUE(flaky.start());
    messages.clear();
    // Drop with count -1 breaks every call of this method. The request log shows two attempts,
    // each preceded by TestConnectToServer, while the error is shown only once.
    flaky.setMode(FaultProxy::Mode::Drop, -1, QStringLiteral("InterfaceCheck_MyCodeInForeignSystem"));
    EXPECT_FALSE(InterfaceCheck_MyCodeInForeignSystem(Loopback, flaky.port(), QStringLiteral("partner"),
                                                      QStringLiteral("C01"), 300));
    EXPECT_EQ(flaky.requests(),
              QStringList({QStringLiteral("TestConnectToServer"), QStringLiteral("InterfaceCheck_MyCodeInForeignSystem"),
                           QStringLiteral("TestConnectToServer"), QStringLiteral("InterfaceCheck_MyCodeInForeignSystem")}));
    ASSERT_EQ(messages.errors.size(), 1) << messages.errors.join(u'|').toStdString();
    EXPECT_TRUE(messages.errors[0].startsWith(connection.ConnectionErrorText() + QStringLiteral("\r\n")));
    expectOwnServer("after a broken partner");
    connection.close();  // the proxies stop at once without a kept connection
}

}
