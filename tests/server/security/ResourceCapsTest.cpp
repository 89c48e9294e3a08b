// Limits at the request boundary, measured on the server process: bodies before login, names and
// passwords, packets that inflate, slow clients, connections.
#include "DemoServer.h"

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/WireCodec.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

using namespace tessaro;
using namespace tessaro::test;
using protocol::CallOutcome;
using protocol::Value;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A raw connection to the server, for what no well-behaved client sends.
class RawSocket
{
public:
    explicit RawSocket(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // What arrives within `ms`, until the peer closes.
    QByteArray receive(int ms)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            got.append(buf, n);
        }
        return got;
    }
    bool closedByPeer() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_closed = false;
};

QByteArray requestHead(const char *method, qint64 length)
{
    return QByteArrayLiteral("POST /rpc/") + method + QByteArrayLiteral(" HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\n")
        + QByteArrayLiteral("Content-Length: ") + QByteArray::number(length) + QByteArrayLiteral("\r\n\r\n");
}

// A packed packet whose zlib stream inflates to `size` zero bytes, declaring `declared` bytes.
QByteArray zeroBomb(qint64 size, quint32 declared)
{
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray out(4, '\0');
    qToLittleEndian(declared, out.data());
    const QByteArray zeros(int(MiB), '\0');
    char buf[64 * 1024];
    for (qint64 fed = 0; fed <= size; fed += MiB) {
        const bool last = fed + MiB > size;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = last ? uInt(size - fed) : uInt(MiB);
        do {
            z.next_out = reinterpret_cast<Bytef *>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);
    return out;
}

TEST(ResourceCaps, NamesAndPasswordsBeforeLoginCostNoMemory)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    const qint64 before = demo.residentKb();
    ASSERT_GT(before, 0);
    struct Case
    {
        const char *what;
        qint64 nameChars;
        qint64 passwordChars;
        int status;
    };
    const Case cases[] = {
        {"long name, under the body limit", 40000, 3, 400},
        {"4 MiB name", 4 * MiB, 3, 413},
        {"long password, under the body limit", 8, 40000, 400},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 40; ++i) {
            const CallOutcome out = demo.call("ServerCheckDatabase",
                                              {Value::fromString(QString(qsizetype(c.nameChars), QChar(u'a' + i % 26))),
                                               Value::fromString(QString(qsizetype(c.passwordChars), u'p')), Value::fromInt64(0),
                                               Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                                               Value::fromBoolean(false), Value::fromBoolean(false)},
                                              0);
            // A body over the limit is answered 413 from its headers and the connection closed;
            // a client still writing then sees the connection end instead.
            if (c.status == 413)
                ASSERT_TRUE(out.httpStatus == 413 || out.httpStatus == 0) << c.what << ": " << out.httpStatus;
            else
                ASSERT_EQ(out.httpStatus, c.status) << c.what << ": " << out.message.toStdString();
        }
    }
    // A 200 MiB password is refused from its headers; the body is never taken in.
    {
        RawSocket s(demo.process().port());
        ASSERT_TRUE(s.ok());
        s.send(requestHead("ServerCheckDatabase", 200 * MiB));
        s.send(QByteArray(int(MiB), 'p'));
        EXPECT_TRUE(s.receive(5000).startsWith("HTTP/1.1 413")) ;
    }
    // After login the body may be larger, names and passwords may not.
    const std::int64_t code = demo.session();
    const CallOutcome login = demo.call("InterfaceEmployeeLogin",
                                        {Value::fromInteger(1), Value::fromString(QString(qsizetype(2 * MiB), u'p'))}, code);
    EXPECT_EQ(login.httpStatus, 400);
    // Nothing of the above stayed: no throttle key or log line grew with the input.
    EXPECT_LT(demo.residentKb() - before, 64 * 1024) << "resident before " << before << " KiB, after " << demo.residentKb();
    EXPECT_LT(demo.peakKb() - before, 128 * 1024) << "peak " << demo.peakKb() << " KiB";
    // The right password still opens the account set (the address is not locked out by names
    // that cannot exist beyond the address budget).
    EXPECT_GT(demo.session(), 0);
}

TEST(ResourceCaps, PacketsInflateWithinOneBudgetAndOnlyForAMethodThatRuns)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    const std::int64_t admin = demo.session(DemoAdministrator);
    ASSERT_GT(admin, 0);
    const qint64 before = demo.peakKb();
    // Each declares and really inflates to 1 GiB; four of them in one request.
    const QByteArray bomb = zeroBomb(1024 * MiB, quint32(1024 * MiB));
    ASSERT_LT(bomb.size(), 8 * MiB);
    // A document save with four of them: each is over the per-packet limit and refused unread.
    const CallOutcome fourBombs = demo.call(
        "InterfaceApplyUpdateOrder",
        {Value::fromInteger(13002), Value::fromPacket(bomb), Value::fromPacket(bomb), Value::fromPacket(bomb),
         Value::fromPacket(bomb), Value::fromInt64(0)},
        admin);
    EXPECT_EQ(fourBombs.httpStatus, 400) << fourBombs.message.toStdString();
    // A method that runs: a packet over the per-packet limit is refused unread; packets within
    // it share the request's budget.
    const QByteArray honest = zeroBomb(100 * MiB, quint32(100 * MiB));
    for (const QByteArray &p : {bomb, honest}) {
        const CallOutcome save = demo.call("SaveBaseData",
                                           {Value::fromInteger(CustomerModuleNo), Value::fromPacket(p), Value::fromPacket(p),
                                            Value::fromString(QString()), Value::fromString(QString()),
                                            Value::fromInteger(DemoAdministrator)},
                                           admin);
        EXPECT_EQ(save.httpStatus, 400) << save.message.toStdString();
    }
    EXPECT_LT(demo.peakKb() - before, 400 * 1024) << "peak grew from " << before << " to " << demo.peakKb() << " KiB";
}

