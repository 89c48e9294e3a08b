#pragma once

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QString>
#include <QStringView>

namespace tessaro {

// The module property that a field use type names: FieldUseTypeCode + "Field" when the module
// record has such a text property ("Quantity" -> QuantityField); none for "PrimaryKey" and for
// codes without a property.
QString *ModuleRoleProperty(TModuleClass &module, QStringView fieldUseTypeCode);

// The use-type rule: a field with a use type other than "PrimaryKey" writes its name into the
// module property of its use type. Master and detail fields write into the same properties, so
// the field applied last wins (the detail derivation runs after the master one).
void SetUseTypeField(TModuleClass &module, const TModuleFieldClass &field);

}
