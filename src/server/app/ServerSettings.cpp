/*
 * Reads the ini settings file into a ServerSettings that starts with its defaults. A value is
 * overwritten only for a key that is present. Numbers and booleans are checked against fixed
 * ranges, and the first bad value becomes the error text. storageChoice turns the storage keys
 * into the engine choice that Database needs, and it reads the PostgreSQL password from a file or
 * from the environment. isLoopbackAddress tells whether a listen address stays on this host.
 */
#include "server/app/ServerSettings.h"

#include "server/storage/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace tessaro::server {

namespace {

// The value is trimmed before parsing, so " 605 " reads as 605 and "60x" fails. Both bounds are
// inclusive. An absent key returns true and leaves target unchanged.
bool readInt(QSettings &s, const char *key, int &target, int min, int max, QString *error)
{
    if (!s.contains(QLatin1String(key)))
        return true;
    bool ok = false;
    const int v = s.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    if (!ok || v < min || v > max) {
        *error = QStringLiteral("setting %1 must be a number from %2 to %3").arg(QLatin1String(key)).arg(min).arg(max);
        return false;
    }
    target = v;
    return true;
}

// Only a lower bound is checked; the upper limit is whatever fits in qint64.
bool readInt64(QSettings &s, const char *key, qint64 &target, qint64 min, QString *error)
{
    if (!s.contains(QLatin1String(key)))
        return true;
    bool ok = false;
    const qint64 v = s.value(QLatin1String(key)).toString().trimmed().toLongLong(&ok);
    if (!ok || v < min) {
        *error = QStringLiteral("setting %1 must be a number of at least %2").arg(QLatin1String(key)).arg(min);
        return false;
    }
    target = v;
    return true;
}

// Case does not matter after toLower, so "YES" is true, but words such as "on" or "off" are
// refused.
bool readBool(QSettings &s, const char *key, bool &target, QString *error)
{
    if (!s.contains(QLatin1String(key)))
        return true;
    const QString v = s.value(QLatin1String(key)).toString().trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
        target = true;
    else if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
        target = false;
    else {
        *error = QStringLiteral("setting %1 must be true or false").arg(QLatin1String(key));
        return false;
    }
    return true;
}

// The text is taken untrimmed, and an absent key leaves the default.
void readText(QSettings &s, const char *key, QString &target)
{
    if (s.contains(QLatin1String(key)))
        target = s.value(QLatin1String(key)).toString();
}

// A password: taken as written (an ini value with commas would otherwise read as a list).
void readPasswordText(QSettings &s, const char *key, QString &target)
{
    if (!s.contains(QLatin1String(key)))
        return;
    const QVariant v = s.value(QLatin1String(key));
    // QSettings reads an unquoted value with commas as a list, so "a,b" comes back as two items
    // and is joined into "a,b" again.
    target = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
}

}

