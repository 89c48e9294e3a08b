/*
 * Checks a document before saving it and then sends it to the server. OrderSaveChecks::all first
 * recomputes the totals, then runs the pair and code checks, the merges and period check (which
 * may change the detail and call the server), and the required-field and row checks, and finally
 * recomputes again. The first finding stops the chain; it carries the message, the table (1
 * master, 2 detail), the field and the row. SaveOrder runs these checks, sends payload() through
 * InterfaceApplyUpdateOrder, and writes an operation log entry on success.
 */
#include "client/documents/OrderSave.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/documents/OrderDocument.h"
#include "client/documents/OrderTexts.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/records/RecordChecks.h"

namespace tessaro {

namespace {

using ordertexts::br;
using ordertexts::bracket;
using ordertexts::captionOf;

// The caption users know a key field by: the reference field that shows it, else its own.
QString captionOfKey(const OrderDocument &doc, int tableNo, const QString &keyField)
{
    // The caption comes from a reference field whose first key field is keyField; failing that,
    // from the key field's own definition.
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (registry) {
        for (const TModuleFieldClass *f : registry->moduleFields(doc.moduleNo(), tableNo))
            if (f->RefModuleNo > 0 && f->FieldName != keyField && f->keyFieldNames().value(0) == keyField)
                return captionOf(f, keyField);
    }
    return captionOf(GetModuleField(doc.moduleNo(), tableNo, keyField), keyField);
}

bool sameCell(const DataSet &a, int rowA, int colA, const DataSet &b, int rowB, int colB)
{
    // Two nulls are equal and one null never equals a value; otherwise the key texts decide.
    if (a.isNull(rowA, colA) || b.isNull(rowB, colB))
        return a.isNull(rowA, colA) && b.isNull(rowB, colB);
    return a.keyText(rowA, colA) == b.keyText(rowB, colB);
}

bool emptyKey(const DataSet &d, int row, int c)
{
    // A key counts as empty when its column is missing, its cell is null, its text is blank, or
    // its text is "0".
    return c < 0 || d.isNull(row, c) || d.keyText(row, c).trimmed().isEmpty() || d.keyText(row, c) == QLatin1String("0");
}

// The field and value that name a detail row in messages: the SKU, else the code of the first
// key of a detail row, else that key.
QPair<QString, int> rowNameColumn(const OrderDocument &doc)
{
    // SKU is used when the detail has it. Otherwise a reference field showing the first
    // DetailUseKeyField key is used, and failing that the key column itself, which may be -1.
    if (const int c = doc.detailColumn(QStringLiteral("SKU")); c >= 0)
        return {captionOf(doc.detailField(QStringLiteral("SKU")), QStringLiteral("SKU")), c};
    const QString key = splitFieldNames(doc.module().DetailUseKeyField).value(0);
    if (const ModuleRegistry *registry = CurrentModuleRegistry(); registry && !key.isEmpty()) {
        for (const TModuleFieldClass *f : registry->moduleFields(doc.moduleNo(), 2)) {
            if (f->RefModuleNo > 0 && f->FieldName != key && f->keyFieldNames().value(0) == key && doc.detailColumn(f->FieldName) >= 0)
                return {captionOf(f, f->FieldName), doc.detailColumn(f->FieldName)};
        }
    }
    return {captionOf(doc.detailField(key), key), doc.detailColumn(key)};
}

}

namespace OrderSaveChecks {

QString yearMonthExistsText()
{
    return TranslateText("系统检测到已经存在有当前年份当前月份的单据。当前的单据将无法保存。");
}

std::optional<OrderSaveFinding> pairsAndCodes(const OrderDocument &doc)
{
    const TModuleClass &m = doc.module();
    // Every row's trimmed InvoiceCode must have at least 8 characters; a null cell counts as empty
    // and fails. The first failing row is reported.
    if (const int c = doc.detailColumn(QStringLiteral("InvoiceCode")); c >= 0) {
        for (int r = 0; r < doc.detail.rowCount(); ++r) {
            const QString code = doc.detail.isNull(r, c) ? QString() : doc.detail.text(r, c).trimmed();
            if (code.size() < 8)
                return OrderSaveFinding{bracket(TranslateText("发票代码")) + TranslateText("不正确。"), 2, QStringLiteral("InvoiceCode"), r};
        }
    }
    auto samePair = [&](const QString &a, const QString &b) {
        return bracket(a) + QStringLiteral(", ") + bracket(b) + QStringLiteral(": ") + br() + TranslateText("不允许两者相同。");
    };
    // In this module, its own warehouse field and the primary sub-module's may not hold the same
    // non-empty key. When both names map to the same column, nothing is compared.
    if (m.ModuleCode == QLatin1String("frmAllocateOutOrder") && doc.hasRecord()) {
        const TModuleClass *sub = GetModuleByNo(m.PrimarySubModuleNo);
        const QString own = m.WarehouseNoField;
        const QString other = sub ? sub->WarehouseNoField : QString();
        const int a = doc.masterColumn(own), b = doc.masterColumn(other);
        if (a >= 0 && b >= 0 && a != b && !emptyKey(doc.master, 0, a) && sameCell(doc.master, 0, a, doc.master, 0, b))
            return OrderSaveFinding{samePair(captionOfKey(doc, 1, own), captionOfKey(doc, 1, other)), 1, other, -1};
    }
    // On each detail row, the account and the target account may not be equal unless the account
    // is empty.
    if (m.ModuleCode == QLatin1String("frmTransferAccountOrder")) {
        const int a = doc.detailColumn(m.AccountNoField), b = doc.detailColumn(m.ToAccountNoField);
        for (int r = 0; a >= 0 && b >= 0 && r < doc.detail.rowCount(); ++r)
            if (!emptyKey(doc.detail, r, a) && sameCell(doc.detail, r, a, doc.detail, r, b))
                return OrderSaveFinding{samePair(captionOfKey(doc, 2, m.AccountNoField), captionOfKey(doc, 2, m.ToAccountNoField)), 2,
                                        m.ToAccountNoField, r};
    }
    return std::nullopt;
}

std::optional<OrderSaveFinding> mergesAndPeriods(OrderDocument &doc, const YearMonthLookup &anotherOrder)
{
    const TModuleClass &m = doc.module();
    // Inventory check modules merge rows that agree on every one of SKU, UniqueCode and
    // ProductionDate that exists. The later row's quantity is added into the earlier row, the
    // location lists are joined, and the later row is removed.
    if (m.ModuleCode == QLatin1String("frmCheckInventoryOrder") || m.ModuleCode == QLatin1String("frmCheckAllInventoryOrder")) {
        QList<int> keys;
        for (const char *name : {"SKU", "UniqueCode", "ProductionDate"})
            if (const int c = doc.detailColumn(QString::fromLatin1(name)); c >= 0)
                keys << c;
        const int qty = doc.detailColumn(m.QuantityField);
        const int places = doc.detailColumn(m.StorageLocationCodeQuantityField);
        if (!keys.isEmpty() && qty >= 0) {
            for (int first = 0; first < doc.detail.rowCount(); ++first) {
                // The inner loop counts down, so a removal never shifts the rows still to be
                // visited. If rows 0, 2 and 4 match, row 4 and then row 2 fold into row 0.
                for (int later = doc.detail.rowCount() - 1; later > first; --later) {
                    bool same = true;
                    for (int c : keys)
                        same = same && sameCell(doc.detail, first, c, doc.detail, later, c);
                    if (!same)
                        continue;
                    // Null or non-numeric quantities count as zero, and an overflowing sum is
                    // stored as zero.
                    const Currency sum = OrderDocument::number(doc.detail, first, qty)
                                             .value_or(Currency())
                                             .checkedAdd(OrderDocument::number(doc.detail, later, qty).value_or(Currency()))
                                             .value_or(Currency());
                    doc.detail.setValue(first, qty, sum.toString());
                    // The later row's locations are added only if non-empty: they are appended
                    // after a comma, or taken as they are when the first row has none.
                    if (places >= 0 && !doc.detail.isNull(later, places) && !doc.detail.text(later, places).isEmpty()) {
                        const QString joined = doc.detail.isNull(first, places) || doc.detail.text(first, places).isEmpty()
                                                   ? doc.detail.text(later, places)
                                                   : doc.detail.text(first, places) + u',' + doc.detail.text(later, places);
                        doc.detail.setText(first, places, joined);
                    }
                    // Passing the merged quantity on updates detailCopy and the totals before the
                    // later row and its copy are removed.
                    doc.detailValueChanged(first, qty);
                    doc.removeDetailRow(later);
                }
            }
        }
    }
    if (doc.hasRecord()) {
        const int year = doc.masterColumn(QStringLiteral("BusinessYear"));
        const int month = doc.masterColumn(QStringLiteral("BusinessMonth"));
        // The check runs only when both period cells hold values and a lookup exists. The lookup
        // gets the document's own number, and any positive answer refuses the save.
        if (year >= 0 && month >= 0 && !doc.master.isNull(0, year) && !doc.master.isNull(0, month) && anotherOrder) {
            if (anotherOrder(int(doc.master.integerValue(0, year)), int(doc.master.integerValue(0, month)), doc.orderNo()) > 0)
                return OrderSaveFinding{yearMonthExistsText(), 1, QStringLiteral("BusinessMonth"), -1};
        }
        // Manufacture orders copy the first detail row's key into the master's product field.
        if (m.IsManufactureOrder && doc.detail.rowCount() > 0) {
            const QString key = splitFieldNames(m.DetailUseKeyField).value(0);
            const int from = doc.detailColumn(key), to = doc.masterColumn(m.ManufactureProductNoField);
            if (from >= 0 && to >= 0)
                doc.master.setValue(0, to, doc.detail.value(0, from));
        }
        // The totals are recomputed after the merges, so the negative-total check sees current
        // values.
        doc.recomputeTotals();
        const int total = doc.masterColumn(m.OrderTotalAmountField);
        if (const auto value = OrderDocument::number(doc.master, 0, total); value && value->isNegative())
            return OrderSaveFinding{bracket(captionOf(doc.masterField(m.OrderTotalAmountField), m.OrderTotalAmountField))
                                        + QStringLiteral("：") + value->toString() + QStringLiteral(" < 0.") + br()
                                        + TranslateText("这是不允许的。"),
                                    1, m.OrderTotalAmountField, -1};
    }
    return std::nullopt;
}

std::optional<OrderSaveFinding> rows(const OrderDocument &doc)
{
    const TModuleClass &m = doc.module();
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry || !doc.hasRecord())
        return std::nullopt;
    // Required fields are checked on the master first and then on each detail row; the first
    // missing field is returned. For detail rows the message shows a 1-based row number.
    auto required = [&](const DataSet &data, int row, int tableNo) -> std::optional<OrderSaveFinding> {
        const RecordCheckInput input{*registry, m, data, row, tableNo};
        if (const auto failure = RecordChecks::requiredFields(input)) {
            const TModuleFieldClass *f = GetModuleField(m.ModuleNo, tableNo, failure->field);
            QString text = bracket(captionOf(f, failure->field)) + QStringLiteral(": ") + TranslateText("此项是必填项。");
            if (tableNo == 2)
                text = QStringLiteral("(") + TranslateText("行号") + u'#' + QString::number(row + 1) + QStringLiteral(") ") + text;
            return OrderSaveFinding{text, tableNo, failure->field, tableNo == 2 ? row : -1};
        }
        return std::nullopt;
    };
    if (auto f = required(doc.master, 0, 1))
        return f;
    for (int r = 0; doc.hasDetail() && r < doc.detail.rowCount(); ++r)
        if (auto f = required(doc.detail, r, 2))
            return f;

