#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleSQLClass.h"
#include "core/metadata/RecordProperties.h"

namespace tessaro {

// Sets every record property that has a column of the same name (ignoring ASCII case) from the
// row: an Integer property takes an integer column as it is, any other column as its text read
// as a number (0 when it holds none); a Boolean property takes a Boolean column as it is, any
// other column as its text ("", "0", "false" in any case and "否" are false); a text property
// takes the column's text. A null cell gives 0, false or the empty text. Columns without a
// property are ignored; integer-list properties are never filled.
void FillFromDataSetRow(TModuleClass &record, const DataSet &dataSet, int row);
void FillFromDataSetRow(TModuleFieldClass &record, const DataSet &dataSet, int row);
void FillFromDataSetRow(TModuleSQLClass &record, const DataSet &dataSet, int row);

namespace detail {
// The integer, Boolean and text readings of one cell, as the rule above gives them.
int cellAsInteger(const DataSet &dataSet, int row, int column);
bool cellAsBoolean(const DataSet &dataSet, int row, int column);
QString cellAsText(const DataSet &dataSet, int row, int column);

template<typename Record>
void fillFromRow(Record &record, const PropertyTable<Record> &table, const DataSet &dataSet, int row)
{
    if (row < 0 || row >= dataSet.rowCount())
        return;
    for (int c = 0; c < dataSet.fieldCount(); ++c) {
        const PropertyInfo<Record> *p = table.find(dataSet.field(c).name);
        if (!p)
            continue;
        switch (p->type) {
        case PropertyType::Integer: record.*(p->integer) = cellAsInteger(dataSet, row, c); break;
        case PropertyType::Boolean: record.*(p->boolean) = cellAsBoolean(dataSet, row, c); break;
        case PropertyType::Text: record.*(p->text) = cellAsText(dataSet, row, c); break;
        case PropertyType::IntegerList: break;
        }
    }
}
}

}
