/*
 * Lays out the server's data folder and creates or upgrades the schema of system.db. prepare
 * creates both folders and limits their permissions to the owner. Then, in one transaction, it
 * drops the session table of an older schema, runs the create script and records the schema
 * version, refusing a database whose version is newer than this server's. The path methods only
 * build strings under the absolute root, and accountSetPath refuses to build one from an invalid
 * name.
 */
#include "server/accounts/DataFolder.h"

#include "core/accounts/UserDatabaseName.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tessaro::server {

namespace {

// The version written to schema_info. prepare refuses a stored value above it and raises a stored
// value below it to this one.
constexpr int SystemSchemaVersion = 2;

// Every statement uses IF NOT EXISTS, so running the script on an existing database adds only what
// is missing and keeps the rows. A session row goes away with its account set through ON DELETE
// CASCADE.
const char *const SystemSchema = R"SQL(
CREATE TABLE IF NOT EXISTS schema_info (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS account_set (
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  public_key BIGINT NOT NULL,
  user_name TEXT NOT NULL,
  contact TEXT NOT NULL DEFAULT '',
  channel TEXT NOT NULL DEFAULT '',
  goods_color_enabled INTEGER NOT NULL DEFAULT 0,
  goods_size_enabled INTEGER NOT NULL DEFAULT 0,
  shelf_life_enabled INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS session (
  code_hash TEXT PRIMARY KEY,
  account_set TEXT NOT NULL REFERENCES account_set(name) ON DELETE CASCADE,
  employee_no INTEGER,
  created BIGINT NOT NULL,
  last_seen BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS session_by_account_set ON session(account_set);
CREATE TABLE IF NOT EXISTS login_throttle (
  throttle_key TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  blocked_until BIGINT NOT NULL,
  updated BIGINT NOT NULL
);
)SQL";

}

// The root is made absolute once, so every path built from it stays the same even if the working
// directory changes later.
DataFolder::DataFolder(const QString &root) : m_root(QDir(root).absolutePath()) {}

QString DataFolder::systemDbPath() const
{
    return m_root + QStringLiteral("/system.db");
}

QString DataFolder::accountSetPath(const QString &validName) const
{
    // Throws instead of returning an error text, so an invalid name is never turned into a file
    // path.
    if (!IsValidUserDatabaseName(validName))
        throw std::invalid_argument("account-set name is not a safe file name");
    return m_root + QStringLiteral("/accountsets/") + validName + QStringLiteral(".db");
}

QString DataFolder::prepare()
{
    // mkpath creates the root and accountsets/ in one call, and succeeds when both already exist.
    if (!QDir().mkpath(m_root + QStringLiteral("/accountsets")))
        return QStringLiteral("cannot create the data folder %1").arg(m_root);
    // Sessions, hashes and the books: the server's user alone may enter the folders.
    for (const QString &dir : {m_root, m_root + QStringLiteral("/accountsets")})
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        Database db = Database::open(systemDbPath(), Database::Mode::ReadWriteCreate);
        Transaction tx(db);
        {
            // Schema 1 stored session codes in the clear: those sessions end with the upgrade.
            bool upgrade = false;
            // A new database has no schema_info yet: nothing to upgrade.
            auto columns = db.prepare(db.dialect().columnNamesQuery());
            columns.bind(1, QStringLiteral("schema_info"));
            if (columns.step()) {
                auto old = db.prepare("SELECT version FROM schema_info");
                // Any stored version below 2 drops session, and the script below recreates it
                // empty.
                upgrade = old.step() && old.int64(0) < 2;
            }
            if (upgrade)
                db.exec("DROP TABLE IF EXISTS session");
        }
        db.exec(SystemSchema);
        auto q = db.prepare("SELECT version FROM schema_info");
        // With no row, this is a fresh database and it gets version 2. A stored 1 has already lost
        // its sessions above and is set to 2. A stored 3 returns the refusal before the commit.
        if (!q.step()) {
            db.prepare("INSERT INTO schema_info(version) VALUES (?)").bind(1, SystemSchemaVersion).run();
        } else if (q.int64(0) > SystemSchemaVersion) {
            return QStringLiteral("system.db was written by a newer server (schema %1)").arg(q.int64(0));
        } else if (q.int64(0) < SystemSchemaVersion) {
            db.prepare("UPDATE schema_info SET version = ?").bind(1, SystemSchemaVersion).run();
        }
        tx.commit();
    } catch (const StorageError &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}
