#include "server/basedata/ColumnValue.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/DateTimeValue.h"
#include "core/data/FieldDef.h"
#include "server/storage/SqliteDb.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace tessaro::server {

namespace {

bool isNumericKind(FieldKind k)
{
    return k == FieldKind::Bool || k == FieldKind::Int32 || k == FieldKind::Int64 || k == FieldKind::Currency
        || k == FieldKind::Float64;
}

// Exact value of an integer, Bool or Currency cell as ten-thousandths; nullopt on overflow.
std::optional<std::int64_t> rawOf(const DataSet &d, int row, int col)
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

double doubleOf(const DataSet &d, int row, int col)
{
    switch (d.kind(col)) {
    case FieldKind::Float64: return d.float64Value(row, col);
    case FieldKind::Currency: return double(d.currencyValue(row, col).raw()) / double(Currency::Scale);
    default: return double(d.integerValue(row, col));
    }
}

bool nearlyEqual(double x, double y)
{
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS" (also with "T" or milliseconds) as milliseconds.
std::optional<std::int64_t> parseDateText(const QString &text)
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

QString storedDateText(std::int64_t ms, bool dateOnly)
{
    if (dateOnly)
        return DateTimeValue::toText(ms, true) + QStringLiteral(" 00:00:00");
    return DateTimeValue::toText(ms - ((ms % 1000) + 1000) % 1000, false);
}

std::optional<StoredValue> fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

std::optional<StoredValue> checkedInteger(qint64 v, const ColumnType &type, QString *error)
{
    if (v < type.minInteger || v > type.maxInteger)
        return fail(error, QStringLiteral("数值超出范围：") + QString::number(v));
    return StoredValue(v);
}

}

ColumnType ColumnType::of(const QString &sqlType)
{
    ColumnType t;
    const auto f = FieldDef::fromSqlType(QStringLiteral("c"), sqlType);
    if (!f)
        return t;
    const QString base = sqlType.trimmed().section(u'(', 0, 0).trimmed().toLower();
    switch (f->kind) {
    case FieldKind::Bool:
        t.cls = Integer;
        t.maxInteger = 1;
        break;
    case FieldKind::Int32:
    case FieldKind::Int64:
        t.cls = Integer;
        if (base == QLatin1String("tinyint")) {
            t.maxInteger = 255;
        } else if (base == QLatin1String("smallint")) {
            t.minInteger = -32768;
            t.maxInteger = 32767;
        } else if (f->kind == FieldKind::Int32) {
            t.minInteger = std::numeric_limits<std::int32_t>::min();
            t.maxInteger = std::numeric_limits<std::int32_t>::max();
        } else {
            t.minInteger = std::numeric_limits<std::int64_t>::min();
            t.maxInteger = std::numeric_limits<std::int64_t>::max();
        }
        break;
    case FieldKind::Currency:
        t.cls = Decimal;
        t.scale = f->scale;
        break;
    case FieldKind::Float64: t.cls = Float; break;
    case FieldKind::DateTime: t.cls = base == QLatin1String("date") ? Date : DateTime; break;
    case FieldKind::Blob: t.cls = Blob; break;
    case FieldKind::Text: t.cls = Text; break;
    }
    return t;
}

std::optional<StoredValue> storedValueOf(const DataSet &d, int row, int col, const ColumnType &type, QString *error)
{
    if (d.isNull(row, col))
        return StoredValue();
    const FieldKind k = d.kind(col);
    if (k == FieldKind::Text && type.cls != ColumnType::Text)
        return storedValueOfText(d.text(row, col), type, error);
    switch (type.cls) {
    case ColumnType::Integer:
        switch (k) {
        case FieldKind::Bool:
        case FieldKind::Int32:
        case FieldKind::Int64: return checkedInteger(d.integerValue(row, col), type, error);
        case FieldKind::Currency: {
            const Currency c = d.currencyValue(row, col);
            if (c.raw() % Currency::Scale != 0)
                return fail(error, QStringLiteral("不是整数：") + c.toString());
            return checkedInteger(c.integerPart(), type, error);
        }
        case FieldKind::Float64: {
            const double v = d.float64Value(row, col);
            if (v != std::floor(v) || std::fabs(v) > 9.0e15)
                return fail(error, QStringLiteral("不是整数：") + QString::number(v, 'g', 17));
            return checkedInteger(qint64(v), type, error);
        }
        default: return fail(error, QStringLiteral("不是数值"));
        }
    case ColumnType::Decimal:
        if (k == FieldKind::Float64) {
            const auto c = Currency::parse(QString::number(d.float64Value(row, col), 'f', 6));
            if (!c)
                return fail(error, QStringLiteral("数值超出范围"));
            return StoredValue(c->rounded(std::min(type.scale, 4)).toString());
        }
        if (const auto raw = rawOf(d, row, col))
            return StoredValue(Currency::fromRaw(*raw).rounded(std::min(type.scale, 4)).toString());
        return fail(error, QStringLiteral("不是数值"));
    case ColumnType::Float:
        if (isNumericKind(k))
            return StoredValue(doubleOf(d, row, col));
        return fail(error, QStringLiteral("不是数值"));
    case ColumnType::Date:
    case ColumnType::DateTime:
        if (k == FieldKind::DateTime)
            return StoredValue(storedDateText(d.dateTimeMs(row, col), type.cls == ColumnType::Date));
        return fail(error, QStringLiteral("不是日期"));
    case ColumnType::Text:
        switch (k) {
        case FieldKind::Text: return StoredValue(d.text(row, col));
        case FieldKind::Blob: return fail(error, QStringLiteral("不是文本"));
        case FieldKind::DateTime: return StoredValue(DateTimeValue::toText(d.dateTimeMs(row, col)));
        default: return StoredValue(d.keyText(row, col));
        }
    case ColumnType::Blob:
        if (k == FieldKind::Blob)
            return StoredValue(d.blob(row, col));
        return fail(error, QStringLiteral("不是二进制数据"));
    }
    return fail(error, QStringLiteral("未知的数据类型"));
}

std::optional<StoredValue> storedValueOfText(const QString &text, const ColumnType &type, QString *error)
{
    const QString t = text.trimmed();
    if (type.cls != ColumnType::Text && type.cls != ColumnType::Blob && t.isEmpty())
        return StoredValue();
    switch (type.cls) {
    case ColumnType::Integer: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok)
            return fail(error, QStringLiteral("不是整数：") + t.left(40));
        return checkedInteger(v, type, error);
    }
    case ColumnType::Decimal: {
        const auto c = Currency::parse(t);
        if (!c)
            return fail(error, QStringLiteral("不是数值：") + t.left(40));
        return StoredValue(c->rounded(std::min(type.scale, 4)).toString());
    }
    case ColumnType::Float: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(error, QStringLiteral("不是数值：") + t.left(40));
        return StoredValue(v);
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        const auto ms = parseDateText(t);
        if (!ms)
            return fail(error, QStringLiteral("不是日期：") + t.left(40));
        return StoredValue(storedDateText(*ms, type.cls == ColumnType::Date));
    }
    case ColumnType::Text: return StoredValue(text);
    case ColumnType::Blob: return fail(error, QStringLiteral("不是二进制数据"));
    }
    return fail(error, QStringLiteral("未知的数据类型"));
}

