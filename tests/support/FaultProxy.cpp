/*
 * Puts a loopback HTTP server between a test client and a real server. Each POST to /rpc/<method>
 * is forwarded unchanged, or, depending on the mode, the connection is broken, a 500 is returned,
 * or a 200 reply is decoded and rewritten. start() builds and binds the server and runs it on its
 * own thread; stop() ends that thread but keeps the port, so the next start() binds it again.
 * setMode() and setResult() write state under m_mutex, and the handler reads it once per request
 * through takeMode(), which also logs the method name.
 */
#include "support/FaultProxy.h"

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Transport.h"
#include "core/protocol/WireCodec.h"

#include <httplib.h>

#include <chrono>

namespace tessaro::test {

namespace {

// Decodes a 200 reply, lets `change` alter it and encodes it again; the body stays as it was
// when it cannot be decoded.
template <typename Change>
void rewriteReply(const QString &methodName, std::string &body, Change change)
{
    // An unknown method name leaves the body untouched, because without a catalogue entry the
    // reply cannot be decoded.
    const protocol::MethodInfo *method = protocol::findMethod(methodName);
    if (!method)
        return;
    auto decoded = protocol::decodeReply(*method, QByteArrayView(body.data(), qsizetype(body.size())));
    if (!decoded.ok())
        return;
    protocol::Reply reply = std::move(decoded.value);
    change(*method, reply);
    // An empty encoding counts as a failure, and the forwarded bytes are kept as they came.
    const QByteArray encoded = protocol::encodeReply(*method, reply.params, reply.result);
    if (!encoded.isEmpty())
        body.assign(encoded.constData(), std::size_t(encoded.size()));
}

}

FaultProxy::FaultProxy(QString targetHost, int targetPort)
    : m_targetHost(std::move(targetHost)), m_targetPort(targetPort)
{
}

FaultProxy::~FaultProxy()
{
    stop();
}

bool FaultProxy::start()
{
    // Stopping first lets start() be called on a running proxy; m_port survives stop(), so the new
    // server binds the same port.
    stop();
    m_server = std::make_unique<httplib::Server>();
    m_server->set_tcp_nodelay(true);
    m_server->set_read_timeout(30, 0);
    m_server->Post(R"(/rpc/(\w+))", [this](const httplib::Request &req, httplib::Response &res) {
        const QString methodName = QString::fromStdString(req.matches[1].str());
        Mode mode;
        protocol::Value result;
        {
            // Mode and result are copied under the lock, so forwarding can wait up to 120 s on the
            // server without holding it; a setMode() during that wait only affects later requests.
            std::lock_guard lock(m_mutex);
            m_requests.append(methodName);
            mode = takeMode(methodName);
            result = m_result;
        }
        if (mode == Mode::Drop) {
            // Promise a body and break off before it: the client sees the connection fail.
            res.set_content_provider(
                64, "application/cbor", [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        if (mode == Mode::Answer500) {
            const QByteArray body = protocol::encodeError(QStringLiteral("injected server error"));
            res.status = 500;
            res.set_content(body.toStdString(), "application/cbor");
            return;
        }
        // A new client is made for each request. Only the request id header is passed on, so the
        // server sees the id the client sent.
        httplib::Client client(m_targetHost.toStdString(), m_targetPort);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(120, 0);
        httplib::Headers headers;
        if (req.has_header(protocol::RequestIdHeader))
            headers.emplace(protocol::RequestIdHeader, req.get_header_value(protocol::RequestIdHeader));
        auto forwarded = client.Post(req.path, headers, req.body, "application/cbor");
        // The server has already run the call by now, so a test can see what happens when work is
        // done but the answer never arrives.
        if (forwarded && mode == Mode::LoseReply) {
            res.set_content_provider(
                64, "application/cbor", [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        // A server that cannot be reached or fails looks to the client like Drop: a broken
        // connection.
        if (!forwarded) {
            res.set_content_provider(
                64, "application/cbor", [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        std::string body = forwarded->body;
        if (forwarded->status == 200 && mode == Mode::Version654) {
            rewriteReply(methodName, body, [](const protocol::MethodInfo &method, protocol::Reply &reply) {
                // Only the first param is replaced; callMethod puts the interface version there
                // for methods that have one.
                if (method.hasVersion() && !reply.params.empty())
                    reply.params[0] = protocol::Value::fromInteger(654);
            });
        } else if (forwarded->status == 200 && mode == Mode::RewriteResult) {
            rewriteReply(methodName, body,
                         [&result](const protocol::MethodInfo &, protocol::Reply &reply) { reply.result = result; });
        }
        res.status = forwarded->status;
        res.set_content(body, "application/cbor");
    });

    // On the first start the OS picks a free port. A bind failure resets m_port to 0, so a later
    // start() asks for a free port again.
    if (m_port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            m_port = 0;
            return false;
        }
    } else {
        // The same port again after a stop; the old socket may take a moment to be released.
        bool bound = false;
        // Up to 50 tries 100 ms apart, about 5 s in all, before giving up.
        for (int i = 0; i < 50 && !bound; ++i) {
            bound = m_server->bind_to_port("127.0.0.1", m_port);
            if (!bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!bound)
            return false;
    }
    // Gives the listener up to about a second (100 × 10 ms) to come up before returning.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    for (int i = 0; i < 100 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

void FaultProxy::stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

void FaultProxy::setMode(Mode mode, int count, const QString &onlyMethod)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    m_remaining = count;
    m_onlyMethod = onlyMethod;
}

void FaultProxy::setResult(protocol::Value result)
{
    std::lock_guard lock(m_mutex);
    m_result = std::move(result);
}

FaultProxy::Mode FaultProxy::takeMode(const QString &methodName)
{
    // The caller must hold m_mutex. Requests for other methods pass through without using up the
    // count.
    if (!m_onlyMethod.isEmpty() && methodName != m_onlyMethod)
        return Mode::PassThrough;
    const Mode mode = m_mode;
    // Example: setMode(Drop, 2) gives Drop to two requests while m_remaining goes 2→1→0, then
    // PassThrough. A count of 0 or less is never counted down, so that mode stays until changed.
    if (m_remaining > 0 && --m_remaining == 0)
        m_mode = Mode::PassThrough;
    return mode;
}

QStringList FaultProxy::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FaultProxy::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

}
