// The quantity group (R3), the current-stock column (R4) and the price group (R5) of a document
// detail.
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
// Template name shared by the quantity columns. The column name is a prefix plus this word, e.g.
// "Finish" gives "FinishQuantity".
const QString Quantity = QStringLiteral("Quantity");
}

// Adds the detail's quantity columns in this order: the parent's quantity when parent-linked, the
// own quantity, then the scan and box columns. With UseParentQuantityField, a read-only copy of
// the parent's quantity replaces all of them.
void FieldAssembler::addQuantityGroup(Table &t, const QString &quantityCaption)
{
    TModuleClass &m = t.module;
    const QString pref = m.PrefFieldName;
    TModuleClass *parent = r.parentOf(m);
    if (m.UseParentQuantityField) {
        // Without a parent this rule cannot apply, so nothing at all is added, not even the own
        // quantity.
        if (!parent) {
            problem(m, QStringLiteral("the parent's quantity is used but the module has no parent"));
            return;
        }
        if (TModuleFieldClass *f = addTemplateField(t, Quantity, parent->PrefFieldName + Quantity))
            f->ReadOnlyFlag = true;
        return;
    }
    if (r.isParentLinkedDetail(m)) {
        const QString name = parent->PrefFieldName + Quantity;
        // When both prefixes match, e.g. both "Order", the two columns would share the name
        // "OrderQuantity". So the parent's copy is dropped and only the own column is added.
        if (name == pref + Quantity) {
            problem(m, QStringLiteral("the parent's quantity column %1 has the name of the module's own quantity; "
                                      "it is left out")
                           .arg(name));
        } else if (TModuleFieldClass *f = addTemplateField(t, Quantity, name)) {
            // The caption becomes "<parent module name>|<template caption>" so it is told apart
            // from the own quantity. The copy is read-only, unprinted and optional, and its use
            // type is cleared.
            r.SetFieldCaption(*f, parent->ModuleName + QLatin1Char('|') + f->FieldCaption);
            f->ReadOnlyFlag = true;
            f->PrintFlag = false;
            f->RequiredFlag = false;
            r.setFieldUseType(*f, QString());
        }
    }
    if (TModuleFieldClass *q = addTemplateField(t, Quantity, pref + Quantity)) {
        // Return modules and the full stock-check order do not require a quantity.
        if (m.IsReturnModule || m.ModuleCode == QLatin1String("frmCheckAllInventoryOrder"))
            q->RequiredFlag = false;
        if (!m.CanEditDetail)
            q->ReadOnlyFlag = true;
        if (!quantityCaption.isEmpty())
            r.SetFieldCaption(*q, quantityCaption);
    }
    if (m.ScanDetailEnabled) {
        // Stores the name the column actually received, for later readers of ScanQuantityField.
        if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("ScanQuantity"), pref + QLatin1String("ScanQuantity")))
            m.ScanQuantityField = f->FieldName;
    }
    if (m.DetailBoxEnabled) {
        addTemplateField(t, QStringLiteral("BoxQuantity"), pref + QLatin1String("BoxQuantity"));
        addTemplateField(t, QStringLiteral("QuantityInBox"), pref + QLatin1String("QuantityInBox"));
    }
}

// Adds a read-only, summed temporary column that takes the data type, caption and width of the
// stock module's quantity field. Modules that do not update inventory get none.
void FieldAssembler::addCurrentInventoryField(Table &t)
{
    TModuleClass &m = t.module;
    if (m.UpdateInventoryFlag == 0)
        return;
    // Every material use type looks up the one Material stock module; other modules look up their
    // own use type.
    const QString useType = isMaterialUse(m) ? QString(ModuleUseTypeCode::Material) : m.ModuleUseTypeCode;
    TModuleClass *inventory = r.InventoryModuleOfUseType(useType);
    if (!inventory)
        return;
    // The stock quantity field is looked for in table 1 of the stock module.
    const TModuleFieldClass *source = fieldOf(*inventory, 1, inventory->InventoryQuantityField);
    if (!source) {
        problem(m, QStringLiteral("%1 has no stock quantity field").arg(inventory->ModuleCode));
        return;
    }
    if (TModuleFieldClass *f = addTemplateField(t, QStringLiteral("CurrentInventoryQuantity"))) {
        f->FieldDataTypeCode = source->FieldDataTypeCode;
        r.SetFieldCaption(*f, source->FieldCaption);
        f->ColumnWidth = source->ColumnWidth;
        f->ReadOnlyFlag = true;
        f->VisibleFlag = true;
        f->SumFlag = true;
        f->IsTempField = true;
    }
}

