#pragma once

#include "server/storage/TableSchema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::server {

class Database;
struct NewAccountSet;

// The tables and first rows of an account set, built from the module metadata.
class AccountSetSchema
{
public:
    AccountSetSchema(const ModuleRegistry &registry, QList<TableSpec> tables);

    const QList<TableSpec> &tables() const { return m_tables; }
    const ModuleRegistry &registry() const { return m_registry; }

    // Creates every table and the first rows: the account-set facts, employee 1 as
    // administrator (with the set's administrator password), the company, a department, the default warehouse and
    // account, and the system parameters. Runs inside the caller's transaction.
    void create(Database &db, const NewAccountSet &set) const;
    // Adds what newer metadata has (tables, columns) to an existing account set. Returns the
    // changes made.
    QStringList upgrade(Database &db) const;

    // Removes tombstones older than the retention period. Returns the number removed.
    int pruneTombstones(Database &db, int retentionDays) const;
    // The table that keeps the keys of deleted rows of a synchronised table ("<Table>__Deleted").
    static QString tombstoneTable(const QString &table);
    // Tables whose rows carry EditDate and a primary key: their changes and deletions reach the
    // clients' copies through the synchronisation methods.
    bool isSynchronised(const TableSpec &table) const;
    const TableSpec *table(const QString &name) const;

    // Inserts one row of a module's master table, values keyed by field name; fields the table
    // does not have are skipped. The edit and create dates are stamped with `now` when the
    // module has them and the values do not. Returns the columns written.
    QStringList insertModuleRow(Database &db, const QString &moduleCode, QVariantMap values, const QString &now) const;

private:
    void installSyncTriggers(Database &db, const TableSpec &table) const;

    const ModuleRegistry &m_registry;
    QList<TableSpec> m_tables;
};

// "YYYY-MM-DD HH:NN:SS" of the server's clock: how dates are stored.
QString storedNow();

}
