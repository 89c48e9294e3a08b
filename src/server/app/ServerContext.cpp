#include "server/app/ServerContext.h"

#include "server/security/PasswordHash.h"

namespace tessaro::server {

ServerContext::ServerContext(ServerSettings settings)
    : m_settings(std::move(settings)),
      m_folder(m_settings.dataDir),
      m_sessions(m_folder, m_settings.sessionIdleMinutes),
      m_throttle(m_settings.loginFailuresBeforeDelay, m_settings.loginDelaySeconds),
      m_accountSets(m_folder, m_sessions, m_throttle)
{
}

QString ServerContext::prepare()
{
    if (!initSecurity())
        return QStringLiteral("libsodium cannot be initialised");
    return m_folder.prepare();
}

}
