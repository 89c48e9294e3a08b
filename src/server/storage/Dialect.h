#pragma once

// Every piece of SQL the server writes that differs between database engines, in one place. The
// SQL text elsewhere in the server is portable (standard DML, "double-quoted" identifiers,
// coalesce, lower, LIMIT n, "?" parameters) or comes from here. A new engine implements this
// class; docs/storage.md lists each piece with the forms it takes.

#include <QString>
#include <QStringList>

namespace tessaro::sql {
class SqlDialect;
}

namespace tessaro::server {

class Dialect
{
public:
    virtual ~Dialect() = default;

    // The composer's dialect for module reads and reports (core/sql).
    virtual const sql::SqlDialect &composer() const = 0;

    // ---- transactions
    // Starts a write transaction that holds the write lock from its first statement.
    virtual QString beginWrite() const = 0;
    // Appended to a SELECT inside a write transaction whose rows the transaction then changes
    // from what it read (balances, stock, an audit flag): locks them where the engine locks rows.
    virtual QString lockRows() const = 0;

    // ---- statements
    // INSERT that leaves an existing row with the same key as it is. `columns` may be empty
    // (every column in table order); `values` is the VALUES list without parentheses.
    virtual QString insertOrIgnore(const QString &table, const QString &columns, const QString &values) const = 0;
    // A column that orders a table's rows by insertion (for tables without a key of their own).
    virtual QString insertionOrder() const = 0;
    // What a table read in insertion order needs among its column definitions (", " and the
    // definition); empty where insertionOrder() is built in.
    virtual QString insertionOrderColumn() const { return QString(); }
    // A tie-breaker in storage order for a table without such a column, after a column that
    // mostly orders it (rows of one second); insertion order for rows never updated.
    virtual QString storageOrder() const { return QStringLiteral("rowid"); }

    // ---- schema
    // A query with one parameter, a table name, giving the names of its columns in column 0.
    virtual QString columnNamesQuery() const = 0;
    // The declared type of a column of a field data type ("numeric(18,2)", "datetime" ...).
    virtual QString columnType(const QString &fieldDataType) const = 0;
    // A key column numbered by the database, as a column definition.
    virtual QString autoNumberKey(const QString &column) const = 0;
    // Triggers that stamp EditDate on inserts and updates of `table` and keep a tombstone row in
    // `tombstones` when a row is deleted (for synchronising clients). `keyColumns` are quoted.
    virtual QString stampTriggers(const QString &table, const QString &tombstones, const QStringList &keyColumns) const = 0;
    // A query with one parameter, a table name, giving per trigger on it its name and the
    // statement that puts it back after suspendTrigger().
    virtual QString triggersQuery() const = 0;
    virtual QString suspendTrigger(const QString &trigger, const QString &table) const = 0;
    // Tables of the engine's own catalogue, which a read from outside never names.
    virtual QStringList catalogTables() const = 0;

    // ---- expressions
    // a = b, ignoring the case of ASCII letters.
    virtual QString equalsIgnoringCase(const QString &a, const QString &b) const = 0;
    // Whole days from date-time `from` to `to` (stored "YYYY-MM-DD HH:NN:SS" texts), truncated.
    virtual QString daysBetween(const QString &from, const QString &to) const = 0;
    // The local date-time now as "YYYY-MM-DD HH:NN:SS".
    virtual QString localNowText() const = 0;

    // After rows were copied into `table` with their own key numbers: the statement that makes
    // the numbers the database gives next follow them (empty where that is automatic).
    virtual QString continueNumbering(const QString &table) const
    {
        Q_UNUSED(table);
        return QString();
    }

    // ---- settings
    // A setting for one large load in a single transaction (a bigger page cache); empty if none.
    virtual QString bulkLoadSetting() const = 0;
};

}
