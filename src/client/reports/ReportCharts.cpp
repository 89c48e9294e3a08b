/*
 * Draws ChartData into Qt Charts views and shows an enlarged copy in a dialog. DrawChartData
 * reuses the series and axes already on a chart and adds only what is missing, so redrawing a view
 * replaces its points instead of stacking new series. Double-clicking a TReportChart calls
 * ShowChartInForm, which copies that chart's line or pie series into one of two reusable dialogs
 * and runs it modally. The module-based helpers fetch field records from the current module
 * registry and hand them to BuildModuleChart.
 */
#include "client/reports/ReportCharts.h"

#include "client/app/Modules.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tessaro {

namespace {

// Axes created after this call keep their own fonts, which is why DrawChartData calls it again
// after drawing.
void smallFonts(QChart *chart)
{
    QFont f = chart->titleFont();
    f.setPointSize(8);
    chart->setTitleFont(f);
    QFont legend = chart->legend()->font();
    legend.setPointSize(8);
    chart->legend()->setFont(legend);
    for (QAbstractAxis *axis : chart->axes()) {
        QFont a = axis->labelsFont();
        a.setPointSize(8);
        axis->setLabelsFont(a);
        axis->setTitleFont(a);
    }
}

QList<const TModuleFieldClass *> fieldsOf(int moduleNo, int tableNo)
{
    QList<const TModuleFieldClass *> out;
    // Without a registry the list is empty, so the chart data has no value fields and nothing is
    // drawn.
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, tableNo))
            out << f;
    return out;
}