    if (doc.hasDetail()) {
        const auto [nameCaption, nameColumn] = rowNameColumn(doc);
        QStringList lines;
        OrderSaveFinding first;
        for (int r = 0; r < doc.detail.rowCount(); ++r) {
            for (const QString &field : {m.QuantityField, m.PriceField, m.AmountField}) {
                const int c = doc.detailColumn(field);
                // After 200 lines, no further lines are collected, although the loop still runs to
                // the end. The count in the message is the number of lines collected.
                if (c < 0 || (!lines.isEmpty() && lines.size() > 200))
                    continue;
                const auto value = OrderDocument::number(doc.detail, r, c);
                // A null or non-numeric value fails just as a negative one does; zero passes.
                if (value && !value->isNegative())
                    continue;
                // The finding points at the first failing cell, and its message is built after the
                // loop from all the lines.
                if (lines.isEmpty())
                    first = OrderSaveFinding{QString(), 2, field, r};
                const QString name = nameColumn >= 0 && !doc.detail.isNull(r, nameColumn) ? doc.detail.displayText(r, nameColumn) : QString();
                lines << QStringLiteral("(") + TranslateText("行号") + u'#' + QString::number(r + 1) + QStringLiteral(") ") + nameCaption
                             + bracket(name) + bracket(captionOf(doc.detailField(field), field)) + QStringLiteral("：")
                             + TranslateText("不能小于0.");
            }
        }
        if (!lines.isEmpty()) {
            first.message = TranslateText("错误：") + QStringLiteral("(") + QString::number(lines.size()) + QStringLiteral(")") + br()
                            + lines.join(br());
            return first;
        }
        // Every row's first key must match row 0's; the first row that differs is reported.
        if (m.OnlyOneRecordInDetail) {
            const QString key = splitFieldNames(m.DetailUseKeyField).value(0);
            const int c = doc.detailColumn(key);
            for (int r = 1; c >= 0 && r < doc.detail.rowCount(); ++r)
                if (!sameCell(doc.detail, 0, c, doc.detail, r, c))
                    return OrderSaveFinding{TranslateText("本单据只允许有一个明细。"), 2, key, r};
        }
    }
    return std::nullopt;
}

std::optional<OrderSaveFinding> all(OrderDocument &doc, const YearMonthLookup &anotherOrder)
{
    // The totals are brought up to date first, so the checks read current sums; the second
    // recompute covers any changes the checks made.
    doc.recomputeTotals();
    if (auto f = pairsAndCodes(doc))
        return f;
    if (auto f = mergesAndPeriods(doc, anotherOrder))
        return f;
    if (auto f = rows(doc))
        return f;
    doc.recomputeTotals();
    return std::nullopt;
}

}

