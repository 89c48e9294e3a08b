// Reference groups: the key, code and name of a referenced module (R1) and the SKU group (R2).
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/Vocabulary.h"

namespace tessaro {

// Adds up to three copies of ref's table-1 columns (key, code and name), named with namePrefix,
// and returns the ones added. ref's fields are assembled first. A ref with no key or a multi-field
// key yields an empty group and a problem.
FieldAssembler::ReferenceGroup FieldAssembler::addReferenceGroup(Table &t, TModuleClass &ref,
                                                                 const ReferenceGroupOptions &o)
{
    ReferenceGroup g;
    ensureAssembled(ref.ModuleNo);
    if (ref.PrimaryKeyField.isEmpty() || ref.PrimaryKeyFieldIsMulti) {
        problem(t.module, QStringLiteral("%1 has no single key for a reference group").arg(ref.ModuleCode));
        return g;
    }
    g.keyFieldName = o.namePrefix + ref.PrimaryKeyField;
    // With no captionPrefix the source's caption is kept; otherwise the caption is the prefix
    // followed by the given suffix.
    auto caption = [&](TModuleFieldClass &f, const TModuleFieldClass &source, const char *suffix) {
        r.SetFieldCaption(f, o.captionPrefix.isEmpty() ? source.FieldCaption
                                                        : o.captionPrefix + QString::fromUtf8(suffix));
    };
    if (o.includeKey) {
        if (const TModuleFieldClass *source = r.GetModuleField(ref.ModuleNo, 1, ref.PrimaryKeyField)) {
            g.key = addCopy(t, *source, g.keyFieldName);
            if (g.key) {
                g.key->ReadOnlyFlag = true;
                caption(*g.key, *source, "序号");
            }
        }
    }
    // Turns a copy into a display column for ref. It remembers the source column in OriFieldName
    // and the group's key column in KeyFieldName, and is searched by equality. Its data type and
    // use type are cleared.
    auto display = [&](TModuleFieldClass &f, const TModuleFieldClass &source, const QString &refField,
                       const char *suffix) {
        f.FieldDataTypeCode.clear();
        r.setFieldUseType(f, QString());
        f.IsUnique = false;
        f.ReportVisibleFlag = true;
        f.SearchFlag = true;
        f.OperatorTypeCode = OperatorTypeCode::Equal;
        f.OriFieldName = refField;
        f.KeyFieldName = g.keyFieldName;
        f.RefModuleNo = ref.ModuleNo;
        f.PrintFlag = o.print;
        caption(f, source, suffix);
    };
    // The code column is a read-only combo box, not required, and grouped when the options ask for
    // it.
    if (o.includeCode) {
        const TModuleFieldClass *source = ref.PrimaryCodeField.isEmpty()
                                              ? nullptr
                                              : r.GetModuleField(ref.ModuleNo, 1, ref.PrimaryCodeField);
        if (!source) {
            problem(t.module, QStringLiteral("%1 has no code field for a reference group").arg(ref.ModuleCode));
        } else if ((g.code = addCopy(t, *source, o.namePrefix + ref.PrimaryCodeField))) {
            g.code->ReadOnlyFlag = true;
            g.code->EditFlag = false;
            g.code->RequiredFlag = false;
            g.code->ControlTypeCode = ControlTypeCode::ComboBox;
            g.code->GroupByFlag = o.groupBy;
            display(*g.code, *source, ref.PrimaryCodeField, "编号");
        }
    }
    const TModuleFieldClass *source = ref.PrimaryNameField.isEmpty()
                                          ? nullptr
                                          : r.GetModuleField(ref.ModuleNo, 1, ref.PrimaryNameField);
    // A missing name field is recorded as a problem, but any key and code columns already added
    // stay.
    if (!source) {
        problem(t.module, QStringLiteral("%1 has no name field for a reference group").arg(ref.ModuleCode));
    } else if ((g.name = addCopy(t, *source, o.namePrefix + ref.PrimaryNameField))) {
        // The name column is a pop-up box, editable only when nameEditable is set; whether it is
        // required follows the options.
        g.name->ReadOnlyFlag = !o.nameEditable;
        g.name->EditFlag = true;
        g.name->RequiredFlag = o.required;
        g.name->ControlTypeCode = ControlTypeCode::PopUpBox;
        display(*g.name, *source, ref.PrimaryNameField, "名称");
    }
    return g;
}

// Adds the SKU column and records its module and key field as the detail's use key. Then, for each
// key field of the SKU module, it finds the table-1 reference field keyed by it and adds a printed
// reference group for that referenced module.
void FieldAssembler::addSkuGroup(Table &t, bool withKeyFields, bool uniqueCodes)
{
    TModuleClass &m = t.module;
    if (TModuleFieldClass *sku = addTemplateField(t, QStringLiteral("SKU"))) {
        sku->PrintFlag = true;
        m.DetailUseKeyModuleNo = sku->RefModuleNo;
        m.DetailUseKeyField = sku->KeyFieldName;
    }
    if (uniqueCodes) {
        if (TModuleFieldClass *code = addTemplateField(t, QStringLiteral("UniqueCode")))
            code->PrintFlag = true;
    }
    TModuleClass *skuModule = moduleByNo(m.DetailUseKeyModuleNo, m, "SKU module");
    if (!skuModule)
        return;
    bool uniqueCodeEnabledAdded = false;
    const QStringList keys = skuModule->primaryKeyFields();
    for (const QString &key : keys) {
        const TModuleFieldClass *keyed = r.FindFieldByKeyFieldName(skuModule->ModuleNo, 1, key);
        if (!keyed || keyed->RefModuleNo <= 0) {
            problem(m, QStringLiteral("%1 has no reference field keyed by %2").arg(skuModule->ModuleCode, key));
            continue;
        }
        TModuleClass *ref = moduleByNo(keyed->RefModuleNo, m, "reference of the SKU module");
        if (!ref)
            continue;
        // Only the GoodsNo key gets a code column, grouping and a searchable name; other keys get
        // a name column that is not searched.
        const bool goods = key == QLatin1String("GoodsNo");
        ReferenceGroupOptions o;
        o.includeKey = withKeyFields;
        o.includeCode = goods;
        o.groupBy = goods;
        o.print = true;
        const ReferenceGroup g = addReferenceGroup(t, *ref, o);
        if (g.name)
            g.name->SearchFlag = goods;
        // UniqueCodeEnabled is added once, from the first referenced module whose table 1 has it.
        if (uniqueCodes && !uniqueCodeEnabledAdded && fieldOf(*ref, 1, QStringLiteral("UniqueCodeEnabled"))) {
            addReferencedField(t, *ref, QStringLiteral("UniqueCodeEnabled"));
            uniqueCodeEnabledAdded = true;
        }
    }
}

}
