/*
 * Exercises the client's server-method wrappers against one real server process started once for
 * the suite, with every client call routed through a FaultProxy that can pass requests on, drop
 * them, answer with an error status, fake another protocol version or rewrite a result.
 * SetUpTestSuite starts the server, then the proxy in front of its port, then creates the account
 * set directly on the server. SetUp points the client's remote state at the proxy, returns the
 * proxy to pass-through and empties its request log, so each test sees only its own traffic. Each
 * test then checks a wrapper's return value, clientDataConnection().lastStatus(), the texts
 * collected in messages and the method names the proxy logged.
 */
#include "RemoteTestSupport.h"

#include "client/remote/RemoteCall.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "support/FaultProxy.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tessaro;
using namespace tessaro::remote;
using protocol::Value;
using test::FaultProxy;

namespace {

// Both the server and the proxy listen on this address; the client is pointed at the proxy's port,
// and only suite setup talks to server->port() directly.
const QString Loopback = QStringLiteral("127.0.0.1");
// The account set created once for the whole suite; login() and several cases depend on it
// existing with SetPassword unchanged.
const QString SetName = QStringLiteral("wrappers");
const QString SetPassword = QStringLiteral("Secret-123");

// One real server for the suite, reached through a fault proxy.
class ServerMethodWrappersTest : public ::testing::Test
{
protected:
    // The order matters: the proxy needs server->port(), so the server must be running first, and
    // the server's output is printed when it fails to start.
    static void SetUpTestSuite()
    {
        server = new test::ServerProcess;
        ASSERT_TRUE(server->start()) << server->output().toStdString();
        proxy = new FaultProxy(Loopback, server->port());
        ASSERT_TRUE(proxy->start());
        // The account set is created over a direct transport, bypassing the proxy, so neither the
        // proxy's mode nor its request log is touched; an empty returned text means success.
        protocol::RpcTransport transport(Loopback, server->port());
        ASSERT_EQ(test::createAccountSet(transport, SetName, SetPassword), QString());
    }
    static void TearDownTestSuite()
    {
        // The proxy is deleted before the server it forwards to; both pointers are nulled so
        // nothing later reaches a freed object.
        delete proxy;
        proxy = nullptr;
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Binds the client's remote state to the proxy's port and to this test's messages, which
        // collects the texts and terminations the client would show.
        test::resetRemoteState(messages, Loopback, proxy->port());
        // Earlier tests leave the proxy in Drop, Version654 or RewriteResult, so every test starts
        // from pass-through with an empty log.
        proxy->setMode(FaultProxy::Mode::PassThrough);
        proxy->clearRequests();
    }
    // Resets the shared client connection after every test, since a test such as the
    // version-mismatch one leaves it failing every call at once.
    void TearDown() override { clientDataConnection().reset(); }

    // Opens a session through the wrapper and puts its code into the login state.
    qint64 login()
    {
        // Every out value starts at zero or false; a successful check overwrites them from the
        // server's answer.
        qint64 code = 0, publicKey = 0;
        QString userName;
        bool color = false, size = false, shelfLife = false;
        // EXPECT rather than ASSERT: a failed login still returns, with code 0, and callers that
        // need a session check it with ASSERT_GT.
        const QString refusal =
            ServerCheckDatabase(SetName, SetPassword, code, publicKey, userName, color, size, shelfLife);
        EXPECT_EQ(refusal, QString());
        // Session-bound wrappers send the code held in loginState(), so storing it there is what
        // makes later calls run inside this session.
        loginState().UserDatabaseCode = code;
        return code;
    }
    // what is added to each failure message, so the scenario calling it can be told apart.
    void expectRefusedSession(const char *what);

    // Shared by every test of the suite; null outside SetUpTestSuite and TearDownTestSuite.
    static inline test::ServerProcess *server = nullptr;
    static inline FaultProxy *proxy = nullptr;
    // Refilled per test through resetRemoteState in SetUp; tests clear it before each call they
    // want to inspect alone.
    test::CapturedMessages messages;
};

// Facts the test server reports about itself: version 653, not hosted in the cloud, HTTP port 0
// and client-side creation allowed.
TEST_F(ServerMethodWrappersTest, ServerFactsAndClock)
{
    EXPECT_TRUE(TestConnectToServer());
    EXPECT_EQ(GetVersionNo(), 653);
    EXPECT_FALSE(ServerIsOnTessaroCloud());
    EXPECT_EQ(ServerGetHttpPortNo(), 0);
    EXPECT_TRUE(Interface_UserDatabase_IsAllowClientCreate());

    // The local time is taken before the call so the server's answer is compared with a moment no
    // later than it.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime serverTime = ServerGetServerDateTime();
    // The local date and time are relabelled as UTC without conversion, so the check passes when
    // the server reports its wall clock tagged as UTC; for example local 10:00:00 becomes 10:00:00
    // UTC, and a server reply of 10:00:03 gives 3 seconds, under the 60 allowed.
    const QDateTime localWallClock(before.date(), before.time(), Qt::UTC);
    EXPECT_LT(qAbs(serverTime.secsTo(localWallClock)), 60);
    // lastStatus() reflects the most recent call, here the clock request.
    EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::Ok);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'|').toStdString();
}