// The category axis of a line or bar chart, made on first use.
QBarCategoryAxis *categoryAxis(QChart *chart)
{
    // Reusing the axis already on the chart keeps one category axis per chart across redraws; the
    // value axis below works the same way.
    for (QAbstractAxis *a : chart->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(a))
            return c;
    auto *axis = new QBarCategoryAxis;
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

QValueAxis *valueAxis(QChart *chart)
{
    for (QAbstractAxis *a : chart->axes(Qt::Vertical))
        if (auto *v = qobject_cast<QValueAxis *>(a))
            return v;
    auto *axis = new QValueAxis;
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

void attachAxes(QChart *chart, QAbstractSeries *series)
{
    QBarCategoryAxis *x = categoryAxis(chart);
    QValueAxis *y = valueAxis(chart);
    // An axis the series already has is not attached a second time.
    if (!series->attachedAxes().contains(x))
        series->attachAxis(x);
    if (!series->attachedAxes().contains(y))
        series->attachAxis(y);
}

void fitValueAxis(QChart *chart, const ChartData &data)
{
    // Both bounds start at 0, so the axis always includes zero. Values from -2 to 10 give a range
    // of -2 to 10.6, and all-zero data gives 0 to 1.05.
    double low = 0, high = 0;
    for (const ChartSeriesData &s : data.series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (high == low)
        high = low + 1;
    valueAxis(chart)->setRange(low, high + (high - low) * 0.05);
}

}

TReportChart::TReportChart(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
}

void TReportChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    ShowChartInForm(this);
}

TReportChart *CreateReportChart(QWidget *parent, const QString &hint)
{
    auto *view = new TReportChart(parent);
    QChart *chart = view->chart();
    chart->setTitle(QString());
    smallFonts(chart);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    view->setToolTip(hint);
    return view;
}

bool DrawChartData(QChartView *view, ChartKind kind, const ChartData &data)
{
    // With nothing to draw, the view keeps whatever it showed before and false is returned.
    if (!view || !data.drawn)
        return false;
    QChart *chart = view->chart();
    if (kind == ChartKind::Pie) {
        // Only the first pie series on the chart is reused, and only the first data series fills
        // it.
        QPieSeries *pie = nullptr;
        for (QAbstractSeries *s : chart->series())
            if ((pie = qobject_cast<QPieSeries *>(s)))
                break;
        if (!pie) {
            pie = new QPieSeries;
            chart->addSeries(pie);
        }
        pie->clear();
        if (!data.series.isEmpty()) {
            pie->setName(data.series.first().title);
            for (int i = 0; i < data.labels.size(); ++i) {
                // A pie shows shares: a negative or zero value has no slice to draw.
                const double v = data.series.first().values.value(i);
                pie->append(data.labels[i], v > 0 ? v : 0);
            }
        }
        // A pie has no axes, so the range fit and font pass below are skipped.
        return true;
    }
    QBarCategoryAxis *x = categoryAxis(chart);
    x->clear();
    x->append(data.labels);
    if (kind == ChartKind::Line) {
        QList<QLineSeries *> lines;
        for (QAbstractSeries *s : chart->series())
            if (auto *l = qobject_cast<QLineSeries *>(s))
                lines << l;
        // Line series grow to match the number of data series and never shrink; surplus ones are
        // hidden in the loop below.
        while (lines.size() < data.series.size()) {
            auto *l = new QLineSeries;
            // The colour is set by position through the same ChartSeriesColour as the data, so the
            // two agree.
            l->setColor(ChartSeriesColour(int(lines.size())));
            chart->addSeries(l);
            attachAxes(chart, l);
            lines << l;
        }
        for (int i = 0; i < lines.size(); ++i) {
            lines[i]->setVisible(i < data.series.size());
            if (i >= data.series.size())
                continue;
            lines[i]->setName(data.series[i].title);
            QList<QPointF> points;
            for (int p = 0; p < data.series[i].values.size(); ++p)
                points << QPointF(p, data.series[i].values[p]);
            lines[i]->replace(points);
        }
    } else {
        QBarSeries *bars = nullptr;
        for (QAbstractSeries *s : chart->series())
            if ((bars = qobject_cast<QBarSeries *>(s)))
                break;
        if (!bars) {
            bars = new QBarSeries;
            chart->addSeries(bars);
            attachAxes(chart, bars);
        }
        QList<QBarSet *> sets = bars->barSets();
        while (sets.size() < data.series.size()) {
            auto *set = new QBarSet(QString());
            set->setColor(ChartSeriesColour(int(sets.size())));
            bars->append(set);
            sets << set;
        }
        for (int i = 0; i < sets.size(); ++i) {
            // Every set is emptied first, so a set beyond the data count ends up with no bars.
            sets[i]->remove(0, sets[i]->count());
            if (i >= data.series.size())
                continue;  // a bar set has no visibility of its own: an unused one stays empty
            sets[i]->setLabel(data.series[i].title);
            for (double v : data.series[i].values)
                sets[i]->append(v);
        }
    }
    fitValueAxis(chart, data);
    smallFonts(chart);
    return true;
}

bool DrawModuleChart(QChartView *view, ChartKind kind, int moduleNo, int tableNo, const QString &onlyField, const DataSet &rows)
{
    return DrawChartData(view, kind, BuildModuleChart(fieldsOf(moduleNo, tableNo), onlyField, rows));
}

bool DrawLineChart(QChartView *view, int moduleNo, int tableNo, const DataSet &rows)
{
    return DrawModuleChart(view, ChartKind::Line, moduleNo, tableNo, QString(), rows);
}

bool DrawPieChart(QChartView *view, int moduleNo, int tableNo, const QString &field, const DataSet &rows)
{
    return DrawModuleChart(view, ChartKind::Pie, moduleNo, tableNo, field, rows);
}

namespace {

struct EnlargedWindow
{
    QPointer<QDialog> dialog;
    QPointer<QChartView> view;
};

EnlargedWindow &enlarged(bool line)
{
    // Index 0 holds the line window and 1 the pie window. A QPointer goes null when its dialog is
    // destroyed, and the next call builds the dialog again.
    static EnlargedWindow windows[2];
    EnlargedWindow &w = windows[line ? 0 : 1];
    if (w.dialog)
        return w;
    w.dialog = new QDialog;
    w.dialog->setObjectName(line ? QStringLiteral("frmLineChartForm") : QStringLiteral("frmPieChartForm"));
    w.dialog->setWindowTitle(line ? TranslateText("折线图") : TranslateText("饼状图"));
    auto *layout = new QVBoxLayout(w.dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    if (line) {
        auto *top = new QWidget(w.dialog);
        top->setFixedHeight(41);
        auto *bar = new QHBoxLayout(top);
        auto *exit = new QPushButton(TranslateText("退出") + QStringLiteral(" (Esc)"), top);
        exit->setObjectName(QStringLiteral("btnExit"));
        exit->setToolTip(QStringLiteral("Esc"));
        // The exit button rejects the dialog, just as Esc does.
        QObject::connect(exit, &QPushButton::clicked, w.dialog, &QDialog::reject);
        bar->addWidget(exit);
        bar->addStretch(1);
        layout->addWidget(top);
    }
    w.view = new QChartView(w.dialog);
    w.view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(w.view, 1);
    return w;
}

}

QDialog *PrepareEnlargedChart(QChartView *view)
{
    if (!view || view->chart()->series().isEmpty())
        return nullptr;
    QChart *source = view->chart();
    QAbstractSeries *first = source->series().first();
    // The first series decides which window is used. A bar chart is neither kind, so no enlarged
    // window is offered for it.
    const bool line = qobject_cast<QLineSeries *>(first) != nullptr;
    const bool pie = qobject_cast<QPieSeries *>(first) != nullptr;
    if (!line && !pie)
        return nullptr;
    EnlargedWindow &w = enlarged(line);
    // The window shows exactly the chart's series: the old ones go.
    auto *chart = new QChart;
    chart->setTitle(source->title());
    chart->legend()->setVisible(line);
    QBarCategoryAxis *sourceAxis = nullptr;
    for (QAbstractAxis *a : source->axes(Qt::Horizontal))
        if ((sourceAxis = qobject_cast<QBarCategoryAxis *>(a)))
            break;
    for (QAbstractSeries *s : source->series()) {
        if (auto *l = qobject_cast<QLineSeries *>(s)) {
            auto *copy = new QLineSeries;
            copy->setName(l->name());
            copy->setColor(l->color());
            copy->setVisible(l->isVisible());
            copy->replace(l->points());
            chart->addSeries(copy);
            // The categories are copied only once, with the first line series, because every copy
            // shares the one axis.
            if (sourceAxis) {
                QBarCategoryAxis *x = categoryAxis(chart);
                if (x->count() == 0)
                    x->append(sourceAxis->categories());
            }
            attachAxes(chart, copy);
        } else if (auto *p = qobject_cast<QPieSeries *>(s)) {
            auto *copy = new QPieSeries;
            copy->setName(p->name());
            for (QPieSlice *slice : p->slices())
                copy->append(slice->label(), slice->value())->setLabelVisible(true);
            chart->addSeries(copy);
        }
    }
    // The value range is copied from the source rather than refitted, so the enlarged lines keep
    // the small chart's scale.
    if (line) {
        QValueAxis *y = valueAxis(chart);
        for (QAbstractAxis *a : source->axes(Qt::Vertical))
            if (auto *v = qobject_cast<QValueAxis *>(a))
                y->setRange(v->min(), v->max());
    }
    // setChart does not delete the chart it replaces, so the old one is deleted here after the
    // swap.
    QChart *old = w.view->chart();
    w.view->setChart(chart);
    delete old;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Fills the primary screen's available area less 16 pixels on each side and 8 at the top.
        w.dialog->setGeometry(area.left() + 16, area.top() + 8, area.width() - 32, area.height() - 8);
    }
    return w.dialog;
}

void ShowChartInForm(QChartView *view)
{
    // A null dialog (no series, or a bar chart) means nothing is shown.
    if (QDialog *dialog = PrepareEnlargedChart(view))
        dialog->exec();
}

}

#include "moc_ReportCharts.cpp"
