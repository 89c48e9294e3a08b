// Field assembly of base-data lists (table 1): selection flag, kind-specific leading fields
// (material kinds, component and process lists, stock lists, or the key/code/name trio), the
// server rows, the record-keeping fields of business lists and the last-selection time.
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
// True for exactly two module codes; those language lists get neither the selection flag nor the
// last-selection time.
bool isLanguageModule(const TModuleClass &m)
{
    return m.ModuleCode == QLatin1String("frmSystemLanguage") || m.ModuleCode == QLatin1String("frmUserLanguage");
}
// Compares the module code with each listed code in turn; an empty list gives false.
bool codeIn(const TModuleClass &m, std::initializer_list<const char *> codes)
{
    for (const char *c : codes) {
        if (m.ModuleCode == QLatin1String(c))
            return true;
    }
    return false;
}
}

// Steps run in column order: selection flag, kind-specific leading fields, server rows,
// record-keeping fields, selection time. Each record-keeping field is first looked up with
// GetModuleField, so a field that server rows or copied material fields already supplied is not
// added twice.
void FieldAssembler::assembleBaseData(TModuleClass &m)
{
    // Every field built here goes to table 1 of the module.
    Table t{m, 1};
    const bool language = isLanguageModule(m);
    if (!language) {
        // Marked temporary, so it holds a per-row tick rather than a stored value.
        if (TModuleFieldClass *f = addNew(t, QStringLiteral("CheckedFlag"))) {
            f->FieldDataTypeCode = QStringLiteral("bit");
            f->ColumnWidth = 56;
            r.SetFieldCaption(*f, QStringLiteral("选择"));
            f->IsTempField = true;
        }
    }
    // Each kind helper returns true when the module is of its kind, so the short circuit runs at
    // most one of them. For frmGoodsComponent the material helper returns false and the component
    // helper returns true, so evaluation stops there. Only when none matches are the inventory
    // fields or the key/code/name trio added. The trio is skipped when the server rows already
    // carry a primary-key field, so the key is not doubled.
    if (!addMaterialSubModuleFields(t) && !addComponentListFields(t) && !addProcessListFields(t)) {
        if (ModuleRegistry::isInventoryModuleCode(m.ModuleCode))
            addInventoryFields(t);
        else if (!serverRowsHaveUseType(m.ModuleNo, 1, FieldUseTypeCode::PrimaryKey))
            addStandardTrio(t);
    }
    addServerRows(t);
    // System modules get no remark, stop flag or create/edit dates.
    if (!isSystemModule(m)) {
        if (!r.GetModuleField(m.ModuleNo, 1, QStringLiteral("Remark"))) {
            if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("Remark"))) {
                f->ColumnWidth = 152;
                f->KeyFieldNameTableAlias = QStringLiteral("a");
            }
        }
        if (!r.GetModuleField(m.ModuleNo, 1, QStringLiteral("StopFlag"))) {
            if (TModuleFieldClass *f = addNew(t, QStringLiteral("StopFlag"))) {
                // Only the employee list shows the stop flag and lets it be edited, with its own
                // caption; every other list keeps it hidden and not editable.
                const bool employee = m.ModuleCode == QLatin1String("frmEmployee");
                f->FieldDataTypeCode = QStringLiteral("bit");
                f->ColumnWidth = 48;
                f->EditFlag = employee;
                f->VisibleFlag = employee;
                r.SetFieldCaption(*f, employee ? QStringLiteral("离职") : QStringLiteral("停用"));
                f->ControlTypeCode = ControlTypeCode::CheckBox;
                f->OperatorTypeCode = OperatorTypeCode::Equal;
            }
        }
        // Both dates come from their own templates with the same width, and each is skipped when
        // table 1 already has it.
        for (const char *name : {"CreateDate", "EditDate"}) {
            if (r.GetModuleField(m.ModuleNo, 1, QString(QLatin1String(name))))
                continue;
            if (TModuleFieldClass *f = addTemplateField(t, QLatin1String(name)))
                f->ColumnWidth = 120;
        }
    }
    // A material kind has the selection time already among the fields copied from the material list.
    if (!language && !r.GetModuleField(m.ModuleNo, 1, QStringLiteral("SelectDatetime"))) {
        if (TModuleFieldClass *f = addNew(t, QStringLiteral("SelectDatetime"))) {
            f->ColumnWidth = 120;
            r.SetFieldCaption(*f, QStringLiteral("最近选择时间"));
            f->FieldDataTypeCode = QStringLiteral("datetime");
            f->IsTempField = true;
            f->ReadOnlyFlag = true;
            f->VisibleFlag = false;
            // An empty use type keeps this helper column from being taken for any role field.
            r.setFieldUseType(*f, QString());
        }
    }
}

