// The report window's chart widgets: series kept across drawings, and the enlarged window.
#include "client/reports/ReportCharts.h"

#include <QChart>
#include <QDialog>
#include <QLineSeries>
#include <QPieSeries>

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Builds a ChartData marked drawn with the given number of series; series i is field F<i>, takes
// ChartSeriesColour(i) and has one point of value i+1 per label.
ChartData chartOf(int series, const QStringList &labels)
{
    ChartData d;
    d.drawn = true;
    d.labels = labels;
    for (int i = 0; i < series; ++i)
        d.series.append({QStringLiteral("F%1").arg(i), QStringLiteral("字段%1").arg(i), ChartSeriesColour(i),
                         QList<double>(labels.size(), i + 1.0)});
    return d;
}

// Draws three series on two labels, then one series on one label. The chart keeps three series and
// shows only the first, now with one point; the hidden ones keep their earlier colours, blue for
// index 2.
TEST(ReportCharts, AShorterDrawingHidesTheSurplusSeriesAndTheEnlargedWindowCopiesThem)
{
    TReportChart *view = CreateReportChart(nullptr, QStringLiteral("双击即可将其放大"));
    ASSERT_TRUE(DrawChartData(view, ChartKind::Line, chartOf(3, {"甲", "乙"})));
    ASSERT_TRUE(DrawChartData(view, ChartKind::Line, chartOf(1, {"丙"})));
    const QList<QAbstractSeries *> series = view->chart()->series();
    ASSERT_EQ(series.size(), 3);
    EXPECT_TRUE(series[0]->isVisible());
    EXPECT_FALSE(series[1]->isVisible());
    EXPECT_FALSE(series[2]->isVisible());
    EXPECT_EQ(qobject_cast<QLineSeries *>(series[0])->count(), 1);
    EXPECT_EQ(qobject_cast<QLineSeries *>(series[2])->color(), QColor(0, 0, 255));
    // A ChartData not marked drawn returns false and leaves the three series in place.
    EXPECT_FALSE(DrawChartData(view, ChartKind::Line, ChartData())) << "nothing to draw leaves the chart";
    EXPECT_EQ(view->chart()->series().size(), 3);

    // The enlarged dialog copies every series, including the hidden state, and takes its title
    // from the chart kind.
    QDialog *enlarged = PrepareEnlargedChart(view);
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(enlarged->windowTitle(), QStringLiteral("折线图"));
    auto *copy = enlarged->findChild<QChartView *>();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->chart()->series().size(), 3);
    EXPECT_FALSE(copy->chart()->series()[1]->isVisible());

    // Before any drawing this chart has no series, so PrepareEnlargedChart returns null.
    TReportChart *pie = CreateReportChart(nullptr, QString());
    EXPECT_EQ(PrepareEnlargedChart(pie), nullptr) << "a chart without series opens nothing";
    // One series on two labels becomes a pie series with one slice per label.
    ASSERT_TRUE(DrawChartData(pie, ChartKind::Pie, chartOf(1, {"甲", "乙"})));
    QDialog *pieWindow = PrepareEnlargedChart(pie);
    ASSERT_TRUE(pieWindow);
    EXPECT_EQ(pieWindow->windowTitle(), QStringLiteral("饼状图"));
    auto *slices = qobject_cast<QPieSeries *>(pieWindow->findChild<QChartView *>()->chart()->series().value(0));
    ASSERT_TRUE(slices);
    EXPECT_EQ(slices->count(), 2);
    // Both charts were created with no parent, so the test deletes them.
    delete view;
    delete pie;
}

}
