#include "server/basedata/AccountSetExtras.h"

#include "server/storage/SqliteDb.h"

namespace tessaro::server::AccountSetExtras {

void ensure(SqliteDb &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS UserTableField ("
            " TableName varchar(255) NOT NULL, FieldName varchar(255) NOT NULL, FieldDataType varchar(64) NOT NULL,"
            " CreatorNo int, CreateDate datetime, PRIMARY KEY (TableName, FieldName));"
            "CREATE TABLE IF NOT EXISTS OperationLog ("
            " OperationLogNo INTEGER PRIMARY KEY AUTOINCREMENT, LogDate datetime NOT NULL, EmployeeNo int NOT NULL,"
            " ModuleNo int NOT NULL, OperationContent nvarchar(3072) NOT NULL, Peer varchar(255));"
            "CREATE INDEX IF NOT EXISTS OperationLog_LogDate ON OperationLog(LogDate);");
}

QList<ColumnSpec> userFields(SqliteDb &db, const QString &table)
{
    QList<ColumnSpec> out;
    auto q = db.prepare("SELECT FieldName, FieldDataType FROM UserTableField WHERE lower(TableName) = lower(?) ORDER BY rowid");
    q.bind(1, table);
    while (q.step())
        out.append({q.text(0), q.text(1)});
    return out;
}

QString userFieldType()
{
    return QStringLiteral("nvarchar(3072)");
}

}