// Fields follow column order: warehouse reference group, then goods SKU or material reference,
// stock quantity and amount, two limits, and two pending quantities. A missing warehouse list is
// reported through problem, and the remaining fields are still added.
void FieldAssembler::addInventoryFields(Table &t)
{
    TModuleClass &m = t.module;
    const QString useType = m.ModuleUseTypeCode;
    TModuleClass *warehouse = r.WarehouseModuleOfUseType(useType);
    if (!warehouse) {
        problem(m, QStringLiteral("no warehouse list for use type %1").arg(useType));
    } else {
        // Called before the group is read, since the group is built from the warehouse module's
        // own fields and keys.
        ensureAssembled(warehouse->ModuleNo);
        ReferenceGroupOptions o;
        o.includeKey = true;
        o.print = true;
        const ReferenceGroup g = addReferenceGroup(t, *warehouse, o);
        // Recorded on the module so that document assembly can find the warehouse key of a parent
        // list, for example when it copies partner fields or looks for the warehouse name of an
        // allocation parent.
        m.WarehouseNoField = g.keyFieldName;
    }
    // Goods lists get the SKU group and material lists a reference group of the detail module;
    // other use types get neither.
    if (useType == ModuleUseTypeCode::Goods) {
        addSkuGroup(t, true, false);
    } else if (useType == ModuleUseTypeCode::Material) {
        if (TModuleClass *material = moduleByNo(m.DetailUseModuleNo, m, "detail module")) {
            ReferenceGroupOptions o;
            o.includeKey = true;
            o.includeCode = true;
            o.groupBy = true;
            o.print = true;
            addReferenceGroup(t, *material, o);
        }
    }
    // Stock quantity is shown bold and read-only and is searchable with a greater-or-equal
    // operator, so a search gives rows with at least the entered stock.
    if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("Quantity"))) {
        r.SetFieldCaption(*f, QStringLiteral("库存数量"));
        r.setFieldUseType(*f, QStringLiteral("InventoryQuantity"));
        f->ColumnWidth = 72;
        f->ReadOnlyFlag = true;
        f->PrintFlag = false;
        f->EditFlag = false;
        f->RequiredFlag = false;
        f->BoldFlag = true;
        f->SearchFlag = true;
        f->OperatorTypeCode = OperatorTypeCode::GreaterOrEqual;
    }
    if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("Amount"))) {
        r.SetFieldCaption(*f, QStringLiteral("库存金额"));
        f->ColumnWidth = 80;
        f->ReadOnlyFlag = true;
        f->EditFlag = false;
        f->FinanceFieldFlag = true;
    }
    // May be null; then both limits are built from the Quantity template.
    TModuleClass *item = r.GetModuleByNo(m.DetailUseModuleNo);
    const struct
    {
        const char *name;
        const char *caption;
    } limits[] = {{"MinQuantityLimit", "库存数量下限"}, {"MaxQuantityLimit", "库存数量上限"}};
    for (const auto &limit : limits) {
        const QString name = QLatin1String(limit.name);
        TModuleFieldClass *f = nullptr;
        // When the item module's table 1 has the limit field, it is referenced with that field's
        // properties. Otherwise the Quantity template is cloned under the limit name and given its
        // own caption.
        if (item && fieldOf(*item, 1, name)) {
            f = addReferencedField(t, *item, name);
        } else if ((f = addTemplateField(t, QStringLiteral("Quantity"), name))) {
            r.SetFieldCaption(*f, QString::fromUtf8(limit.caption));
        }
        if (f) {
            // Editable exactly when not read-only, whichever path produced the field.
            f->EditFlag = !f->ReadOnlyFlag;
            f->BoldFlag = false;
            f->SumFlag = false;
        }
    }
    const struct
    {
        const char *name;
        const char *caption;
    } pending[] = {{"WillOffQuantity", "待出库的数量"}, {"WillToQuantity", "待入库的数量"}};
    // Both pending quantities are display-only: read-only, with no use type, printing, search or
    // operator.
    for (const auto &p : pending) {
        if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("Quantity"), QLatin1String(p.name))) {
            r.SetFieldCaption(*f, QString::fromUtf8(p.caption));
            r.setFieldUseType(*f, QString());
            f->ColumnWidth = 80;
            f->ReadOnlyFlag = true;
            f->EditFlag = false;
            f->RequiredFlag = false;
            f->BoldFlag = false;
            f->PrintFlag = false;
            f->SearchFlag = false;
            f->OperatorTypeCode.clear();
        }
    }
}

