// The server's first methods, called over real HTTP on a loopback port.
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/RpcTransport.h"
#include "core/protocol/WireCodec.h"
#include "core/util/TDateTime.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QDateTime>
#include <QThread>
#include <QFile>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include <QtEndian>

using namespace tessaro;
using protocol::CallOutcome;
using protocol::Value;
using test::callMethod;

namespace {

// Starts one server process for the whole suite; each test gets a fresh RpcTransport but shares
// the server, so each test uses account-set names of its own to stay apart from the others.
class ServerRpcTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<test::ServerProcess>();
        ASSERT_TRUE(server->start()) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(server->stop(), 0);
        server.reset();
    }
    // A new transport per test keeps connection state of one test out of the next.
    void SetUp() override { rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server->port()); }

    // Raw POST, for bodies the codec would never produce.
    httplib::Result rawPost(const std::string &method, const std::string &body,
                            const std::string &type = "application/cbor")
    {
        // A new client per call goes around the codec and transport, so malformed bodies and wrong
        // content types reach the server exactly as given.
        httplib::Client c("127.0.0.1", server->port());
        return c.Post(("/rpc/" + method).c_str(), body, type.c_str());
    }

    static inline std::unique_ptr<test::ServerProcess> server;
    std::unique_ptr<protocol::RpcTransport> rpc;
};

TEST_F(ServerRpcTest, ConnectionFacts)
{
    auto version = callMethod(*rpc, "GetVersionNo");
    ASSERT_TRUE(version.ok()) << version.message.toStdString();
    // The same expected version recurs in later tests, so a change of the server's version number
    // must be made in each.
    EXPECT_EQ(version.reply.result.toInteger(), 653);

    EXPECT_TRUE(callMethod(*rpc, "TestConnectToServer").reply.result.toBoolean());
    EXPECT_FALSE(callMethod(*rpc, "ServerIsOnTessaroCloud").reply.result.toBoolean());
    EXPECT_TRUE(callMethod(*rpc, "Interface_UserDatabase_IsAllowClientCreate").reply.result.toBoolean());

    auto clock = callMethod(*rpc, "ServerGetServerDateTime");
    ASSERT_TRUE(clock.ok());
    // The server sends a TDateTime; the conversion can fail, hence the optional.
    auto serverTime = dateTimeFromTDateTime(clock.reply.result.toDateTime());
    ASSERT_TRUE(serverTime.has_value());
    QDateTime local = QDateTime::currentDateTime();
    // setTimeSpec keeps the clock reading and only relabels it as UTC, so the two times are
    // compared as clock readings, within five seconds.
    local.setTimeSpec(Qt::UTC);
    EXPECT_LT(std::abs(serverTime->secsTo(local)), 5);
}

TEST_F(ServerRpcTest, AccountSetLifecycle)
{
    // The name comes with spaces and capitals; later steps open it as "acme1".
    EXPECT_EQ(test::createAccountSet(*rpc, QStringLiteral("  Acme1 "), QStringLiteral("pw-1")), QString());
    // Stored trimmed and lower-cased: the same name again is refused whatever its case.
    EXPECT_TRUE(test::createAccountSet(*rpc, QStringLiteral("ACME1"), QStringLiteral("x")).contains(QStringLiteral("已经存在")));

    QString refusal;
    // openSession returns 0 on refusal and puts the server's text into refusal; a wrong password
    // and an unknown name are both refused.
    EXPECT_EQ(test::openSession(*rpc, QStringLiteral("acme1"), QStringLiteral("wrong"), &refusal), 0);
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(test::openSession(*rpc, QStringLiteral("nosuch"), QStringLiteral("pw-1"), &refusal), 0);
    EXPECT_FALSE(refusal.isEmpty());

    // ServerCheckDatabase is given the name in its original case and returns an empty string on
    // success; its out parameters, read below by name, carry the session code and the account
    // set's settings.
    auto check = callMethod(*rpc, "ServerCheckDatabase",
                            {Value::fromString(QStringLiteral("Acme1")), Value::fromString(QStringLiteral("pw-1")),
                             Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()),
                             Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)});
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check.reply.result.toString(), QString());
    const std::int64_t code = test::replyParam("ServerCheckDatabase", check, "intUserDatabaseCode").toInt64();
    EXPECT_GT(code, 0);
    EXPECT_GT(test::replyParam("ServerCheckDatabase", check, "intDataAccountPublicKey").toInt64(), 0);
    EXPECT_EQ(test::replyParam("ServerCheckDatabase", check, "strDataAccountUserName").toString(), QStringLiteral("测试公司"));
    EXPECT_TRUE(test::replyParam("ServerCheckDatabase", check, "blnGoodsColorEnabled").toBoolean());
    EXPECT_TRUE(test::replyParam("ServerCheckDatabase", check, "blnGoodsSizeEnabled").toBoolean());
    EXPECT_FALSE(test::replyParam("ServerCheckDatabase", check, "blnShelfLifeEnabled").toBoolean());
    // The password is never echoed back.
    EXPECT_TRUE(test::replyParam("ServerCheckDatabase", check, "strPassword").isNull());

    // Two logins get different unguessable codes.
    EXPECT_NE(test::openSession(*rpc, QStringLiteral("acme1"), QStringLiteral("pw-1")), code);

    // modify returns the method's boolean result; the old password has to match.
    auto modify = [&](const char *old, const char *now) {
        return callMethod(*rpc, "InterfaceUserDatabaseModifyPassword",
                          {Value::fromString(QStringLiteral("acme1")), Value::fromString(QString::fromUtf8(old)),
                           Value::fromString(QString::fromUtf8(now))})
            .reply.result.toBoolean();
    };
    EXPECT_FALSE(modify("wrong", "pw-2"));
    // A new password with non-ASCII characters checks that the text survives the round trip.
    EXPECT_TRUE(modify("pw-1", "密码-2"));
    EXPECT_EQ(test::openSession(*rpc, QStringLiteral("acme1"), QStringLiteral("pw-1")), 0);
    EXPECT_GT(test::openSession(*rpc, QStringLiteral("acme1"), QStringLiteral("密码-2")), 0);
    // The database file is named by the trimmed, lower-cased name.
    EXPECT_TRUE(QFile::exists(server->dataDir() + QStringLiteral("/accountsets/acme1.db")));
}