ServerSettings ServerSettings::load(const QString &file, QString *error)
{
    ServerSettings r;
    QString err;
    // An empty path or a file that does not exist is not an error: the defaults are returned and
    // the error text is cleared.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        if (error)
            error->clear();
        return r;
    }
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot read settings file %1").arg(file);
        return r;
    }
    readText(s, "server/data", r.dataDir);
    readText(s, "server/listen", r.listenAddress);
    readText(s, "server/system_data", r.systemDataFolder);
    // The && chain stops at the first failing key. Keys after it keep their defaults, and err
    // holds that first message until the end.
    bool ok = readInt(s, "server/port", r.port, 1, 65535, &err)
        && readInt(s, "server/worker_threads", r.workerThreads, 1, 1024, &err)
        && readBool(s, "server/allow_plain_http", r.allowPlainHttp, &err)
        && readInt(s, "server/max_connections", r.maxConnections, 1, 100000, &err)
        && readInt(s, "server/max_connections_per_address", r.maxConnectionsPerAddress, 1, 100000, &err)
        && readInt(s, "server/listen_backlog", r.listenBacklog, 1, 65535, &err)
        && readInt64(s, "limits/max_request_bytes", r.maxRequestBytes, 1024, &err)
        && readInt64(s, "limits/max_request_bytes_before_login", r.maxRequestBytesBeforeLogin, 1024, &err)
        && readInt(s, "limits/max_credential_chars", r.maxCredentialChars, 16, 1024 * 1024, &err)
        && readInt64(s, "limits/max_unpacked_packet_bytes", r.maxUnpackedPacketBytes, 1024, &err)
        && readInt64(s, "limits/max_unpacked_request_bytes", r.maxUnpackedRequestBytes, 1024, &err)
        && readInt(s, "limits/request_deadline_seconds", r.requestDeadlineSeconds, 1, 86400, &err)
        && readInt(s, "limits/read_timeout_seconds", r.readTimeoutSeconds, 1, 86400, &err)
        && readInt(s, "limits/write_timeout_seconds", r.writeTimeoutSeconds, 1, 86400, &err)
        && readInt(s, "limits/keep_alive_timeout_seconds", r.keepAliveTimeoutSeconds, 1, 86400, &err)
        && readInt(s, "limits/keep_alive_max_requests", r.keepAliveMaxRequests, 1, 100000000, &err)
        && readInt(s, "limits/packet_compression_level", r.packetCompressionLevel, 1, 9, &err)
        && readBool(s, "accounts/allow_client_create", r.allowClientCreate, &err)
        && readInt(s, "accounts/create_per_address_per_hour", r.clientCreatePerAddressPerHour, 0, 1000000, &err)
        && readInt(s, "accounts/create_per_day", r.clientCreatePerDay, 0, 1000000, &err)
        && readInt(s, "accounts/max_account_sets", r.maxAccountSets, 1, 10000000, &err)
        && readInt(s, "server/http_port_no", r.httpPortNo, 0, 65535, &err)
        && readInt(s, "sync/overlap_seconds", r.syncOverlapSeconds, 0, 86400, &err)
        && readInt(s, "sync/tombstone_retention_days", r.tombstoneRetentionDays, 1, 36500, &err)
        && readInt(s, "requests/reply_retention_days", r.requestReplyRetentionDays, 1, 36500, &err)
        && readInt(s, "reads/max_rows", r.readMaxRows, 1, 100000000, &err)
        && readInt(s, "reads/time_limit_seconds", r.readTimeLimitSeconds, 1, 86400, &err)
        && readInt64(s, "reads/max_reply_bytes", r.readMaxReplyBytes, 1024, &err)
        && readInt(s, "sessions/idle_seconds", r.sessionIdleSeconds, 1, 60 * 60 * 24 * 366, &err)
        && readInt(s, "sessions/login_failures_before_delay", r.loginFailuresBeforeDelay, 1, 1000, &err)
        && readInt(s, "sessions/login_delay_seconds", r.loginDelaySeconds, 0, 86400, &err)
        && readInt(s, "sessions/lifetime_seconds", r.sessionLifetimeSeconds, 1, 60 * 60 * 24 * 366, &err)
        && readInt(s, "sessions/login_failures_per_minute", r.loginFailuresPerMinute, 1, 100000000, &err)
        && readInt(s, "sessions/concurrent_password_hashes", r.concurrentPasswordHashes, 1, 256, &err);
    // The storage keys are read even after an earlier failure, but their checks run only while ok
    // is true, so the first error still wins.
    readText(s, "storage/engine", r.storageEngine);
    readPasswordText(s, "storage/connection", r.storageConnection);
    readText(s, "storage/password_file", r.storagePasswordFile);
    // The comparison is exact and case-sensitive, so "PostgreSQL" is refused.
    if (ok && r.storageEngine != QLatin1String("sqlite") && r.storageEngine != QLatin1String("postgresql")) {
        ok = false;
        err = QStringLiteral("setting storage/engine must be sqlite or postgresql");
    }
    // A connection string of only spaces counts as missing.
    if (ok && r.storageEngine == QLatin1String("postgresql") && r.storageConnection.trimmed().isEmpty()) {
        ok = false;
        err = QStringLiteral("setting storage/connection is needed with storage/engine=postgresql");
    }
    readText(s, "tls/certificate", r.tlsCertificateFile);
    readText(s, "tls/key", r.tlsKeyFile);
    readText(s, "download/application_exe", r.applicationExeDownloadLink);
    readPasswordText(s, "demo/password", r.demoPassword);
    readPasswordText(s, "demo/administrator_password", r.demoAdministratorPassword);
    readPasswordText(s, "demo/employee_password", r.demoEmployeePassword);
    // Every key in this group is stored by its name, with its value taken as link text.
    s.beginGroup(QStringLiteral("download_application_type"));
    for (const QString &k : s.childKeys())
        r.applicationTypeZipDownloadLinks.insert(k, s.value(k).toString());
    s.endGroup();
    // The settings are returned even on error, holding every value read so far.
    if (error)
        *error = ok ? QString() : err;
    return r;
}

// Any engine other than "postgresql" leaves the default choice and returns no error.
QString storageChoice(const ServerSettings &settings, EngineChoice *choice)
{
    *choice = EngineChoice{};
    if (settings.storageEngine != QLatin1String("postgresql"))
        return {};
    choice->kind = EngineKind::PostgreSQL;
    choice->connection = settings.storageConnection;
    // A password file wins over the TESSARO_POSTGRESQL_PASSWORD environment variable; an unset
    // variable gives an empty password.
    if (!settings.storagePasswordFile.isEmpty()) {
        QFile f(settings.storagePasswordFile);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the PostgreSQL password file %1").arg(settings.storagePasswordFile);
        // The first line, without its line end.
        choice->password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
    } else {
        choice->password = qEnvironmentVariable("TESSARO_POSTGRESQL_PASSWORD");
    }
    return {};
}

bool isLoopbackAddress(const QString &address)
{
    if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(address);
    return !a.isNull() && a.isLoopback();
}

}
