/*
 * Reads single cells as integer, Boolean or text for the by-name record fill, and binds the fill
 * template to the property table of each of the three record types. Each reader checks for null
 * first. It uses the typed accessor when the column kind matches and otherwise converts the cell's
 * key text.
 */
#include "core/metadata/FillFromDataSetRow.h"

#include "core/util/TextConversions.h"

#include <limits>

namespace tessaro {

namespace detail {

int cellAsInteger(const DataSet &dataSet, int row, int column)
{
    if (dataSet.isNull(row, column))
        return 0;
    const FieldKind kind = dataSet.kind(column);
    if (kind == FieldKind::Int32 || kind == FieldKind::Int64) {
        const std::int64_t v = dataSet.integerValue(row, column);
        // A 64-bit value outside int range reads as 0 rather than being truncated, so 3000000000
        // in a bigint column gives 0.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return 0;
        return int(v);
    }
    // Any other column kind, such as text or Float64, is read through its key text and TextToInt.
    return TextToInt(dataSet.keyText(row, column));
}

bool cellAsBoolean(const DataSet &dataSet, int row, int column)
{
    if (dataSet.isNull(row, column))
        return false;
    if (dataSet.kind(column) == FieldKind::Bool)
        return dataSet.boolValue(row, column);
    return TextToBool(dataSet.keyText(row, column));
}

QString cellAsText(const DataSet &dataSet, int row, int column)
{
    if (dataSet.isNull(row, column))
        return QString();
    // Only Text columns use the text accessor; other kinds give their key text.
    if (dataSet.kind(column) == FieldKind::Text)
        return dataSet.text(row, column);
    return dataSet.keyText(row, column);
}

}

void FillFromDataSetRow(TModuleClass &record, const DataSet &dataSet, int row)
{
    // Each overload hands over its type's static property table, so only properties named in that
    // type's property macro can be filled.
    detail::fillFromRow(record, TModuleClass::properties(), dataSet, row);
}

void FillFromDataSetRow(TModuleFieldClass &record, const DataSet &dataSet, int row)
{
    detail::fillFromRow(record, TModuleFieldClass::properties(), dataSet, row);
}

void FillFromDataSetRow(TModuleSQLClass &record, const DataSet &dataSet, int row)
{
    detail::fillFromRow(record, TModuleSQLClass::properties(), dataSet, row);
}

}
