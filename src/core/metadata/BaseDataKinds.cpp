// Leading fields of three kinds of base-data lists: the material kinds that read the material
// list (K1), component lists (K2) and process lists (K3).
#include "core/metadata/FieldAssembler.h"

#include "core/util/TextLists.h"

namespace tessaro {

namespace {
// One entry of a kind table; the namePrefix text is passed to the reference group as its name
// prefix, and an empty prefix adds nothing.
struct KindRow
{
    const char *module;
    const char *owner;        // material source type code (K1) or owner module (K2, K3)
    const char *namePrefix;   // K2 only
};

constexpr KindRow MaterialKinds[] = {
    {"frmPurchasedMaterial", "Purchase", ""},
    {"frmSelfMadeMaterial", "SelfMade", ""},
    {"frmOutsourcingMaterial", "Outsourcing", ""},
};
constexpr KindRow ComponentLists[] = {
    {"frmSelfMadeMaterialComponent", "frmSelfMadeMaterial", "SelfMade"},
    {"frmOutsourcingMaterialComponent", "frmOutsourcingMaterial", "Outsourcing"},
    {"frmGoodsComponent", "frmGoods", ""},
};
constexpr KindRow ProcessLists[] = {
    {"frmSelfMadeMaterialManufactureProcess", "frmSelfMadeMaterial", ""},
    {"frmOutsourcingMaterialManufactureProcess", "frmOutsourcingMaterial", ""},
    {"frmGoodsManufactureProcess", "frmGoods", ""},
};

// Returns the first row whose module code equals the module's code, or null; no code appears twice
// within a table.
template<std::size_t N>
const KindRow *kindOf(const TModuleClass &m, const KindRow (&rows)[N])
{
    for (const KindRow &row : rows) {
        if (m.ModuleCode == QLatin1String(row.module))
            return &row;
    }
    return nullptr;
}
}

// Returns false only when the module is not a material kind. When frmMaterial is missing it still
// returns true, so the caller does not fall back to the standard trio. The module is made to read
// the material list, and it joins the material's sub-module list at most once.
bool FieldAssembler::addMaterialSubModuleFields(Table &t)
{
    TModuleClass &m = t.module;
    const KindRow *kind = kindOf(m, MaterialKinds);
    if (!kind)
        return false;
    TModuleClass *material = moduleByCode("frmMaterial", m);
    if (!material)
        return true;
    m.DataSourceModuleNo = material->ModuleNo;
    if (!material->SubDataModuleNoList.contains(m.ModuleNo))
        material->SubDataModuleNoList.append(m.ModuleNo);

    // Every source-type number registered for the owner code is turned into a
    // MaterialSourceTypeNo=n term, joined with " or ". With two or more numbers the terms are
    // wrapped in parentheses. With no numbers the condition stays empty and the gap is reported.
    const QList<int> numbers = r.materialSourceTypes().numbers(QString(QLatin1String(kind->owner)));
    QString condition;
    for (int number : numbers)
        AppendWithSeparator(condition, u" or ", QStringLiteral("MaterialSourceTypeNo=%1").arg(number));
    if (numbers.size() > 1)
        condition = QLatin1Char('(') + condition + QLatin1Char(')');
    if (numbers.isEmpty())
        problem(m, QStringLiteral("material source type %1 is missing").arg(QLatin1String(kind->owner)));

    // The material list's table-1 SQL is copied except ModuleNo and TableNo, so the copy keeps
    // this module's identity. The source-type condition then replaces the copied condition. The
    // table name is taken from the SQL, so the kind reads the material table filtered by source
    // type.
    TModuleSQLClass *sql = r.AddModuleSQL(m.ModuleNo, 1);
    if (const TModuleSQLClass *source = r.GetModuleSQL(material->ModuleNo, 1))
        TModuleSQLClass::properties().copy(*source, *sql, {"ModuleNo", "TableNo"});
    sql->SQLCondition = condition;
    m.TableName = sql->TableName;

    // Every material field not yet present is copied. MaterialSourceTypeNo defaults to the first
    // matching number, so a new record satisfies the kind's own filter.
    for (const TModuleFieldClass *f : r.moduleFields(material->ModuleNo, 1)) {
        if (r.GetModuleField(m.ModuleNo, 1, f->FieldName))
            continue;
        TModuleFieldClass *copy = addCopy(t, *f);
        if (copy && copy->FieldName == QLatin1String("MaterialSourceTypeNo") && !numbers.isEmpty())
            copy->DefaultValue = QString::number(numbers.first());
    }
    return true;
}

// Columns follow this order: owner reference group (with the row's name prefix), material
// reference group, Quantity, then six referenced material fields. Both groups include key and
// code, are required and printed, and keep their name editable. A missing owner or material module
// drops only its own part, and the method still returns true.
bool FieldAssembler::addComponentListFields(Table &t)
{
    TModuleClass &m = t.module;
    const KindRow *kind = kindOf(m, ComponentLists);
    if (!kind)
        return false;
    auto group = [&](TModuleClass &ref, const QString &namePrefix) {
        ReferenceGroupOptions o;
        o.namePrefix = namePrefix;
        o.captionPrefix = ref.ModuleName;
        o.includeKey = true;
        o.includeCode = true;
        o.required = true;
        o.print = true;
        o.nameEditable = true;
        o.groupBy = false;
        addReferenceGroup(t, ref, o);
    };
    if (TModuleClass *owner = moduleByCode(kind->owner, m))
        group(*owner, QLatin1String(kind->namePrefix));
    TModuleClass *material = moduleByCode("frmMaterial", m);
    if (material)
        group(*material, QString());
    // Quantity is added even without the material list, but the referenced material fields need
    // it.
    addTemplateField(t, QStringLiteral("Quantity"));
    if (!material)
        return true;
    for (const char *name : {"MaterialSourceTypeName", "SupplierName", "BrandName", "Specification", "Price", "WasteRate"}) {
        TModuleFieldClass *f = addReferencedField(t, *material, QLatin1String(name));
        const QLatin1String n(name);
        // The source type, supplier and brand columns stay visible but are not offered for search.
        if (f && (n == QLatin1String("MaterialSourceTypeName") || n == QLatin1String("SupplierName")
                  || n == QLatin1String("BrandName")))
            f->SearchFlag = false;
    }
    return true;
}

// Columns follow this order: owner group, SerialNo, process group (name only, no key or code),
// Quantity, the process price when the process list exists, and the time unit and duration.
// Returns true whenever the module is a process list.
bool FieldAssembler::addProcessListFields(Table &t)
{
    TModuleClass &m = t.module;
    const KindRow *kind = kindOf(m, ProcessLists);
    if (!kind)
        return false;
    if (TModuleClass *owner = moduleByCode(kind->owner, m)) {
        ReferenceGroupOptions o;
        o.captionPrefix = owner->ModuleName;
        o.includeKey = true;
        o.includeCode = true;
        o.required = true;
        o.print = true;
        o.nameEditable = true;
        addReferenceGroup(t, *owner, o);
    }
    addTemplateField(t, QStringLiteral("SerialNo"));
    TModuleClass *process = moduleByCode("frmManufactureProcess", m);
    if (process) {
        ReferenceGroupOptions o;
        o.required = true;
        o.print = true;
        o.nameEditable = true;
        const ReferenceGroup g = addReferenceGroup(t, *process, o);
        // Recorded only when the group produced a name field; the module then takes that field's
        // key field name as its process key.
        if (g.name)
            m.ManufactureProcessNoField = g.name->KeyFieldName;
    }
    addTemplateField(t, QStringLiteral("Quantity"));
    if (process)
        addReferencedField(t, *process, QStringLiteral("ProcessPrice"));
    addTemplateField(t, QStringLiteral("ProcessTimeUnitName"));
    addTemplateField(t, QStringLiteral("ProcessTimeDuration"));
    return true;
}

}
