#pragma once

#include "client/remote/RemoteMessages.h"
#include "client/remote/ServerConnection.h"

#include <QStringList>

namespace tessaro {

// Holds the messages of server calls made while it exists, so that a window can show one text of
// its own instead of the wrappers' messages. It installs itself on the connection and puts the
// previous messages back when it goes (also when a call throws). A request to end the program is
// passed on by the release functions.
class HeldRemoteMessages : public remote::RemoteMessages
{
public:
    explicit HeldRemoteMessages(remote::TfrmBaseClientDataConnection &connection = remote::clientDataConnection())
        : m_connection(connection)
        , m_target(connection.messages())
    {
        connection.setMessages(this);
    }
    ~HeldRemoteMessages() override
    {
        if (&m_connection.messages() == this)
            m_connection.setMessages(&m_target);
    }
    HeldRemoteMessages(const HeldRemoteMessages &) = delete;
    HeldRemoteMessages &operator=(const HeldRemoteMessages &) = delete;

    void showError(const QString &text) override { m_errors.append(text); }
    void showHint(const QString &text) override { m_hints.append(text); }
    void requestTermination() override { m_terminate = true; }

    remote::RemoteMessages &target() const { return m_target; }
    const QStringList &errors() const { return m_errors; }
    const QStringList &hints() const { return m_hints; }
    // Passes every held message on.
    void releaseAll();
    // Passes on only a termination request.
    void releaseTerminationOnly();

private:
    remote::TfrmBaseClientDataConnection &m_connection;
    remote::RemoteMessages &m_target;
    QStringList m_errors;
    QStringList m_hints;
    bool m_terminate = false;
};

}