// Names come from the table name: with TableName "Color" the fields are ColorNo, ColorCode and
// ColorName, followed by one name column per extra language.
void FieldAssembler::addStandardTrio(Table &t)
{
    TModuleClass &m = t.module;
    const QString table = m.TableName;
    const QString name = m.ModuleName;
    const bool systemParameter = m.ModuleCode == QLatin1String("frmSystemParameter");
    if (TModuleFieldClass *f = addNew(t, table + QLatin1String("No"))) {
        // The record-number type falls back to int when the module sets none.
        f->FieldDataTypeCode = m.ModuleRecordNoDataTypeCode.isEmpty() ? QStringLiteral("int")
                                                                      : m.ModuleRecordNoDataTypeCode;
        r.setFieldUseType(*f, FieldUseTypeCode::PrimaryKey);
        r.SetFieldCaption(*f, name + QStringLiteral("序号"));
    }
    if (TModuleFieldClass *f = addNew(t, table + QLatin1String("Code"))) {
        f->FieldDataTypeCode = QStringLiteral("varchar(255)");
        r.setFieldUseType(*f, FieldUseTypeCode::PrimaryCode);
        r.SetFieldCaption(*f, name + QStringLiteral("编号"));
        f->VisibleFlag = true;
        f->ColumnWidth = systemParameter ? 240 : 80;
        f->EditFlag = true;
        // The code cannot be typed in when the module is its own parent or is the system parameter
        // list.
        f->ReadOnlyFlag = m.ParentModuleNo == m.ModuleNo || systemParameter;
        // Code is unique and required only for the five listed lists and for material modules; the
        // name is unique only for the three in the later list.
        const bool uniqueCode = codeIn(m, {"frmGoods", "frmColor", "frmSize", "frmSupplier", "frmCustomer"})
                                || isMaterialModule(m);
        f->IsUnique = uniqueCode;
        f->RequiredFlag = uniqueCode;
        f->SearchFlag = true;
        f->ControlTypeCode = ControlTypeCode::Text;
        f->OperatorTypeCode = OperatorTypeCode::Contains;
    }
    // Without the name field the language copies are skipped as well.
    TModuleFieldClass *nameField = addNew(t, table + QLatin1String("Name"));
    if (!nameField)
        return;
    nameField->FieldDataTypeCode = QStringLiteral("nvarchar(3072)");
    r.setFieldUseType(*nameField, FieldUseTypeCode::PrimaryName);
    r.SetFieldCaption(*nameField, name + QStringLiteral("名称"));
    nameField->VisibleFlag = true;
    nameField->ColumnWidth = systemParameter ? 240 : 120;
    nameField->ReadOnlyFlag = systemParameter;
    nameField->EditFlag = true;
    nameField->RequiredFlag = true;
    nameField->SearchFlag = true;
    nameField->ControlTypeCode = ControlTypeCode::Text;
    nameField->OperatorTypeCode = OperatorTypeCode::Contains;
    nameField->IsUnique = codeIn(m, {"frmColor", "frmSize", "frmCustomer"});
    // One hidden, optional, non-searchable copy of the name per language column other than
    // Chinese; with a column "English" the copy of ColorName is ColorName_English.
    for (const QString &language : r.languageColumns()) {
        if (language == QLatin1String("Chinese"))
            continue;
        if (TModuleFieldClass *f = addCopy(t, *nameField, nameField->FieldName + QLatin1Char('_') + language)) {
            // Cleared so that only the original column carries the primary-name use.
            r.setFieldUseType(*f, QString());
            // The caption names the language, so the edit window tells the names apart.
            r.SetFieldCaption(*f, nameField->FieldCaption + QLatin1Char('(') + language + QLatin1Char(')'));
            f->VisibleFlag = false;
            f->RequiredFlag = false;
            f->SearchFlag = false;
        }
    }
}

}