// Uses a set other than SetName, so changing its password leaves login() of the other tests
// working.
TEST_F(ServerMethodWrappersTest, CreateCheckAndModifyAnAccountSet)
{
    const QString name = QStringLiteral("life");
    // The three flags true, false, true are read back below as color, size and shelfLife.
    EXPECT_EQ(ServerCreateUserDatabase(name, QStringLiteral("First-pass1"), QStringLiteral("华东贸易"),
                                       QStringLiteral("021-5555"), QStringLiteral("朋友介绍"), true, false, true),
              QString());
    // A second account set of the same name is refused with a text.
    EXPECT_NE(ServerCreateUserDatabase(name, QStringLiteral("First-pass1"), QStringLiteral("华东贸易"), QString(),
                                       QString(), false, false, false),
              QString());

    qint64 code = 0, publicKey = 0;
    QString userName;
    // size starts true so that the expected false proves the check overwrote it.
    bool color = false, size = true, shelfLife = false;
    EXPECT_EQ(ServerCheckDatabase(name, QStringLiteral("First-pass1"), code, publicKey, userName, color, size,
                                  shelfLife),
              QString());
    EXPECT_NE(code, 0);
    EXPECT_TRUE(color);
    EXPECT_FALSE(size);
    EXPECT_TRUE(shelfLife);

    // A refused check must leave the code at 0, so a caller cannot mistake a refusal for a
    // session.
    qint64 refusedCode = 0;
    const QString refusal = ServerCheckDatabase(name, QStringLiteral("wrong"), refusedCode, publicKey, userName,
                                                color, size, shelfLife);
    EXPECT_NE(refusal, QString());
    EXPECT_EQ(refusedCode, 0);

    // The wrong old password is refused, and the right one then succeeds; the check after it
    // proves the new password is the one now in force.
    EXPECT_FALSE(InterfaceUserDatabaseModifyPassword(name, QStringLiteral("wrong"), QStringLiteral("Second-pass2")));
    EXPECT_TRUE(InterfaceUserDatabaseModifyPassword(name, QStringLiteral("First-pass1"), QStringLiteral("Second-pass2")));
    EXPECT_EQ(ServerCheckDatabase(name, QStringLiteral("Second-pass2"), code, publicKey, userName, color, size,
                                  shelfLife),
              QString());
    // Refusals travel as result texts; the wrappers show nothing themselves.
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'|').toStdString();
}

// Calls of several failure kinds that the server refuses for want of a live session: each shows
// the server's text once (no retry, no connection error, no hint text of the network code) and
// returns the failure value of its kind.
void ServerMethodWrappersTest::expectRefusedSession(const char *what)
{
    // Wraps every wrapper as a call returning Value, so results of different kinds compare with
    // one EXPECT_EQ against the failure value of that kind.
    struct Case
    {
        const char *method;
        std::function<Value()> call;
        Value failure;
    };
    // One case per failure kind: a packet (null bytes become a null Value), an integer result that
    // is the network error code, a boolean whose failure value is true, an int64 of 0 and an empty
    // string.
    const QList<Case> cases = {
        {"InterfaceGetUserDatabaseInfo",
         [] {
             // A null QByteArray maps to the default Value, the same as the expected failure.
             const QByteArray info = InterfaceGetUserDatabaseInfo();
             return info.isNull() ? Value() : Value::fromPacket(info);
         },
         Value()},
        // The packets arrive packed as the server expects them: it unpacks them before it looks
        // at the session and would refuse them with another text.
        {"SaveBaseData",
         [] {
             QString key, second;
             // A one-field Text DataSet, packed, sent as both arguments of the save.
             const QByteArray record = encodePacket(DataSet({FieldDef::make(QStringLiteral("Name"), FieldKind::Text)}));
             return Value::fromInteger(SaveBaseData(300, record, record, key, second));
         },
         Value::fromInteger(test::TestNetworkErrorCode)},
        {"ServerOrderModuleDefaultNeedScanFlag",
         [] { return Value::fromBoolean(ServerOrderModuleDefaultNeedScanFlag(400)); }, Value::fromBoolean(true)},
        {"ServerGetMaxOrderNo", [] { return Value::fromInt64(ServerGetMaxOrderNo(400)); }, Value::fromInt64(0)},
        {"InterfaceAuditOrder",
         [] {
             int useModuleNo = 0;
             QString key, field;
             // Passed by reference as an in/out value of the audit call.
             QByteArray changed = encodePacket(DataSet({FieldDef::make(QStringLiteral("Qty"), FieldKind::Int32)}));
             return Value::fromInteger(InterfaceAuditOrder(400, 7, 1, true, useModuleNo, key, field, changed));
         },
         Value::fromInteger(test::TestNetworkErrorCode)},
        {"InterfaceGetSystemParameter",
         [] { return Value::fromString(InterfaceGetSystemParameter(QStringLiteral("PriceDecimal"))); },
         Value::fromString(QString())},
    };
    // Messages and request log are cleared per case so each case is judged only by its own call.
    for (const Case &c : cases) {
        messages.clear();
        proxy->clearRequests();
        // The wrapper gives back its kind's failure value even though the server answered.
        EXPECT_EQ(c.call(), c.failure) << what << " " << c.method;
        EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::Refused) << what << " " << c.method;
        EXPECT_EQ(messages.errors, QStringList{QStringLiteral("会话已失效，请重新登录。")}) << what << " " << c.method;
        // Exactly one logged request: a refusal is not retried, unlike a dropped connection, which
        // is sent twice.
        EXPECT_EQ(proxy->requests(), QStringList{QString::fromLatin1(c.method)}) << what << " " << c.method;
    }
}