TEST_F(ServerRpcTest, AccountSetNamesThatAreNotSafeFileNamesAreRefused)
{
    // Names that are empty, start with a digit, have nine letters, or contain a hyphen, a path, a
    // dot, non-ASCII letters or a space; each is expected to be refused with the same message
    // text.
    const char *names[] = {"", "1abc", "abcdefghi", "ab-c", "../etc", "a/b", "a.db", "名字", "a b"};
    for (const char *n : names) {
        const QString text = test::createAccountSet(*rpc, QString::fromUtf8(n), QStringLiteral("x"));
        EXPECT_TRUE(text.contains(QStringLiteral("账套编号"))) << n << " -> " << text.toStdString();
    }
    // Whatever the refusals, only database files, or side files whose names contain ".db-", may
    // appear in the account-set directory.
    QDir dir(server->dataDir() + QStringLiteral("/accountsets"));
    for (const QString &f : dir.entryList(QDir::Files))
        EXPECT_TRUE(f.endsWith(QStringLiteral(".db")) || f.contains(QStringLiteral(".db-"))) << f.toStdString();
    // "../etc" must not have created a file one level above the account-set directory.
    EXPECT_FALSE(QFile::exists(server->dataDir() + QStringLiteral("/etc.db")));
}

TEST_F(ServerRpcTest, SessionCodeIsChecked)
{
    ASSERT_EQ(test::createAccountSet(*rpc, QStringLiteral("sess"), QStringLiteral("pw")), QString());
    const std::int64_t code = test::openSession(*rpc, QStringLiteral("sess"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);
    // Zero, a negative code, the neighbour of a live code and a small guess are each rejected
    // before the method runs.
    for (std::int64_t bad : {std::int64_t(0), std::int64_t(-1), code + 1, std::int64_t(1)}) {
        auto out = callMethod(*rpc, "InterfaceGetUserDatabaseInfo", {}, bad);
        EXPECT_EQ(out.kind, CallOutcome::Kind::Refused);
        EXPECT_EQ(out.httpStatus, 401);
    }
    // A live session passes the check (whatever the method then answers).
    auto out = callMethod(*rpc, "InterfaceGetUserDatabaseInfo", {}, code);
    // Only the session check is tested here, so any status but 401 passes.
    EXPECT_NE(out.httpStatus, 401);
}

TEST_F(ServerRpcTest, OtherVersionIsAnsweredWithOwnVersionAndNotRun)
{
    // 652 is sent as the client's version, one below the version the server answers with; the
    // server replies with its own version in the first out parameter and creates no account set.
    auto out = callMethod(*rpc, "ServerCreateUserDatabase",
                          {Value::fromString(QStringLiteral("vers")), Value::fromString(QStringLiteral("x")),
                           Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString()),
                           Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)},
                          0, 652);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.reply.params[0].toInteger(), 653);
    EXPECT_FALSE(QFile::exists(server->dataDir() + QStringLiteral("/accountsets/vers.db")));
}

