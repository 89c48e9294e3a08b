#pragma once

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"
#include "core/protocol/WireCodec.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace httplib {
class Client;
}

namespace tessaro::protocol {

struct TransportOptions
{
    bool tls = false;
    // Verify the server certificate against the system store (https only).
    bool verifyCertificate = true;
    int connectTimeoutSeconds = 10;
    // Long: some methods (planning runs, large reads) take minutes.
    int readTimeoutSeconds = 600;
    int writeTimeoutSeconds = 600;
    qint64 maxReplyBytes = 1024ll * 1024 * 1024;
};

// The outcome of one HTTP round trip of a server call.
struct CallOutcome
{
    enum class Kind {
        Ok,               // 200 with a reply that fits the method
        Refused,          // 4xx or 501: the server refused the call; `message` is its text
        ConnectionFailed, // no answer, another 5xx, or a reply that cannot be read
    };
    Kind kind = Kind::ConnectionFailed;
    Reply reply;
    QString message;
    int httpStatus = 0;

    bool ok() const { return kind == Kind::Ok; }
};

// One keep-alive HTTP connection to a server: POST /rpc/<Method> with a CBOR body. Not
// thread-safe; a client owns one per server it talks to.
class RpcTransport
{
public:
    RpcTransport(QString host, int port, TransportOptions options = {});
    ~RpcTransport();
    RpcTransport(const RpcTransport &) = delete;
    RpcTransport &operator=(const RpcTransport &) = delete;

    QString host() const { return m_host; }
    int port() const { return m_port; }
    // Points the transport at another server; the connection is reopened on the next call.
    void setServer(QString host, int port);

    // One attempt of a call. A non-empty `requestId` names the call: sending the same call again
    // with the same id (a retry) gets the first attempt's answer from the server.
    CallOutcome call(const MethodInfo &method, const std::vector<Value> &params, const QByteArray &requestId = {});
    // A new request id: 32 random hexadecimal digits.
    static QByteArray newRequestId();
    // Drops the connection; the next call opens a new one.
    void close();

private:
    void ensureClient();

    QString m_host;
    int m_port;
    TransportOptions m_options;
    std::unique_ptr<httplib::Client> m_client;
};

}
