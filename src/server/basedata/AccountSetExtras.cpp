/*
 * Creates the account set's user-field and operation-log tables when they are missing, and reads a
 * table's user-defined fields. Column types, the auto-number key and the optional insertion-order
 * column all come from the database dialect, so one statement text fits each backend.
 */
#include "server/basedata/AccountSetExtras.h"

#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

namespace tessaro::server::AccountSetExtras {

void ensure(Database &db)
{
    const Dialect &d = db.dialect();
    // The placeholders are dialect types: %1 and %2 are varchars, %3 int and %4 datetime. %5 is
    // OperationLogNo as an auto-number key, %6 the long content text, and %7 the insertion-order
    // column when the dialect has one.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS UserTableField ("
                           " TableName %1 NOT NULL, FieldName %1 NOT NULL, FieldDataType %2 NOT NULL,"
                           " CreatorNo %3, CreateDate %4, %7PRIMARY KEY (TableName, FieldName));"
                           "CREATE TABLE IF NOT EXISTS OperationLog ("
                           " %5, LogDate %4 NOT NULL, EmployeeNo %3 NOT NULL,"
                           " ModuleNo %3 NOT NULL, OperationContent %6 NOT NULL, Peer %1);"
                           "CREATE INDEX IF NOT EXISTS OperationLog_LogDate ON OperationLog(LogDate);")
                .arg(d.columnType(QStringLiteral("varchar(255)")), d.columnType(QStringLiteral("varchar(64)")),
                     d.columnType(QStringLiteral("int")), d.columnType(QStringLiteral("datetime")),
                     d.autoNumberKey(QStringLiteral("OperationLogNo")), d.columnType(QStringLiteral("nvarchar(3072)")),
                     d.insertionOrderColumn().isEmpty() ? QString() : d.insertionOrderColumn() + QStringLiteral(", ")));
}

QList<ColumnSpec> userFields(Database &db, const QString &table)
{
    QList<ColumnSpec> out;
    // The table name matches without regard to case, and fields come back in the order they were
    // added.
    auto q = db.prepare(QStringLiteral("SELECT FieldName, FieldDataType FROM UserTableField WHERE lower(TableName) = lower(?) ORDER BY %1")
                            .arg(db.dialect().insertionOrder()));
    q.bind(1, table);
    while (q.step())
        out.append({q.text(0), q.text(1)});
    return out;
}

QString userFieldType()
{
    // Every user-defined field gets this same type.
    return QStringLiteral("nvarchar(3072)");
}

}
