#pragma once

#include "core/data/Currency.h"
#include "server/storage/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace tessaro {
class TModuleClass;
}

namespace tessaro::server {

class AccountSetSchema;
struct TableSpec;

// Field names that stand for what the module metadata says: the module's key field (of a
// single-field key), its code field and its name field.
inline const QString KeyField = QStringLiteral("@key");
inline const QString CodeField = QStringLiteral("@code");
inline const QString NameField = QStringLiteral("@name");

// Inserts rows into the master table of one module through a single prepared statement: the
// fast path for bulk loads inside one transaction. The table and the key, code, name and date
// columns come from the module metadata; fields the table does not have are dropped and setting
// them does nothing. Every row gets the create and edit dates (`now`) and StopFlag 0 where the
// table has them and the field list does not name them. Fields not set for a row are NULL.
class ModuleTableWriter
{
public:
    ModuleTableWriter(Database &db, const AccountSetSchema &schema, const QString &moduleCode, const QStringList &fields,
                      const QString &now);
    ModuleTableWriter(const ModuleTableWriter &) = delete;
    ModuleTableWriter &operator=(const ModuleTableWriter &) = delete;

    const TModuleClass &module() const { return *m_module; }
    QString tableName() const { return m_table; }
    // The column a field (or a placeholder) resolved to; empty when the table lacks it.
    QString columnOf(int field) const;
    bool has(int field) const { return m_position.value(field, 0) > 0; }

    ModuleTableWriter &set(int field, std::int64_t value);
    ModuleTableWriter &set(int field, int value) { return set(field, std::int64_t(value)); }
    ModuleTableWriter &set(int field, bool value) { return set(field, std::int64_t(value ? 1 : 0)); }
    // A float value (never an amount).
    ModuleTableWriter &set(int field, double value);
    ModuleTableWriter &set(int field, Currency value);
    ModuleTableWriter &set(int field, const QString &value);
    // Text given as UTF-8 bytes (the fast path for codes made in bulk).
    ModuleTableWriter &set(int field, const QByteArray &utf8);
    // Money or another value with two decimals, given in hundredths.
    ModuleTableWriter &setCents(int field, std::int64_t cents) { return set(field, Currency::fromRaw(cents * 100)); }

    // Writes the row and clears the values for the next one. Throws StorageError.
    void insert();
    std::int64_t rowCount() const { return m_rows; }

private:
    void bindConstants();

    std::optional<Statement> m_stmt;
    const TModuleClass *m_module = nullptr;
    QString m_table;
    QStringList m_columns;   // per field: the column, empty when dropped
    QList<int> m_position;   // per field: the bind position, 0 when dropped
    QList<QPair<int, QByteArray>> m_constants; // bind position -> UTF-8 text (dates), bound in place
    QList<int> m_zeroes;     // bind positions of StopFlag
    std::int64_t m_rows = 0;
};

// Sets fields of the rows of a module's master table whose `whereField` (a field name or a
// placeholder above) equals `whereValue`; fields the table lacks are skipped and the edit date is
// stamped with `now`. Returns the number of rows changed.
int updateModuleRows(Database &db, const AccountSetSchema &schema, const QString &moduleCode, const QString &whereField,
                     const QVariant &whereValue, const QVariantMap &values, const QString &now);

// The table spec of a module's master table and the module record; throws when either is missing.
const TableSpec &moduleTable(const AccountSetSchema &schema, const QString &moduleCode, const TModuleClass **module = nullptr);

}
