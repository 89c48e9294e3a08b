// Field assembly of documents, table 1: standard document fields, parent link, warehouse,
// accounting subject, partner fields of the parent, foreign-document fields, server rows,
// manufacture product, department and employee, scanning and completion fields; then the detail
// table and the closing fields.
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/ModuleDerivation.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
// Decodes UTF-8, which the Chinese caption literals need.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}
}

// The parent is handled first because several sections read its recorded field names. Fields are
// appended in column order. DeriveModuleKeys runs again after the parent link, after the warehouse
// fields and at the end, so later steps see the keys derived so far. The detail table is assembled
// before DeriveModule, and the closing fields come last because their sums read table 2.
void FieldAssembler::assembleDocument(TModuleClass &m)
{
    Table t{m, 1};
    const QString pref = m.PrefFieldName;
    TModuleClass *parent = r.parentOf(m);
    if (parent)
        ensureAssembled(parent->ModuleNo);
    // Ties a name field to its number field by key field name, and does nothing when the field was
    // not added.
    auto keyedBy = [&](TModuleFieldClass *f, const QString &keyField) {
        if (f)
            f->KeyFieldName = keyField;
    };

    // 1. standard document fields
    if (TModuleFieldClass *f = addTemplateField(t, s("OrderNo")))
        m.OrderNoField = f->FieldName;
    addTemplateField(t, s("OrderDate"));
    addTemplateField(t, s("UserOrderNo"));
    // Stored fields take the module prefix: with a prefix P this field is PCreatorNo, and
    // CreatorName is keyed to it.
    if (TModuleFieldClass *f = addTemplateField(t, s("CreatorNo"), pref + s("CreatorNo")))
        m.CreatorNoField = f->FieldName;
    keyedBy(addTemplateField(t, s("CreatorName")), pref + s("CreatorNo"));
    if (TModuleFieldClass *f = addTemplateField(t, s("CreateDate"), pref + s("CreateDate")))
        m.CreateDateField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("EditorNo"), pref + s("EditorNo")))
        m.EditorNoField = f->FieldName;
    keyedBy(addTemplateField(t, s("EditorName")), pref + s("EditorNo"));
    if (TModuleFieldClass *f = addTemplateField(t, s("EditDate"), pref + s("EditDate")))
        m.EditDateField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("AuditFlag"), pref + s("AuditFlag"))) {
        // The audit caption is prefixed with the module's short name.
        r.SetFieldCaption(*f, m.ModuleShortName + f->FieldCaption);
        m.AuditFlagField = f->FieldName;
    }
    if (TModuleFieldClass *f = addTemplateField(t, s("AuditorNo"), pref + s("AuditorNo")))
        m.AuditorNoField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("AuditorName"))) {
        f->KeyFieldName = pref + s("AuditorNo");
        m.AuditorNameField = f->FieldName;
    }
    if (TModuleFieldClass *f = addTemplateField(t, s("AuditDate"), pref + s("AuditDate")))
        m.AuditDateField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("TagNo"), pref + s("TagNo")))
        m.TagNoField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("TagFlag"), pref + s("TagFlag")))
        m.TagFlagField = f->FieldName;
    if (TModuleFieldClass *f = addTemplateField(t, s("StateNo"), pref + s("StateNo"))) {
        m.StateNoField = f->FieldName;
        if (isOtherWarehouseOrder(m))
            f->ReportVisibleFlag = true;
    }

    // 2. parent link
    if (m.UnfinishedParentReportModuleNo > 0) {
        if (TModuleFieldClass *f = addTemplateField(t, s("ParentOrderNo"))) {
            f->RequiredFlag = m.MustSelectFromUnfinishedParent;
            if (parent)
                r.SetFieldCaption(*f, parent->ModuleName);
        }
        DeriveModuleKeys(r, m);
    } else if (m.IsReturnModule && parent && !parent->ParentOrderNoField.isEmpty()) {
        if (const TModuleFieldClass *source = r.GetModuleField(parent->ModuleNo, 1, parent->ParentOrderNoField)) {
            if (TModuleFieldClass *f = addCopy(t, *source)) {
                f->ReadOnlyFlag = true;
                f->RequiredFlag = false;
                r.setFieldUseType(*f, QString());
            }
        }
    }

    // 3. warehouse
    const TModuleClass *primarySub = r.GetModuleByNo(m.PrimarySubModuleNo);
    // Warehouse fields are added when the module moves inventory, or when its quantities must be
    // finished and its primary sub-module moves inventory. Material-family use types share the
    // material warehouse list and add "Material" to the prefix, so prefix P gives
    // PMaterialWarehouseNo.
    if (m.UpdateInventoryFlag != 0 || (m.QuantityNeedToBeFinished && primarySub && primarySub->UpdateInventoryFlag != 0)) {
        QString useType = m.ModuleUseTypeCode;
        QString warehousePref = pref;
        if (isMaterialUseType(useType)) {
            useType = ModuleUseTypeCode::Material;
            warehousePref += s("Material");
        }
        TModuleClass *warehouse = r.WarehouseModuleOfUseType(useType);
        if (!warehouse) {
            problem(m, QStringLiteral("no warehouse list for use type %1").arg(useType));
        } else {
            ensureAssembled(warehouse->ModuleNo);
            TModuleFieldClass *key = addTemplateField(t, s("WarehouseNo"), warehousePref + s("WarehouseNo"));
            if (key) {
                // When the server rows already define a warehouse-number field, this key drops its
                // use type so only one field carries it.
                if (serverRowsHaveUseType(m.ModuleNo, 1, QStringLiteral("WarehouseNo")))
                    r.setFieldUseType(*key, QString());
                if (const TModuleFieldClass *wk = r.GetModuleField(warehouse->ModuleNo, 1, warehouse->PrimaryKeyField))
                    r.SetFieldCaption(*key, wk->FieldCaption);
            }
            TModuleFieldClass *name = addTemplateField(t, s("WarehouseName"), warehousePref + s("WarehouseName"));
            if (name) {
                // The template caption is kept so that modules other than the two named ones get
                // it back after the reference properties are set.
                const QString templateCaption = name->FieldCaption;
                name->KeyFieldName = warehousePref + s("WarehouseNo");
                name->RefModuleNo = warehouse->ModuleNo;
                name->OriFieldName = warehouse->PrimaryNameField;
                name->CopyLastValue = true;
                name->CopyLastValueByEmployee = true;
                if (m.ModuleCode == QLatin1String("frmAllocateOutOrder"))
                    r.SetFieldCaption(*name, s("调出仓库"));
                else if (m.ModuleCode == QLatin1String("frmRetailOrder"))
                    r.SetFieldCaption(*name, s("零售店"));
                else
                    r.SetFieldCaption(*name, templateCaption);
            }
            if (m.ModuleCode == QLatin1String("frmAllocateInOrder") && name) {
                // The receiving warehouse is chosen on the allocation-out document: its copy there
                // keeps the name field's edit state from before it is made read-only here.
                const bool nameReadOnly = name->ReadOnlyFlag;
                r.SetFieldCaption(*name, s("调入仓库"));
                name->ReadOnlyFlag = true;
                // The parent's warehouse name is found by the parent's recorded warehouse key. It
                // is copied here, read-only, before this module's warehouse key.
                TModuleFieldClass *parentName = parent ? r.FindFieldByKeyFieldName(parent->ModuleNo, 1, parent->WarehouseNoField)
                                                       : nullptr;
                if (!parentName) {
                    problem(m, QStringLiteral("the parent has no warehouse name field"));
                } else {
                    if (TModuleFieldClass *copy = insertBefore(t, parentName->FieldName, key)) {
                        r.CopyModuleFieldProperties(*parentName, *copy);
                        copy->ReadOnlyFlag = true;
                        r.setFieldUseType(*copy, QString());
                    }
                    const TModuleFieldClass *after = parentName;
                    // This module's key and name are copied into the parent in that order. Each
                    // copy is placed after the one before it, so they follow the parent's
                    // warehouse name.
                    for (const TModuleFieldClass *own : {static_cast<const TModuleFieldClass *>(key),
                                                         static_cast<const TModuleFieldClass *>(name)}) {
                        if (!own)
                            continue;
                        TModuleFieldClass *copy = r.InsertModuleFieldAfter(parent->ModuleNo, 1, own->FieldName, after);
                        if (!copy)
                            continue;
                        r.CopyModuleFieldProperties(*own, *copy);
                        r.setFieldUseType(*copy, QString());
                        if (own == name)
                            copy->ReadOnlyFlag = nameReadOnly;
                        after = copy;
                    }
                }
            }
            DeriveModuleKeys(r, m);
        }
    }

    // 4. accounting subject
    if (m.UpdateAccountFlag != 0) {
        // The accounting subject number and name are added only when the module updates accounts.
        addTemplateField(t, s("AcountingSubjectNo"), pref + s("AcountingSubjectNo"));
        keyedBy(addTemplateField(t, s("AcountingSubjectName"), pref + s("AcountingSubjectName")),
                pref + s("AcountingSubjectNo"));
    }

    // 5. partner fields of the parent
    if (parent && (m.ModuleUseTypeCode == ModuleUseTypeCode::Account || m.ModuleUseTypeCode == ModuleUseTypeCode::Invoice
                   || m.IsReturnModule)) {
        // Only for account, invoice and return modules with a parent. Each of the three keys is
        // copied when the parent has it, this module lacks it, and the server rows do not already
        // provide that use. The parent's key field and every parent field keyed by it are copied,
        // read-only and optional.
        const struct
        {
            QString TModuleClass::*property;
            const char *useType;
        } partners[] = {{&TModuleClass::SupplierNoField, "SupplierNo"},
                        {&TModuleClass::CustomerNoField, "CustomerNo"},
                        {&TModuleClass::WarehouseNoField, "WarehouseNo"}};
        for (const auto &p : partners) {
            // The pointer to member reads the same property on the parent and on this module.
            const QString parentKey = parent->*(p.property);
            if (parentKey.isEmpty() || !(m.*(p.property)).isEmpty()
                || serverRowsHaveUseType(m.ModuleNo, 1, QLatin1String(p.useType)))
                continue;
            QList<const TModuleFieldClass *> sources;
            if (const TModuleFieldClass *key = r.GetModuleField(parent->ModuleNo, 1, parentKey))
                sources.append(key);
            for (const TModuleFieldClass *f : r.moduleFields(parent->ModuleNo, 1)) {
                if (f->KeyFieldName == parentKey)
                    sources.append(f);
            }
            for (const TModuleFieldClass *source : sources) {
                if (TModuleFieldClass *f = addCopy(t, *source)) {
                    f->ReadOnlyFlag = true;
                    f->RequiredFlag = false;
                }
            }
        }
    }

    // 6. foreign documents
    if (m.IsForeign) {
        if (parent) {
            // Reuses the parent order field if the parent link added it, and adds it otherwise;
            // either way it becomes read-only.
            TModuleFieldClass *f = r.GetModuleField(m.ModuleNo, 1, s("ParentOrderNo"));
            if (!f)
                f = addTemplateField(t, s("ParentOrderNo"));
            if (f)
                f->ReadOnlyFlag = true;
        }
        if (TModuleFieldClass *f = addTemplateField(t, s("ForeignOrderNo"))) {
            r.SetFieldCaption(*f, s("外来单据编号"));
            r.setFieldUseType(*f, QString());
            f->EditFlag = true;
        }
        if (TModuleFieldClass *f = addTemplateField(t, s("ForeignAuditFlag"))) {
            r.SetFieldCaption(*f, s("外来审核标志"));
            r.setFieldUseType(*f, QString());
            f->ControlTypeCode = ControlTypeCode::CheckBox;
            f->EditFlag = true;
            f->SearchFlag = false;
        }
    }

    // 7. the server rows
    addServerRows(t);

    // 8. manufacture product
    if (m.IsManufactureOrder) {
        // The product group takes the prefix P + ManufactureProduct. Its key loses its use type
        // and is recorded as the product key. Every field keyed by that key is then made
        // read-only, shown in reports and not searchable.
        if (TModuleClass *product = moduleByNo(m.DetailUseKeyModuleNo, m, "detail key module")) {
            ReferenceGroupOptions o;
            o.namePrefix = pref + s("ManufactureProduct");
            o.captionPrefix = s("生产品");
            o.includeKey = true;
            o.includeCode = true;
            o.print = true;
            const ReferenceGroup g = addReferenceGroup(t, *product, o);
            if (g.key) {
                r.setFieldUseType(*g.key, QString());
                m.ManufactureProductNoField = g.key->FieldName;
            }
            for (TModuleFieldClass *f : r.moduleFields(m.ModuleNo, 1)) {
                if (!g.keyFieldName.isEmpty() && f->KeyFieldName == g.keyFieldName) {
                    f->ReadOnlyFlag = true;
                    f->EditFlag = true;
                    f->ReportVisibleFlag = true;
                    f->SearchFlag = false;
                }
            }
        }
    }
    // A document under a manufacture order that uses a different table copies the parent's product
    // fields keyed by the parent's product key; here they stay searchable.
    if (parent && parent->IsManufactureOrder && parent->TableName != m.TableName
        && !parent->ManufactureProductNoField.isEmpty()) {
        for (const TModuleFieldClass *source : r.moduleFields(parent->ModuleNo, 1)) {
            if (source->KeyFieldName != parent->ManufactureProductNoField)
                continue;
            if (TModuleFieldClass *f = addCopy(t, *source)) {
                f->ReadOnlyFlag = true;
                f->EditFlag = true;
                f->ReportVisibleFlag = true;
                f->SearchFlag = true;
            }
        }
    }

    // 9. department and employee
    addTemplateField(t, s("DepartmentNo"), pref + s("DepartmentNo"));
    if (TModuleFieldClass *f = addTemplateField(t, s("DepartmentName"))) {
        f->KeyFieldName = pref + s("DepartmentNo");
        f->CopyLastValue = true;
        f->CopyLastValueByEmployee = true;
    }
    addTemplateField(t, s("EmployeeNo"), pref + s("EmployeeNo"));
    if (TModuleFieldClass *f = addTemplateField(t, s("EmployeeName"))) {
        f->KeyFieldName = pref + s("EmployeeNo");
        f->CopyLastValue = true;
        f->CopyLastValueByEmployee = true;
    }

    // 10. scanning
    if (m.ScanDetailEnabled) {
        if (TModuleFieldClass *f = addTemplateField(t, s("NeedScanFlag"), pref + s("NeedScanFlag"))) {
            // The caption follows the inventory direction, 1 for in and -1 for out; any other
            // value keeps the template caption.
            if (m.UpdateInventoryFlag == 1)
                r.SetFieldCaption(*f, s("需要扫描入库"));
            else if (m.UpdateInventoryFlag == -1)
                r.SetFieldCaption(*f, s("需要扫描出库"));
            m.NeedScanFlagField = f->FieldName;
        }
        if (TModuleFieldClass *f = addTemplateField(t, s("ScannerNo"), pref + s("ScannerNo")))
            m.ScannerNoField = f->FieldName;
        keyedBy(addTemplateField(t, s("ScannerName")), pref + s("ScannerNo"));
        if (TModuleFieldClass *f = addTemplateField(t, s("ScanFlag"), pref + s("ScanFlag")))
            m.ScanFlagField = f->FieldName;
    }

    // 11. completion
    if (m.QuantityNeedToBeFinished) {
        // Completion fields are added only when the quantities must be finished.
        if (TModuleFieldClass *f = addTemplateField(t, s("PlanFinishDate"), pref + s("PlanFinishDate")))
            f->SearchFlag = true;
        for (const char *name : {"QuantityFinishFlag", "SumTimelyFinishQuantity", "AvgTimelyFinishQuantityRate",
                                 "QuantityAbandonFinishFlag"})
            addTemplateField(t, QLatin1String(name), pref + QLatin1String(name));
    }

    // 12. keys, the detail table, then the closing fields
    DeriveModuleKeys(r, m);
    // The detail table is assembled only when table 2 has SQL or the module names a detail table.
    // HavingDetailField is then taken from the table 2 field count after that step.
    if (r.GetModuleSQL(m.ModuleNo, 2) || !m.DetailTableName.isEmpty())
        assembleDetail(m);
    m.HavingDetailField = r.moduleFieldCount(m.ModuleNo, 2) > 0;
    DeriveModule(r, m);
    addClosingFields(m);
}

}
