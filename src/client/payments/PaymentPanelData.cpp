/*
 * Builds what the partner payment panel shows. PartnerOfModule finds a module's partner key field.
 * PaymentGoodsModules picks the stock-moving modules that share the payment module's partner
 * module and side. LoadPaymentPanelData reads those modules' audited documents and the payment
 * module's own audited payments through readAudited. Goods rows from all modules are sorted by
 * date and summed, payment rows are summed except for the open document, and unpaid is goods minus
 * other paid. Every sum uses checked arithmetic, so an out-of-range step keeps the earlier total
 * instead of failing.
 */
#include "client/payments/PaymentPanelData.h"

#include "client/app/Modules.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleTypeTests.h"

#include <algorithm>

namespace tessaro {

namespace {

// A cell read as currency. A missing column (-1) or a null cell gives 0. Currency columns are read
// directly; any other kind is parsed from its key text, and text that does not parse counts as 0.
Currency numberAt(const DataSet &d, int row, int column)
{
    if (column < 0 || d.isNull(row, column))
        return Currency();
    if (d.kind(column) == FieldKind::Currency)
        return d.currencyValue(row, column);
    return Currency::parse(d.keyText(row, column)).value_or(Currency());
}

// If a + b leaves the currency range, the running total a is kept, so that one amount is dropped
// and the sum goes on.
Currency plus(Currency a, Currency b)
{
    return a.checkedAdd(b).value_or(a);
}

// Rows of a module's documents of the partner, audited, with the given columns in this order
// (a column the module does not have is left out of the request and reads as null).
struct Read
{
    DataSet rows;
    QList<int> columnOf; // per wanted column: its position in rows, -1 for none
};

// Asks the server for the module's master table (table 1), filtered to audited rows of the
// partner. Empty entries in wanted get -1 and are not requested, so columnOf maps each wanted
// index to its position among the requested fields: wanted {OrderNo, date, "", total} gives
// columnOf {0, 1, -1, 2}.
Read readAudited(const TModuleClass &m, const QString &partnerKeyColumn, qint64 partnerKey, const QStringList &wanted)
{
    Read out;
    QStringList fields;
    for (const QString &w : wanted) {
        if (w.isEmpty()) {
            out.columnOf << -1;
            continue;
        }
        out.columnOf << int(fields.size());
        fields << w;
    }
    // Example: audit field AuditFlag, key column SupplierNo and key 12 give "a.AuditFlag=1 and
    // SupplierNo=12". Only the audit field carries the "a." prefix.
    const QString where = QStringLiteral("a.%1=1 and %2=%3").arg(m.AuditFlagField, partnerKeyColumn).arg(partnerKey);
    const QByteArray packet = remote::InterfaceGetModuleSqlFieldData(m.ModuleNo, 1, where, QString(), fields.join(u','), QString());
    // A null packet or a decode error leaves no rows.
    if (packet.isNull() || !decodePacket(packet, out.rows).isEmpty())
        out.rows = DataSet();
    // An answer with fewer columns than were requested is dropped, so no columnOf position can
    // point past the answer's fields.
    if (out.rows.fieldCount() < fields.size())
        out.rows.clearRows();
    return out;
}

}

std::optional<OrderPartner> PartnerOfModule(const TModuleClass &module)
{
    // The supplier field wins, so a module that has both fields counts as a supplier module.
    const bool supplier = !module.SupplierNoField.isEmpty();
    const QString key = supplier ? module.SupplierNoField : module.CustomerNoField;
    if (key.isEmpty())
        return std::nullopt;
    OrderPartner p;
    p.keyField = key;
    p.isCustomer = !supplier;
    // The display field of the master is the one keyed by the partner key.
    if (ModuleRegistry *r = CurrentModuleRegistry())
        if (const TModuleFieldClass *f = r->FindFieldByKeyFieldName(module.ModuleNo, 1, key)) {
            p.displayField = f->FieldName;
            p.caption = f->FieldCaption;
            p.partnerModuleNo = f->RefModuleNo;
        }
    // Without a registry or a matching registry field, only the key field is filled and
    // partnerModuleNo stays 0.
    return p;
}

QList<const TModuleClass *> PaymentGoodsModules(const TModuleClass &paymentModule)
{
    QList<const TModuleClass *> out;
    const auto own = PartnerOfModule(paymentModule);
    ModuleRegistry *r = CurrentModuleRegistry();
    if (!own || !r)
        return out;
    for (const TModuleClass *m : r->modules()) {
        // Skipped are non-order modules, modules that do not update inventory, modules paid on
        // trade, and modules with no order total field to sum.
        if (!isOrderModule(*m) || m->UpdateInventoryFlag == 0 || m->PayOnTrade || m->OrderTotalAmountField.isEmpty())
            continue;
        const auto theirs = PartnerOfModule(*m);
        // The partner module and the customer/supplier side must both match, so a supplier payment
        // module collects only supplier goods documents. partnerModuleNo is compared as it is, 0
        // included.
        if (theirs && theirs->partnerModuleNo == own->partnerModuleNo && theirs->isCustomer == own->isCustomer)
            out << m;
    }
    return out;
}

PaymentPanelData LoadPaymentPanelData(const TModuleClass &paymentModule, qint64 partnerKey, qint64 thisOrderNo)
{
    PaymentPanelData out;
    // The column layout is built before any early return. A key of 0 or less, or a module without
    // a partner, therefore still yields empty data sets with every column; the TPaymentPanel
    // constructor uses exactly that.
    out.goods = DataSet({FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
                         FieldDef::make(QStringLiteral("ModuleName"), FieldKind::Text),
                         FieldDef::make(QStringLiteral("OrderNo"), FieldKind::Int64),
                         FieldDef::make(QStringLiteral("OrderDate"), FieldKind::Text),
                         *FieldDef::fromSqlType(QStringLiteral("Quantity"), QStringLiteral("numeric(18,2)")),
                         *FieldDef::fromSqlType(QStringLiteral("Amount"), QStringLiteral("numeric(18,2)")),
                         FieldDef::make(QStringLiteral("Remark"), FieldKind::Text)});
    out.payments = DataSet({FieldDef::make(QStringLiteral("OrderNo"), FieldKind::Int64),
                            FieldDef::make(QStringLiteral("OrderDate"), FieldKind::Text),
                            *FieldDef::fromSqlType(QStringLiteral("PaymentAmount"), QStringLiteral("numeric(18,2)")),
                            FieldDef::make(QStringLiteral("Remark"), FieldKind::Text)});
    const auto partner = PartnerOfModule(paymentModule);
    if (partnerKey <= 0 || !partner)
        return out;

    // Rows from all modules are gathered first, so they can be ordered by date across modules
    // before they are written.
    struct GoodsRow
    {
        int moduleNo;
        QString moduleName, date, remark;
        qint64 orderNo;
        Currency quantity, amount;
    };
    QList<GoodsRow> goods;
    for (const TModuleClass *m : PaymentGoodsModules(paymentModule)) {
        // PaymentGoodsModules only returns modules whose PartnerOfModule succeeded, so theirs is
        // filled here.
        const auto theirs = PartnerOfModule(*m);
        // The wanted order fixes the indexes used below: 0 order number, 1 date, 2 quantity, 3
        // total, 4 remark.
        const Read read = readAudited(*m, theirs->keyField, partnerKey,
                                      {QStringLiteral("OrderNo"), m->OrderDateField, m->SumQuantityField, m->OrderTotalAmountField,
                                       m->RemarkField});
        // Return modules multiply by -1, so a return of 250 enters as -250 and lowers the goods
        // total. A product that leaves the range becomes 0.
        const Currency sign = *Currency::fromUnits(m->IsReturnModule ? -1 : 1);
        for (int row = 0; row < read.rows.rowCount(); ++row) {
            // The text of wanted column i in this row; empty when the module has no such column.
            auto cell = [&](int i) { return read.columnOf[i] < 0 ? QString() : read.rows.keyText(row, read.columnOf[i]); };
            GoodsRow g{m->ModuleNo, m->ModuleName, cell(1), cell(4), cell(0).toLongLong(),
                       numberAt(read.rows, row, read.columnOf[2]).checkedMul(sign).value_or(Currency()),
                       numberAt(read.rows, row, read.columnOf[3]).checkedMul(sign).value_or(Currency())};
            goods << g;
        }
    }
    // Ordered by the date text. stable_sort keeps module order, then server order, among rows
    // whose date text is equal.
    std::stable_sort(goods.begin(), goods.end(), [](const GoodsRow &a, const GoodsRow &b) { return a.date < b.date; });
    for (const GoodsRow &g : goods) {
        const int row = out.goods.appendRow();
        out.goods.setInt32(row, 0, g.moduleNo);
        out.goods.setText(row, 1, g.moduleName);
        out.goods.setInt64(row, 2, g.orderNo);
        out.goods.setText(row, 3, g.date);
        out.goods.setCurrency(row, 4, g.quantity);
        out.goods.setCurrency(row, 5, g.amount);
        out.goods.setText(row, 6, g.remark);
        out.goodsAmount = plus(out.goodsAmount, g.amount);
    }

    // The payment module's own audited documents for the same partner: number, date, payment sum
    // and remark.
    const Read paid = readAudited(paymentModule, partner->keyField, partnerKey,
                                  {QStringLiteral("OrderNo"), paymentModule.OrderDateField, paymentModule.SumAccountPaymentAmountField,
                                   paymentModule.RemarkField});
    for (int row = 0; row < paid.rows.rowCount(); ++row) {
        auto cell = [&](int i) { return paid.columnOf[i] < 0 ? QString() : paid.rows.keyText(row, paid.columnOf[i]); };
        const qint64 orderNo = cell(0).toLongLong();
        const Currency amount = numberAt(paid.rows, row, paid.columnOf[2]);
        const int r = out.payments.appendRow();
        out.payments.setInt64(r, 0, orderNo);
        out.payments.setText(r, 1, cell(1));
        out.payments.setCurrency(r, 2, amount);
        out.payments.setText(r, 3, cell(3));
        // The open document still appears in the payments grid but is left out of otherPaid. The
        // panel shows its amount separately as this document's payment.
        if (orderNo != thisOrderNo)
            out.otherPaid = plus(out.otherPaid, amount);
    }
    // Example: goods 1000 and other paid 300 give unpaid 700. An overpayment gives a negative
    // unpaid; only an out-of-range result falls back to 0.
    out.unpaid = out.goodsAmount.checkedSub(out.otherPaid).value_or(Currency());
    return out;
}

}
