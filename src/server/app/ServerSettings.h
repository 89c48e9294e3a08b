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
    qint64 maxRequestBytes = 256ll * 1024 * 1024;
    qint64 maxUnpackedPacketBytes = 1024ll * 1024 * 1024;
    int readTimeoutSeconds = 60;
    int writeTimeoutSeconds = 300;
    int keepAliveTimeoutSeconds = 5; // also bounds how long a stop waits for idle connections
    int keepAliveMaxRequests = 100000;

    // zlib level of the packets the server sends (1..9). Clients read every level. Level 1 packs
    // a million goods rows at ~115 MB/s (level 9: ~8 MB/s) for a third more bytes.
    int packetCompressionLevel = 1;

    bool allowClientCreate = true;
    QString applicationExeDownloadLink;
    QHash<QString, QString> applicationTypeZipDownloadLinks; // application type code -> address
    int httpPortNo = 0;

    // Synchronisation answers rows changed since the client's newest date minus this overlap.
    int syncOverlapSeconds = 60;
    // Tombstones of deleted rows are kept this long.
    int tombstoneRetentionDays = 365;

    int sessionIdleSeconds = 24 * 60 * 60;
    int loginFailuresBeforeDelay = 5;
    int loginDelaySeconds = 30;

    // tessaro-server demo: the demo account set's password, the password of its administrator
    // (employee 1; empty: none) and of its other employees.
    QString demoPassword = QStringLiteral("123");
    QString demoAdministratorPassword;
    QString demoEmployeePassword = QStringLiteral("123");

    // Module reads: a read of more rows is refused; a statement running longer is stopped.
    int readMaxRows = 1000000;
    int readTimeLimitSeconds = 60;

    bool useTls() const { return !tlsCertificateFile.isEmpty() && !tlsKeyFile.isEmpty(); }

    // Reads the settings file over the defaults. A missing file leaves the defaults; an unreadable
    // or malformed value gives an error text naming the key.
    static ServerSettings load(const QString &file, QString *error);
};

bool isLoopbackAddress(const QString &address);

}
