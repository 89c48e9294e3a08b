#pragma once

#include "server/storage/TableSchema.h"

#include <QList>
#include <QString>

namespace tessaro::server {

class Database;

// Tables of an account set that the base-data writes keep besides the business tables:
//   UserTableField - the user-defined fields added to business tables (ServerModuleTableAddField);
//                    the columns themselves live in the business tables, which an upgrade only
//                    ever widens, so they stay;
//   OperationLog   - one line per logged operation (ServerSaveOperationLog).
namespace AccountSetExtras {

// Creates the tables when missing.
void ensure(Database &db);

// The user-defined fields of a business table.
QList<ColumnSpec> userFields(Database &db, const QString &table);

// The data type of user-defined fields.
QString userFieldType();

}

}