void bindStored(SqliteStatement &st, int pos, const StoredValue &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: st.bind(pos, std::int64_t(v.toLongLong())); break;
    case QMetaType::Double: st.bind(pos, v.toDouble()); break;
    case QMetaType::QByteArray: st.bindBlob(pos, v.toByteArray()); break;
    case QMetaType::QString: st.bind(pos, v.toString()); break;
    default: st.bindNull(pos); break;
    }
}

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
            return nearlyEqual(doubleOf(a, ra, ca), doubleOf(b, rb, cb));
        const auto x = rawOf(a, ra, ca);
        const auto y = rawOf(b, rb, cb);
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
        const auto ms = parseDateText(text);
        return ms && *ms / 1000 == od.dateTimeMs(orow, oc) / 1000;
    }
    if (isNumericKind(od.kind(oc))) {
        if (od.kind(oc) == FieldKind::Float64) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            return ok && nearlyEqual(v, od.float64Value(orow, oc));
        }
        const auto c = Currency::parse(text);
        const auto raw = rawOf(od, orow, oc);
        return c && raw && c->raw() == *raw;
    }
    return td.text(tr, tc) == od.keyText(orow, oc);
}

QString keyPartText(const DataSet &d, int row, int col)
{
    if (d.isNull(row, col))
        return QString();
    if (d.kind(col) == FieldKind::Text) {
        // An integer written as text reads like the integer.
        const QString t = d.text(row, col);
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        return ok ? QString::number(v) : t;
    }
    return d.keyText(row, col);
}

QString storedKeyText(const StoredValue &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::QString: return v.toString();
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    default: return QString();
    }
}

}