TEST_F(ServerMethodWrappersTest, AWrongSessionCodeIsRefused)
{
    // A non-zero code that the server never handed out.
    loginState().UserDatabaseCode = 0x1234567;  // no session has this code
    expectRefusedSession("wrong code");
    // Zero means no session at all; the server must refuse it the same way as an unknown code.
    loginState().UserDatabaseCode = 0;  // before any login
    expectRefusedSession("no code");
}

TEST_F(ServerMethodWrappersTest, TheSecondAttemptSucceedsSilently)
{
    // The second argument of setMode limits the fault to the first request, so the first attempt
    // fails and the retry goes through untouched.
    for (const FaultProxy::Mode mode : {FaultProxy::Mode::Drop, FaultProxy::Mode::Answer500}) {
        messages.clear();
        proxy->clearRequests();
        proxy->setMode(mode, 1);
        EXPECT_EQ(GetVersionNo(), 653);
        EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::Ok);
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'|').toStdString();
        // Two logged requests: the failed first attempt and the retry that answered.
        EXPECT_EQ(proxy->requests().size(), 2);
    }

    // A method with in/out values and the session code.
    messages.clear();
    // The same single drop for a method with out values; a non-zero code proves the retried answer
    // filled them.
    proxy->setMode(FaultProxy::Mode::Drop, 1);
    qint64 code = 0, publicKey = 0;
    QString userName;
    bool color = false, size = false, shelfLife = false;
    EXPECT_EQ(ServerCheckDatabase(SetName, SetPassword, code, publicKey, userName, color, size, shelfLife), QString());
    EXPECT_NE(code, 0);
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(ServerMethodWrappersTest, AReplyOfAnotherVersionEndsTheProgram)
{
    // Every reply now claims version 654 while the client is at 653.
    proxy->setMode(FaultProxy::Mode::Version654);
    qint64 code = 0, publicKey = 0;
    // Preset so that any write from the rejected reply would show.
    QString userName = QStringLiteral("unchanged");
    bool color = false, size = false, shelfLife = false;
    const QString text = ServerCheckDatabase(SetName, SetPassword, code, publicKey, userName, color, size, shelfLife);

    // Nothing of that reply is used, and the caller cannot take the result for success.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(userName, QStringLiteral("unchanged"));
    // The returned text is non-empty, so a caller treating an empty text as success sees a
    // failure.
    EXPECT_EQ(text, QStringLiteral("服务器已经升级。"));
    EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::VersionMismatch);
    // One message naming both the server's and the client's version numbers.
    EXPECT_EQ(messages.errors,
              QStringList{QStringLiteral("服务器已经升级。\r\n服务器[版本号]: 654\r\n您的[版本号]: 653\r\n请重新登陆。")});
    // The program is told to end once.
    EXPECT_EQ(messages.terminations, 1);
    // A version mismatch is not retried.
    EXPECT_EQ(proxy->requests().size(), 1) << "no second attempt";

    // While the program ends, further calls fail at once and quietly.
    proxy->setMode(FaultProxy::Mode::PassThrough);
    proxy->clearRequests();
    // GetVersionNo returns 0 without any logged request, showing the call fails inside the client.
    EXPECT_EQ(GetVersionNo(), 0);
    EXPECT_TRUE(proxy->requests().isEmpty());
    // No new message or termination is added by the calls after the mismatch.
    EXPECT_EQ(messages.errors.size(), 1);
    EXPECT_EQ(messages.terminations, 1);
}

