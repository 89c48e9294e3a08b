// Field assembly of documents, table 2: the line key, the use-type group (goods, materials,
// processes, durations, invoices, accounts) with the server rows, completion, state and remark.
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}
}

void FieldAssembler::assembleDetail(TModuleClass &m)
{
    // Counter starts at 0 here, so the SerialNo numbering of table 2 is shared through t.counter
    // by every step below, and the fields are numbered in the order of these calls.
    Table t{m, 2};
    const QString pref = m.PrefFieldName;
    // Only a detail without a source module gets its own OrderNo and SerialNo from the templates,
    // and they are hidden from the form, the report and printing.
    if (m.DetailSourceModuleNo == 0) {
        for (const char *name : {"OrderNo", "SerialNo"}) {
            // addTemplateField returns null when the template is missing (after noting a problem),
            // so the flags are set only on a field that was actually created.
            if (TModuleFieldClass *f = addTemplateField(t, QLatin1String(name))) {
                f->VisibleFlag = false;
                f->ReportVisibleFlag = false;
                f->PrintFlag = false;
            }
        }
    }
    // Accounts put the server rows before the use-type group; every other use type puts them after
    // it, which decides which fields get the lower SerialNos.
    if (m.ModuleUseTypeCode == ModuleUseTypeCode::Account) {
        addServerRows(t);
        addUseTypeGroup(t);
    } else {
        addUseTypeGroup(t);
        addServerRows(t);
    }
    // The completion fields carry the module prefix: with PrefFieldName "Sale", FinishQuantity is
    // added as "SaleFinishQuantity".
    if (m.QuantityNeedToBeFinished) {
        for (const char *name : {"FinishQuantity", "UnFinishQuantity", "DetailQuantityFinishFlag"})
            addTemplateField(t, QLatin1String(name), pref + QLatin1String(name));
    }
    if (TModuleFieldClass *f = addTemplateField(t, s("DetailStateNo"), pref + s("DetailStateNo"))) {
        // Records the actual name of the created state field on the module, so later steps can
        // find it without rebuilding pref + "DetailStateNo".
        m.DetailStateNoField = f->FieldName;
        if (isOtherWarehouseOrder(m))
            f->ReportVisibleFlag = true;
    }
    if (TModuleFieldClass *f = addTemplateField(t, s("DetailRemark"), pref + s("DetailRemark"))) {
        // The remark stays editable as the template has it unless the module forbids editing
        // details.
        if (!m.CanEditDetail)
            f->ReadOnlyFlag = true;
    }
}

