/*
 * Turns report rows into chart points without widgets. Value fields come from summed field
 * records, and the category comes from period columns or the first group-by field. Each distinct
 * category key becomes one label, and its series values are summed over that key's rows. A column
 * that is present but empty in every row is treated as absent, because a grouped read keeps
 * ungrouped columns as nulls.
 */
#include "client/reports/ReportChartData.h"

#include "client/windows/base/TranslateText.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QHash>

namespace tessaro {

QList<ChartValueField> ChartValueFields(const QList<const TModuleFieldClass *> &fields)
{
    QList<ChartValueField> out;
    for (const TModuleFieldClass *f : fields) {
        if (!f->SumFlag || f->FieldName == QLatin1String("StatisticsQuantity") || f->FieldName == QLatin1String("StatisticsAmount"))
            continue;
        out.append({f->FieldName, TranslateText(f->FieldCaption)});
    }
    return out;
}

namespace {

// A column of the rows that holds something: a grouped read keeps every column of the report and
// leaves those it did not group by empty.
bool hasColumn(const DataSet &rows, const QString &name)
{
    const int c = rows.fieldIndex(name);
    if (c < 0)
        return false;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!rows.isNull(r, c))
            return true;
    return false;
}

}

bool ChartHasColumn(const DataSet &rows, const QString &name)
{
    return hasColumn(rows, name);
}

QStringList ChartCategoryColumns(const DataSet &rows, const QList<const TModuleFieldClass *> &fields)
{
    QStringList out;
    for (const char *period : {"OrderYear", "OrderMonth", "OrderDay"})
        if (hasColumn(rows, QString::fromLatin1(period)))
            out << QLatin1String(period);
    if (!out.isEmpty())
        return out;
    for (const TModuleFieldClass *f : fields)
        if (f->GroupByFlag && hasColumn(rows, f->FieldName))
            return {f->FieldName};
    return {};
}

QColor ChartSeriesColour(int position)
{
    static const QColor colours[8] = {QColor(255, 0, 0), QColor(0, 128, 0),   QColor(0, 0, 255),   QColor(128, 0, 128),
                                      QColor(128, 0, 0), QColor(255, 255, 0), QColor(0, 128, 128), QColor(0, 0, 0)};
    // The double modulo keeps negative positions in range: -1 gives index 7 (black) and 9 gives
    // index 1.
    return colours[((position % 8) + 8) % 8];
}

double ChartCellValue(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return 0;
    switch (rows.kind(column)) {
    case FieldKind::Bool: return rows.boolValue(row, column) ? 1 : 0;
    case FieldKind::Int32:
    case FieldKind::Int64: return double(rows.integerValue(row, column));
    case FieldKind::Float64: return rows.float64Value(row, column);
    case FieldKind::Currency: return double(rows.currencyValue(row, column).raw()) / 10000.0;
    default: return rows.text(row, column).toDouble();
    }
}

ChartData BuildModuleChart(const QList<const TModuleFieldClass *> &fields, const QString &onlyField, const DataSet &rows)
{
    ChartData chart;
    if (rows.rowCount() == 0)
        return chart;
    QList<ChartValueField> values = ChartValueFields(fields);
    if (!onlyField.isEmpty())
        values.removeIf([&](const ChartValueField &v) { return v.name != onlyField; });
    // A summed column that is empty in every row has nothing to draw.
    values.removeIf([&](const ChartValueField &v) { return !hasColumn(rows, v.name); });
    if (values.isEmpty())
        return chart;
    const QStringList category = ChartCategoryColumns(rows, fields);
    if (category.isEmpty())
        return chart;
    QList<int> categoryColumns;
    for (const QString &c : category)
        categoryColumns << rows.fieldIndex(c);
    QList<int> valueColumns;
    // Series colours follow the position after filtering, not the field's place in the full field
    // list.
    for (int i = 0; i < values.size(); ++i) {
        valueColumns << rows.fieldIndex(values[i].name);
        chart.series.append({values[i].name, values[i].caption, ChartSeriesColour(i), {}});
    }
    QHash<QString, int> pointOfKey;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList parts;
        for (int c : categoryColumns)
            parts << (rows.isNull(r, c) ? QString() : rows.displayText(r, c));
        const QString key = parts.join(u',');
        auto it = pointOfKey.find(key);
        if (it == pointOfKey.end()) {
            // A new key appends a zero to every series, which keeps each value list as long as the
            // labels.
            it = pointOfKey.insert(key, int(chart.labels.size()));
            chart.labels << key;
            for (ChartSeriesData &s : chart.series)
                s.values.append(0);
        }
        for (int i = 0; i < chart.series.size(); ++i)
            chart.series[i].values[*it] += ChartCellValue(rows, r, valueColumns[i]);
    }
    chart.drawn = true;
    return chart;
}

}
