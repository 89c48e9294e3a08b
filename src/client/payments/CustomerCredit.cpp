/*
 * Implements the credit check that can stop a sale order from being saved. CheckSaleOrderCredit
 * gathers the figures: it synchronises the customer table, finds the order's customer by primary
 * key, takes captions from the customer module's field metadata and takes the order total from the
 * order's master row. CustomerCreditFinding then judges those figures alone, so it needs no
 * window. An empty result means the order passes.
 */
#include "client/payments/CustomerCredit.h"

#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/payments/PaymentPanelData.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QDateTime>

namespace tessaro {

QString CustomerCreditFinding(const CustomerCreditFigures &f)
{
    // A customer who owes nothing, or less than nothing, passes whatever the limits say.
    if (f.outstanding <= Currency())
        return QString();
    const QString head = f.customerCaption + QStringLiteral("【") + f.customerName + QStringLiteral("】：\r\n");
    // The amount check runs only with a positive limit. For example, total 300 and outstanding 800
    // against a credit of 1000 give 300 + 800 = 1100 > 1000, so the save stops.
    if (f.creditAmount > Currency()) {
        const auto sum = f.orderTotal.checkedAdd(f.outstanding);
        // An addition that overflows counts as over the limit, and the message shows "#" in place
        // of the sum.
        if (!sum || *sum > f.creditAmount)
            return head + QStringLiteral("【") + TranslateText("商品金额") + QStringLiteral("】：") + f.orderTotal.toString()
                 + QStringLiteral("\r\n【") + f.outstandingCaption + QStringLiteral("】：") + f.outstanding.toString()
                 + QStringLiteral("\r\n") + f.orderTotal.toString() + QStringLiteral(" + ") + f.outstanding.toString()
                 + QStringLiteral(" = ") + (sum ? sum->toString() : QStringLiteral("#")) + QStringLiteral(" > ") + f.creditCaption
                 + QStringLiteral("【") + f.creditAmount.toString() + QStringLiteral("】。");
    }
    // The age check is reached only when the amount check passed. An unpaid date 10 days before
    // today against 7 credit days fails, because 10 > 7; exactly 7 days passes.
    if (f.creditDays > 0 && f.unpaidSince.isValid()) {
        const qint64 days = f.unpaidSince.daysTo(f.today);
        if (days > f.creditDays)
            return head + f.unpaidDateCaption + QStringLiteral("【") + QString::number(days) + u' ' + TranslateText("天")
                 + QStringLiteral("】 > ") + f.creditDaysCaption + QStringLiteral("【") + QString::number(f.creditDays) + u' '
                 + TranslateText("天") + QStringLiteral("】。");
    }
    return QString();
}

QString CheckSaleOrderCredit(TfrmBaseOrder *form)
{
    const TModuleClass *m = form ? form->module() : nullptr;
    OrderDocument *doc = form ? form->document() : nullptr;
    // Only "frmSaleOrder" windows whose module names a customer field are checked; anything else
    // passes.
    if (!m || !doc || m->ModuleCode != QLatin1String("frmSaleOrder") || m->CustomerNoField.isEmpty())
        return QString();
    const qint64 customerNo = doc->masterValue(m->CustomerNoField).toLongLong();
    const TModuleClass *customers = GetModuleByCode(u"frmCustomer");
    if (customerNo <= 0 || !customers)
        return QString();
    // The customer's figures as they are now: audits since the last sync moved them.
    cache::baseDataLibrary().syncTable(customers->ModuleNo);
    // The lookup reads the customer table only after the sync above has run.
    LibraryLookup library;
    const DataSet *rows = library.libraryTable(customers->ModuleNo);
    // The key column falls back to "CustomerNo". When the table or column is missing, key stays -1
    // and the loop below never runs.
    const int key = rows ? rows->fieldIndex(customers->PrimaryKeyField.isEmpty() ? QStringLiteral("CustomerNo") : customers->PrimaryKeyField) : -1;
    int row = -1;
    // The first row with a non-null matching key wins, and the scan stops there.
    for (int r = 0; key >= 0 && r < rows->rowCount() && row < 0; ++r)
        if (!rows->isNull(r, key) && rows->integerValue(r, key) == customerNo)
            row = r;
    // A customer missing from the library passes unchecked.
    if (row < 0)
        return QString();
    // A missing column or an empty value reads as zero, so a customer without "CreditAmount" or
    // "CreditDays" has no limit.
    auto number = [&](const QString &field) {
        const int c = rows->fieldIndex(field);
        return c < 0 ? Currency() : OrderDocument::number(*rows, row, c).value_or(Currency());
    };
    auto caption = [&](const QString &field) {
        const TModuleFieldClass *f = GetModuleField(customers->ModuleNo, 1, field);
        // Without a caption in the field metadata, the raw field name is translated and used.
        return TranslateText(f && !f->FieldCaption.isEmpty() ? f->FieldCaption : field);
    };
    const QString outstandingField = customers->UnFinishAmountField.isEmpty() ? QStringLiteral("UnFinishAmount") : customers->UnFinishAmountField;
    CustomerCreditFigures f;
    const auto partner = PartnerOfModule(*m);
    // The partner's caption names the customer in the message; "客户" is the fallback.
    f.customerCaption = TranslateText(partner && !partner->caption.isEmpty() ? partner->caption : QStringLiteral("客户"));
    const int name = rows->fieldIndex(customers->PrimaryNameField.isEmpty() ? QStringLiteral("CustomerName") : customers->PrimaryNameField);
    f.customerName = name < 0 ? QString() : rows->displayText(row, name);
    f.outstandingCaption = caption(outstandingField);
    f.creditCaption = caption(QStringLiteral("CreditAmount"));
    f.unpaidDateCaption = caption(QStringLiteral("UnPaidOrderDate"));
    f.creditDaysCaption = caption(QStringLiteral("CreditDays"));
    f.orderTotal = OrderDocument::number(doc->master, 0, doc->masterColumn(m->OrderTotalAmountField)).value_or(Currency());
    f.outstanding = number(outstandingField);
    f.creditAmount = number(QStringLiteral("CreditAmount"));
    // Only the whole part of the credit days counts.
    f.creditDays = number(QStringLiteral("CreditDays")).integerPart();
    // The first ten characters are parsed as yyyy-MM-dd. Text that does not parse leaves an
    // invalid date, which skips the age check.
    if (const int c = rows->fieldIndex(u"UnPaidOrderDate"); c >= 0 && !rows->isNull(row, c))
        f.unpaidSince = QDate::fromString(rows->keyText(row, c).left(10), QStringLiteral("yyyy-MM-dd"));
    // Days are counted against the local clock's date.
    f.today = QDate::currentDate();
    return CustomerCreditFinding(f);
}

}