// Chooses the field group by ModuleUseTypeCode; a use type that matches no branch adds nothing
// here. Branches that resolve a referenced module also write DetailUseKeyField (and for accounts
// AccountNoField and ToAccountNoField) back onto the module.
void FieldAssembler::addUseTypeGroup(Table &t)
{
    TModuleClass &m = t.module;
    const QString pref = m.PrefFieldName;
    const QString useType = m.ModuleUseTypeCode;

    // Copies a template under "Foreign" + its name, for example "GoodsName" to "ForeignGoodsName".
    // The template caption is read first so the new caption can be the prefix plus it.
    // makeTempTextField then cuts the reference and sets the given SQL type.
    auto foreignTextField = [&](const char *templateName, const char *dataType) {
        if (TModuleFieldClass *f = addTemplateField(t, s(templateName), s("Foreign") + s(templateName))) {
            const QString caption = f->FieldCaption;
            makeTempTextField(*f, s(dataType));
            r.SetFieldCaption(*f, s("外来") + caption);
        }
    };
    // The employee pair of process and duration documents: the employee key (use type
    // "ManufactureEmployeeNo") and name under a name prefix.
    auto employeePair = [&](const QString &prefix) -> TModuleFieldClass * {
        // The key may be null when its template is missing; the name field below is still added,
        // and it points at prefix + "EmployeeNo" either way.
        TModuleFieldClass *key = addTemplateField(t, s("EmployeeNo"), prefix + s("EmployeeNo"));
        if (key)
            r.setFieldUseType(*key, s("ManufactureEmployeeNo"));
        if (TModuleFieldClass *name = addTemplateField(t, s("EmployeeName"), prefix + s("EmployeeName"))) {
            name->KeyFieldName = prefix + s("EmployeeNo");
            name->RequiredFlag = true;
            // The name caption becomes the referenced module's name only when RefModuleNo
            // resolves; otherwise the template caption stays.
            if (const TModuleClass *ref = r.GetModuleByNo(name->RefModuleNo))
                r.SetFieldCaption(*name, ref->ModuleName);
        }
        return key;
    };

    if (useType == ModuleUseTypeCode::Goods) {
        // Foreign modules get the read-only text copies first, ahead of the SKU group.
        if (m.IsForeign) {
            foreignTextField("SKU", "varchar(255)");
            foreignTextField("GoodsCode", "varchar(255)");
            foreignTextField("GoodsName", "nvarchar(3072)");
            foreignTextField("ColorName", "nvarchar(3072)");
            foreignTextField("SizeName", "nvarchar(3072)");
        }
        // SKU codes are requested as unique only when the module updates inventory.
        addSkuGroup(t, false, m.UpdateInventoryFlag != 0);
        addQuantityGroup(t);
        addCurrentInventoryField(t);
        addPriceGroup(t);
        if (m.UpdateInventoryFlag != 0) {
            const bool parentLinked = r.isParentLinkedDetail(m);
            for (const char *name : {"ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate", "ExpirationDate", "ExpirationFlag"}) {
                TModuleFieldClass *f = addTemplateField(t, s(name));
                // The field name is compared because no rename is given here, so it equals the
                // template name; parent-linked details cannot edit the two dates.
                if (f && parentLinked && (f->FieldName == QLatin1String("ProductionDate") || f->FieldName == QLatin1String("ExpirationDate")))
                    f->ReadOnlyFlag = true;
            }
            addTemplateField(t, s("StorageLocationCodeQuantity"), pref + s("StorageLocationCodeQuantity"));
        }
    } else if (isMaterialUseType(useType)) {
        if (m.IsForeign) {
            foreignTextField("MaterialCode", "varchar(255)");
            foreignTextField("MaterialName", "nvarchar(3072)");
        }
        // moduleByNo assembles the material module first so its key, code and name exist to be
        // copied. When it is null, a problem is noted and only the quantity and price groups
        // follow.
        if (TModuleClass *material = moduleByNo(m.DetailUseModuleNo, m, "detail module")) {
            ReferenceGroupOptions o;
            o.includeKey = true;
            o.includeCode = true;
            o.groupBy = true;
            o.print = true;
            const ReferenceGroup g = addReferenceGroup(t, *material, o);
            // keyFieldName is the material's PrimaryKeyField here (namePrefix is empty), so it is
            // set even if the key field itself could not be created.
            m.DetailUseKeyField = g.keyFieldName;
            for (const char *name : {"MaterialSourceTypeName", "Specification", "WasteRate"})
                addReferencedField(t, *material, s(name));
        }
        addQuantityGroup(t);
        addCurrentInventoryField(t);
        addPriceGroup(t);
    } else if (useType == ModuleUseTypeCode::ManufactureProcess || useType == ModuleUseTypeCode::EmployeeManufactureProcess) {
        if (TModuleClass *process = moduleByNo(m.DetailUseModuleNo, m, "detail module")) {
            const TModuleFieldClass *keySource = r.GetModuleField(process->ModuleNo, 1, process->PrimaryKeyField);
            const TModuleFieldClass *nameSource = r.GetModuleField(process->ModuleNo, 1, process->PrimaryNameField);
            // Built once because it names the current-process key field and is also the
            // KeyFieldName of the current-process name field below. With pref "Work" and
            // PrimaryKeyField "ProcessNo" it is "WorkCurrentProcessNo".
            const QString currentKey = pref + s("Current") + process->PrimaryKeyField;
            if (keySource) {
                // These two fields go into table 1 by AppendModuleField, outside t and its
                // counter, so they do not shift the SerialNos of table 2.
                if (TModuleFieldClass *f = r.AppendModuleField(m.ModuleNo, 1, currentKey)) {
                    r.CopyModuleFieldProperties(*keySource, *f);
                    // The copy takes the process key's properties but not its use type, which goes
                    // to the detail key below.
                    r.setFieldUseType(*f, QString());
                    m.ManufactureCurrentProcessNoField = f->FieldName;
                }
            }
            if (nameSource) {
                if (TModuleFieldClass *f = r.AppendModuleField(m.ModuleNo, 1, pref + s("Current") + process->PrimaryNameField)) {
                    r.CopyModuleFieldProperties(*nameSource, *f);
                    r.setFieldUseType(*f, QString());
                    // The name is turned into a read-only lookup: through currentKey into the
                    // process module, showing its PrimaryNameField.
                    f->FieldDataTypeCode.clear();
                    f->RefModuleNo = process->ModuleNo;
                    f->KeyFieldName = currentKey;
                    f->OriFieldName = process->PrimaryNameField;
                    r.SetFieldCaption(*f, s("进行中的工序"));
                    f->ReadOnlyFlag = true;
                    f->ReportVisibleFlag = true;
                    f->RequiredFlag = false;
                    f->GroupByFlag = false;
                }
            }
            ReferenceGroupOptions o;
            o.includeKey = true;
            o.includeCode = true;
            o.required = true;
            o.nameEditable = true;
            o.print = true;
            const ReferenceGroup g = addReferenceGroup(t, *process, o);
            // Unlike the material and account branches, DetailUseKeyField is set only when the key
            // field was really created.
            if (g.key) {
                r.setFieldUseType(*g.key, s("ManufactureProcessNo"));
                m.DetailUseKeyField = g.key->FieldName;
            }
        }
        if (useType == ModuleUseTypeCode::EmployeeManufactureProcess)
            employeePair(s("ManufactureProcess"));
        addQuantityGroup(t);
        addPriceGroup(t);
        addTemplateField(t, s("ProcessTimeUnitName"));
        addTemplateField(t, s("ProcessTimeDuration"));
        // The planned finish date of a line exists only when the header module has a planned
        // finish date field.
        if (!m.PlanFinishDateField.isEmpty())
            addTemplateField(t, s("DetailPlanFinishDate"), pref + s("DetailPlanFinishDate"));
    } else if (useType == ModuleUseTypeCode::EmployeeManufactureDuration) {
        // For durations the employee key is the detail use key, and the quantity group gets its
        // own caption.
        if (TModuleFieldClass *key = employeePair(s("Manufacture")))
            m.DetailUseKeyField = key->FieldName;
        addQuantityGroup(t, s("时长"));
        addPriceGroup(t);
    } else if (useType == ModuleUseTypeCode::Invoice) {
        addTemplateField(t, s("InvoiceTypeName"));
        addTemplateField(t, s("InvoiceCode"));
        addTemplateField(t, s("InvoiceNo"));
        // Amount is prefixed and retagged so it is told apart from other Amount fields; the
        // templates before and after keep their own names.
        if (TModuleFieldClass *f = addTemplateField(t, s("Amount"), pref + s("Amount"))) {
            r.setFieldUseType(*f, s("InvoiceAmount"));
            r.SetFieldCaption(*f, s("发票金额"));
        }
        for (const char *name : {"InvoiceYear", "InvoiceDate", "TaxBureauTypeName", "TaxRegionName", "TaxIndustryName",
                                 "InvoiceCheckResultTypeName", "InvoiceCheckResult"})
            addTemplateField(t, s(name));
    } else if (useType == ModuleUseTypeCode::Account) {
        if (TModuleClass *account = moduleByNo(m.DetailUseModuleNo, m, "detail module")) {
            ReferenceGroupOptions o;
            o.includeKey = true;
            // The account group has a key and name but no code; the name is required and editable.
            o.required = true;
            o.nameEditable = true;
            o.print = true;
            const ReferenceGroup g = addReferenceGroup(t, *account, o);
            m.DetailUseKeyField = g.keyFieldName;
            // DetailUseKeyField is always written, even empty; AccountNoField is left untouched
            // when no key name came back.
            if (!g.keyFieldName.isEmpty())
                m.AccountNoField = g.keyFieldName;
            // Transfer orders get a second account pair, copied from the first under "To" names,
            // only when both key and name were created.
            if (m.ModuleCode == QLatin1String("frmTransferAccountOrder") && g.key && g.name) {
                const QString toKey = s("To") + account->PrimaryKeyField;
                if (TModuleFieldClass *f = addCopy(t, *g.key, toKey)) {
                    r.SetFieldCaption(*f, s("转入账户序号"));
                    r.setFieldUseType(*f, s("ToAccountNo"));
                    m.ToAccountNoField = f->FieldName;
                }
                if (TModuleFieldClass *f = addCopy(t, *g.name, s("To") + account->PrimaryNameField)) {
                    r.SetFieldCaption(*f, s("转入账户名称"));
                    // The copied name still points at the source account key; repointing it to
                    // toKey makes it follow the receiving account.
                    f->KeyFieldName = toKey;
                }
            }
        }
        if (TModuleFieldClass *f = addTemplateField(t, s("Amount"), pref + s("Amount"))) {
            r.setFieldUseType(*f, s("AccountPaymentAmount"));
            r.SetFieldCaption(*f, s("支付金额"));
            // Unlike the template default, the payment amount must be filled.
            f->RequiredFlag = true;
        }
        for (const char *name : {"PaymentHandlerNo", "PaymentHandlerName", "PaymentDate"})
            addTemplateField(t, s(name));
    }
}

}
