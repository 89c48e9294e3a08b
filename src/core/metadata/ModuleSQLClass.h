#pragma once

#include "core/metadata/RecordProperties.h"

#include <QString>

namespace tessaro {

// The table of a module table (1 = master, 2 = detail) with its statements and fixed condition.
// The three statements are composed by the query code when the metadata is built.
class TModuleSQLClass
{
public:
    int ModuleNo = 0;
    int TableNo = 0;
    QString TableName;
    QString SQLStatement;
    QString RefFieldSQLStatement;
    QString NullRefFieldSQLStatement;
    QString SQLCondition;
    QString Hint;

    static const PropertyTable<TModuleSQLClass> &properties();
};

}
