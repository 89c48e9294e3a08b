/*
 * Sends one catalogue method per HTTP POST to /rpc/<method name> with a CBOR body and turns the
 * reply into a CallOutcome. One httplib client is created lazily by ensureClient and kept for
 * keep-alive reuse. A transport failure, an unreadable reply or a non-refusal error status drops
 * it through close, so the next call connects afresh. setServer also drops it when the address
 * changes.
 */
#include "core/protocol/RpcTransport.h"

#include "core/protocol/Transport.h"

#include <httplib.h>

#include <QRandomGenerator>

namespace tessaro::protocol {

RpcTransport::RpcTransport(QString host, int port, TransportOptions options)
    : m_host(std::move(host)), m_port(port), m_options(options)
{
}

RpcTransport::~RpcTransport() = default;

// Two 64-bit values from the system generator, each written in hex and padded to 16 digits, give a
// 32-character id; for example, 0xabc becomes 0000000000000abc.
QByteArray RpcTransport::newRequestId()
{
    QByteArray id;
    for (int i = 0; i < 2; ++i)
        id += QByteArray::number(qulonglong(QRandomGenerator::system()->generate64()), 16).rightJustified(16, '0');
    return id;
}

void RpcTransport::setServer(QString host, int port)
{
    // The same host and port keep the open client; otherwise it is dropped and rebuilt by
    // ensureClient on the next call.
    if (host != m_host || port != m_port) {
        m_host = std::move(host);
        m_port = port;
        close();
    }
}

void RpcTransport::close()
{
    if (m_client)
        m_client->stop();
    m_client.reset();
}

void RpcTransport::ensureClient()
{
    if (m_client)
        return;
    const std::string scheme = m_options.tls ? "https://" : "http://";
    std::string host = m_host.toStdString();
    // A host that contains a colon and is not already bracketed is taken as an IPv6 literal. The
    // brackets keep its colons apart from the port colon, so ::1 becomes [::1]:port.
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]"; // IPv6 literal
    m_client = std::make_unique<httplib::Client>(scheme + host + ":" + std::to_string(m_port));
    m_client->set_keep_alive(true);
    m_client->set_tcp_nodelay(true);
    m_client->set_connection_timeout(m_options.connectTimeoutSeconds, 0);
    m_client->set_read_timeout(m_options.readTimeoutSeconds, 0);
    m_client->set_write_timeout(m_options.writeTimeoutSeconds, 0);
    if (m_options.tls)
        m_client->enable_server_certificate_verification(m_options.verifyCertificate);
}

CallOutcome RpcTransport::call(const MethodInfo &method, const std::vector<Value> &params, const QByteArray &requestId)
{
    CallOutcome out;
    QString encodeError;
    const QByteArray body = encodeRequest(method, params, &encodeError);
    if (body.isEmpty()) {
        // A caller bug, not a network problem: report it as a refusal so that it is not retried.
        out.kind = CallOutcome::Kind::Refused;
        out.message = encodeError;
        return out;
    }
    ensureClient();
    const std::string path = "/rpc/" + std::string(method.name.data(), size_t(method.name.size()));
    std::string received;
    const qint64 cap = m_options.maxReplyBytes;
    bool tooLarge = false;
    httplib::Headers headers;
    if (!requestId.isEmpty())
        headers.emplace(RequestIdHeader, requestId.toStdString());
    // httplib pulls the body through the content provider at the offsets it asks for. body is
    // captured by reference and outlives the Post call.
    auto res = m_client->Post(
        path, headers, size_t(body.size()),
        [&body](size_t offset, size_t length, httplib::DataSink &sink) {
            sink.write(body.constData() + offset, length);
            return true;
        },
        "application/cbor");
    if (!res) {
        out.message = QString::fromStdString(httplib::to_string(res.error()));
        close();
        return out;
    }
    received = std::move(res->body);
    // A 200 reply longer than maxReplyBytes is not decoded. It falls to the error path below,
    // where a status that is not a refusal closes the client.
    if (qint64(received.size()) > cap)
        tooLarge = true;
    out.httpStatus = res->status;
    const QByteArrayView view(received.data(), qsizetype(received.size()));
    if (res->status == 200 && !tooLarge) {
        auto decoded = decodeReply(method, view);
        if (decoded.ok()) {
            out.kind = CallOutcome::Kind::Ok;
            out.reply = std::move(decoded.value);
        } else {
            out.message = QStringLiteral("unreadable reply: ") + decoded.error;
            close();
        }
        return out;
    }
    auto err = decodeError(view);
    // A refusal keeps the client open. It reports the server's text when that decodes to a
    // non-empty string, and a generic message with the status otherwise.
    if (kindOfStatus(res->status) == StatusKind::Refused) {
        out.kind = CallOutcome::Kind::Refused;
        out.message = err.ok() && !err.value.isEmpty()
            ? err.value
            : QStringLiteral("the server refused the call (HTTP %1)").arg(res->status);
        return out;
    }
    // Other statuses leave kind as constructed and drop the client, so the next call reconnects.
    out.message = err.ok() && !err.value.isEmpty() ? err.value : QStringLiteral("HTTP status %1").arg(res->status);
    close();
    return out;
}

}
