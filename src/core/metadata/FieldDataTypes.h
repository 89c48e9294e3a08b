#pragma once

#include "core/data/FieldDef.h"

#include <QString>

namespace tessaro {

// The dataset column the client gives a field data type when it defines a column of its own
// (display and temporary columns): "tinyint" and "smallint" small integers and "int" integers
// (32-bit), "bigint" 64-bit, "date" and "datetime" date-times, "bit" Boolean, "numeric(18,1)",
// "numeric(18,2)", "numeric(4,2)", "numeric(18,3)" decimals of 1, 2, 2 and 3 places (exact
// amounts), "numeric(22,16)" 16 places, "varchar(255)", "char(8)", "nvarchar(3072)" and
// "nchar(8)" texts of 4000 characters; any other type text gives a 32-bit integer column.
FieldDef ClientColumnDef(const QString &name, const QString &fieldDataTypeCode);

}
