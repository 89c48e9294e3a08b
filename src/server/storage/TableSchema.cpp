/*
 * Brings a database's tables up to a list of TableSpecs without touching existing data. syncTables
 * first checks every name and type it will splice into SQL. It then creates a table that has no
 * columns yet, or adds the columns an existing table lacks, and finally creates one index per
 * listed index column. Existing columns are never changed or dropped, and one readable line is
 * returned per table created or column added.
 */
#include "server/storage/TableSchema.h"

#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <QSet>

#include <stdexcept>

namespace tessaro::server {

// Matches names ignoring case; the first match wins.
const ColumnSpec *TableSpec::column(const QString &n) const
{
    for (const ColumnSpec &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// 1 to 128 ASCII letters, digits or underscores, not starting with a digit, so the name goes
// between double quotes with nothing to escape.
bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 128 || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    for (QChar c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

namespace {

void requireIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw std::invalid_argument("not a plain identifier: " + name.toStdString());
}

// Up to 40 letters, digits, parentheses, commas and spaces, which admits "numeric(18,2)".
bool isPlainType(const QString &type)
{
    if (type.isEmpty() || type.size() > 40)
        return false;
    for (QChar c : type)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'('
              || c == u')' || c == u',' || c == u' '))
            return false;
    return true;
}

QSet<QString> existingColumns(Database &db, const QString &table)
{
    QSet<QString> cols;
    auto q = db.prepare(db.dialect().columnNamesQuery());
    q.bind(1, table);
    while (q.step())
        cols.insert(q.text(0).toLower());
    return cols;
}

}

QStringList syncTables(Database &db, const QList<TableSpec> &tables)
{
    QStringList changes;
    for (const TableSpec &t : tables) {
        requireIdentifier(t.name);
        for (const ColumnSpec &c : t.columns) {
            requireIdentifier(c.name);
            if (!isPlainType(c.sqlType))
                throw std::invalid_argument("not a plain column type: " + c.sqlType.toStdString());
        }
        for (const QString &k : t.keyColumns)
            if (!t.column(k))
                throw std::invalid_argument("key column missing from table " + t.name.toStdString() + ": " + k.toStdString());

        const QSet<QString> have = existingColumns(db, t.name);
        // A name that gives no columns is taken as a table that does not exist.
        if (have.isEmpty()) {
            QStringList defs;
            for (const ColumnSpec &c : t.columns)
                defs << QStringLiteral("\"%1\" %2").arg(c.name, db.dialect().columnType(c.sqlType));
            if (!t.keyColumns.isEmpty()) {
                QStringList keys;
                for (const QString &k : t.keyColumns)
                    keys << u'"' + k + u'"';
                defs << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(u','));
            }
            db.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t.name, defs.join(QStringLiteral(", "))).toUtf8().constData());
            changes << QStringLiteral("created table %1").arg(t.name);
            continue;
        }
        for (const ColumnSpec &c : t.columns) {
            if (have.contains(c.name.toLower()))
                continue;
            db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(t.name, c.name, db.dialect().columnType(c.sqlType)));
            changes << QStringLiteral("added column %1.%2").arg(t.name, c.name);
        }
    }
    // Columns that rows are looked up by (a document's parent, its partner).
    for (const TableSpec &t : tables)
        for (const QString &c : t.indexColumns)
            if (t.column(c) && isPlainIdentifier(c))
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_%2\" ON \"%1\"(\"%2\")").arg(t.name, c).toUtf8().constData());
    return changes;
}

}
