#pragma once

#include <QString>

namespace tessaro::server {

// The server's data folder: system.db (account-set registry, sessions, system data) and one
// database file per account set under accountsets/.
class DataFolder
{
public:
    explicit DataFolder(const QString &root);

    // Creates the folders and system.db with its schema (or upgrades it). Returns an error text,
    // empty on success.
    QString prepare();

    QString root() const { return m_root; }
    QString systemDbPath() const;
    // Path of an account set's database; the name must already be valid (letters and digits).
    QString accountSetPath(const QString &validName) const;

private:
    QString m_root;
};

}
