/*
 * Converts between typed dataset cells and the text an editor shows and accepts. WriteCellText
 * trims non-text input, turns blank input into NULL and parses by field kind. It rounds Currency
 * to the field's places and reads the stored value back through CellInputText for the shown text.
 * WriteCellValue sends strings there and other values to DataSet::setValue. CurrencyPlaces and
 * IsDateOnlyField read the field definition, so display and storage use the same scale and date
 * form.
 */
#include "core/data/CellText.h"

#include "core/data/DataSet.h"
#include "core/data/DateTimeValue.h"
#include "core/util/DateUtil.h"
#include "core/util/TextConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

// A field with no SQL type keeps all four places Currency holds; any other uses its scale, clamped
// so 6 gives 4 and a negative scale gives 0.
int CurrencyPlaces(const DataSet &ds, int column)
{
    const FieldDef &f = ds.field(column);
    if (f.sqlType.isEmpty())
        return 4;
    return std::clamp(int(f.scale), 0, 4);
}

bool IsDateOnlyField(const DataSet &ds, int column)
{
    return ds.field(column).sqlType.trimmed().compare(QLatin1String("date"), Qt::CaseInsensitive) == 0;
}

QString CellInputText(const DataSet &ds, int row, int column)
{
    // Out-of-range indexes give an empty text, as NULL does.
    if (row < 0 || row >= ds.rowCount() || column < 0 || column >= ds.fieldCount() || ds.isNull(row, column))
        return QString();
    switch (ds.kind(column)) {
    case FieldKind::Bool: return ds.boolValue(row, column) ? QStringLiteral("1") : QStringLiteral("0");
    // At least the field's places are shown: raw 120000 in a two-place field reads "12.00".
    case FieldKind::Currency: return ds.currencyValue(row, column).toString(CurrencyPlaces(ds, column));
    case FieldKind::DateTime: return DateTimeValue::toText(ds.dateTimeMs(row, column), IsDateOnlyField(ds, column));
    case FieldKind::Blob: return QString();
    default: return ds.displayText(row, column);
    }
}

bool WriteCellText(DataSet &ds, int row, int column, const QString &text, QString *shown, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (row < 0 || row >= ds.rowCount() || column < 0 || column >= ds.fieldCount())
        return fail(QStringLiteral("no such cell"));
    // Text fields keep leading and trailing blanks as typed; every kind, Text included, still
    // takes a whitespace-only entry as NULL.
    const QString t = ds.kind(column) == FieldKind::Text ? text : text.trimmed();
    if (t.trimmed().isEmpty()) {
        ds.setNull(row, column);
        if (shown)
            shown->clear();
        return true;
    }
    switch (ds.kind(column)) {
    case FieldKind::Text:
        if (!ds.setText(row, column, t))
            return fail(QStringLiteral("text too long"));
        break;
    case FieldKind::Bool:
        ds.setBool(row, column, TextToBool(t));
        break;
    case FieldKind::Int32:
    case FieldKind::Int64: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("not a whole number"));
        if (ds.kind(column) == FieldKind::Int32) {
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                return fail(QStringLiteral("number out of range"));
            ds.setInt32(row, column, std::int32_t(n));
        } else {
            ds.setInt64(row, column, n);
        }
        break;
    }
    case FieldKind::Currency: {
        const std::optional<Currency> c = Currency::parse(t);
        if (!c)
            return fail(QStringLiteral("not a number"));
        // Currency::parse already rounded to four places; this second rounding to the field's
        // places turns "12.345" (raw 123450) into 1234 hundredths, a tie going to the even 4,
        // stored as 123400.
        const std::optional<Currency> r = c->checkedRounded(CurrencyPlaces(ds, column));
        if (!r)
            return fail(QStringLiteral("number out of range"));
        ds.setCurrency(row, column, *r);
        break;
    }
    case FieldKind::Float64: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return fail(QStringLiteral("not a number"));
        ds.setFloat64(row, column, d);
        break;
    }
    case FieldKind::DateTime: {
        const std::optional<QDateTime> v = parseDateValue(t);
        if (!v)
            return fail(QStringLiteral("not a date"));
        // In a date-only field any time of day is dropped before storing.
        std::optional<std::int64_t> ms = IsDateOnlyField(ds, column) ? DateTimeValue::fromDate(v->date())
                                                                      : DateTimeValue::fromDateTime(*v);
        if (!ms || !ds.setDateTimeMs(row, column, *ms))
            return fail(QStringLiteral("date out of range"));
        break;
    }
    case FieldKind::Blob:
        return fail(QStringLiteral("not a text field"));
    }
    // The shown text is read back from the cell, so it reflects the rounding actually stored.
    if (shown)
        *shown = CellInputText(ds, row, column);
    return true;
}

bool WriteCellValue(DataSet &ds, int row, int column, const QVariant &value)
{
    if (row < 0 || row >= ds.rowCount() || column < 0 || column >= ds.fieldCount())
        return false;
    if (value.typeId() == QMetaType::QString)
        return WriteCellText(ds, row, column, value.toString());
    if (ds.kind(column) != FieldKind::Currency)
        return ds.setValue(row, column, value);
    // A one-row set with the same field definition converts the value first, so a value that fails
    // to convert or round leaves the target cell untouched.
    DataSet probe(QList<FieldDef>{ds.field(column)});
    probe.appendRow();
    if (!probe.setValue(0, 0, value))
        return false;
    if (probe.isNull(0, 0)) {
        ds.setNull(row, column);
        return true;
    }
    const std::optional<Currency> r = probe.currencyValue(0, 0).checkedRounded(CurrencyPlaces(ds, column));
    if (!r)
        return false;
    ds.setCurrency(row, column, *r);
    return true;
}

}
