#pragma once

#include "server/accounts/AccountSetSchema.h"
#include "server/accounts/AccountSets.h"
#include "server/accounts/DataFolder.h"
#include "server/app/ServerSettings.h"
#include "server/rpc/ReplyCache.h"
#include "server/security/LoginThrottle.h"
#include "server/session/SessionStore.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/systemdata/SystemDataStore.h"

#include <memory>

namespace tessaro::server {

// Everything a method needs that outlives one call: settings, the data folder, sessions and
// account sets. Created once per server and shared by the worker threads (each piece is
// thread-safe or opens per-thread connections).
class ServerContext
{
public:
    explicit ServerContext(ServerSettings settings);
    ~ServerContext();

    // Creates the data folder and system.db and loads the system data; returns an error text,
    // empty on success.
    QString prepare();

    const ServerSettings &settings() const { return m_settings; }
    const DataFolder &folder() const { return m_folder; }
    SessionStore &sessions() { return m_sessions; }
    AccountSets &accountSets() { return m_accountSets; }
    SystemDataStore &systemData() { return m_systemData; }
    // Built by prepare(); the same module metadata the clients build.
    const ModuleRegistry &registry() const { return *m_registry; }
    const AccountSetSchema &schema() const { return *m_schema; }
    // A packet for a client, packed at the configured level.
    QByteArray pack(const QByteArray &packet) const;
    // The code of a hint of "frmInterfaceHint" by its name; throws for a name the system data
    // lacks (a programming error).
    int hintCode(const QString &name) const;
    LoginThrottle &throttle() { return m_throttle; }
    // First answers of requests that carry a request id.
    ReplyCache &replies() { return m_replies; }
    // The calling thread's connection to an account set's database.
    Database &accountSetDb(const QString &accountSet);
    // The storage dialect of the databases (and its composer for module reads).
    const Dialect &dialect() const { return Database::engineDialect(); }

private:
    ServerSettings m_settings;
    DataFolder m_folder;
    SessionStore m_sessions;
    LoginThrottle m_throttle;
    ReplyCache m_replies;
    AccountSets m_accountSets;
    SystemDataStore m_systemData;
    std::unique_ptr<ModuleRegistry> m_registry;
    std::unique_ptr<AccountSetSchema> m_schema;
    QHash<QString, int> m_hintCodes;
};

}
