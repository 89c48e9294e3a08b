#pragma once

#include "core/data/FieldDef.h"
#include "core/sql/ColumnAllowList.h"
#include "core/sql/SqlDialect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tessaro {
class DataSet;
class ModuleRegistry;
class TModuleClass;
class TModuleFieldClass;
}

namespace tessaro::sql {

// The two forms of a module table's statement. The reference form joins every referenced
// module table and returns the display values of the referenced records; the null-reference
// form joins nothing of them and returns each display column as a typed NULL placeholder, which
// the client fills from its base-data library (row completion).
enum class StatementForm : std::uint8_t { NullReference, Reference };

// Line break between the clauses of a composed statement.
inline constexpr QLatin1String StatementLineBreak("\r\n");

struct ModuleQueryOptions
{
    // Schema that holds the tables of system modules (numbered 9999 or below); empty when they
    // are in the same schema as the business tables. The server attaches its system database
    // under this name (SQLite) or keeps the system tables in this schema (PostgreSQL).
    QString systemSchema = QStringLiteral("sys");
};

// One join of a statement (the join memo of one composition).
struct StatementJoin
{
    QString clause;    // "left join ... on ..." in the dialect
    QString path;      // the qualified key fields that lead to it (placeholders: the clause)
    QString alias;
    int moduleNo = 0;  // referenced module; 0 for the placeholder tables
};

// How one field of the module table is selected.
struct FieldSelect
{
    QString expression;       // SQL of the value (a column, an expression or a placeholder)
    QString dataType;
    bool placeholder = false; // a typed NULL or constant (display column in null-reference form)
    QStringList keyColumns;   // a reference field's key columns (SQL) ...
    QStringList keyNames;     // ... and their names
};

// The statement of one module table in one form, with everything a reader needs besides the
// text: the columns an outside condition, field list or ordering may name, the data type of
// every result column, and the columns that must never leave the server in the clear.
struct ComposedStatement
{
    int moduleNo = 0;
    int tableNo = 0;
    StatementForm form = StatementForm::NullReference;
    bool valid = false;       // false when the module table is unknown or has no table name

    QString alias;            // "a" for table 1, "b" for table 2
    QString tableName;        // the SQL record's TableName as stored (a plain name or a FROM clause)
    bool subQueryTable = false;  // TableName is a FROM clause of its own (reports)
    QString plainList;        // the plain columns, comma-joined, in the dialect
    QStringList items;        // reference / placeholder items, then the aliased items
    QStringList aliasedItems; // the aliased items alone (for the plain statement)
    QString selectList;       // what follows "select"
    QString fromClause;       // table, alias and joins (everything after " from ")
    QString statement;        // "select " + selectList + line break + " from " + fromClause
    QString plainStatement;   // the SQLStatement of the record (plain columns, no joins)
    QList<StatementJoin> joins;

    // The columns outside texts may name: stored columns under their table alias, display
    // columns (reference form) and computed columns under their own name with the expression
    // they stand for. Secret columns are never in it.
    ColumnAllowList columns;
    // Result column name (lower case) -> field data type code, for typing the reply.
    QHash<QString, QString> resultTypes;
    // Result columns holding secrets (fields shown as "PasswordText"): sent masked.
    QStringList secretColumns;
    // The alias each reference field's chain ends in (FieldName -> RefTableAlias), for the build.
    QHash<QString, QString> referenceAliases;
    // Every field of the module table by lower-cased FieldName.
    QHash<QString, FieldSelect> fieldSelects;
    // The module's fixed condition (SQLCondition) in the dialect, literals written in; "" when none.
    QString fixedCondition;
    // True when the FROM clause holds the condition slot "%s" (the reader's condition goes
    // there); slotColumns are the columns a condition may name inside the slot.
    bool hasConditionSlot = false;
    ColumnAllowList slotColumns;
};

// What a reference field resolves to: the chain's final field and the alias of its table.
struct ReferenceTarget
{
    const TModuleFieldClass *finalField = nullptr;  // none when the chain does not resolve
    const TModuleClass *finalModule = nullptr;
    QString keyName;          // the column read in the final module's table
    QString dataType;         // its data type ("" when unknown)
};

// Composes the statements of module tables from the module metadata, for one SQL dialect.
// Reading only: the registry is not changed (the build hook records the join aliases).
class ModuleQueryComposer
{
public:
    ModuleQueryComposer(const ModuleRegistry &registry, const SqlDialect &dialect, ModuleQueryOptions options = {});

    const SqlDialect &dialect() const { return m_dialect; }
    const ModuleRegistry &registry() const { return m_registry; }
    const ModuleQueryOptions &options() const { return m_options; }

    ComposedStatement compose(int moduleNo, int tableNo, StatementForm form) const;

    // The client-side column definitions of the display and temporary columns of a module
    // table whose key fields are all columns of `dataset` (and that the dataset lacks).
    QList<FieldDef> clientColumns(int moduleNo, int tableNo, const DataSet &dataset) const;

    // The table of a module as the dialect writes it; system modules' tables in the system schema.
    QString moduleTable(const TModuleClass &module, const QString &tableName) const;
    QString moduleTable(int moduleNo, int tableNo) const;

    // The typed placeholder for data type `type` and value `value`: its expression, and the join
    // that provides it (placeholder tables "TempTable", "TempTableCheckBox", "TempTableInteger").
    struct Placeholder
    {
        QString expression;
        QString join;
        QString alias;
    };
    Placeholder placeholder(const QString &type, const QString &value) const;

    // Follows a reference field's chain (referenced module, key name; next step while that
    // module's field of that name is itself a reference; a module seen twice stops the walk).
    ReferenceTarget referenceTarget(const TModuleFieldClass &field) const;

    // A trusted metadata expression (OriFieldName, SQLCondition, written in the portable form of
    // the condition grammar) in the dialect, with its literals written in. `columns` types the
    // columns when given; names outside it are still accepted. Empty on a text the grammar
    // refuses; `error` then tells why.
    QString expression(const QString &text, const ColumnAllowList *columns = nullptr, QString *error = nullptr) const;
    QString conditionExpression(const QString &text, const ColumnAllowList *columns = nullptr,
                                QString *error = nullptr) const;

    // The partner key of a document for a union of documents: for "WarehouseNo", "SupplierNo"
    // and "CustomerNo" the module's WarehouseNoField, SupplierNoField or CustomerNoField
    // qualified by `alias`, or a NULL integer when the module has no such field; nullopt for any
    // other key.
    std::optional<QString> partnerKeyExpression(const TModuleClass &module, QStringView key, const QString &alias) const;

    // "alias"."name", or "name" when the alias is empty. A name that already carries an alias
    // ("b.GoodsNo") keeps it.
    QString qualified(const QString &alias, const QString &name) const;

private:
    const ModuleRegistry &m_registry;
    const SqlDialect &m_dialect;
    ModuleQueryOptions m_options;
};

// ---- list helpers (texts of the condition grammar, as the client sends them)

// Each name of a comma list prefixed by alias + "."; with `asNames`, the i-th item gets
// " as " + the i-th name of that list when it differs.
QString QualifiedFieldList(const QString &alias, const QString &fieldList, const QString &asNames = QString());
// alias1.f=alias2.f for each name of the comma list, joined by " and ".
QString JoinCondition(const QString &alias1, const QString &alias2, const QString &fieldList);

// A plain identifier: ASCII letters, digits and "_", not starting with a digit.
bool isPlainName(QStringView text);
// "alias.name" or "name" of plain identifiers.
bool isColumnName(QStringView text);

}
