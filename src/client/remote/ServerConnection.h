#pragma once

#include "core/protocol/RpcTransport.h"

#include <QString>

#include <memory>

namespace tessaro::remote {

class RemoteMessages;

// How the last server call through the wrappers ended.
enum class CallStatus {
    Ok,                // the server answered with the right interface version
    Refused,           // the server refused the call (its text was shown)
    ConnectionFailed,  // no usable answer in two attempts (the connection error was shown)
    VersionMismatch,   // the server runs another interface version (the program is ending)
};

// The connection module of the process: the one connection to the application server, the
// prepared connection-error text and the message sink of the wrappers. Created once at start;
// used on the user-interface thread only. Every call blocks until the server answers.
//
// The connection is closed after every failed call and opened again by the next one; switching
// to a partner company's server reuses it and always points it back at the own server.
class TfrmBaseClientDataConnection
{
public:
    // Where the connection points before the login sets a server.
    static constexpr const char *BuiltInHostName = "localhost";
    static constexpr int BuiltInPortNo = 605;

    TfrmBaseClientDataConnection();
    ~TfrmBaseClientDataConnection();
    TfrmBaseClientDataConnection(const TfrmBaseClientDataConnection &) = delete;
    TfrmBaseClientDataConnection &operator=(const TfrmBaseClientDataConnection &) = delete;

    // ---- the connection
    QString hostName() const { return m_hostName; }
    int portNo() const { return m_portNo; }
    // Points the connection at a server; it is opened again on the next call.
    void setServer(const QString &hostName, int portNo);
    void setTransportOptions(const protocol::TransportOptions &options);
    // The transport of the current connection, created when there is none.
    protocol::RpcTransport &GetServerMethods();
    void close();

    // Points the connection at host and port and asks the server whether it is there. On no
    // answer shows ConnectionErrorText and the reason (a refusal shows the server's text) and
    // returns false.
    bool TestServerConnection(const QString &hostName, int portNo);
    // Points the connection back at the own server (ServerHostName, ServerPortNo of the login).
    void ReconnectOwnServer();

    // True for the client's interface version. Otherwise shows the upgrade message, asks the
    // program to end and returns false; later calls then fail at once without messages.
    bool CheckServerVersion(int serverVersion);
    bool terminationRequested() const { return m_terminationRequested; }

    // ---- texts and messages
    // Empty until BuildConnectionErrorText, which the login runs after the employee logged in.
    QString ConnectionErrorText() const { return m_connectionErrorText; }
    void BuildConnectionErrorText();
    // The code of the hint "NetworkConnectionError" (-1 until the hint table is loaded).
    int NetworkConnectionErrorCode() const;

    // The sink of every message of the wrappers; not owned. Null restores the log sink.
    void setMessages(RemoteMessages *messages);
    RemoteMessages &messages();

    // ---- outcome of the last wrapper call
    CallStatus lastStatus() const { return m_lastStatus; }
    // The server's refusal text or the technical reason of a failure; empty after success.
    QString lastMessage() const { return m_lastMessage; }
    void setLastOutcome(CallStatus status, const QString &message);

    // Back to the state at start: closed, built-in server, no texts, log sink, no termination.
    void reset();

private:
    QString m_hostName = QString::fromLatin1(BuiltInHostName);
    int m_portNo = BuiltInPortNo;
    protocol::TransportOptions m_options;
    std::unique_ptr<protocol::RpcTransport> m_transport;
    QString m_connectionErrorText;
    RemoteMessages *m_messages = nullptr;
    bool m_terminationRequested = false;
    CallStatus m_lastStatus = CallStatus::Ok;
    QString m_lastMessage;
};

// The one connection module of the process.
TfrmBaseClientDataConnection &clientDataConnection();

}
