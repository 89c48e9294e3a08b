// Copying and cloning field records and the caption rule.
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

void ModuleRegistry::SetFieldCaption(TModuleFieldClass &field, const QString &caption) const
{
    field.FieldCaption = caption;
    // A reference is consulted only when the given caption is empty and RefModuleNo is positive;
    // otherwise the given caption stands, even if it is empty.
    if (!caption.isEmpty() || field.RefModuleNo <= 0)
        return;
    // Makes sure the referenced module's fields are loaded before the lookup; without that step
    // the lookup would find nothing.
    ensureModuleFields(field.RefModuleNo);
    if (const TModuleFieldClass *ref = GetModuleField(field.RefModuleNo, 1, field.keyNameInReferencedModule()))
        field.FieldCaption = ref->FieldCaption;
}

void ModuleRegistry::CopyModuleFieldProperties(const TModuleFieldClass &source, TModuleFieldClass &target) const
{
    // Copying a record onto itself does nothing.
    if (&source == &target)
        return;
    // Identity, position, caption, alias, image and sum source stay the target's own; every other
    // property comes from the source, RefModuleNo included.
    TModuleFieldClass::properties().copy(source, target,
                                         {"ModuleNo", "TableNo", "FieldName", "SerialNo", "FieldCaption",
                                          "RefTableAlias", "ImageIndex", "SumFromModuleNo"});
    // The caption goes through the rule, so an empty source caption falls back to the referenced
    // field's caption under the reference just copied.
    SetFieldCaption(target, source.FieldCaption);
}

std::unique_ptr<TModuleFieldClass> ModuleRegistry::CloneModuleField(const TModuleFieldClass &source)
{
    // Copy construction also carries over the cached key list and its snapshot.
    return std::make_unique<TModuleFieldClass>(source);
}

}
