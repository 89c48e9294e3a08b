/*
 * Holds the report window's work on a DataSet's rows, kept apart from the widgets: percentage
 * columns from summed fields, payment allocation within each parent document, the plan-finish
 * mark, the document module behind a report and the target of a row's detail. exactValue is the
 * shared reader that turns numeric or text cells into exact Currency values. The two filling
 * functions write their results back into the rows in place, in the form each target column's kind
 * takes.
 */
#include "client/reports/ReportRows.h"

#include "client/app/Modules.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleRegistry.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Reads a cell as an exact Currency. Null gives a default Currency and integers become whole
// units. Doubles go through a four-decimal text, and other kinds are parsed from their key text.
// It returns std::nullopt only when that parse fails, and callers then treat the value as
// unusable.
std::optional<Currency> exactValue(const DataSet &rows, int row, int column)
{
    if (rows.isNull(row, column))
        return Currency();
    switch (rows.kind(column)) {
    case FieldKind::Currency: return rows.currencyValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64: return Currency::fromUnits(rows.integerValue(row, column));
    case FieldKind::Float64: return Currency::parse(QString::number(rows.float64Value(row, column), 'f', 4));
    default: return Currency::parse(rows.keyText(row, column));
    }
}

}

QStringList CalculatePercentage(DataSet &rows, const QStringList &summedFields)
{
    QStringList filled;
    for (const QString &f : summedFields) {
        const int c = rows.fieldIndex(f);
        const int p = rows.fieldIndex(f + QStringLiteral("Percentage"));
        if (c < 0 || p < 0)
            continue;
        Currency sum;
        bool exact = true;
        // The sum stops at the first cell that cannot be read or whose checked addition fails.
        // That field then gets no percentages at all, rather than ones built on a partial sum.
        for (int r = 0; r < rows.rowCount() && exact; ++r) {
            const auto v = exactValue(rows, r, c);
            const auto s = v ? sum.checkedAdd(*v) : std::nullopt;
            if (!s)
                exact = false;
            else
                sum = *s;
        }
        if (!exact || sum.isZero())
            continue;
        // Shares are rounded to the percentage column's own scale when it is a Currency column,
        // but to no more than 4 places; other kinds get 4.
        const int places = rows.field(p).kind == FieldKind::Currency ? std::min<int>(rows.field(p).scale, 4) : 4;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const auto v = exactValue(rows, r, c);
            // Multiplying before dividing keeps precision: 30 of a sum of 120 gives 3000 / 120 =
            // 25. A row whose share fails any checked step gets a null percentage, while the other
            // rows are still filled.
            const auto hundred = v ? v->checkedMulInt(100) : std::nullopt;
            const auto share = hundred ? hundred->checkedDiv(sum) : std::nullopt;
            if (!share) {
                rows.setNull(r, p);
                continue;
            }
            const Currency value = share->rounded(places);
            switch (rows.kind(p)) {
            case FieldKind::Currency: rows.setCurrency(r, p, value); break;
            case FieldKind::Float64: rows.setFloat64(r, p, double(value.raw()) / 10000.0); break;
            default: rows.setValue(r, p, value.toString()); break;
            }
        }
        filled << f;
    }
    return filled;
}

