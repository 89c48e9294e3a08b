/*
 * Turns packet cells and key texts into the values the server stores for a business-table column,
 * and binds those values to statements. ColumnType::of sorts a declared SQL type into a storage
 * class with an integer range or a decimal scale. storedValueOf then picks a conversion by that
 * class and the cell's kind, and passes text cells bound for non-text columns to
 * storedValueOfText, so typed-in values face the same checks as typed ones. Each refusal goes
 * through fail, which fills the optional error text and returns nullopt.
 */
#include "server/basedata/ColumnValue.h"

#include "core/data/CellRules.h"
#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/FieldDataType.h"
#include "core/data/DateTimeValue.h"
#include "core/data/FieldDef.h"
#include "server/storage/Database.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace tessaro::server {

namespace {

// Date columns get midnight appended. Date-time values are floored to the whole second, also
// before the epoch: for ms = -1500, C++ gives -1500 % 1000 = -500, then (-500 + 1000) % 1000 =
// 500, and the result is -2000, not -1000.
QString storedDateText(std::int64_t ms, bool dateOnly)
{
    if (dateOnly)
        return DateTimeValue::toText(ms, true) + QStringLiteral(" 00:00:00");
    return DateTimeValue::toText(ms - ((ms % 1000) + 1000) % 1000, false);
}

// A null error pointer is allowed; the caller then gets only nullopt.
std::optional<StoredValue> fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// Both range ends are inclusive and come from ColumnType::of.
std::optional<StoredValue> checkedInteger(qint64 v, const ColumnType &type, QString *error)
{
    if (v < type.minInteger || v > type.maxInteger)
        return fail(error, QStringLiteral("数值超出范围：") + QString::number(v));
    return StoredValue(v);
}

}

// A type that either parser cannot read leaves the default: a Text column with a zero integer
// range.
ColumnType ColumnType::of(const QString &sqlType)
{
    ColumnType t;
    const auto f = FieldDef::fromSqlType(QStringLiteral("c"), sqlType);
    const auto type = FieldDataType::parse(sqlType);
    if (!f || !type)
        return t;
    switch (f->kind) {
    // Bool columns count as integers and take the range of their declared type.
    case FieldKind::Bool:
    case FieldKind::Int32:
    case FieldKind::Int64:
        t.cls = Integer;
        t.minInteger = type->minInteger();
        t.maxInteger = type->maxInteger();
        break;
    case FieldKind::Currency:
        t.cls = Decimal;
        t.scale = f->scale;
        break;
    case FieldKind::Float64: t.cls = Float; break;
    case FieldKind::DateTime: t.cls = type->base == FieldDataType::Base::Date ? Date : DateTime; break;
    case FieldKind::Blob: t.cls = Blob; break;
    case FieldKind::Text: t.cls = Text; break;
    }
    return t;
}

// A null cell is stored as null, whatever the column class.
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
            // Only whole currency amounts fit an integer column: any leftover raw units below
            // Currency::Scale means a fraction.
            if (c.raw() % Currency::Scale != 0)
                return fail(error, QStringLiteral("不是整数：") + c.toString());
            return checkedInteger(c.integerPart(), type, error);
        }
        case FieldKind::Float64: {
            const double v = d.float64Value(row, col);
            // The 9e15 limit stays below 2^53, where doubles stop holding every integer, so the
            // qint64 conversion is exact.
            if (v != std::floor(v) || std::fabs(v) > 9.0e15)
                return fail(error, QStringLiteral("不是整数：") + QString::number(v, 'g', 17));
            return checkedInteger(qint64(v), type, error);
        }
        default: return fail(error, QStringLiteral("不是数值"));
        }
    case ColumnType::Decimal:
        if (k == FieldKind::Float64) {
            // A float goes through six-decimal text and is then rounded to the column's scale,
            // capped at 4. For example, 2.345678 in a numeric(18,2) column is rounded to 2 places.
            const auto c = Currency::parse(QString::number(d.float64Value(row, col), 'f', 6));
            if (!c)
                return fail(error, QStringLiteral("数值超出范围"));
            return StoredValue(c->rounded(std::min(type.scale, 4)).toString());
        }
        // The remaining numeric kinds go through cellUnits; when it gives nothing, the cell is
        // refused as not a number.
        if (const auto raw = cellUnits(d, row, col))
            return StoredValue(Currency::fromRaw(*raw).rounded(std::min(type.scale, 4)).toString());
        return fail(error, QStringLiteral("不是数值"));
    case ColumnType::Float:
        if (isNumericKind(k))
            return StoredValue(cellNumber(d, row, col));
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
        // Integer, currency and float cells are stored in their key text form.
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
    // For every class except Text and Blob, blank or all-space text stores null. Text columns keep
    // the untrimmed original.
    if (type.cls != ColumnType::Text && type.cls != ColumnType::Blob && t.isEmpty())
        return StoredValue();
    switch (type.cls) {
    case ColumnType::Integer: {
        bool ok = false;
        // toLongLong fails on fractions and on values beyond 64 bits, so "1.5" is refused here
        // rather than truncated.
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
        // Texts that parse to infinity or NaN are refused.
        if (!ok || !std::isfinite(v))
            return fail(error, QStringLiteral("不是数值：") + t.left(40));
        return StoredValue(v);
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        const auto ms = parseCellDateText(t);
        if (!ms)
            return fail(error, QStringLiteral("不是日期：") + t.left(40));
        return StoredValue(storedDateText(*ms, type.cls == ColumnType::Date));
    }
    case ColumnType::Text: return StoredValue(text);
    case ColumnType::Blob: return fail(error, QStringLiteral("不是二进制数据"));
    }
    return fail(error, QStringLiteral("未知的数据类型"));
}

// Any other variant type, an invalid QVariant among them, binds null.
void bindStored(Statement &st, int pos, const StoredValue &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: st.bind(pos, std::int64_t(v.toLongLong())); break;
    case QMetaType::Double: st.bind(pos, v.toDouble()); break;
    case QMetaType::QByteArray: st.bindBlob(pos, v.toByteArray()); break;
    case QMetaType::QString: st.bind(pos, v.toString()); break;
    default: st.bindNull(pos); break;
    }
}

QString keyPartText(const DataSet &d, int row, int col)
{
    if (d.isNull(row, col))
        return QString();
    // A text cell such as " 012" becomes "12", so it matches an integer key. A text that is not an
    // integer is returned untrimmed.
    if (d.kind(col) == FieldKind::Text) {
        // An integer written as text reads like the integer.
        const QString t = d.text(row, col);
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        return ok ? QString::number(v) : t;
    }
    return d.keyText(row, col);
}

// Doubles are written with 17 significant digits so their text reads back as the same value; null
// and blobs give an empty text.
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