// wasNew picks the prefix, and the number is the one the save produced.
QString OrderSaveLogText(const QString &moduleName, qint64 orderNo, bool wasNew)
{
    return (wasNew ? QStringLiteral("新增【") : QStringLiteral("修改【")) + moduleName + QStringLiteral(": ")
           + QString::number(orderNo) + QStringLiteral("】");
}

OrderSaveResult SaveOrder(OrderDocument &doc, int employeeNo, OrderSaveChecks::YearMonthLookup anotherOrder)
{
    OrderSaveResult result;
    result.wasNew = doc.isNew();
    // Without a record, nothing is checked or sent, and the result carries only a message.
    if (!doc.hasRecord()) {
        result.finding.message = TranslateText("当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。");
        return result;
    }
    // Without a lookup, one that asks the server is installed; it returns whatever the call leaves
    // in another, which starts at 0.
    if (!anotherOrder) {
        const int moduleNo = doc.moduleNo();
        anotherOrder = [moduleNo](int year, int month, qint64 own) {
            qint64 another = 0;
            remote::ServerGetAnotherOrderOfThisYearMonth(moduleNo, year, month, own, another);
            return another;
        };
    }
    if (auto finding = OrderSaveChecks::all(doc, anotherOrder)) {
        result.finding = *finding;
        return result;
    }
    // The editor and the edit date are stamped by the server on every save; the creator of a new
    // document is the logged-in employee, set when it was started.
    const OrderDocument::Payload p = doc.payload();
    qint64 newOrderNo = 0;
    QString hint;
    // newOrderNo receives the number the server assigns, and hint may receive a text.
    result.code = remote::InterfaceApplyUpdateOrder(doc.moduleNo(), p.mainOriginal, p.main, p.detailOriginal, p.detail, newOrderNo, &hint);
    if (result.code != 0) {
        // A refused or failed call has shown its text already; a hint code is shown here.
        if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok)
            result.finding.message = hint.isEmpty() ? remote::HintTextOf(result.code) : hint;
        return result;
    }
    result.saved = true;
    // A new document takes the server's number; an edited one keeps its own when none comes back.
    result.orderNo = newOrderNo > 0 ? newOrderNo : doc.orderNo();
    remote::ServerSaveOperationLog(doc.moduleNo(), employeeNo, OrderSaveLogText(doc.module().ModuleName, result.orderNo, result.wasNew));
    return result;
}

}
