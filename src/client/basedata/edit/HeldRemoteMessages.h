#pragma once

#include "client/remote/RemoteMessages.h"

#include <QStringList>

namespace tessaro {

// Holds the messages of server calls made while it is installed, so that a window can show one
// text of its own instead of the wrappers' messages. A request to end the program is always
// passed on.
class HeldRemoteMessages : public remote::RemoteMessages
{
public:
    explicit HeldRemoteMessages(remote::RemoteMessages &target)
        : m_target(target)
    {
    }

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
    remote::RemoteMessages &m_target;
    QStringList m_errors;
    QStringList m_hints;
    bool m_terminate = false;
};

}
