#include "server/accounts/DataFolder.h"

#include "core/accounts/UserDatabaseName.h"
#include "server/storage/SqliteDb.h"

#include <QDir>

#include <stdexcept>

namespace tessaro::server {

namespace {

constexpr int SystemSchemaVersion = 1;

const char *const SystemSchema = R"SQL(
CREATE TABLE IF NOT EXISTS schema_info (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS account_set (
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  public_key INTEGER NOT NULL,
  user_name TEXT NOT NULL,
  contact TEXT NOT NULL DEFAULT '',
  channel TEXT NOT NULL DEFAULT '',
  goods_color_enabled INTEGER NOT NULL DEFAULT 0,
  goods_size_enabled INTEGER NOT NULL DEFAULT 0,
  shelf_life_enabled INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS session (
  code INTEGER PRIMARY KEY,
  account_set TEXT NOT NULL REFERENCES account_set(name) ON DELETE CASCADE,
  employee_no INTEGER,
  created INTEGER NOT NULL,
  last_seen INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS session_by_account_set ON session(account_set);
)SQL";

}

DataFolder::DataFolder(const QString &root) : m_root(QDir(root).absolutePath()) {}

QString DataFolder::systemDbPath() const
{
    return m_root + QStringLiteral("/system.db");
}

QString DataFolder::accountSetPath(const QString &validName) const
{
    if (!IsValidUserDatabaseName(validName))
        throw std::invalid_argument("account-set name is not a safe file name");
    return m_root + QStringLiteral("/accountsets/") + validName + QStringLiteral(".db");
}

QString DataFolder::prepare()
{
    if (!QDir().mkpath(m_root + QStringLiteral("/accountsets")))
        return QStringLiteral("cannot create the data folder %1").arg(m_root);
    try {
        SqliteDb db = SqliteDb::open(systemDbPath(), SqliteDb::Mode::ReadWriteCreate);
        SqliteTransaction tx(db);
        db.exec(SystemSchema);
        auto q = db.prepare("SELECT version FROM schema_info");
        if (!q.step()) {
            db.prepare("INSERT INTO schema_info(version) VALUES (?)").bind(1, SystemSchemaVersion).run();
        } else if (q.int64(0) > SystemSchemaVersion) {
            return QStringLiteral("system.db was written by a newer server (schema %1)").arg(q.int64(0));
        }
        tx.commit();
    } catch (const SqliteError &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}
