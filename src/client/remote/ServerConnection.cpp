/*
 * Holds the process's single server connection. GetServerMethods builds the transport lazily from
 * the stored host, port and options, and the same transport is reused until the options change or
 * reset drops it; a failed test closes it. Connection tests, the return to the own server and the
 * version check all go through it. Every message goes to the installed sink or, when none is set,
 * to a static log sink.
 */
#include "client/remote/ServerConnection.h"

#include "client/remote/HintTable.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/RemoteTexts.h"
#include "core/protocol/MethodCatalogue.h"
#include "client/app/LoginState.h"
#include "tessaro/version.h"

namespace tessaro::remote {

namespace {

LogRemoteMessages &logMessages()
{
    static LogRemoteMessages sink;
    return sink;
}

}

TfrmBaseClientDataConnection::TfrmBaseClientDataConnection() = default;
TfrmBaseClientDataConnection::~TfrmBaseClientDataConnection() = default;

void TfrmBaseClientDataConnection::setServer(const QString &hostName, int portNo)
{
    m_hostName = hostName;
    m_portNo = portNo;
    // A live transport is repointed in place; without one, the next GetServerMethods builds it
    // with this address.
    if (m_transport)
        m_transport->setServer(hostName, portNo);
}

void TfrmBaseClientDataConnection::setTransportOptions(const protocol::TransportOptions &options)
{
    m_options = options;
    // Dropping the transport makes the next call create a new one with these options.
    m_transport.reset();
}

protocol::RpcTransport &TfrmBaseClientDataConnection::GetServerMethods()
{
    if (!m_transport)
        m_transport = std::make_unique<protocol::RpcTransport>(m_hostName, m_portNo, m_options);
    return *m_transport;
}

void TfrmBaseClientDataConnection::close()
{
    if (m_transport)
        m_transport->close();
}

bool TfrmBaseClientDataConnection::TestServerConnection(const QString &hostName, int portNo)
{
    setServer(hostName, portNo);
    close();
    static const protocol::MethodInfo *method = protocol::findMethod(u"TestConnectToServer");
    const protocol::CallOutcome out = GetServerMethods().call(*method, {});
    // Only an answered call yields the server's boolean; a refusal returns at once without closing
    // the connection.
    switch (out.kind) {
    case protocol::CallOutcome::Kind::Ok:
        return out.reply.result.toBoolean();
    case protocol::CallOutcome::Kind::Refused:
        messages().showError(out.message);
        return false;
    case protocol::CallOutcome::Kind::ConnectionFailed:
        break;
    }
    // A connection failure closes the transport again, so the next call reopens it, and shows the
    // prepared text together with the transport's reason.
    close();
    messages().showError(composeConnectionFailure(m_connectionErrorText, out.message));
    return false;
}

void TfrmBaseClientDataConnection::ReconnectOwnServer()
{
    const LoginState &login = loginState();
    // An empty login host or a port of 0 or below falls back to the built-in values, e.g. a port
    // of -1 becomes 605.
    const QString host = login.ServerHostName.isEmpty() ? QString::fromLatin1(BuiltInHostName) : login.ServerHostName;
    const int port = login.ServerPortNo > 0 ? login.ServerPortNo : BuiltInPortNo;
    setServer(host, port);
    close();
    GetServerMethods();
}

bool TfrmBaseClientDataConnection::CheckServerVersion(int serverVersion)
{
    if (serverVersion == ClientVersionNo)
        return true;
    messages().showError(composeVersionMismatch(serverVersion, ClientVersionNo));
    // The mismatch text is shown on every failed check, but termination is requested only once
    // until reset.
    if (!m_terminationRequested) {
        m_terminationRequested = true;
        messages().requestTermination();
    }
    return false;
}

void TfrmBaseClientDataConnection::BuildConnectionErrorText()
{
    m_connectionErrorText = composeConnectionErrorText();
}

int TfrmBaseClientDataConnection::NetworkConnectionErrorCode() const
{
    return hintTable().networkConnectionErrorCode();
}

void TfrmBaseClientDataConnection::setMessages(RemoteMessages *messages)
{
    m_messages = messages;
}

RemoteMessages &TfrmBaseClientDataConnection::messages()
{
    // A null sink, as after reset or setMessages(nullptr), sends messages to the static log sink.
    return m_messages ? *m_messages : logMessages();
}

void TfrmBaseClientDataConnection::setLastOutcome(CallStatus status, const QString &message)
{
    m_lastStatus = status;
    m_lastMessage = message;
}

void TfrmBaseClientDataConnection::reset()
{
    m_transport.reset();
    m_hostName = QString::fromLatin1(BuiltInHostName);
    m_portNo = BuiltInPortNo;
    m_options = {};
    m_connectionErrorText.clear();
    m_messages = nullptr;
    m_terminationRequested = false;
    m_lastStatus = CallStatus::Ok;
    m_lastMessage.clear();
}

TfrmBaseClientDataConnection &clientDataConnection()
{
    static TfrmBaseClientDataConnection connection;
    return connection;
}

}
