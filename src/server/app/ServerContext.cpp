#include "server/app/ServerContext.h"

#include "server/security/PasswordHash.h"

namespace tessaro::server {

ServerContext::ServerContext(ServerSettings settings)
    : m_settings(std::move(settings)),
      m_folder(m_settings.dataDir),
      m_sessions(m_folder, m_settings.sessionIdleSeconds),
      m_throttle(m_settings.loginFailuresBeforeDelay, m_settings.loginDelaySeconds),
      m_accountSets(m_folder, m_sessions, m_throttle),
      m_systemData(m_folder)
{
}

QString ServerContext::prepare()
{
    if (!initSecurity())
        return QStringLiteral("libsodium cannot be initialised");
    QString error = m_folder.prepare();
    if (!error.isEmpty())
        return error;
    return m_systemData.load(m_settings.systemDataFolder.isEmpty() ? defaultSystemDataFolder()
                                                                   : m_settings.systemDataFolder);
}

}