bool AllocatePayments(DataSet &rows, const PaymentAllocationFields &fields)
{
    const int parent = rows.fieldIndex(fields.parent), amount = rows.fieldIndex(fields.amount);
    const int finish = rows.fieldIndex(fields.finish), unfinished = rows.fieldIndex(fields.unfinished);
    // The payment field is optional. An empty name gives column -1, which the value lambda reads
    // as zero. A payment name that is given but absent from the rows fails like the required
    // fields do.
    const int payment = fields.payment.isEmpty() ? -1 : rows.fieldIndex(fields.payment);
    if (parent < 0 || amount < 0 || finish < 0 || unfinished < 0 || (!fields.payment.isEmpty() && payment < 0))
        return false;
    auto value = [&rows](int r, int c) { return c < 0 ? Currency() : exactValue(rows, r, c).value_or(Currency()); };
    auto put = [&rows](int r, int c, Currency v) {
        if (rows.kind(c) == FieldKind::Currency)
            rows.setCurrency(r, c, v);
        else
            rows.setValue(r, c, v.toString());
    };
    auto add = [](Currency a, Currency b) { return Currency::fromRaw(a.raw() + b.raw()); };
    auto sub = [](Currency a, Currency b) { return Currency::fromRaw(a.raw() - b.raw()); };
    RowList order = rows.allRows();
    rows.sortRows(order, {SortKey{parent, false}});
    Currency carry;
    QString previousParent;
    int previousRow = -1;
    auto settle = [&](int row) {
        // The parent's payments left over go to its last row: paid more than its lines.
        if (row >= 0 && carry.raw() > 0) {
            put(row, finish, add(value(row, finish), carry));
            put(row, unfinished, Currency::fromRaw(-carry.raw()));
        }
        carry = Currency();
    };
    for (int r : order) {
        const QString p = rows.isNull(r, parent) ? QString() : rows.keyText(r, parent);
        if (!p.isEmpty() && p != previousParent) {
            settle(previousRow);
            // The carry is read from the parent's first row before the steps below overwrite that
            // row's finish. Rows with an empty parent keep drawing on the carry of the parent
            // before them.
            carry = value(r, finish);
            previousParent = p;
        }
        const Currency a = value(r, amount), pay = value(r, payment);
        // Example: a first row has finish 100, so the carry is 100. If that row's amount is 60
        // with payment 0, it gets finish 60 and the carry drops to 40. A next row of amount 80
        // with payment 10 exceeds 40 + 10, so it gets finish 40, unfinished 80 - 10 - 40 = 30, and
        // the carry becomes 0.
        if (a > add(carry, pay)) {
            put(r, finish, carry);
            put(r, unfinished, sub(sub(a, pay), carry));
            carry = Currency();
        } else {
            const Currency f = sub(a, pay);
            put(r, finish, f);
            carry = sub(carry, f);
            rows.setNull(r, unfinished);
        }
        previousRow = r;
    }
    settle(previousRow);
    return true;
}

PlanFinishMark PlanFinishProgress(const QDate &today, const QDate &orderDate, const QDate &planDate)
{
    PlanFinishMark mark;
    // An invalid plan date gives neither overdue nor a bar (fraction 0). A valid plan date on or
    // before today is overdue.
    if (!planDate.isValid() || planDate <= today) {
        mark.overdue = planDate.isValid();
        return mark;
    }
    const qint64 left = today.daysTo(planDate);
    const qint64 span = orderDate.isValid() ? orderDate.daysTo(planDate) : 0;
    // Example: the order date is 10 days before the plan date and today is 6 days before it,
    // giving 6 / 10 = 0.6. No order date, or one on or after the plan date, gives span 0 and a
    // full bar.
    mark.fraction = span <= 0 ? 1.0 : std::clamp(double(left) / double(span), 0.0, 1.0);
    return mark;
}

const TModuleClass *DocumentModuleOfReport(const TModuleClass &report)
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return nullptr;
    // When more than one module names the report, registry order decides; the report itself is
    // skipped.
    for (const TModuleClass *m : registry->modules())
        if (m->ReportModuleNo == report.ModuleNo && m->ModuleNo != report.ModuleNo)
            return m;
    return nullptr;
}

ReportDetailTarget DetailTargetOfRow(const DataSet &rows, int row, int columnSourceModuleNo, int reportDocumentModuleNo)
{
    ReportDetailTarget target;
    if (row < 0 || row >= rows.rowCount())
        return target;
    const int orderNo = rows.fieldIndex(u"OrderNo");
    if (orderNo >= 0) {
        // With an OrderNo column, an empty order number gives no target; it does not fall through
        // to the filtered-module case.
        if (rows.isNull(row, orderNo) || rows.keyText(row, orderNo).trimmed().isEmpty())
            return target;
        const int moduleColumn = rows.fieldIndex(u"ModuleNo");
        int module = 0;
        // A ModuleNo that does not read as a number gives 0 and falls back just like an absent
        // column.
        if (moduleColumn >= 0 && !rows.isNull(row, moduleColumn))
            module = rows.keyText(row, moduleColumn).toInt();
        if (module <= 0)
            module = columnSourceModuleNo > 0 ? columnSourceModuleNo : reportDocumentModuleNo;
        if (module <= 0)
            return target;
        target.kind = ReportDetailTarget::Document;
        target.moduleNo = module;
        target.orderNo = rows.keyText(row, orderNo);
        return target;
    }
    if (columnSourceModuleNo <= 0)
        return target;
    target.kind = ReportDetailTarget::FilteredModule;
    target.moduleNo = columnSourceModuleNo;
    for (const char *name : {"SKU", "WarehouseName"}) {
        const int c = rows.fieldIndex(QString::fromLatin1(name));
        if (c >= 0 && !rows.isNull(row, c))
            target.conditions << QLatin1String(name) + u'=' + rows.keyText(row, c);
    }
    return target;
}

}
