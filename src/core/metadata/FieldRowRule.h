#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

// One field row of the system data ("frmModuleField" or a field template) into a field record:
// every same-named property is filled from the row; FieldDataTypeCode, ControlTypeCode,
// OperatorTypeCode and FieldUseTypeCode become the codes of the row's FieldDataTypeNo,
// ControlTypeNo, OperatorTypeNo and FieldUseTypeNo (empty for an operator number below 1 and
// for use type 0); the caption follows the caption rule from the row's FieldCaption. A field
// that is already in the store keeps its identity (ModuleNo, TableNo, FieldName, SerialNo).
void ApplyFieldRowRule(const ModuleRegistry &registry, TModuleFieldClass &field, const DataSet &rows, int row,
                       bool keepIdentity);

}
