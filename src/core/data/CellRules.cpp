#include "core/data/CellRules.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/DateTimeValue.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Relative tolerance with a floor of 1, so near zero the bound is 1e-9 absolute; 1000000 against
// 1000000.0005 differ by 5e-4, inside 1e-9 * 1000000.0005 ≈ 1e-3, so they match.
bool nearlyEqual(double x, double y)
{
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

} // namespace

bool isNumericKind(FieldKind k)
{
    return k == FieldKind::Bool || k == FieldKind::Int32 || k == FieldKind::Int64 || k == FieldKind::Currency
        || k == FieldKind::Float64;
}

// Integer and Bool cells are scaled by Currency::Scale so they compare with amounts: Int32 12
// gives 120000, the same as a Currency 12.0000; an integer beyond about 9.2e14 overflows the
// scaling and yields nullopt.
std::optional<std::int64_t> cellUnits(const DataSet &d, int row, int col)
{
    switch (d.kind(col)) {
    case FieldKind::Currency: return d.currencyValue(row, col).raw();
    case FieldKind::Bool:
    case FieldKind::Int32:
    case FieldKind::Int64: {
        const auto c = Currency::fromUnits(d.integerValue(row, col));
        if (!c)
            return std::nullopt;
        return c->raw();
    }
    default: return std::nullopt;
    }
}

// Precondition: a numeric kind, since the default branch reads the cell as an integer. A Currency
// raw of 123456 becomes 12.3456.
double cellNumber(const DataSet &d, int row, int col)
{
    switch (d.kind(col)) {
    case FieldKind::Float64: return d.float64Value(row, col);
    case FieldKind::Currency: return double(d.currencyValue(row, col).raw()) / double(Currency::Scale);
    default: return double(d.integerValue(row, col));
    }
}


// A ten-character text is a date alone at midnight; longer texts try each format in order, and the
// first match is rebuilt as UTC with the same date and clock fields.
std::optional<std::int64_t> parseCellDateText(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt;
    if (t.size() == 10)
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
    else
        for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm"}) {
            dt = QDateTime::fromString(t, QString::fromLatin1(format));
            if (dt.isValid()) {
                dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
                break;
            }
        }
    if (!dt.isValid())
        return std::nullopt;
    return DateTimeValue::fromDateTime(dt);
}

bool isIntegerKind(FieldKind k)
{
    return k == FieldKind::Int32 || k == FieldKind::Int64;
}

// Non-null DateTime and Blob cells never count as empty, even with zeroIsEmpty.
bool isEmptyCell(const DataSet &d, int row, int col, bool zeroIsEmpty)
{
    if (d.isNull(row, col))
        return true;
    switch (d.kind(col)) {
    case FieldKind::Text: return d.text(row, col).trimmed().isEmpty();
    case FieldKind::Bool:
    case FieldKind::Int32:
    case FieldKind::Int64: return zeroIsEmpty && d.integerValue(row, col) == 0;
    case FieldKind::Currency: return zeroIsEmpty && d.currencyValue(row, col).isZero();
    case FieldKind::Float64: return zeroIsEmpty && d.float64Value(row, col) == 0;
    default: return false;
    }
}

bool sameCellValue(const DataSet &a, int ra, int ca, const DataSet &b, int rb, int cb)
{
    auto blank = [](const DataSet &d, int r, int c) {
        // Only an exactly empty text is blank here; unlike isEmptyCell, a text of spaces is not.
        return d.isNull(r, c) || (d.kind(c) == FieldKind::Text && d.text(r, c).isEmpty());
    };
    const bool ea = blank(a, ra, ca);
    const bool eb = blank(b, rb, cb);
    if (ea || eb)
        return ea == eb;
    const FieldKind ka = a.kind(ca);
    const FieldKind kb = b.kind(cb);
    if (isNumericKind(ka) && isNumericKind(kb)) {
        if (ka == FieldKind::Float64 || kb == FieldKind::Float64)
            return nearlyEqual(cellNumber(a, ra, ca), cellNumber(b, rb, cb));
        // Exact path for Bool, integer and Currency pairs: Bool true against Int32 1 gives 10000
        // units on both sides and matches.
        const auto x = cellUnits(a, ra, ca);
        const auto y = cellUnits(b, rb, cb);
        return x && y && *x == *y;
    }
    if (ka == FieldKind::DateTime && kb == FieldKind::DateTime)
        return a.dateTimeMs(ra, ca) / 1000 == b.dateTimeMs(rb, cb) / 1000;
    if (ka == FieldKind::Blob || kb == FieldKind::Blob)
        return ka == kb && a.bytesView(ra, ca) == b.bytesView(rb, cb);
    if (ka == FieldKind::Text && kb == FieldKind::Text)
        return a.text(ra, ca) == b.text(rb, cb);
    // A text against a number or a date: read the text as the other kind.
    const bool textIsA = ka == FieldKind::Text;
    const DataSet &td = textIsA ? a : b;
    const int tr = textIsA ? ra : rb, tc = textIsA ? ca : cb;
    const DataSet &od = textIsA ? b : a;
    const int orow = textIsA ? rb : ra, oc = textIsA ? cb : ca;
    const QString text = td.text(tr, tc).trimmed();
    if (od.kind(oc) == FieldKind::DateTime) {
        const auto ms = parseCellDateText(text);
        return ms && *ms / 1000 == od.dateTimeMs(orow, oc) / 1000;
    }
    if (isNumericKind(od.kind(oc))) {
        if (od.kind(oc) == FieldKind::Float64) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            return ok && nearlyEqual(v, od.float64Value(orow, oc));
        }
        // Non-float numbers go through Currency::parse, so "12" equals Int32 12 (120000 units
        // each) but "12.50" does not.
        const auto c = Currency::parse(text);
        const auto raw = cellUnits(od, orow, oc);
        return c && raw && c->raw() == *raw;
    }
    return td.text(tr, tc) == od.keyText(orow, oc);
}

}
