#pragma once

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"
#include "server/rpc/RpcRefusal.h"
#include "server/session/SessionStore.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro::server {

class ServerContext;

// One call as a method implementation sees it: the decoded parameters (in/out ones are written
// back here), the session when the method carries a session code, and the caller's address.
class CallContext
{
public:
    CallContext(const protocol::MethodInfo &method, std::vector<protocol::Value> &params, ServerContext &server,
                QString peer)
        : m_method(method), m_params(params), m_server(server), m_peer(std::move(peer))
    {
    }

    const protocol::MethodInfo &method() const { return m_method; }
    ServerContext &server() { return m_server; }
    const QString &peer() const { return m_peer; }

    const std::optional<Session> &session() const { return m_session; }
    void setSession(Session s) { m_session = std::move(s); }
    // The session; refuses with 401 when the method has none (a programming error otherwise).
    const Session &requireSession() const;

    // Parameter values by name; a name the method does not have is a programming error.
    const protocol::Value &param(QStringView name) const;
    QString text(QStringView name) const { return param(name).toString(); }
    std::int32_t integer(QStringView name) const { return param(name).toInteger(); }
    std::int64_t int64(QStringView name) const { return param(name).toInt64(); }
    bool boolean(QStringView name) const { return param(name).toBoolean(); }
    // The unpacked bytes of an incoming packet parameter (null for a null packet). The request
    // boundary unpacks and checks every incoming packet before the method runs.
    QByteArray packet(QStringView name) const;
    void setUnpacked(std::vector<QByteArray> unpacked) { m_unpacked = std::move(unpacked); }
    // Writes an in/out parameter.
    void setOut(QStringView name, protocol::Value value);

private:
    int indexOf(QStringView name) const;

    const protocol::MethodInfo &m_method;
    std::vector<protocol::Value> &m_params;
    ServerContext &m_server;
    QString m_peer;
    std::optional<Session> m_session;
    std::vector<QByteArray> m_unpacked;
};

}
