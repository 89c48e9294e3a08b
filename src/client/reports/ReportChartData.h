#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro {

class DataSet;
class TModuleFieldClass;

// What a report chart shows, worked out from the report rows and the field records of the
// report's table alone (no widgets): the charts of the report window draw it.

enum class ChartKind { Line = 1, Bar = 2, Pie = 3 };

// One series per value field: a field with SumFlag, in field order, except "StatisticsQuantity"
// and "StatisticsAmount".
struct ChartValueField
{
    QString name;
    QString caption;  // translated FieldCaption
};
QList<ChartValueField> ChartValueFields(const QList<const TModuleFieldClass *> &fields);

// The category columns of a set of rows: those of "OrderYear", "OrderMonth", "OrderDay" that are
// columns of the rows, in this order; when none is, the first GroupByFlag field (in field order)
// that is a column; otherwise none. A column empty in every row does not count: a grouped read
// keeps the columns it did not group by, empty.
QStringList ChartCategoryColumns(const DataSet &rows, const QList<const TModuleFieldClass *> &fields);

// The colour of the series at a position: red, green, blue, purple, maroon, yellow, teal, black,
// then again from red.
QColor ChartSeriesColour(int position);

// Whether the rows have the column and it holds a value in some row.
bool ChartHasColumn(const DataSet &rows, const QString &name);

struct ChartSeriesData
{
    QString field;
    QString title;
    QColor colour;
    QList<double> values;  // one per label
};

struct ChartData
{
    bool drawn = false;     // false: no rows, no value field or no category
    QStringList labels;     // the category keys in the order they first occur
    QList<ChartSeriesData> series;
};

// The points of a chart: one label per distinct category key (the texts of the row's category
// columns joined with ","), in the order in which keys first occur; every series sums its field
// over the rows of each key (an empty cell counts 0). With `onlyField` only that value field is
// charted (a pie). A value field empty in every row is left out. Nothing is drawn for empty rows,
// no value field or no category.
ChartData BuildModuleChart(const QList<const TModuleFieldClass *> &fields, const QString &onlyField, const DataSet &rows);

// The value as a chart takes it: numbers as they are, an empty cell or a text that is no number 0.
double ChartCellValue(const DataSet &rows, int row, int column);

}
