#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::server {

class Database;

// The shape of one business table, derived from the assembled module metadata.
struct ColumnSpec
{
    QString name;
    QString sqlType; // a field data type: "int", "numeric(18,2)", "nvarchar(3072)", "datetime" ...
};

struct TableSpec
{
    QString name;
    QList<ColumnSpec> columns;
    QStringList keyColumns; // the primary key; empty for none
    QStringList indexColumns = {}; // columns with an index of their own

    const ColumnSpec *column(const QString &name) const;
};

// Brings the database to the given tables: creates missing tables with their primary key, adds
// missing columns to existing tables (existing columns and rows are kept; nothing is dropped).
// Declared types are written as given so that reads learn each column's data type. Returns one
// line per change made. Runs inside the caller's transaction. Throws on a name that is not a
// plain identifier.
QStringList syncTables(Database &db, const QList<TableSpec> &tables);

// True for names made of ASCII letters, digits and "_", not starting with a digit.
bool isPlainIdentifier(const QString &name);

}