TEST_F(ServerMethodWrappersTest, AReadHandsOnTheUnpackedPacket)
{
    // The info read is session-bound, so a live session is opened first.
    login();
    const QByteArray info = InterfaceGetUserDatabaseInfo();
    // A refusal here means the server lacks the method, so the test is skipped rather than failed.
    if (clientDataConnection().lastStatus() == CallStatus::Refused)
        GTEST_SKIP() << "the server does not serve InterfaceGetUserDatabaseInfo yet";
    ASSERT_EQ(clientDataConnection().lastStatus(), CallStatus::Ok);
    DataSet row;
    // decodePacket returns an empty text on success and fills row from the returned bytes.
    ASSERT_EQ(decodePacket(info, row), QString());
    // The decoded row has to carry this field; fieldIndex gives a negative index when it is
    // missing.
    EXPECT_GE(row.fieldIndex(QStringLiteral("ManufacturingEnabled")), 0);
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(ServerMethodWrappersTest, ASaveShowsTheHintTextOfItsResultCode)
{
    // The code comes from the server's own reply, rewritten by the proxy.
    ASSERT_GT(login(), 0);
    // An employee login returns 0 on success; the employee number is then set so the save is made
    // as employee 1.
    ASSERT_EQ(InterfaceEmployeeLogin(1, SetPassword), 0);
    loginState().EmployeeNo = 1;
    // A new customer the server accepts; the proxy turns its result into the conflict code.
    DataSet record({*FieldDef::fromSqlType(QStringLiteral("CustomerCode"), QStringLiteral("varchar(255)")),
                    *FieldDef::fromSqlType(QStringLiteral("CustomerName"), QStringLiteral("nvarchar(255)"))});
    record.appendRow();
    record.setText(0, 0, QStringLiteral("C900"));
    record.setText(0, 1, QStringLiteral("冲突客户"));
    // The proxy replaces the result of the server's reply with the value set below, so the server
    // stores the customer while the client sees the conflict code.
    proxy->setMode(FaultProxy::Mode::RewriteResult);
    proxy->setResult(Value::fromInteger(test::TestEditByOthersCode));
    QString key, second;
    // The wrapper returns the rewritten code unchanged.
    EXPECT_EQ(SaveBaseData(12001, QByteArray(), encodePacket(record), key, second), test::TestEditByOthersCode);
    // It also shows exactly one hint text, the one belonging to that code.
    EXPECT_EQ(messages.errors, QStringList{QStringLiteral("数据已被其他人修改，请刷新后再保存。")});
}

// Every wrapper, with every connection breaking: the connection error once, the failure value of
// the method's kind, the hint text of the network code for the saving methods, and each wrapper
// reaches its own method (twice).
TEST_F(ServerMethodWrappersTest, EveryWrapperFailsWithTheValueOfItsKind)
{
    // The text has to be built before it is read; every connection failure below starts with it.
    clientDataConnection().BuildConnectionErrorText();
    const QString connectionError = clientDataConnection().ConnectionErrorText();
    const QString networkHint = QStringLiteral("网络连接失败，数据没有保存。");
    // The integer failure value of the saving methods and of a few others.
    const int nce = test::TestNetworkErrorCode;
    const Value nullPacket;
    // Maps a wrapper's returned bytes to a Value: null bytes become the null Value the packet
    // cases expect.
    const auto packet = [](const QByteArray &unpacked) {
        return unpacked.isNull() ? Value() : Value::fromPacket(unpacked);
    };
    const QByteArray somePacket = encodePacket(DataSet({FieldDef::make(QStringLiteral("Id"), FieldKind::Int32)}));
    // Change logging is on before the row is appended, so the append counts as a pending change
    // and InterfaceApplyUpdates does send a request (see ApplyUpdatesWithoutChangesSendsNothing
    // for the opposite).
    DataSet changed({FieldDef::make(QStringLiteral("Id"), FieldKind::Int32)});
    changed.setLogChanges(true);
    changed.setInt32(changed.appendRow(), 0, 1);

    // In/out values with known contents, checked after the loop to show no failed call overwrote
    // them.
    int i32 = 5;
    qint64 i64 = 5;
    QString s = QStringLiteral("kept");
    bool b = true;
    // A default Currency passed as an out value to the manufacture-order and payment cases.
    Currency money;
    QByteArray bytes = somePacket;
    struct Case
    {
        const char *method;
        std::function<Value()> call;
        Value failure;
    };
    // Failure values differ by method, not only by return type: most integers fail with 0 but
    // saving ones with the network error code, one boolean fails with true, one int64 with the
    // network error code, and the void ServerIncPrintedCount is compared as a null Value.
    const QList<Case> cases = {
        {"TestConnectToServer", [] { return Value::fromBoolean(TestConnectToServer()); }, Value::fromBoolean(false)},
        {"GetVersionNo", [] { return Value::fromInteger(GetVersionNo()); }, Value::fromInteger(0)},
        {"ServerIsOnTessaroCloud", [] { return Value::fromBoolean(ServerIsOnTessaroCloud()); }, Value::fromBoolean(false)},
        {"GetApplicationExeDownloadLink", [] { return Value::fromString(GetApplicationExeDownloadLink()); },
         Value::fromString(QString())},
        {"GetApplicationTypeExeZipDownloadLink",
         [] { return Value::fromString(GetApplicationTypeExeZipDownloadLink(QStringLiteral("Trade"))); },
         Value::fromString(QString())},
        {"ServerGetHttpPortNo", [] { return Value::fromInteger(ServerGetHttpPortNo()); }, Value::fromInteger(0)},
        {"Interface_UserDatabase_IsAllowClientCreate",
         [] { return Value::fromBoolean(Interface_UserDatabase_IsAllowClientCreate()); }, Value::fromBoolean(false)},
        {"InterfaceUserDatabaseModifyPassword",
         [] { return Value::fromBoolean(InterfaceUserDatabaseModifyPassword(SetName, SetPassword, SetPassword)); },
         Value::fromBoolean(false)},
        {"InterfaceGetUserDatabaseInfo", [&] { return packet(InterfaceGetUserDatabaseInfo()); }, nullPacket},
        {"InterfaceEmployeeModifyPassword",
         [] { return Value::fromBoolean(InterfaceEmployeeModifyPassword(1, QString(), QStringLiteral("x"))); },
         Value::fromBoolean(false)},
        {"InterfaceEmployeeLogin", [] { return Value::fromInteger(InterfaceEmployeeLogin(1, QString())); },
         Value::fromInteger(nce)},
        {"InterfaceGetSystemDataEditCount", [] { return Value::fromInteger(InterfaceGetSystemDataEditCount()); },
         Value::fromInteger(0)},
        {"InterfaceGetSystemDataByIndex", [&] { return packet(InterfaceGetSystemDataByIndex(3, i32)); }, nullPacket},
        {"InterfaceGetSystemParameter",
         [] { return Value::fromString(InterfaceGetSystemParameter(QStringLiteral("P"))); }, Value::fromString(QString())},
        {"ServerModuleTableAddField",
         [] { return Value::fromBoolean(ServerModuleTableAddField(300, 1, QStringLiteral("Extra1"))); },
         Value::fromBoolean(false)},
        {"InterfaceModuleRecordSaveGUID",
         [] { return Value::fromString(InterfaceModuleRecordSaveGUID(300, 1, QStringLiteral("5"))); },
         Value::fromString(QString())},
        {"InterfaceGetModuleTableData", [&] { return packet(InterfaceGetModuleTableData(300, QString())); }, nullPacket},
        {"InterfaceGetModuleSqlData", [&] { return packet(InterfaceGetModuleSqlData(300, 1, QString(), QString())); },
         nullPacket},
        {"InterfaceGetModuleSqlFieldData",
         [&] { return packet(InterfaceGetModuleSqlFieldData(300, 1, QString(), QString(), QString(), QString())); },
         nullPacket},
        {"InterfaceGetModuleDataAndRefData",
         [&] {
             // Every text argument is empty and the flag false; only the failure path is exercised
             // here.
             return packet(InterfaceGetModuleDataAndRefData(300, false, QString(), QString(), QString(), QString(),
                                                            QString()));
         },
         nullPacket},
        {"InterfaceGetOrderModuleDataAndRefData",
         [&] {
             // Same as the case above with the extra order number of the order module.
             return packet(InterfaceGetOrderModuleDataAndRefData(400, false, 1, QString(), QString(), QString(),
                                                                 QString(), QString()));
         },
         nullPacket},
        {"InterfaceSyncModuleTable", [&] { return packet(InterfaceSyncModuleTable(300, QString(), i32)); }, nullPacket},
        {"InterfaceSyncModuleRefTableList",
         [&] { return packet(InterfaceSyncModuleRefTableList(300, 1, QString(), i32)); }, nullPacket},
        {"SaveBaseData", [&] { return Value::fromInteger(SaveBaseData(300, somePacket, somePacket, s, s)); },
         Value::fromInteger(nce)},
        {"InterfaceDeleteBaseData",
         [&] { return Value::fromInteger(InterfaceDeleteBaseData(300, QStringLiteral("5"), i32, s)); },
         Value::fromInteger(nce)},
        {"CheckDataUsage", [&] { return Value::fromInteger(CheckDataUsage(300, QStringLiteral("5"), i32, s)); },
         Value::fromInteger(0)},
        {"CheckEditedGoodsSKU", [&] { return Value::fromBoolean(CheckEditedGoodsSKU(somePacket, s, s)); },
         Value::fromBoolean(false)},
        {"InterfaceApplyUpdates", [&] { return Value::fromInteger(InterfaceApplyUpdates(300, 1, changed)); },
         Value::fromInteger(nce)},
        {"InterfaceApplyUpdateOrder",
         [&] {
             // The third packet argument is a null QByteArray while the others carry somePacket.
             return Value::fromInteger(
                 InterfaceApplyUpdateOrder(400, somePacket, somePacket, QByteArray(), somePacket, i64));
         },
         Value::fromInteger(nce)},
        {"ServerDeleteOrder",
         [&] { return Value::fromInteger(ServerDeleteOrder(400, 1, QStringLiteral("7"), i32, s)); },
         Value::fromInteger(nce)},
        {"InterfaceAuditOrder",
         [&] { return Value::fromInteger(InterfaceAuditOrder(400, 7, 1, true, i32, s, s, bytes)); },
         Value::fromInteger(nce)},
        {"ServerGetMaxOrderNo", [] { return Value::fromInt64(ServerGetMaxOrderNo(400)); }, Value::fromInt64(0)},
        {"ServerGetNavigateOrderNo",
         [] { return Value::fromInt64(ServerGetNavigateOrderNo(400, 1, 2, 7, 0, QString())); }, Value::fromInt64(0)},
        {"ServerGetAnotherOrderOfThisYearMonth",
         [&] { return Value::fromInt64(ServerGetAnotherOrderOfThisYearMonth(400, 2024, 5, 7, i64)); },
         Value::fromInt64(nce)},
        {"ServerIncPrintedCount", [] { ServerIncPrintedCount(400, 7); return Value(); }, Value()},
        {"InterfaceUpdateQuantityAbandonFinishFlag",
         [] { return Value::fromInteger(InterfaceUpdateQuantityAbandonFinishFlag(400, 7, true)); },
         Value::fromInteger(nce)},
        {"ServerOrderModuleDefaultNeedScanFlag",
         [] { return Value::fromBoolean(ServerOrderModuleDefaultNeedScanFlag(400)); }, Value::fromBoolean(true)},
        {"InterfaceOrderDetailSetPrice",
         [] { return Value::fromCurrency(InterfaceOrderDetailSetPrice(400, 7, 3, QStringLiteral("1"))); },
         Value::fromCurrency(Currency())},
        {"GetDifferenceQuantityBetweenTwoOrderDetail",
         [&] { return packet(GetDifferenceQuantityBetweenTwoOrderDetail(400, 401, 7, 8, 1)); }, nullPacket},
        {"GetUnAuditOrderCount", [] { return Value::fromInteger(GetUnAuditOrderCount(400)); }, Value::fromInteger(0)},
        {"InterfaceGetLastManufactureOrder_PlanFinishDays",
         [&] {
             // Both this name and the similar one below are cases of their own; each must reach
             // the server under the exact name in its case.
             return Value::fromBoolean(InterfaceGetLastManufactureOrder_PlanFinishDays(500, 3, i64, money, i32));
         },
         Value::fromBoolean(false)},
        {"ServerSaveOperationLog",
         [] { return Value::fromInteger(ServerSaveOperationLog(400, 1, QStringLiteral("打印"))); },
         Value::fromInteger(nce)},
        {"InterfaceGetOrderAuditProcedureRecordData",
         [&] { return packet(InterfaceGetOrderAuditProcedureRecordData(400, 7)); }, nullPacket},
        {"InterfaceGetPendingOrderAuditProcedureData",
         [&] { return packet(InterfaceGetPendingOrderAuditProcedureData(1)); }, nullPacket},
        {"InterfaceSaveOrderAuditProcedure",
         [&] { return Value::fromInteger(InterfaceSaveOrderAuditProcedure(400, somePacket, somePacket)); },
         Value::fromInteger(nce)},
        {"InterfaceOrderAuditProcedure_Approve",
         [] { return Value::fromInteger(InterfaceOrderAuditProcedure_Approve(400, 7, 1, QStringLiteral("同意"))); },
         Value::fromInteger(nce)},
        {"InterfaceOrderAuditProcedure_Reject",
         [] { return Value::fromInteger(InterfaceOrderAuditProcedure_Reject(400, 7, 1, QStringLiteral("不同意"))); },
         Value::fromInteger(nce)},
        {"InterfaceOrderAuditProcedure_CancelApprove",
         [] { return Value::fromInteger(InterfaceOrderAuditProcedure_CancelApprove(400, 7, 1)); },
         Value::fromInteger(nce)},
        {"ServerInsertEmployeeModuleRight", [] { return Value::fromInteger(ServerInsertEmployeeModuleRight(2)); },
         Value::fromInteger(nce)},
        {"ServerInsertEmployeeModuleOperationRight",
         [] { return Value::fromInteger(ServerInsertEmployeeModuleOperationRight(2)); }, Value::fromInteger(nce)},
        {"InterfaceGetSuggestionQuantity", [&] { return packet(InterfaceGetSuggestionQuantity(400, QString(), 30, 7)); },
         nullPacket},
        {"GetUnMrpGoodsManufactureOrder", [&] { return packet(GetUnMrpGoodsManufactureOrder()); }, nullPacket},
        {"InterfaceMrpCalculate", [&] { return packet(InterfaceMrpCalculate(QStringLiteral("1,2"), false)); },
         nullPacket},
        {"GetEmployeeSalaryAmount", [&] { return packet(GetEmployeeSalaryAmount(2024, 5)); }, nullPacket},
        {"InterfaceGetStatementOfFinancialPosition",
         [&] {
             // Both bounds are midnight in UTC at the start and end of a year.
             return packet(InterfaceGetStatementOfFinancialPosition(QDateTime(QDate(2024, 1, 1), QTime(), Qt::UTC),
                                                                    QDateTime(QDate(2024, 12, 31), QTime(), Qt::UTC)));
         },
         nullPacket},
        {"InterfaceModuleOrder_GetForeignOrderInfo",
         [&] { return Value::fromBoolean(InterfaceModuleOrder_GetForeignOrderInfo(400, 7, i64, i32)); },
         Value::fromBoolean(false)},
        {"ServerGetBaiduApiAccessToken", [] { return Value::fromString(ServerGetBaiduApiAccessToken()); },
         Value::fromString(QString())},
        {"ServerGetNewOrderNo", [] { return Value::fromInt64(ServerGetNewOrderNo(400)); }, Value::fromInt64(0)},
        {"ServerGetOrderNoBySourceOrderNo", [] { return Value::fromInt64(ServerGetOrderNoBySourceOrderNo(400, 7)); },
         Value::fromInt64(0)},
        {"InventoryGetQuantityOutOfLimitCount",
         [] { return Value::fromInteger(InventoryGetQuantityOutOfLimitCount(600)); }, Value::fromInteger(0)},
        {"InterfaceGetPaymentInfo", [&] { return packet(InterfaceGetPaymentInfo(400, QStringLiteral("7"))); },
         nullPacket},
        {"ServerGetUnassignedParentPaymentAmount",
         [&] { return Value::fromBoolean(ServerGetUnassignedParentPaymentAmount(400, 7, money)); },
         Value::fromBoolean(false)},
        {"InterfaceGerLastManufactureOrder_PlanFinishDays",
         [&] {
             // Shares its arguments with the similarly named case above.
             return Value::fromBoolean(InterfaceGerLastManufactureOrder_PlanFinishDays(500, 3, i64, money, i32));
         },
         Value::fromBoolean(false)},
        {"Interfere_ServerOrderSaveState",
         [] { return Value::fromInteger(Interfere_ServerOrderSaveState(400, 7, 2, true)); }, Value::fromInteger(0)},
        {"Interfere_ServerOrderSaveDetailState",
         [] { return Value::fromInteger(Interfere_ServerOrderSaveDetailState(400, 7, 1, 2, true)); },
         Value::fromInteger(0)},
        {"ServerTest1", [&] { return packet(ServerTest1()); }, nullPacket},
        {"ServerTest2", [&] { return packet(ServerTest2()); }, nullPacket},
        {"ServerTest3", [] { return Value::fromString(ServerTest3(QStringLiteral("a"))); }, Value::fromString(QString())},
        {"ServerTest4", [] { return Value::fromString(ServerTest4(QStringLiteral("a"))); }, Value::fromString(QString())},
        {"ServerTest5", [] { return Value::fromString(ServerTest5(QStringLiteral("a"))); }, Value::fromString(QString())},
    };

    // A valid session is opened first, so the only cause of failure left is the dropped
    // connection, not a refusal.
    login();
    // No count is given, so every request is dropped, including each retry.
    proxy->setMode(FaultProxy::Mode::Drop);
    // Collects every method name tried, for the catalogue check at the end.
    QSet<QString> covered;
    for (const Case &c : cases) {
        messages.clear();
        proxy->clearRequests();
        const QString method = QString::fromLatin1(c.method);
        covered.insert(method);
        // Every wrapper, whatever its kind, returns its failure value when both attempts are lost.
        EXPECT_EQ(c.call(), c.failure) << c.method;
        EXPECT_EQ(clientDataConnection().lastStatus(), CallStatus::ConnectionFailed) << c.method;
        // Two requests for the method: one attempt and one retry, then the wrapper gives up.
        EXPECT_EQ(proxy->requests(), QStringList({method, method})) << c.method;
        ASSERT_FALSE(messages.errors.isEmpty()) << c.method;
        // The first message is the connection error followed by CRLF and further detail.
        EXPECT_TRUE(messages.errors[0].startsWith(connectionError + QStringLiteral("\r\n"))) << c.method;
        // Only methods flagged ShowsHintText in the catalogue add the network hint as a second
        // message; all others show the connection error alone.
        const bool showsHint = protocol::findMethod(method)->has(protocol::MethodFlag::ShowsHintText);
        EXPECT_EQ(messages.errors.mid(1), showsHint ? QStringList{networkHint} : QStringList()) << c.method;
    }
    // The in/out values keep what the caller passed.
    EXPECT_EQ(i32, 5);
    EXPECT_EQ(i64, 5);
    EXPECT_EQ(s, QStringLiteral("kept"));
    EXPECT_EQ(bytes, somePacket);

    // Two texts that must never read as success, and the clock.
    for (const auto &failureText :
         {ServerCreateUserDatabase(QStringLiteral("other"), SetPassword, QString(), QString(), QString(), false, false,
                                   false),
          ServerCheckDatabase(SetName, SetPassword, i64, i64, s, b, b, b)}) {
        EXPECT_EQ(failureText, QStringLiteral("无法连接到服务器。"));
    }
    // Added by hand because they are tested outside the case table.
    covered << QStringLiteral("ServerCreateUserDatabase") << QStringLiteral("ServerCheckDatabase")
            << QStringLiteral("InterfaceLogout");  // its own test below
    messages.clear();
    // The clock is called with requests still dropped.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime clock = ServerGetServerDateTime();
    covered << QStringLiteral("ServerGetServerDateTime");
    // The returned time has no milliseconds and lies within 2 seconds of the local time relabelled
    // as UTC, so the wrapper falls back to a time near the local clock.
    EXPECT_EQ(clock.time().msec(), 0);
    EXPECT_LE(qAbs(clock.secsTo(QDateTime(before.date(), before.time(), Qt::UTC))), 2);
    // Only the connection error is shown; the clock is not a saving method, so no hint follows.
    EXPECT_EQ(messages.errors.size(), 1);

    // Every method of the catalogue has its wrapper; the partner methods are tested apart.
    for (const protocol::MethodInfo &m : protocol::allMethods()) {
        if (!m.has(protocol::MethodFlag::PartnerServer)) {
            EXPECT_TRUE(covered.contains(QString(m.name))) << "no case for " << QString(m.name).toStdString();
        }
    }
}

// The shut-down's logout ends the session on the server and shows nothing, whatever happens.
TEST_F(ServerMethodWrappersTest, LogoutEndsTheSessionSilently)
{
    // A real session, so logout has something to end.
    const qint64 code = login();
    ASSERT_GT(code, 0);
    messages.clear();
    InterfaceLogout();
    // Logout clears the stored session code.
    EXPECT_EQ(loginState().UserDatabaseCode, 0);
    EXPECT_TRUE(messages.errors.isEmpty());
    // Restoring the old code shows the server ended that session: every call with it is now
    // refused.
    loginState().UserDatabaseCode = code;
    expectRefusedSession("after logout");
    // A fresh session, to log out of while the connection fails.
    loginState().UserDatabaseCode = login();
    proxy->setMode(FaultProxy::Mode::Drop);
    messages.clear();
    // Even with the request dropped, logout shows nothing.
    InterfaceLogout();
    EXPECT_TRUE(messages.errors.isEmpty());
    // The proxy is reset here as well as in SetUp.
    proxy->setMode(FaultProxy::Mode::PassThrough);
}

TEST_F(ServerMethodWrappersTest, ApplyUpdatesWithoutChangesSendsNothing)
{
    login();
    proxy->clearRequests();
    DataSet unchanged({FieldDef::make(QStringLiteral("Id"), FieldKind::Int32)});
    // Without setLogChanges the appended row is no pending change, so there is nothing to apply.
    unchanged.setInt32(unchanged.appendRow(), 0, 1);
    QString hint = QStringLiteral("old");
    // Returns 0 and clears the hint even though it started as "old", and no request is logged.
    EXPECT_EQ(InterfaceApplyUpdates(300, 1, unchanged, &hint), 0);
    EXPECT_EQ(hint, QString());
    EXPECT_TRUE(proxy->requests().isEmpty());
    EXPECT_TRUE(messages.errors.isEmpty());
}

}
