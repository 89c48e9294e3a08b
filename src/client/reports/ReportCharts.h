#pragma once

#include "client/reports/ReportChartData.h"

#include <QChartView>

class QDialog;

namespace tessaro {

class DataSet;

// A small chart of a report window (line or pie, Qt Charts). A double click opens it enlarged
// (ShowChartInForm). The series stay with the chart between drawings: a drawing with fewer value
// fields than an earlier one hides the surplus series.
class TReportChart : public QChartView
{
    Q_OBJECT
public:
    explicit TReportChart(QWidget *parent = nullptr);

    // The field a pie was last drawn for (redrawn only when it changes).
    QString drawnField;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// A new chart: title, legend and axis texts in 8 points, the title hidden, the hint shown.
TReportChart *CreateReportChart(QWidget *parent, const QString &hint);

// Draws the rows into the chart: kind line or bar (one series per value field of the module table,
// kept across drawings; the first ones shown, later ones hidden) or pie (one pie series of
// `onlyField`). False, and the chart left as it was, when there is nothing to draw (no rows, no
// value field, no category).
bool DrawModuleChart(QChartView *view, ChartKind kind, int moduleNo, int tableNo, const QString &onlyField, const DataSet &rows);
bool DrawLineChart(QChartView *view, int moduleNo, int tableNo, const DataSet &rows);
bool DrawPieChart(QChartView *view, int moduleNo, int tableNo, const QString &field, const DataSet &rows);
// The same from a chart worked out already.
bool DrawChartData(QChartView *view, ChartKind kind, const ChartData &data);

// The enlarged window of a chart, prepared but not shown: "折线图" for a chart whose first series
// is a line, "饼状图" for a pie; null for a chart without series or one starting with bars. The
// window (one per kind, kept for the run) shows a copy of every series of the chart.
QDialog *PrepareEnlargedChart(QChartView *view);
// The double-click handler: the prepared window shown modally, full screen width.
void ShowChartInForm(QChartView *view);

}
