// Round trips of GetVersionNo through tessaro-server's HTTP endpoint against a bare cpp-httplib
// echo server answering with the same number of bytes, both in this process on loopback.
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "core/protocol/WireCodec.h"
#include "server/app/ServerContext.h"
#include "server/app/Log.h"
#include "server/rpc/HttpServer.h"
#include "server/rpc/MethodTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int CallsPerRound = 2000;
constexpr int Rounds = 5;

// Throughput of one timed block, e.g. 2000 calls in 0.5 s gives 4000 calls/s.
double perSecond(Clock::duration d, int calls)
{
    return calls / std::chrono::duration<double>(d).count();
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    QTemporaryDir data;
    server::ServerSettings settings;
    settings.dataDir = data.path();
    // The client below connects through ours.port() after bind(), not through this setting.
    settings.port = 0;
    server::ServerContext context(settings);
    if (!context.prepare().isEmpty())
        return 1;
    const server::MethodTable methods = server::buildMethodTable();
    server::HttpServer ours(context, methods);
    if (!ours.bind().isEmpty())
        return 1;
    // run() blocks, so the server serves on its own thread until stop() below, and the thread is
    // joined after that.
    std::thread oursThread([&] { ours.run(); });

    const protocol::MethodInfo &m = *protocol::findMethod(u"GetVersionNo");
    const QByteArray request = protocol::encodeRequest(m, {});
    // The echo answers every POST with these bytes whatever the request, so the bare side does no
    // decoding or dispatch.
    const QByteArray replyBytes = protocol::encodeReply(m, {}, protocol::Value::fromInteger(653));

    httplib::Server echo;
    echo.set_tcp_nodelay(true);
    echo.Post("/echo", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(replyBytes.constData(), size_t(replyBytes.size()), "application/cbor");
    });
    // Binds to a free loopback port and returns it. listen_after_bind then blocks on its own
    // thread, like the server's run().
    const int echoPort = echo.bind_to_any_port("127.0.0.1");
    std::thread echoThread([&] { echo.listen_after_bind(); });

    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), ours.port());
    httplib::Client bare("127.0.0.1", echoPort);
    // With keep-alive the bare client reuses one connection rather than paying a connect per call.
    bare.set_keep_alive(true);
    bare.set_tcp_nodelay(true);
    // Converted once here so the bare loop does not pay a conversion on each call.
    const std::string body = request.toStdString();

    double bestOurs = 0, bestBare = 0;
    for (int round = 0; round < Rounds; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < CallsPerRound; ++i)
            if (!rpc.call(m, {}).ok())
                return 1;
        auto t1 = Clock::now();
        for (int i = 0; i < CallsPerRound; ++i)
            if (!bare.Post("/echo", body, "application/cbor"))
                return 1;
        auto t2 = Clock::now();
        // Each round times both sides back to back, and the best of the five rounds is kept for
        // each.
        bestOurs = std::max(bestOurs, perSecond(t1 - t0, CallsPerRound));
        bestBare = std::max(bestBare, perSecond(t2 - t1, CallsPerRound));
    }
    std::printf("GetVersionNo through tessaro-server: %.0f calls/s; bare httplib echo: %.0f calls/s\n", bestOurs, bestBare);
    const double r = bestOurs / bestBare;
    // At or above 0.60 it prints OK, else UNDER; e.g. 6000 against 9000 calls/s gives 0.67, OK.
    std::printf("RATIO GetVersionNo round trips / bare echo round trips = %.2f (goal >= 0.60) %s\n", r,
                r >= 0.6 ? "OK" : "UNDER");
    ours.stop();
    echo.stop();
    oursThread.join();
    echoThread.join();
    return 0;
}