TEST_F(ServerRpcTest, BadRequestsAreRefusedAndTheServerKeepsServing)
{
    const protocol::MethodInfo *check = protocol::findMethod(u"ServerCheckDatabase");
    // Unlike callMethod, encodeRequest takes the version as the first value, followed by the
    // method's eight parameters.
    std::vector<Value> good{Value::fromInteger(653), Value::fromString(QStringLiteral("a")), Value::fromString(QStringLiteral("b")),
                            Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()),
                            Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)};
    const QByteArray body = protocol::encodeRequest(*check, good);
    ASSERT_FALSE(body.isEmpty());

    struct Case
    {
        const char *what;
        std::string method;
        std::string body;
        std::string type;
        int status;
    };
    std::vector<Value> shortList(good.begin(), good.end() - 1);
    std::vector<Value> wrongType = good;
    wrongType[1] = Value::fromInteger(5);
    const QByteArray shortBody = protocol::encodeRequest(*protocol::findMethod(u"GetVersionNo"), {});
    // In "too few params" the first byte becomes a CBOR header for an array of eight items and the
    // last byte is dropped, so the array still parses but holds one value fewer; "params of
    // another method" sends the well-formed request of GetVersionNo.
    const Case cases[] = {
        {"truncated", "ServerCheckDatabase", body.left(body.size() / 2).toStdString(), "application/cbor", 400},
        {"empty", "ServerCheckDatabase", "", "application/cbor", 400},
        {"garbage", "ServerCheckDatabase", "\xff\xff\xff\x00garbage", "application/cbor", 400},
        {"too few params", "ServerCheckDatabase", std::string("\x88", 1) + body.mid(1, body.size() - 2).toStdString(),
         "application/cbor", 400},
        {"params of another method", "ServerCheckDatabase", shortBody.toStdString(), "application/cbor", 400},
        {"trailing bytes", "ServerCheckDatabase", body.toStdString() + "x", "application/cbor", 400},
        {"unknown method", "NoSuchMethod", body.toStdString(), "application/cbor", 404},
        {"wrong content type", "ServerCheckDatabase", body.toStdString(), "text/plain", 415},
    };
    for (const Case &c : cases) {
        auto res = rawPost(c.method, c.body, c.type);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        // With a wrong content type the body is not expected to be an encoded error, so only the
        // other cases decode it.
        if (c.status != 415) {
            auto err = protocol::decodeError(QByteArrayView(res->body.data(), qsizetype(res->body.size())));
            EXPECT_TRUE(err.ok() && !err.value.isEmpty()) << c.what;
        }
    }
    // After every bad request the server still answers a normal call.
    EXPECT_EQ(callMethod(*rpc, "GetVersionNo").reply.result.toInteger(), 653);
}

TEST_F(ServerRpcTest, MethodsNotBuiltYetAnswerNotImplemented)
{
    ASSERT_EQ(test::createAccountSet(*rpc, QStringLiteral("notyet"), QStringLiteral("pw")), QString());
    const std::int64_t code = test::openSession(*rpc, QStringLiteral("notyet"), QStringLiteral("pw"));
    auto out = callMethod(*rpc, "InterfaceGetSuggestionQuantity",
                          {Value::fromInteger(13520), Value::fromString(QString()), Value::fromInteger(30), Value::fromInteger(7)}, code);
    EXPECT_EQ(out.kind, CallOutcome::Kind::Refused);
    // 501, with the method's name in the message, marks a method the server knows but does not
    // run.
    EXPECT_EQ(out.httpStatus, 501);
    EXPECT_TRUE(out.message.contains(QStringLiteral("InterfaceGetSuggestionQuantity")));
}

