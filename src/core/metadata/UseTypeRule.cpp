/*
 * Maps a field's use type code to the module text property named after it and writes the field
 * name into that property.
 */
#include "core/metadata/UseTypeRule.h"

#include "core/metadata/Vocabulary.h"

namespace tessaro {

QString *ModuleRoleProperty(TModuleClass &module, QStringView code)
{
    if (code.isEmpty() || code == FieldUseTypeCode::PrimaryKey)
        return nullptr;
    const auto *p = TModuleClass::properties().find(code.toString() + QLatin1String("Field"));
    if (!p || p->type != PropertyType::Text)
        return nullptr;
    // The pointer-to-member is applied to this module, so the result is usable only while module
    // lives.
    return &(module.*(p->text));
}

void SetUseTypeField(TModuleClass &module, const TModuleFieldClass &field)
{
    if (QString *property = ModuleRoleProperty(module, field.FieldUseTypeCode))
        *property = field.FieldName;
}

}
