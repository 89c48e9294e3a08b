#pragma once

#include "server/basedata/ColumnValue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::server {

class AccountSetSchema;
class Database;

// Which business-table columns hold the keys of which table's rows, derived once from the module
// metadata: every field of a business module (base data or document, master or detail) that
// refers to another business module (RefModuleNo) through key columns of its own table
// (KeyFieldName) is a reference from those columns to the referenced module's table.
class ReferenceMap
{
public:
    struct Reference
    {
        int moduleNo = 0;            // the first module (in module order) whose field makes it
        QString table;               // the referring table
        QStringList columns;         // its columns holding the key, in the referenced key's order
        QStringList usingKeyColumns; // the key of a referring row, reported to the user
    };
    // Rows of a multi-key table that belong to a row of another table: its first key column
    // refers to that table (a goods' SKUs, a customer's goods codes, an employee's rights).
    struct OwnedTable
    {
        QString table;
        QString ownerColumn;
    };
    // A list of components: a two-key table whose both key columns refer to the same table.
    struct ComponentTable
    {
        QString table;
        QString parentColumn;
        QString childColumn;
    };

    ReferenceMap(const ModuleRegistry &registry, const AccountSetSchema &schema);
    // The map of a registry, built on first use and kept (the registry never changes).
    static const ReferenceMap &of(const ModuleRegistry &registry, const AccountSetSchema &schema);

    QList<Reference> referencesTo(const QString &table) const { return m_refs.value(table.toLower()); }
    // Columns of other tables that hold a row's unique code rather than its key (a document line's
    // "UniqueCode"), and the code column of the referred table.
    QList<Reference> codeReferencesTo(const QString &table) const { return m_codeRefs.value(table.toLower()); }
    QString codeColumn(const QString &table) const { return m_codeColumn.value(table.toLower()); }
    QList<OwnedTable> ownedBy(const QString &table) const { return m_owned.value(table.toLower()); }
    // The column of a single-key table that names the parent row in the same table ("ParentNo").
    QString parentColumn(const QString &table) const { return m_parent.value(table.toLower()); }
    // The referred table of a component list, and every component list over that table.
    QString componentsOver(const QString &table) const { return m_componentOf.value(table.toLower()); }
    QList<ComponentTable> componentTables(const QString &itemTable) const { return m_components.value(itemTable.toLower()); }

private:
    QHash<QString, QList<Reference>> m_refs;
    QHash<QString, QList<Reference>> m_codeRefs;
    QHash<QString, QString> m_codeColumn;
    QHash<QString, QList<OwnedTable>> m_owned;
    QHash<QString, QString> m_parent;
    QHash<QString, QString> m_componentOf;
    QHash<QString, QList<ComponentTable>> m_components;
};

// A row that uses another: its module and key (key parts joined with ","); module 0 for none.
struct Usage
{
    int moduleNo = 0;
    QString key;
    bool found() const { return moduleNo > 0; }
};

// The first row of any business table that refers to the row of `table` with the given key
// (values in the order of `keyColumns`), leaving out the rows that belong to it (they go with
// it) and the row itself. For a single-key row the rows that refer to its own rows count too,
// and so do rows that hold its unique code.
Usage findUsage(Database &db, const ReferenceMap &map, const QString &table, const QStringList &keyColumns,
                const QList<StoredValue> &key);

// Deletes the rows that belong to a single-key row (see ReferenceMap::OwnedTable).
void deleteOwnedRows(Database &db, const ReferenceMap &map, const QString &table, const StoredValue &key);

}