TEST_F(ServerRpcTest, IncomingPacketsThatLieAreRefused)
{
    ASSERT_EQ(test::createAccountSet(*rpc, QStringLiteral("packets"), QStringLiteral("pw")), QString());
    const std::int64_t code = test::openSession(*rpc, QStringLiteral("packets"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);

    DataSet rows({FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text)});
    rows.setText(rows.appendRow(), 0, u"红色T恤");
    const QByteArray good = PackData(encodePacket(rows));
    // Overwrites the first four bytes, the packed form's declared length, with the given value in
    // little-endian order.
    auto withLength = [](QByteArray packed, quint32 length) {
        qToLittleEndian(length, packed.data());
        return packed;
    };
    // Declares 100 bytes, inflates to 10 MB of zeros.
    QByteArray bomb = PackData(QByteArray(10 * 1024 * 1024, '\0'));
    bomb = withLength(bomb, 100);

    struct Case
    {
        const char *what;
        QByteArray packet;
    };
    const Case cases[] = {
        {"length too small", withLength(good, quint32(qFromLittleEndian<quint32>(good.constData()) - 1))},
        {"length too large", withLength(good, quint32(qFromLittleEndian<quint32>(good.constData()) + 1))},
        {"inflates far beyond its header", bomb},
        {"truncated stream", good.left(good.size() - 3)},
        {"not a packet inside", PackData(QByteArray("plain text, not a packet"))},
        {"header only", good.left(4)},
    };
    for (const Case &c : cases) {
        auto out = callMethod(*rpc, "InterfaceApplyUpdates",
                              {Value::fromInteger(1), Value::fromInteger(1), Value::fromPacket(c.packet)}, code);
        // Each bad packet is refused with 400 and a message naming the OleDelta parameter.
        EXPECT_EQ(out.httpStatus, 400) << c.what;
        EXPECT_TRUE(out.message.contains(QStringLiteral("OleDelta"))) << c.what << ": " << out.message.toStdString();
    }
    // A sound packet gets past the check.
    auto out = callMethod(*rpc, "InterfaceApplyUpdates",
                          {Value::fromInteger(1), Value::fromInteger(1), Value::fromPacket(good)}, code);
    // Whatever the method does with a sound packet, the packet check must not answer 400.
    EXPECT_NE(out.httpStatus, 400) << out.message.toStdString();
    EXPECT_EQ(callMethod(*rpc, "GetVersionNo").reply.result.toInteger(), 653);
}

TEST(ServerProcessTest, OversizedBodyIsRefused)
{
    test::ServerProcess server;
    {
        // The settings file is written before start, so the server picks up the 4096-byte limit
        // when it starts.
        QFile settings(server.dataDir() + QStringLiteral("/tessaro-server.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[limits]\nmax_request_bytes=4096\n");
    }
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    httplib::Client c("127.0.0.1", server.port());
    // 100000 bytes are far over the 4096 limit; 413 is expected whatever the bytes are.
    auto res = c.Post("/rpc/GetVersionNo", std::string(100000, '\x80'), "application/cbor");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    // A normal call still works after the oversized one was refused.
    EXPECT_EQ(callMethod(rpc, "GetVersionNo").reply.result.toInteger(), 653);
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcessTest, IdleSessionsExpire)
{
    test::ServerProcess server;
    {
        QFile settings(server.dataDir() + QStringLiteral("/tessaro-server.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[sessions]\nidle_seconds=1\n");
    }
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(test::createAccountSet(rpc, QStringLiteral("idle"), QStringLiteral("pw")), QString());
    const std::int64_t code = test::openSession(rpc, QStringLiteral("idle"), QStringLiteral("pw"));
    ASSERT_GT(code, 0);
    EXPECT_NE(callMethod(rpc, "InterfaceGetUserDatabaseInfo", {}, code).httpStatus, 401);
    // Sleeps 2.1 seconds, past the one-second idle limit with a margin.
    QThread::msleep(2100);
    EXPECT_EQ(callMethod(rpc, "InterfaceGetUserDatabaseInfo", {}, code).httpStatus, 401);
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
}

TEST(ServerProcessTest, SessionsSurviveARestartAndAdministratorCommandsWork)
{
    test::ServerProcess server;
    QString out, err;
    // runCommand runs the server with administrator arguments; "-" as the password file makes it
    // read the password from the given input "secret\n".
    EXPECT_EQ(server.runCommand({QStringLiteral("create-account-set"), QStringLiteral("admset"), QStringLiteral("--password-file"),
                                 QStringLiteral("-"), QStringLiteral("--company"), QStringLiteral("甲公司")},
                                "secret\n", &out, &err),
              0)
        << err.toStdString();
    // "9bad" starts with a digit, so the command ends with a nonzero exit code.
    EXPECT_NE(server.runCommand({QStringLiteral("create-account-set"), QStringLiteral("9bad"), QStringLiteral("--password-file"),
                                 QStringLiteral("-")},
                                "x\n"),
              0);
    server.runCommand({QStringLiteral("list-account-sets")}, {}, &out);
    // Only admset is listed, since 9bad was refused.
    EXPECT_EQ(out.trimmed(), QStringLiteral("admset"));
    // Without a terminal and without a file the password is not taken from anywhere else.
    EXPECT_NE(server.runCommand({QStringLiteral("set-account-set-password"), QStringLiteral("admset")}, {}, &out), 0);

    // The session opened here must still pass the session check after a stop and a new start, so
    // sessions have to be kept across restarts.
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    const std::int64_t code = test::openSession(rpc, QStringLiteral("admset"), QStringLiteral("secret"));
    ASSERT_GT(code, 0);
    EXPECT_EQ(server.stop(), 0);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_NE(callMethod(rpc, "InterfaceGetUserDatabaseInfo", {}, code).httpStatus, 401);
    EXPECT_EQ(server.stop(), 0);
}

}
