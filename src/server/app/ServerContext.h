#pragma once

#include "server/accounts/AccountSets.h"
#include "server/accounts/DataFolder.h"
#include "server/app/ServerSettings.h"
#include "server/security/LoginThrottle.h"
#include "server/session/SessionStore.h"
#include "server/systemdata/SystemDataStore.h"

namespace tessaro::server {

// Everything a method needs that outlives one call: settings, the data folder, sessions and
// account sets. Created once per server and shared by the worker threads (each piece is
// thread-safe or opens per-thread connections).
class ServerContext
{
public:
    explicit ServerContext(ServerSettings settings);

    // Creates the data folder and system.db and loads the system data; returns an error text,
    // empty on success.
    QString prepare();

    const ServerSettings &settings() const { return m_settings; }
    const DataFolder &folder() const { return m_folder; }
    SessionStore &sessions() { return m_sessions; }
    AccountSets &accountSets() { return m_accountSets; }
    SystemDataStore &systemData() { return m_systemData; }

private:
    ServerSettings m_settings;
    DataFolder m_folder;
    SessionStore m_sessions;
    LoginThrottle m_throttle;
    AccountSets m_accountSets;
    SystemDataStore m_systemData;
};

}
