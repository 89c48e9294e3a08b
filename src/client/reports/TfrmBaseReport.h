#pragma once

#include "client/reports/FinancialPositionForm.h"
#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessaro {

class TDateEditBox;
class TDBGrid;
class TModuleClass;
class TReportChart;

// The window of every report module: a search panel of the report's searchable fields, a
// summary panel of group-by check boxes (each click searches again), a strip with the line chart
// and the pie chart, and the grid of report rows with footer sums. The rows' own work
// (percentages, drill-down targets, plan-finish marks) is in ReportRows, the charts' in
// ReportChartData; the statement of financial position is FinancialPositionForm shown here.
class TfrmBaseReport : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseReport(QWidget *parent = nullptr);
    ~TfrmBaseReport() override;

    void InitForm() override;
    void AfterFormShow() override;

    // ---- picker mode: set CanSelect before the show; read IsSelected and SelectedOrderNo after
    bool CanSelect = false;
    bool IsSelected = false;
    QString SelectedOrderNo;
    bool CloseDatasetAfterCloseForm = true;

    // ---- operations
    // Runs the search (the special reports run their own).
    virtual void SearchReport();
    // Appended to every search's condition; empty here.
    virtual QString ExtraSearchCondition() const { return QString(); }
    // The HelpKeyword of every checked box of the summary panel, in panel order, joined with ",".
    QString GetGroupByField() const;
    // The default dates: a searchable "OrderDate" Between pair gets this month, otherwise every
    // date edit of the search panel is set to now.
    void SetDefaultDatetime();
    void btnDetailClick();
    void btnSelectClick();
    void gridDoubleClicked(int gridColumn);
    // Exporting the grid; the workbook exchange installs the hook. Without one it says the
    // function is not offered yet.
    void exportGrid();
    using ExportHook = std::function<void(TfrmBaseReport *form, TDBGrid *grid, const QString &caption)>;
    static void setExportHook(ExportHook hook);

    // ---- state
    const TModuleClass *module() const { return m_module; }
    const DataSet &rows() const { return dtsReport; }
    int searchCount() const { return m_searchCount; }
    // The percentage columns the last search filled and showed.
    const QStringList &percentageFields() const { return m_percentageFields; }
    const FinancialPositionForm *financialPosition() const { return m_position.get(); }
    bool isFinancialPosition() const;

    DataSet dtsReport;
    QPushButton *btnExport = nullptr, *btnPrint = nullptr, *btnDetail = nullptr, *btnExit = nullptr;
    QPushButton *btnColorSizeGroup = nullptr, *btnViewAsTable = nullptr, *btnSelect = nullptr, *btnSearch = nullptr;
    QPushButton *btnGroupBy = nullptr;
    QWidget *pnlTop = nullptr, *pnlSearch = nullptr, *pnlSummary = nullptr, *pnlChart = nullptr, *pnlDetail = nullptr;
    TReportChart *ReportChartLine = nullptr;
    TReportChart *ReportChartPie = nullptr;
    TDBGrid *dbgReport = nullptr;
    // The period of the statement of financial position.
    TDateEditBox *dtpBegin = nullptr, *dtpEnd = nullptr;
    QLabel *lblNotOffered = nullptr;

    // Unattended steps (pictures of the start with --report), comma-separated and run in order:
    // "period=all" (the order-date pair from 2000-01-01 to today), "group=Field" (ticks the
    // group-by box of the field; searches), "detail" (the last row's "详细": opens its document).
    // False, with the reason, at the first step that cannot be done.
    bool RunSteps(const QString &steps, QString *error);

    // Draws the pie of a column (the selected one when it is a value field, else the first).
    void drawPieChart(const QString &selectedField);

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBar();
    void buildSearchPanel();
    void buildFinancialPositionPanel();
    void buildSummaryPanel();
    void buildChartPanel();
    void buildGrid();
    void afterSearch();
    void searchFinancialPosition();
    void hideEmptyColumns();
    void applyCellStyles();
    void storeColumnWidths();
    QString selectedField() const;
    int selectedSourceModuleNo() const;

    const TModuleClass *m_module = nullptr;
    const TModuleClass *m_documentModule = nullptr;
    std::unique_ptr<FinancialPositionForm> m_position;
    QStringList m_percentageFields;
    QDate m_today;
    int m_searchCount = 0;
    bool m_shownOnce = false;
    bool m_searching = false;
};

// Registers the report window class ("TfrmBaseReport").
void RegisterReportWindowClass();

}
