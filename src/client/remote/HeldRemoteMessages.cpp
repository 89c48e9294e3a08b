/*
 * Passes held messages to the previous target in a fixed order: errors, then hints, then a held
 * termination request. The request is then cleared, so it is passed on only once.
 */
#include "client/remote/HeldRemoteMessages.h"

namespace tessaro {

void HeldRemoteMessages::releaseAll()
{
    for (const QString &e : std::as_const(m_errors))
        m_target.showError(e);
    for (const QString &h : std::as_const(m_hints))
        m_target.showHint(h);
    releaseTerminationOnly();
}

void HeldRemoteMessages::releaseTerminationOnly()
{
    if (m_terminate)
        m_target.requestTermination();
    m_terminate = false;
}

}
