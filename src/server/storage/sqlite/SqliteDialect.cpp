/*
 * Supplies the SQLite forms of the SQL fragments that the shared storage code asks its Dialect
 * for. Each method returns text for the caller to embed or run, and none touches a connection. One
 * shared instance serves every caller. stampTriggers builds its trigger bodies from localNowText,
 * so edit dates and tombstone dates carry the same local-time text.
 */
#include "server/storage/sqlite/SqliteDialect.h"

#include "core/sql/SqlDialect.h"
#include "server/storage/SqlIdentifier.h"

namespace tessaro::server {

// A function-local static, so it is built on first use, with thread-safe initialization under
// C++11, and then lives for the whole program.
const SqliteDialect &SqliteDialect::instance()
{
    static const SqliteDialect d;
    return d;
}

const sql::SqlDialect &SqliteDialect::composer() const
{
    return sql::SqlDialect::sqlite();
}

// IMMEDIATE takes the write lock when the transaction starts. A write that follows earlier reads
// then cannot fail with SQLITE_BUSY partway through the transaction.
QString SqliteDialect::beginWrite() const
{
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::lockRows() const
{
    // BEGIN IMMEDIATE already holds the whole database for the writer.
    return QString();
}

// Table and column names go in verbatim, so the caller quotes them. For example, ("T", "", "1,2")
// gives INSERT OR IGNORE INTO T VALUES (1,2), and ("T", "a,b", "1,2") gives INSERT OR IGNORE INTO
// T (a,b) VALUES (1,2).
QString SqliteDialect::insertOrIgnore(const QString &table, const QString &columns, const QString &values) const
{
    return QStringLiteral("INSERT OR IGNORE INTO %1%2 VALUES (%3)")
        .arg(table, columns.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(columns), values);
}

// Usable only on tables that have a rowid.
QString SqliteDialect::insertionOrder() const
{
    return QStringLiteral("rowid");
}

QString SqliteDialect::columnNamesQuery() const
{
    return QStringLiteral("SELECT name FROM pragma_table_info(?)");
}

QString SqliteDialect::columnType(const QString &fieldDataType) const
{
    // Declared as given: the affinity rules read it, and reads learn the field's type from it.
    return fieldDataType;
}

QString SqliteDialect::autoNumberKey(const QString &column) const
{
    // INTEGER PRIMARY KEY makes the column an alias of rowid, and AUTOINCREMENT keeps the numbers
    // of deleted rows from being handed out again.
    return quotedIdentifier(column) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

// For each key column such as Id, the insert trigger deletes the tombstone matching NEW's Id, so a
// re-inserted key loses its tombstone. The update trigger only restamps EditDate. The delete
// trigger records OLD's Id with the current time. The table and tombstone names sit inside literal
// double quotes rather than going through quotedIdentifier.
QString SqliteDialect::stampTriggers(const QString &table, const QString &tombstones, const QStringList &keyColumns) const
{
    QStringList keyCols, oldKeys, newMatch;
    for (const QString &k : keyColumns) {
        keyCols << quotedIdentifier(k);
        oldKeys << QStringLiteral("OLD.%1").arg(quotedIdentifier(k));
        newMatch << QStringLiteral("%1 = NEW.%1").arg(quotedIdentifier(k));
    }
    const QString now = localNowText();
    return QStringLiteral(
               "CREATE TRIGGER IF NOT EXISTS \"%2__stamp_insert\" AFTER INSERT ON \"%2\" BEGIN "
               "UPDATE \"%2\" SET EditDate = %4 WHERE rowid = NEW.rowid; "
               "DELETE FROM \"%1\" WHERE %5; END;"
               "CREATE TRIGGER IF NOT EXISTS \"%2__stamp_update\" AFTER UPDATE ON \"%2\" BEGIN "
               "UPDATE \"%2\" SET EditDate = %4 WHERE rowid = NEW.rowid; END;"
               "CREATE TRIGGER IF NOT EXISTS \"%2__tombstone\" AFTER DELETE ON \"%2\" BEGIN "
               "INSERT OR REPLACE INTO \"%1\" (%3, EditDate) VALUES (%6, %4); END;")
        .arg(tombstones, table, keyCols.join(u','), now, newMatch.join(QStringLiteral(" AND ")), oldKeys.join(u','));
}

QString SqliteDialect::triggersQuery() const
{
    return QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? ORDER BY name");
}

// The table argument is unused here. triggersQuery returns each trigger's CREATE text in its sql
// column, and that text can be run again to recreate a trigger dropped here.
QString SqliteDialect::suspendTrigger(const QString &trigger, const QString &) const
{
    return QStringLiteral("DROP TRIGGER %1").arg(quotedIdentifier(trigger));
}

QStringList SqliteDialect::catalogTables() const
{
    // Both names refer to the same schema table in SQLite, so both are listed.
    return {QStringLiteral("sqlite_master"), QStringLiteral("sqlite_schema")};
}

QString SqliteDialect::equalsIgnoringCase(const QString &a, const QString &b) const
{
    // NOCASE folds only ASCII letters.
    return QStringLiteral("%1 = %2 COLLATE NOCASE").arg(a, b);
}

QString SqliteDialect::daysBetween(const QString &from, const QString &to) const
{
    // Arguments are swapped on purpose, giving julianday(to) minus julianday(from). The CAST
    // truncates toward zero, so 1.75 days gives 1 and -1.75 gives -1.
    return QStringLiteral("CAST(julianday(%1) - julianday(%2) AS INTEGER)").arg(to, from);
}

QString SqliteDialect::localNowText() const
{
    // Local time, not UTC, to whole seconds.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
}

QString SqliteDialect::bulkLoadSetting() const
{
    // A negative cache_size counts KiB, so this asks for 262144 KiB, which is 256 MiB of page
    // cache.
    return QStringLiteral("PRAGMA cache_size = -262144");
}

}
