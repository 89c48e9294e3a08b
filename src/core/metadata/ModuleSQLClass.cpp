/*
 * Maps each SQL-record property name to its member in declared order, so dataset columns can be
 * matched to them and records copied. The table is built once, on first call, and shared by every
 * caller.
 */
#include "core/metadata/ModuleSQLClass.h"

namespace tessaro {

const PropertyTable<TModuleSQLClass> &TModuleSQLClass::properties()
{
    using P = PropertyInfo<TModuleSQLClass>;
    static const PropertyTable<TModuleSQLClass> table{
        P::of("ModuleNo", &TModuleSQLClass::ModuleNo),
        P::of("TableNo", &TModuleSQLClass::TableNo),
        P::of("TableName", &TModuleSQLClass::TableName),
        P::of("SQLStatement", &TModuleSQLClass::SQLStatement),
        P::of("RefFieldSQLStatement", &TModuleSQLClass::RefFieldSQLStatement),
        P::of("NullRefFieldSQLStatement", &TModuleSQLClass::NullRefFieldSQLStatement),
        P::of("SQLCondition", &TModuleSQLClass::SQLCondition),
        P::of("Hint", &TModuleSQLClass::Hint),
    };
    return table;
}

}