TEST(ResourceCaps, SlowClientsHoldNoWorker)
{
    // Two workers, six connections trickling their headers, a request deadline of 3 s.
    DemoServer demo("[server]\nworker_threads=2\n[limits]\nrequest_deadline_seconds=3\nread_timeout_seconds=60\n");
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<RawSocket>(demo.process().port()));
        ASSERT_TRUE(slow.back()->ok());
        slow.back()->send("POST /rpc/TestConnectToServer HTTP/1.1\r\nHost: x\r\n");
    }
    QElapsedTimer started;
    started.start();
    const std::int64_t code = demo.session(DemoAdministrator);
    ASSERT_GT(code, 0);
    for (int round = 0; round < 8; ++round) {
        for (auto &s : slow)
            s->send("X");
        QElapsedTimer t;
        t.start();
        const CallOutcome out = demo.call("TestConnectToServer", {}, 0);
        EXPECT_TRUE(out.ok());
        EXPECT_LT(t.elapsed(), 1000) << "round " << round;
        const CallOutcome read = demo.read(code, CustomerModuleNo);
        EXPECT_EQ(read.httpStatus, 200);
        QThread::msleep(250);
    }
    // Every trickling connection is closed once its deadline has passed.
    for (auto &s : slow) {
        s->receive(int(std::max<qint64>(0, 15000 - started.elapsed())));
        EXPECT_TRUE(s->closedByPeer());
    }
    EXPECT_LT(started.elapsed(), 15000);
}

TEST(ResourceCaps, SlowClientsHoldNoWorkerUnderTls)
{
    // The same limits over https: connections that stall in the TLS handshake, or open one and
    // never finish it, are closed at the request deadline while a real client is served.
    TempDir keys;
    const QString cert = keys.path() + QStringLiteral("/server.crt");
    const QString key = keys.path() + QStringLiteral("/server.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    protocol::TransportOptions https;
    https.tls = true;
    https.verifyCertificate = false;  // a certificate made for this test only
    DemoServer demo(QStringLiteral("[tls]\ncertificate=%1\nkey=%2\n[server]\nworker_threads=2\n"
                                   "[limits]\nrequest_deadline_seconds=3\nread_timeout_seconds=60\n")
                        .arg(cert, key)
                        .toUtf8(),
                    https);
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<RawSocket>(demo.process().port()));
        ASSERT_TRUE(slow.back()->ok());
        if (i % 2 == 0)
            slow.back()->send(QByteArray::fromHex("160301"));  // the start of a handshake record, never finished
    }
    QElapsedTimer started;
    started.start();
    const std::int64_t code = demo.session(DemoAdministrator);
    ASSERT_GT(code, 0);
    for (int round = 0; round < 6; ++round) {
        QElapsedTimer t;
        t.start();
        const CallOutcome out = demo.call("TestConnectToServer", {}, 0);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        EXPECT_LT(t.elapsed(), 1000) << "round " << round;
        EXPECT_EQ(demo.read(code, CustomerModuleNo).httpStatus, 200);
        QThread::msleep(250);
    }
    for (auto &s : slow) {
        s->receive(int(std::max<qint64>(0, 15000 - started.elapsed())));
        EXPECT_TRUE(s->closedByPeer());
    }
    EXPECT_LT(started.elapsed(), 15000);
}

TEST(ResourceCaps, ConnectionsPerAddressAreCapped)
{
    DemoServer demo("[server]\nmax_connections_per_address=3\n");
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawSocket>(demo.process().port()));
        held.back()->send("POST /rpc/TestConnectToServer HTTP/1.1\r\n");
    }
    QThread::msleep(300);
    RawSocket extra(demo.process().port());
    ASSERT_TRUE(extra.ok());
    EXPECT_TRUE(extra.receive(5000).startsWith("HTTP/1.1 503"));
    held.clear();
    // Freed slots are taken again.
    bool answered = false;
    for (int i = 0; i < 50 && !answered; ++i) {
        answered = demo.call("TestConnectToServer", {}, 0).ok();
        if (!answered)
            QThread::msleep(100);
    }
    EXPECT_TRUE(answered);
}

TEST(ResourceCaps, OneServerPerPortAndDataFolder)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    // Same data folder, another port.
    QProcess same;
    same.start(QStringLiteral(TESSARO_SERVER_BIN),
               {QStringLiteral("--data"), demo.process().dataDir(), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(same.waitForFinished(20000));
    EXPECT_NE(same.exitCode(), 0);
    EXPECT_TRUE(same.readAllStandardError().contains("another server")) ;
    // Same port, another data folder.
    ServerProcess other;
    EXPECT_FALSE(other.start({QStringLiteral("--port"), QString::number(demo.process().port())}));
    EXPECT_TRUE(demo.call("TestConnectToServer", {}, 0).ok());
}

}
