/*
 * Builds the RPC endpoint on GuardedHttpServer. bind() checks the TLS policy, creates the server
 * with the connection limits, installs a pre-routing handler that sets each request's body limit,
 * and adds a POST route that runs the method through dispatchCall while holding a WorkerGate slot.
 * bind() must come before run(), which blocks in the listen loop until stop(). All connection
 * threads share one gate, so up to maxConnections threads can read requests while at most
 * worker_threads calls run at once.
 */
#include "server/rpc/HttpServer.h"

#include "core/protocol/Transport.h"

#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/rpc/Dispatcher.h"
#include "server/rpc/GuardedHttpServer.h"
#include "core/protocol/MethodCatalogue.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>

namespace tessaro::server {

namespace {
constexpr const char *CborType = "application/cbor";
}

// The gate's count is read once here, so a later change of workerThreads does not affect it.
HttpServer::HttpServer(ServerContext &context, const MethodTable &methods)
    : m_context(context), m_methods(methods), m_gate(std::make_unique<WorkerGate>(context.settings().workerThreads))
{
}

HttpServer::~HttpServer() = default;

QString HttpServer::bind()
{
    const ServerSettings &s = m_context.settings();
    // Plain http is refused only on a non-loopback address without allow_plain_http; on a loopback
    // address it is always allowed.
    if (!s.useTls() && !isLoopbackAddress(s.listenAddress) && !s.allowPlainHttp)
        return QStringLiteral("refusing plain http on %1: configure a TLS certificate and key, or set "
                              "server/allow_plain_http=true")
            .arg(s.listenAddress);
    ConnectionLimits limits;
    limits.maxConnections = s.maxConnections;
    limits.maxConnectionsPerAddress = s.maxConnectionsPerAddress;
    limits.requestDeadlineSeconds = s.requestDeadlineSeconds;
    limits.listenBacklog = s.listenBacklog;
    auto guarded = std::make_unique<GuardedHttpServer>(limits);
    if (s.useTls()) {
        const std::string error = guarded->enableTls(s.tlsCertificateFile.toLocal8Bit().toStdString(),
                                                     s.tlsKeyFile.toLocal8Bit().toStdString());
        // A TLS setup error returns before m_http is set, so stop() then does nothing.
        if (!error.empty())
            return QString::fromStdString(error);
    }
    m_http = std::move(guarded);
    // Connections are read on their own threads (up to the connection cap); methods run on at
    // most worker_threads of them at a time.
    const int threads = s.maxConnections;
    // One thread per allowed connection, so a connection never waits for a thread just because
    // others are slow; the worker limit is applied later by the Slot in the route.
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    m_http->set_tcp_nodelay(true);
    m_http->set_keep_alive_max_count(size_t(s.keepAliveMaxRequests));
    m_http->set_keep_alive_timeout(s.keepAliveTimeoutSeconds);
    m_http->set_read_timeout(s.readTimeoutSeconds, 0);
    m_http->set_write_timeout(s.writeTimeoutSeconds, 0);
    m_http->set_payload_max_length(size_t(s.maxRequestBytes));

    // Once the method is known and before any body byte is read: its body limit (small for the
    // methods without a session), a Content-Length over it answered 413 at once.
    m_http->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        const ServerSettings &s = m_context.settings();
        // The default is the pre-login limit. Only a path naming a catalogue method whose
        // hasCode() holds gets maxRequestBytes; unknown names and non-rpc paths keep the small
        // limit.
        qint64 limit = s.maxRequestBytesBeforeLogin;
        static const std::string prefix = "/rpc/";
        if (req.path.compare(0, prefix.size(), prefix) == 0) {
            // At most 128 name characters, the same bound as the route's pattern.
            const std::string name = req.path.substr(prefix.size(), 128);
            const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name.data(), qsizetype(name.size())));
            if (m && m->hasCode())
                limit = s.maxRequestBytes;
        }
        GuardedHttpServer::limitCurrentBody(size_t(limit));
        const std::string length = req.get_header_value("Content-Length");
        if (!length.empty()) {
            char *end = nullptr;
            const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
            // A value with trailing non-digits, such as "12x", is treated as over the limit; a
            // missing header leaves only limitCurrentBody in force.
            if (!end || *end != '\0' || n > (unsigned long long)limit) {
                res.status = 413;
                res.set_header("Connection", "close");
                GuardedHttpServer::closeAfterCurrentRequest();
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    m_http->Post(R"(/rpc/([A-Za-z0-9_]{1,128}))", [this](const httplib::Request &req, httplib::Response &res) {
        const QString peer = QString::fromStdString(req.remote_addr);
        const std::string type = req.get_header_value("Content-Type");
        RpcResponse r;
        // The type must equal application/cbor exactly; a header with parameters is answered 415
        // without running the method.
        if (type != CborType) {
            r = {415, QByteArray()};
        } else {
            const std::string &m = req.matches[1].str();
            // The slot is taken after the body has been read and is held until dispatchCall
            // returns, so only running methods count against worker_threads.
            WorkerGate::Slot slot(*m_gate);
            const std::string id = req.get_header_value(protocol::RequestIdHeader);
            r = dispatchCall(m_context, m_methods, QString::fromLatin1(m.data(), qsizetype(m.size())),
                             QByteArrayView(req.body.data(), qsizetype(req.body.size())), peer,
                             QByteArrayView(id.data(), qsizetype(id.size())));
        }
        res.status = r.status;
        res.set_content(r.body.constData(), size_t(r.body.size()), CborType);
    });

    const std::string host = s.listenAddress.toStdString();
    // Port 0 takes whatever port the system assigns and records it; a result of zero or less means
    // binding failed.
    if (s.port == 0) {
        m_port = m_http->bind_to_any_port(host);
        if (m_port <= 0)
            return QStringLiteral("cannot listen on %1").arg(s.listenAddress);
    } else {
        if (!m_http->bind_to_port(host, s.port))
            return QStringLiteral("cannot listen on %1:%2").arg(s.listenAddress).arg(s.port);
        m_port = s.port;
    }
    // m_http was built as a GuardedHttpServer above, so the cast finds it; the backlog is applied
    // only once the socket is bound.
    if (auto *guarded = dynamic_cast<GuardedHttpServer *>(m_http.get()))
        guarded->applyBacklog();
    return {};
}

void HttpServer::run()
{
    logEvent(LogLevel::Info, "server.listening",
             {{"address", m_context.settings().listenAddress}, {"port", QString::number(m_port)},
              {"tls", m_context.settings().useTls() ? QStringLiteral("yes") : QStringLiteral("no")}});
    // Blocks until stop() makes the listen loop return.
    m_http->listen_after_bind();
}

void HttpServer::stop()
{
    if (m_http)
        m_http->stop();
}

}