// Adds the price, discount, tax and amount columns when amounts are enabled. stockEffect is true
// for a goods or material module with UpdateInventoryFlag 1 that is not a return, or -1 that is a
// return. Flag 1 on a return module gives false.
void FieldAssembler::addPriceGroup(Table &t)
{
    TModuleClass &m = t.module;
    if (!m.ModuleAmountEnabled)
        return;
    const QString pref = m.PrefFieldName;
    TModuleClass *parent = r.parentOf(m);
    const bool goodsOrMaterial = m.ModuleUseTypeCode == ModuleUseTypeCode::Goods || isMaterialUse(m);
    const bool stockEffect = goodsOrMaterial
                             && ((m.UpdateInventoryFlag == 1 && !m.IsReturnModule)
                                 || (m.UpdateInventoryFlag == -1 && m.IsReturnModule));
    const bool parentLinked = r.isParentLinkedDetail(m);
    // A parent-linked detail prefixed "Finish" takes its price and tax columns from the parent,
    // read-only and not marked as finance fields.
    const bool priceFromParent = parentLinked && pref == QLatin1String("Finish");
    QList<TModuleFieldClass *> financeFields;

    TModuleFieldClass *price = nullptr;
    if (priceFromParent) {
        price = addTemplateField(t, QStringLiteral("Price"), parent->PrefFieldName + QLatin1String("Price"));
        if (price) {
            price->ReadOnlyFlag = true;
            r.SetFieldCaption(*price, parent->ModuleName + QLatin1Char('|') + price->FieldCaption);
        }
    } else {
        price = addTemplateField(t, QStringLiteral("Price"), pref + QLatin1String("Price"));
        if (price) {
            price->FinanceFieldFlag = stockEffect;
            financeFields.append(price);
            if (!m.CanEditDetail)
                price->ReadOnlyFlag = true;
        }
    }
    // Return and foreign modules do not require a price.
    if (price && (m.IsReturnModule || m.IsForeign))
        price->RequiredFlag = false;

    // Discount columns go only to editable details that are not linked to a parent.
    if (m.CanEditDetail && !parentLinked) {
        addTemplateField(t, QStringLiteral("DiscountRate"), pref + QLatin1String("DiscountRate"));
        addTemplateField(t, QStringLiteral("PricePercentage"));
    }
    // Tax columns exist only for modules that change stock.
    if (m.UpdateInventoryFlag != 0) {
        for (const char *name : {"PriceIncludeTax", "TaxRate"}) {
            const QString templateName = QLatin1String(name);
            if (priceFromParent) {
                if (TModuleFieldClass *f = addTemplateField(t, templateName, parent->PrefFieldName + templateName))
                    f->ReadOnlyFlag = true;
            } else {
                addTemplateField(t, templateName, pref + templateName);
            }
        }
        for (const char *name : {"PreTaxAmount", "TaxAmount"}) {
            const QString templateName = QLatin1String(name);
            if (TModuleFieldClass *f = addTemplateField(t, templateName, pref + templateName)) {
                f->FinanceFieldFlag = stockEffect;
                financeFields.append(f);
            }
        }
    }
    if (TModuleFieldClass *amount = addTemplateField(t, QStringLiteral("Amount"), pref + QLatin1String("Amount"))) {
        amount->FinanceFieldFlag = stockEffect;
        financeFields.append(amount);
        if (!m.CanEditDetail)
            amount->ReadOnlyFlag = true;
        if (m.ModuleUseTypeCode == ModuleUseTypeCode::Account && m.UpdateAccountFlag != 0)
            amount->RequiredFlag = true;
        // Checked after the account rule, so a return module's amount ends up optional even on an
        // account module.
        if (m.IsReturnModule)
            amount->RequiredFlag = false;
    }
    // Gives the parent's table-2 fields the finance flag of the same-use-type fields here.
    // ensureAssembled runs first so the parent's fields exist. Fields with an empty use type are
    // skipped so they match nothing.
    if (stockEffect && parent && !m.ParentOrderNoField.isEmpty()) {
        ensureAssembled(parent->ModuleNo);
        for (const TModuleFieldClass *f : financeFields) {
            if (f->FieldUseTypeCode.isEmpty())
                continue;
            for (TModuleFieldClass *pf : r.moduleFields(parent->ModuleNo, 2)) {
                if (pf->FieldUseTypeCode == f->FieldUseTypeCode)
                    pf->FinanceFieldFlag = f->FinanceFieldFlag;
            }
        }
    }
}

}
