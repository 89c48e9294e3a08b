/*
 * Applies one field row of system data to a field record. A by-name fill runs first, then the
 * numeric type columns are looked up as codes through the registry, and finally the caption rule
 * runs.
 */
#include "core/metadata/FieldRowRule.h"

#include "core/metadata/FillFromDataSetRow.h"

namespace tessaro {

void ApplyFieldRowRule(const ModuleRegistry &registry, TModuleFieldClass &f, const DataSet &rows, int row,
                       bool keepIdentity)
{
    // Identity is saved before the fill because FillFromDataSetRow overwrites every property whose
    // column the row has, ModuleNo and FieldName included.
    const int moduleNo = f.ModuleNo;
    const int tableNo = f.TableNo;
    const QString fieldName = f.FieldName;
    const int serialNo = f.SerialNo;
    FillFromDataSetRow(f, rows, row);
    if (keepIdentity) {
        f.ModuleNo = moduleNo;
        f.TableNo = tableNo;
        f.FieldName = fieldName;
        f.SerialNo = serialNo;
    }
    // present tells whether the row has the column at all; a missing column leaves the matching
    // code as it was, while a null cell reads as 0 and is still looked up.
    auto number = [&](const char *column, bool *present) {
        const int c = rows.fieldIndex(QString::fromLatin1(column));
        *present = c >= 0;
        return c >= 0 ? detail::cellAsInteger(rows, row, c) : 0;
    };
    bool present = false;
    const int dataType = number("FieldDataTypeNo", &present);
    if (present)
        f.FieldDataTypeCode = registry.DataTypeCode(dataType);
    const int controlType = number("ControlTypeNo", &present);
    if (present)
        f.ControlTypeCode = registry.ControlTypeCode(controlType);
    const int operatorType = number("OperatorTypeNo", &present);
    if (present)
        f.OperatorTypeCode = registry.OperatorTypeCode(operatorType);
    // Runs after the fill so that this row's RefModuleNo is in place; an empty caption then
    // borrows the referenced field's caption.
    registry.SetFieldCaption(f, f.FieldCaption);
    const int useType = number("FieldUseTypeNo", &present);
    if (present) {
        f.FieldUseTypeNo = useType;
        f.FieldUseTypeCode = registry.FieldUseTypeCode(useType);
    }
}

}
