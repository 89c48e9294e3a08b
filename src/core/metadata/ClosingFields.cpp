// The closing master fields of a document, after its per-module derivation: sums of the summed
// detail fields (S1), whole-document discount and price percentage (S2), other expense and total
// of trade documents (S3), the parent's payment fields on invoice sub-modules (S4), remark and
// printed count (S5).
#include "core/metadata/FieldAssembler.h"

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

// Every field is appended to table 1 through AppendModuleField; a null result skips that field. S1
// reads table 2, so it needs the detail table in place. S2 depends on S1 having recorded a sum
// amount, and S4 depends on the parent's recorded field names.
void FieldAssembler::addClosingFields(TModuleClass &m)
{
    const QString pref = m.PrefFieldName;
    auto append = [&](const QString &name) { return r.AppendModuleField(m.ModuleNo, 1, name); };

    // S1 sums
    for (const TModuleFieldClass *d : r.moduleFields(m.ModuleNo, 2)) {
        // Only stored detail fields flagged for summing get a total. A detail field Amount with
        // SumFlag yields SumAmount, named without the module's prefix.
        if (!d->SumFlag || d->IsTempField)
            continue;
        TModuleFieldClass *f = append(s("Sum") + d->FieldName);
        if (!f)
            continue;
        r.SetFieldCaption(*f, d->FieldCaption);
        f->FieldDataTypeCode = d->FieldDataTypeCode;
        f->FinanceFieldFlag = d->FinanceFieldFlag;
        f->VisibleFlag = true;
        f->ReportVisibleFlag = false;
        f->ReadOnlyFlag = true;
        f->EditFlag = false;
        f->RequiredFlag = false;
        f->PrintFlag = false;
        f->SumFlag = true;
        r.setFieldUseType(*f, QString());
        f->ColumnWidth = 56;
        // The detail field's use type decides which module property records the sum, and only the
        // amount sum enables S2.
        const QString &use = d->FieldUseTypeCode;
        if (use == QLatin1String("Quantity"))
            m.SumQuantityField = f->FieldName;
        else if (use == QLatin1String("Amount"))
            m.SumAmountField = f->FieldName;
        else if (use == QLatin1String("AccountPaymentAmount"))
            m.SumAccountPaymentAmountField = f->FieldName;
        else if (use == QLatin1String("InvoiceAmount"))
            m.SumInvoiceAmountField = f->FieldName;
    }

    // S2 whole-document discount rate and price percentage
    if (!m.SumAmountField.isEmpty()) {
        // The discount rate is a stored field; the price percentage is temporary. The temporary
        // flag also picks the module property that records each field.
        const struct
        {
            const char *name;
            const char *caption;
            bool temporary;
        } items[] = {{"SumAmountDiscountRate", "整单扣减率(%)", false},
                     {"SumAmountPricePercentage", "整单价格百分比(%)", true}};
        for (const auto &item : items) {
            TModuleFieldClass *f = append(pref + s(item.name));
            if (!f)
                continue;
            r.SetFieldCaption(*f, s(item.caption));
            f->FieldDataTypeCode = s("tinyint");
            r.setFieldUseType(*f, s(item.name));
            f->ColumnWidth = 48;
            f->VisibleFlag = true;
            f->EditFlag = true;
            f->IsMainTableField = true;
            f->ControlTypeCode = ControlTypeCode::Text;
            f->IsTempField = item.temporary;
            if (item.temporary)
                m.SumAmountPricePercentageField = f->FieldName;
            else
                m.SumAmountDiscountRateField = f->FieldName;
        }
    }

    // S3 trade documents
    m.IsTrade = m.UpdateInventoryFlag != 0 && (!m.SupplierNoField.isEmpty() || !m.CustomerNoField.isEmpty())
                && m.ModuleCode != QLatin1String("frmGoodsManufactureOrderQCQualified");
    if (m.IsTrade) {
        // Shared setup for the two money columns: two-decimal numeric, shown in the grid, in
        // reports and on print.
        auto money = [&](TModuleFieldClass &f, const char *caption, const char *useType) {
            r.SetFieldCaption(f, s(caption));
            f.FieldDataTypeCode = s("numeric(18,2)");
            r.setFieldUseType(f, s(useType));
            f.ColumnWidth = 80;
            f.VisibleFlag = true;
            f.ReportVisibleFlag = true;
            f.PrintFlag = true;
            f.EditFlag = true;
            f.IsMainTableField = true;
            f.ControlTypeCode = ControlTypeCode::Text;
        };
        if (TModuleFieldClass *f = append(pref + s("OtherExpense"))) {
            money(*f, "其它费用", "OtherExpense");
            m.OrderOtherExpenseField = f->FieldName;
        }
        if (TModuleFieldClass *f = append(pref + s("TotalAmount"))) {
            money(*f, "总金额", "OrderTotalAmount");
            // The total is read-only, unlike the other expense.
            f->ReadOnlyFlag = true;
            m.OrderTotalAmountField = f->FieldName;
        }
        // Every trade document needs delivery except retail ones.
        m.NeedDelivery = !isRetailModule(m);
    }

    // S4 invoice sub-modules show the parent's payment fields
    if (m.ModuleUseTypeCode == ModuleUseTypeCode::Invoice) {
        if (TModuleClass *parent = r.parentOf(m)) {
            // Called before the parent's field names are read, since they are taken from the
            // parent's properties.
            ensureAssembled(parent->ModuleNo);
            for (const QString &name : {parent->SumAccountPaymentAmountField, parent->CustomerDepositAmountField,
                                        parent->CustomerConsumptionPointsField}) {
                // An empty property or a name missing from the parent's table 1 is skipped; a
                // found field is appended under the same name with the parent field's properties.
                const TModuleFieldClass *source = name.isEmpty() ? nullptr : r.GetModuleField(parent->ModuleNo, 1, name);
                if (!source)
                    continue;
                if (TModuleFieldClass *f = append(name)) {
                    r.CopyModuleFieldProperties(*source, *f);
                    f->ReadOnlyFlag = true;
                    f->VisibleFlag = true;
                    f->EditFlag = true;
                    f->BoldFlag = true;
                    f->ReportVisibleFlag = true;
                }
            }
        }
    }

    // S5 remark and printed count
    if (const TModuleFieldClass *tpl = r.OrderFieldTemplate(s("Remark"))) {
        if (TModuleFieldClass *f = append(pref + s("Remark"))) {
            r.CopyModuleFieldProperties(*tpl, *f);
            // The remark stays editable only on modules that allow editing.
            if (!m.CanEdit)
                f->ReadOnlyFlag = true;
        }
    } else {
        // A missing template is reported and the remark is left out; assembly goes on.
        problem(m, s("order field template Remark is missing"));
    }
    if (const TModuleFieldClass *tpl = r.OrderFieldTemplate(s("PrintedCount"))) {
        if (TModuleFieldClass *f = append(pref + s("PrintedCount")))
            r.CopyModuleFieldProperties(*tpl, *f);
    } else {
        problem(m, s("order field template PrintedCount is missing"));
    }
}

}
