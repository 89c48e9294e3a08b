#pragma once

#include <QHash>
#include <QString>

namespace tessaro::server {

// Everything the administrator can set. Read from the settings file (ini format, see
// docs/operations.md) and overridden by command-line options.
struct ServerSettings
{
    QString dataDir = QStringLiteral("data");
    // The authored system data; empty means the folder installed with the program.
    QString systemDataFolder;
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 605;

    // TLS: both set means https.
    QString tlsCertificateFile;
    QString tlsKeyFile;
    // Plain http is served only on loopback unless this is set.
    bool allowPlainHttp = false;

    int workerThreads = 8;
    // Connections served at once (each read on its own thread; only workerThreads of them run
    // methods at a time), and from one address; more are closed at once.
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;
    int listenBacklog = 128;
    qint64 maxRequestBytes = 256ll * 1024 * 1024;
    // Body limit of the methods without a session (login, creation, version checks).
    qint64 maxRequestBytesBeforeLogin = 64 * 1024;
    // Names and passwords in any method, in characters.
    int maxCredentialChars = 1024;
    qint64 maxUnpackedPacketBytes = 128ll * 1024 * 1024;
    // Everything the packets of one request may unpack to, together.
    qint64 maxUnpackedRequestBytes = 128ll * 1024 * 1024;
    // A request's headers and body must have arrived within this time from its first byte.
    int requestDeadlineSeconds = 30;
    int readTimeoutSeconds = 60;
    int writeTimeoutSeconds = 300;
    int keepAliveTimeoutSeconds = 5; // also bounds how long a stop waits for idle connections
    int keepAliveMaxRequests = 100000;

    // zlib level of the packets the server sends (1..9). Clients read every level. Level 1 packs
    // a million goods rows at ~115 MB/s (level 9: ~8 MB/s) for a third more bytes.
    int packetCompressionLevel = 1;

    // Account-set creation by clients (ServerCreateUserDatabase): off unless set; when on,
    // limited per address and hour, in total per day, and by the number of account sets.
    bool allowClientCreate = false;
    int clientCreatePerAddressPerHour = 3;
    int clientCreatePerDay = 50;
    int maxAccountSets = 1000;
    QString applicationExeDownloadLink;
    QHash<QString, QString> applicationTypeZipDownloadLinks; // application type code -> address
    int httpPortNo = 0;

    // Synchronisation answers rows changed since the client's newest date minus this overlap.
    int syncOverlapSeconds = 60;
    // Tombstones of deleted rows are kept this long.
    int tombstoneRetentionDays = 365;
    // The first replies of requests that wrote are kept this long in the account set, so that a
    // request sent again (after a restart, from a queue) is answered instead of run twice.
    int requestReplyRetentionDays = 30;

    int sessionIdleSeconds = 24 * 60 * 60;
    // A session ends this long after it was opened, however busy.
    int sessionLifetimeSeconds = 7 * 24 * 60 * 60;
    int loginFailuresBeforeDelay = 5;
    int loginDelaySeconds = 30;
    // Failed logins of the whole server per minute beyond which every login waits a little.
    int loginFailuresPerMinute = 600;
    // Password hashes (64 MiB each) computed at the same time.
    int concurrentPasswordHashes = 2;

    // tessaro-server demo: the demo account set's password, the password of its administrator
    // (employee 1; empty: none) and of its other employees.
    QString demoPassword = QStringLiteral("123");
    QString demoAdministratorPassword;
    QString demoEmployeePassword = QStringLiteral("123");

    // Module reads: a read of more rows is refused; a statement running longer is stopped.
    int readMaxRows = 1000000;
    int readTimeLimitSeconds = 60;
    qint64 readMaxReplyBytes = 256ll * 1024 * 1024;

    // Where the data folder keeps its databases: "sqlite" (files in the data folder) or
    // "postgresql" (schemas of one PostgreSQL database, docs/postgresql.md).
    QString storageEngine = QStringLiteral("sqlite");
    // PostgreSQL: libpq connection keywords ("host=db1 dbname=tessaro user=tessaro"), never a
    // password; the password comes from storageConnectionPasswordFile or the environment
    // variable TESSARO_POSTGRESQL_PASSWORD (else libpq's own ~/.pgpass).
    QString storageConnection;
    QString storagePasswordFile;

    bool useTls() const { return !tlsCertificateFile.isEmpty() && !tlsKeyFile.isEmpty(); }

    // Reads the settings file over the defaults. A missing file leaves the defaults; an unreadable
    // or malformed value gives an error text naming the key.
    static ServerSettings load(const QString &file, QString *error);
};

bool isLoopbackAddress(const QString &address);

struct EngineChoice;
// The storage engine the settings name, with the password read from its file or the
// environment; the error text of a wrong setting, empty when it is usable.
QString storageChoice(const ServerSettings &settings, EngineChoice *choice);

}
