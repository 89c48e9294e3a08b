/*
 * Builds the state every server thread shares and makes it ready for use. The constructor only
 * wires the members together from the settings. prepare() must run before registry(), schema() or
 * hintCode() are used, because it fills them. It runs its steps in a fixed order and stops at the
 * first error text: security, the data folder, the throttle store, the system data, the module
 * registry, the hint codes and the schema. Last, it upgrades every existing account set, one file
 * at a time.
 */
#include "server/app/ServerContext.h"

#include "core/data/PackData.h"
#include "server/app/Log.h"
#include "server/metadata/ServerMetadata.h"
#include "server/rpc/StoredReplies.h"
#include "server/security/PasswordHash.h"
#include "server/security/ThrottleStore.h"
#include "server/storage/ThreadConnections.h"

namespace tessaro::server {

// Members are built in their declaration order in the header, not in the order written here.
// m_folder reads m_settings.dataDir, so m_settings must stay declared first, and m_accountSets
// must stay after the sessions and throttle it is given.
ServerContext::ServerContext(ServerSettings settings)
    : m_settings(std::move(settings)),
      m_folder(m_settings.dataDir),
      m_sessions(m_folder, m_settings.sessionIdleSeconds, m_settings.sessionLifetimeSeconds),
      m_throttle(m_settings.loginFailuresBeforeDelay, m_settings.loginDelaySeconds, m_settings.loginFailuresPerMinute),
      m_accountSets(m_folder, m_sessions, m_throttle),
      m_systemData(m_folder)
{
}

ServerContext::~ServerContext() = default;

QByteArray ServerContext::pack(const QByteArray &packet) const
{
    return PackData(packet, m_settings.packetCompressionLevel);
}

// m_hintCodes is filled only by prepare(), so before it runs every name throws.
int ServerContext::hintCode(const QString &name) const
{
    auto it = m_hintCodes.constFind(name);
    if (it == m_hintCodes.constEnd())
        throw std::logic_error("no hint named " + name.toStdString());
    return it.value();
}

// The connection belongs to the calling thread and is keyed by the account set's file path from
// the data folder.
Database &ServerContext::accountSetDb(const QString &accountSet)
{
    return threadConnection(m_folder.accountSetPath(accountSet));
}

QString ServerContext::prepare()
{
    if (!initSecurity())
        return QStringLiteral("libsodium cannot be initialised");
    setConcurrentPasswordHashes(m_settings.concurrentPasswordHashes);
    QString error = m_folder.prepare();
    if (!error.isEmpty())
        return error;
    // Several processes share one PostgreSQL database: they share the login throttle's counts too.
    if (Database::engineKind() == EngineKind::PostgreSQL)
        m_throttle.useStore(std::make_unique<DatabaseThrottleStore>(m_folder));
    error = m_systemData.load(m_settings.systemDataFolder.isEmpty() ? defaultSystemDataFolder()
                                                                    : m_settings.systemDataFolder);
    if (!error.isEmpty())
        return error;
    // The composer comes from the process-wide engine dialect, so the storage engine must already
    // be chosen when prepare() runs; the registry also needs the system data loaded just above.
    m_registry = buildServerRegistry(m_systemData, dialect().composer());
    {
        // QHash::insert overwrites an existing key, so when a hint name repeats, the last row read
        // wins.
        auto q = threadConnection(m_folder.systemDbPath()).prepare("SELECT InterfaceHintCode, InterfaceHintNo FROM InterfaceHint");
        while (q.step())
            m_hintCodes.insert(q.text(0), int(q.int64(1)));
    }
    QStringList problems;
    // Problems found while building the table specs are only logged as warnings and never make
    // prepare() fail.
    m_schema = std::make_unique<AccountSetSchema>(*m_registry, businessTableSpecs(*m_registry, &problems));
    for (const QString &p : problems)
        logEvent(LogLevel::Warning, "schema.problem", {{"text", p}});
    m_accountSets.setInitializer([this](Database &db, const NewAccountSet &set) { m_schema->create(db, set); });

    // Existing account sets get what newer metadata added, one open file at a time.
    m_accountSets.removeLeftovers();
    // Each set gets its own transaction, committed only after the upgrade and both prunes succeed.
    // An exception ends prepare() with the set's name, and later sets are not visited.
    for (const QString &name : m_accountSets.names()) {
        try {
            const QString path = m_folder.accountSetPath(name);
            QStringList changes;
            {
                Database &db = accountSetDb(name);
                Transaction tx(db);
                changes = m_schema->upgrade(db);
                m_schema->pruneTombstones(db, m_settings.tombstoneRetentionDays);
                StoredReplies::prune(db, m_settings.requestReplyRetentionDays);
                tx.commit();
            }
            // This closes only after the inner block has ended, so the transaction is already gone
            // when its connection is dropped.
            closeThreadConnection(path);
            if (!changes.isEmpty())
                logEvent(LogLevel::Info, "account_set.upgraded", {{"name", name}, {"changes", QString::number(changes.size())}});
        } catch (const std::exception &e) {
            return QStringLiteral("cannot upgrade account set %1: %2").arg(name, QString::fromUtf8(e.what()));
        }
    }
    return {};
}

}
