/*
 * Runs a report window. InitForm builds a top bar, a search panel (or a fixed date pair for the
 * financial-position statement), group-by boxes, a chart strip and a read-only grid over
 * dtsReport. The first AfterFormShow runs SearchReport, which joins the conditions, reads the
 * module's rows with the checked grouping and swaps them into the grid. afterSearch then fills
 * percentages, hides empty columns, masks finance, allocates payments and draws the charts. A
 * cell-style hook adds marks to the cells, and Detail, double click and Select open or return
 * documents; RunSteps drives these same paths from a step string.
 */
#include "client/reports/TfrmBaseReport.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/basedata/list/BaseDataCellStyle.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/UserColumnWidths.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/reports/ReportCharts.h"
#include "client/reports/ReportRows.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/OperationBar.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/GroupByCheckBoxes.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/dates/DateEditRange.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/util/DateRange.h"
#include "core/util/DateRangeRegistry.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// This module code switches the window to the fixed date panel and to the server statement in
// place of the module read.
const QString FinancialPositionCode = QStringLiteral("frmReportStatementOfFinancialPosition");

// Reports whose rows come from elsewhere than the combined read (suggestions and planning
// results have windows of their own work).
bool searchesElsewhere(const QString &code)
{
    return code == QLatin1String("frmReportInventoryChangeAndPurchaseSuggestion")
        || code == QLatin1String("frmReportInventoryChangeAndAllocationSuggestion")
        || code == QLatin1String("frmMrpOperationResult");
}

// A single function-local hook shared by every report window. It stays empty until setExportHook
// assigns it, and exportGrid falls back to a hint while it is empty.
TfrmBaseReport::ExportHook &exportHookStore()
{
    static TfrmBaseReport::ExportHook hook;
    return hook;
}

// " and x" for a non-empty condition that does not start with "and" already.
QString andPart(const QString &condition)
{
    const QString t = condition.trimmed();
    if (t.isEmpty())
        return QString();
    if (t.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        return u' ' + t;
    return QStringLiteral(" and ") + t;
}

// The green tick is painted once on first use and then returned for every audited cell.
QPixmap checkPicture()
{
    static const QPixmap picture = [] {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0, 150, 0), 2.2);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(5.5, 11), QPointF(12, 3)}));
        return p;
    }();
    return picture;
}

// A day of a cell (dates and texts "YYYY-MM-DD ...").
QDate dayOf(const DataSet &rows, int row, int column)
{
    // Text cells give a day only when their first 10 characters parse as yyyy-MM-dd; anything else
    // gives an invalid QDate, which callers skip.
    if (column < 0 || rows.isNull(row, column))
        return {};
    if (rows.kind(column) == FieldKind::DateTime)
        return rows.dateTimeValue(row, column).date();
    return QDate::fromString(rows.keyText(row, column).left(10), QStringLiteral("yyyy-MM-dd"));
}

// Text flags count as unset when they are empty, "0" or "false" in any case; any other text counts
// as set.
bool flagSet(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return false;
    switch (rows.kind(column)) {
    case FieldKind::Bool: return rows.boolValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64: return rows.integerValue(row, column) != 0;
    default: {
        const QString t = rows.keyText(row, column).trimmed();
        return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    }
}

}

TfrmBaseReport::TfrmBaseReport(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(TranslateText("报表"));
    resize(1100, 640);
}

TfrmBaseReport::~TfrmBaseReport()
{
    // Widths are stored while the grid still shows dtsReport. The grid is then detached so that it
    // no longer points at the member data set.
    storeColumnWidths();
    if (dbgReport)
        dbgReport->setDataSet(nullptr);
}

void TfrmBaseReport::setExportHook(ExportHook hook)
{
    exportHookStore() = std::move(hook);
}

bool TfrmBaseReport::isFinancialPosition() const
{
    return m_module && m_module->ModuleCode == FinancialPositionCode;
}

void TfrmBaseReport::InitForm()
{
    TfrmBase::InitForm();
    // Without module parameters or a known module, no layout is built. The other methods check
    // m_module before using any panel.
    if (!MP || !(m_module = GetModuleByNo(MP->ModuleNo)))
        return;
    setWindowTitle(TranslateText(m_module->ModuleName));
    m_documentModule = DocumentModuleOfReport(*m_module);
    // The date of opening is kept, and order ages and plan-finish bars are measured against it for
    // the life of the window.
    m_today = QDate::currentDate();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildTopBar();
    outer->addWidget(pnlTop);
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    // The search panel is at least 600 wide before the builders place their controls in it.
    pnlSearch->resize(std::max(600, width()), 80);
    outer->addWidget(pnlSearch);
    if (isFinancialPosition())
        buildFinancialPositionPanel();
    else
        buildSearchPanel();
    pnlSummary = new QWidget(this);
    pnlSummary->setObjectName(QStringLiteral("pnlSummary"));
    pnlSummary->resize(std::max(600, width()), 52);
    outer->addWidget(pnlSummary);
    buildSummaryPanel();

    // The chart strip sits above the grid in a splitter, starting at 200 against 400, with the
    // grid taking any extra height. The strip stays hidden until a search draws a line chart.
    auto *split = new QSplitter(Qt::Vertical, this);
    outer->addWidget(split, 1);
    pnlChart = new QWidget(split);
    pnlChart->setObjectName(QStringLiteral("pnlChart"));
    buildChartPanel();
    pnlDetail = new QWidget(split);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detail = new QVBoxLayout(pnlDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    buildGrid();
    detail->addWidget(dbgReport);
    split->addWidget(pnlChart);
    split->addWidget(pnlDetail);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 400});
    pnlChart->hide();

    // MRP results have no search of their own, so their search button and panel are hidden.
    if (m_module->ModuleCode == QLatin1String("frmMrpOperationResult")) {
        if (btnSearch)
            btnSearch->hide();
        pnlSearch->hide();
    }
    // These reports get only a notice here; SearchReport returns at once for them.
    if (searchesElsewhere(m_module->ModuleCode)) {
        lblNotOffered = new QLabel(TranslateText("此功能在本版本中尚未提供。"), pnlSummary);
        lblNotOffered->setObjectName(QStringLiteral("lblNotOffered"));
        lblNotOffered->setGeometry(8, 4, 400, 24);
        pnlSummary->show();
    }
    // Default dates are set only after the search or date panel exists, because they are written
    // into its controls.
    SetDefaultDatetime();
    TranslateWindowTexts(this);
}

void TfrmBaseReport::buildTopBar()
{
    auto *bar = new OperationBar(this);
    pnlTop = bar;
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(38);
    // Buttons are a tenth of the screen width, capped at 120. Without a primary screen, a width of
    // 1024 is assumed.
    const int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().width() : 1024;
    const int w = std::min(120, screenWidth / 10);
    // The first function key of a report is F2.
    FunctionKeyCounter = 1;
    auto fkey = [this] { return u' ' + NextFunctionKeyLabel(FunctionKeyCounter); };
    btnExport = bar->addButton(QStringLiteral("btnExport"), TranslateText("导出") + fkey(), 36, w);
    connect(btnExport, &QPushButton::clicked, this, &TfrmBaseReport::exportGrid);
    btnPrint = bar->addButton(QStringLiteral("btnPrint"), TranslateText("打印") + fkey(), 40, w);
    connect(btnPrint, &QPushButton::clicked, this, [] { ShowHintMessage(TranslateText("请先导出到Excel，然后在Excel中打印。")); });
    btnDetail = bar->addButton(QStringLiteral("btnDetail"), TranslateText("详细") + fkey(), 4, w);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmBaseReport::btnDetailClick);
    btnExit = bar->addButton(QStringLiteral("btnExit"), TranslateText("退出") + QStringLiteral(" (Esc)"), 48, w);
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // These three buttons start hidden. btnSelect is shown by AfterFormShow when CanSelect is set;
    // afterSearch keeps btnColorSizeGroup hidden.
    btnColorSizeGroup = bar->addButton(QStringLiteral("btnColorSizeGroup"), TranslateText("颜色尺码表"), 320, 128);
    btnColorSizeGroup->hide();
    btnViewAsTable = bar->addButton(QStringLiteral("btnViewAsTable"), TranslateText("表格"), 4, w);
    btnViewAsTable->hide();
    btnSelect = bar->addButton(QStringLiteral("btnSelect"), TranslateText("选择"), 0, w);
    btnSelect->hide();
    connect(btnSelect, &QPushButton::clicked, this, &TfrmBaseReport::btnSelectClick);
    for (QPushButton *b : {btnExport, btnPrint, btnDetail, btnExit, btnColorSizeGroup, btnViewAsTable, btnSelect}) {
        QFont f = b->font();
        f.setPointSize(10);
        b->setFont(f);
    }
}

void TfrmBaseReport::buildSearchPanel()
{
    FieldControlsOptions o;
    o.form = this;
    o.moduleNo = m_module->ModuleNo;
    o.flow = true;
    // The search button's caption is later rewritten with the search time, so the tooltip keeps
    // the original text.
    btnSearch = CreateSearchControls(pnlSearch, o, [this] { SearchReport(); });
    // The caption shows the time of the last search; the hint keeps the button's hot key.
    if (btnSearch && btnSearch->toolTip().isEmpty())
        btnSearch->setToolTip(btnSearch->text());
    // Enter in an input searches.
    if (TFieldPanel *fields = TFieldPanel::find(pnlSearch))
        for (TFieldControl *control : fields->controls())
            for (QLineEdit *edit : control->findChildren<QLineEdit *>())
                connect(edit, &QLineEdit::returnPressed, this, [this] { SearchReport(); });
    RearrangeSearchPanel(pnlSearch);
}

void TfrmBaseReport::buildFinancialPositionPanel()
{
    // The form is fixed: its period is the one input.
    auto *label = new QLabel(TranslateText("日期"), pnlSearch);
    label->setGeometry(8, 8, 48, 24);
    dtpBegin = new TDateEditBox(false, pnlSearch);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpBegin->setGeometry(60, 6, 128, 28);
    auto *tilde = new QLabel(QStringLiteral("~"), pnlSearch);
    tilde->setGeometry(192, 8, 12, 24);
    dtpEnd = new TDateEditBox(false, pnlSearch);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setGeometry(208, 6, 128, 28);
    btnSearch = new QPushButton(TranslateText("搜索") + QStringLiteral(" (Ctrl+F)"), pnlSearch);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setGeometry(348, 0, 112, 40);
    btnSearch->setToolTip(btnSearch->text());
    addComponent(dtpBegin);
    addComponent(dtpEnd);
    addComponent(btnSearch);
    connect(btnSearch, &QPushButton::clicked, this, [this] { SearchReport(); });
    SetPanelHeight(pnlSearch, 41);
}

void TfrmBaseReport::buildSummaryPanel()
{
    // The boxes' HelpKeyword properties name the fields that GetGroupByField collects for the
    // read.
    btnGroupBy = CreateGroupByCheckBoxes(pnlSummary, m_module->ModuleNo, [this] { SearchReport(); }, 1, this);
    // A click on a box searches again with the new grouping.
    for (QCheckBox *box : pnlSummary->findChildren<QCheckBox *>())
        connect(box, &QCheckBox::clicked, this, [this] { SearchReport(); });
}

void TfrmBaseReport::buildChartPanel()
{
    auto *layout = new QHBoxLayout(pnlChart);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString hint = TranslateText("双击即可将其放大");
    ReportChartLine = CreateReportChart(pnlChart, hint);
    ReportChartLine->setObjectName(QStringLiteral("ReportChartLine"));
    ReportChartPie = CreateReportChart(pnlChart, hint);
    ReportChartPie->setObjectName(QStringLiteral("ReportChartPie"));
    layout->addWidget(ReportChartLine, 1);
    layout->addWidget(ReportChartPie, 0);
    // The pie is square: as wide as the strip is high.
    pnlChart->installEventFilter(this);
}

bool TfrmBaseReport::eventFilter(QObject *watched, QEvent *event)
{
    // The pie's width follows the strip's height, with a minimum of 160, so it stays roughly
    // square as the splitter moves.
    if (watched == pnlChart && event->type() == QEvent::Resize && ReportChartPie)
        ReportChartPie->setFixedWidth(std::max(160, pnlChart->height()));
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseReport::buildGrid()
{
    dbgReport = new TDBGrid(pnlDetail);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setReadOnly(true);
    dbgReport->horizontalHeader()->setMinimumHeight(32);
    connect(dbgReport, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { gridDoubleClicked(index.column()); });
    // A click redraws the pie for the clicked column; drawPieChart returns early when that field
    // is already drawn.
    connect(dbgReport, &QAbstractItemView::clicked, this, [this](const QModelIndex &) {
        if (ReportChartPie && ReportChartPie->isVisibleTo(this))
            drawPieChart(selectedField());
    });
    applyCellStyles();
}

namespace {

// "ThisMonth" of the named ranges; without the range table (not loaded yet) the month of the
// reference date.
void applyThisMonth(QWidget *begin, QWidget *end)
{
    // This uses the named range when its table has it and it applies. Otherwise it sets the
    // reference date's month from its first to its last day, for example 1 to 29 February in a
    // leap year.
    TDatetimeRangeType range;
    if (DateRangeRegistry::instance().rangeByCode(u"ThisMonth", range))
        if (const auto span = rangeSpan(range, DateRangeReference()); span && ApplyDateSpan(begin, end, *span))
            return;
    const QDate today = DateRangeReference().date();
    const QDate first(today.year(), today.month(), 1);
    ApplyDateSpan(begin, end, DateTimeSpan{QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0))});
}

}

void TfrmBaseReport::SetDefaultDatetime()
{
    if (isFinancialPosition()) {
        applyThisMonth(dtpBegin, dtpEnd);
        return;
    }
    // Only an OrderDate control with a Between operator and both edits gets the month; other
    // panels get every date edit set to now.
    if (auto *date = qobject_cast<TDateSearchControl *>(FindControlOfField(pnlSearch, QStringLiteral("OrderDate")));
        date && date->dateEdit() && date->secondDateEdit()
        && date->field().OperatorTypeCode.compare(QLatin1String("Between"), Qt::CaseInsensitive) == 0) {
        applyThisMonth(date->dateEdit(), date->secondDateEdit());
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (TDateEditBox *edit : pnlSearch->findChildren<TDateEditBox *>())
        edit->setDateValue(now);
}

void TfrmBaseReport::AfterFormShow()
{
    TfrmBase::AfterFormShow();
    if (!m_module)
        return;
    // Each show clears the selection. The search and the export and print rights are applied only
    // on the first show.
    IsSelected = false;
    if (CanSelect) {
        btnSelect->show();
        btnSelect->setFocus();
    }
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    SearchReport();
    const bool mayExport = GetOperationRight(QStringLiteral("export"));
    const bool mayPrint = GetOperationRight(QStringLiteral("print"));
    btnExport->setEnabled(mayExport);
    btnPrint->setEnabled(mayPrint);
}

QString TfrmBaseReport::GetGroupByField() const
{
    QStringList fields;
    if (!pnlSummary)
        return QString();
    // Panel order: the boxes are laid out row by row, left to right.
    QList<QCheckBox *> boxes = pnlSummary->findChildren<QCheckBox *>();
    // Boxes are sorted by top, then by left, so the field order follows the panel's reading order,
    // for example "A,B" for a row with A left of B.
    std::stable_sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (QCheckBox *box : boxes)
        if (box->isChecked() && !box->property("HelpKeyword").toString().isEmpty())
            fields << box->property("HelpKeyword").toString();
    return fields.join(u',');
}

void TfrmBaseReport::SearchReport()
{
    // The guards stop re-entry while a search runs and stop searches while the search button is
    // missing or disabled.
    if (!m_module || m_searching || !btnSearch || !btnSearch->isEnabled())
        return;
    if (searchesElsewhere(m_module->ModuleCode))
        return;
    m_searching = true;
    QElapsedTimer timer;
    timer.start();
    if (isFinancialPosition()) {
        searchFinancialPosition();
    } else {
        // Each part gets its own " and " prefix and empty parts vanish, so a lone entered
        // condition "Qty>0" becomes " and Qty>0".
        const QString where = andPart(FixedSQLCondition()) + andPart(BuildSearchCondition(*m_module, pnlSearch).condition)
            + andPart(ExtraSearchCondition());
        cache::ModuleDataReply reply = cache::baseDataLibrary().GetModuleDataAndRefData(m_module->ModuleNo, where, GetGroupByField(),
                                                                                        QString(), QString());
        // On success, widths are stored and the grid is detached before dtsReport is replaced,
        // because the grid points at it during the move.
        if (reply.error.isEmpty()) {
            completeFromLibrary(reply.master, m_module->ModuleNo, 1);
            storeColumnWidths();
            dbgReport->setDataSet(nullptr);
            dtsReport = std::move(reply.master);
            dbgReport->setDataSet(&dtsReport);
            SetupModuleGrid(dbgReport, m_module->ModuleNo, 1, false);
            afterSearch();
        } else if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok) {
            // The server answered, but not with rows this window can use.
            ShowErrorMessage(reply.error);
        }
    }
    ++m_searchCount;
    // "搜索", a line break and the seconds taken (up to four decimals).
    QString seconds = QString::number(timer.nsecsElapsed() / 1e9, 'f', 4);
    while (seconds.contains(u'.') && (seconds.endsWith(u'0') || seconds.endsWith(u'.')))
        seconds.chop(1);
    btnSearch->setText(TranslateText("搜索") + u'\n' + seconds + u's');
    m_searching = false;
}

void TfrmBaseReport::afterSearch()
{
    // Percentages of the summed columns the grid shows.
    QStringList summed;
    // Only visible columns with a sum footer and a Percentage column in the grid are taken into
    // the percentage calculation.
    for (int c = 0; c < dtsReport.fieldCount(); ++c) {
        const int gc = dbgReport->gridColumn(c);
        if (gc >= 0 && !dbgReport->isColumnHidden(gc) && dbgReport->footerKind(c) == TDBGrid::FooterKind::Sum)
            summed << dtsReport.field(c).name;
    }
    summed.removeIf([this](const QString &f) { return dbgReport->gridColumn(f + QStringLiteral("Percentage")) < 0; });
    m_percentageFields = CalculatePercentage(dtsReport, summed);
    // Filled percentage columns are shown again after the empty-column pass, because they may have
    // been hidden before this search.
    hideEmptyColumns();
    for (const QString &f : std::as_const(m_percentageFields))
        if (const int gc = dbgReport->gridColumn(f + QStringLiteral("Percentage")); gc >= 0)
            dbgReport->setColumnHidden(gc, false);
    // Finance columns are masked for employees who are neither system users nor allowed to view
    // finance.
    if (!loginState().EmployeeSystemFlag && !loginState().EmployeeCanViewFinance)
        MaskFinanceColumns(dbgReport, m_module->MasterFinanceFieldList, false);
    // Payment allocation runs only for report codes ending in PaymentUnfinished. When it succeeds
    // and the rows have an OrderNo column, the grid marks that column as the sort.
    if (m_module->ModuleCode.endsWith(QLatin1String("PaymentUnfinished"))
        && AllocatePayments(dtsReport, {m_module->ParentOrderNoField, m_module->AmountField, m_module->AccountPaymentAmountField,
                                        m_module->ParentOrderFinishAmountField, m_module->UnFinishAmountField}))
        if (const int c = dtsReport.fieldIndex(u"OrderNo"); c >= 0)
            dbgReport->setSortMarkers({SortKey{c, false}});
    if (m_module->ModuleCode == QLatin1String("frmReportWarehouse"))
        if (const int c = dtsReport.fieldIndex(u"OrderDate"); c >= 0)
            dbgReport->setSortMarkers({SortKey{c, false}});
    dbgReport->refresh();
    // Charts: the line chart decides whether the strip shows.
    const bool line = DrawLineChart(ReportChartLine, m_module->ModuleNo, 1, dtsReport);
    pnlChart->setVisible(line);
    if (line) {
        ReportChartPie->drawnField.clear();
        drawPieChart(selectedField());
    }
    btnColorSizeGroup->setVisible(false);
}

void TfrmBaseReport::hideEmptyColumns()
{
    for (int c = 0; c < dtsReport.fieldCount(); ++c) {
        const int gc = dbgReport->gridColumn(c);
        if (gc < 0 || dbgReport->isColumnHidden(gc))
            continue;
        bool empty = true;
        for (int r = 0; r < dtsReport.rowCount() && empty; ++r)
            empty = dtsReport.isNull(r, c) || (dtsReport.kind(c) == FieldKind::Text && dtsReport.text(r, c).isEmpty());
        // With no rows at all, no column is hidden.
        if (empty && dtsReport.rowCount() > 0)
            dbgReport->setColumnHidden(gc, true);
    }
}

QString TfrmBaseReport::selectedField() const
{
    if (!dbgReport || !dbgReport->dataSet())
        return QString();
    const QModelIndex current = dbgReport->currentIndex();
    if (!current.isValid())
        return QString();
    const int fc = dbgReport->fieldColumn(current.column());
    return fc < 0 ? QString() : dtsReport.field(fc).name;
}

void TfrmBaseReport::drawPieChart(const QString &selected)
{
    if (!ReportChartPie || !m_module)
        return;
    QList<const TModuleFieldClass *> fields;
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 1))
            fields << f;
    // The pie uses the module's value fields that exist in the rows. It takes the selected
    // column's field when it is one of them, otherwise the first.
    QList<ChartValueField> values = ChartValueFields(fields);
    values.removeIf([this](const ChartValueField &v) { return !ChartHasColumn(dtsReport, v.name); });
    if (values.isEmpty())
        return;
    ChartValueField field = values.first();
    for (const ChartValueField &v : values)
        if (v.name == selected)
            field = v;
    // The same field as last time is not redrawn; afterSearch clears drawnField to force a redraw.
    if (field.name == ReportChartPie->drawnField)
        return;
    ReportChartPie->chart()->setTitle(field.caption);
    ReportChartPie->drawnField = field.name;
    DrawPieChart(ReportChartPie, m_module->ModuleNo, 1, field.name, dtsReport);
    // The small pie is shown without a legend or slice labels; its title names the field.
    ReportChartPie->chart()->legend()->hide();
    for (QAbstractSeries *s : ReportChartPie->chart()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s))
            pie->setLabelsVisible(false);
}

int TfrmBaseReport::selectedSourceModuleNo() const
{
    if (!dbgReport)
        return 0;
    const QModelIndex current = dbgReport->currentIndex();
    const TModuleFieldClass *f = current.isValid() ? FieldOfGridColumn(dbgReport, current.column()) : nullptr;
    return f ? f->SourceModuleNo : 0;
}

void TfrmBaseReport::btnDetailClick()
{
    if (!dbgReport || isFinancialPosition())
        return;
    const int row = dbgReport->currentSourceRow();
    const ReportDetailTarget target = DetailTargetOfRow(dtsReport, row, selectedSourceModuleNo(),
                                                        m_documentModule ? m_documentModule->ModuleNo : 0);
    TfrmBase *form = nullptr;
    if (target.kind == ReportDetailTarget::Document) {
        OpenModuleForm(target.moduleNo, target.orderNo, form);
    } else if (target.kind == ReportDetailTarget::FilteredModule) {
        // A filtered module must open first. Each preset is split at its first '=', so "SKU=A=B"
        // sets the SKU input to "A=B".
        if (!OpenModuleForm(target.moduleNo, QString(), form) || !form)
            return;
        // The opened list is filtered through its own search inputs.
        for (const QString &preset : target.conditions) {
            const QString field = preset.section(u'=', 0, 0), value = preset.section(u'=', 1);
            if (TFieldControl *control = FindControlOfField(form, field))
                if (auto *edit = control->findChild<QLineEdit *>())
                    edit->setText(value);
        }
    }
}

void TfrmBaseReport::gridDoubleClicked(int gridColumn)
{
    // In a window opened for selection, a double click selects the row instead of opening
    // anything.
    if (CanSelect) {
        btnSelectClick();
        return;
    }
    const int row = dbgReport->currentSourceRow();
    // A column linked to a record of its own module (drill-down) opens that record.
    if (const TModuleFieldClass *f = FieldOfGridColumn(dbgReport, gridColumn); f && row >= 0 && f->SourceModuleNo > 0
        && !f->KeyFieldToSourceModule.isEmpty()) {
        const int k = dtsReport.fieldIndex(f->KeyFieldToSourceModule);
        if (k >= 0 && !dtsReport.isNull(row, k)) {
            TfrmBase *form = nullptr;
            OpenModuleForm(f->SourceModuleNo, dtsReport.keyText(row, k), form);
            return;
        }
    }
    btnDetailClick();
}

void TfrmBaseReport::btnSelectClick()
{
    // Selecting needs an OrderNo column and a non-empty number on the current row. On success, the
    // modal result is 1 and SelectedOrderNo holds that number.
    const int c = dtsReport.fieldIndex(u"OrderNo");
    if (c < 0) {
        ShowHintMessage(TranslateText("未找到字段【单据编号】。请在汇总选项中勾选【单据编号】。"));
        return;
    }
    const int row = dbgReport->currentSourceRow();
    if (row < 0 || dtsReport.isNull(row, c) || dtsReport.keyText(row, c).isEmpty())
        return;
    IsSelected = true;
    SelectedOrderNo = dtsReport.keyText(row, c);
    setModalResult(1);
    close();
}

void TfrmBaseReport::exportGrid()
{
    if (exportHookStore()) {
        exportHookStore()(this, dbgReport, windowTitle());
        return;
    }
    ShowHintMessage(TranslateText("此功能在本版本中尚未提供。"));
}

void TfrmBaseReport::searchFinancialPosition()
{
    // The financial-position rows are created on the first search and then stay as the grid's data
    // set. This sets 12 captions, hides the two code columns (0 and 6), and sets widths of 200 for
    // names, 48 for line numbers and 110 otherwise.
    if (!m_position) {
        m_position = std::make_unique<FinancialPositionForm>();
        dbgReport->setDataSet(&m_position->rows());
        dbgReport->setSearchBarVisible(false);
        static const char *captions[] = {"资产编码", "资产", "行次", "期初数", "本期发生额", "期末数",
                                         "负债编码", "负债及所有者权益", "行次", "期初数", "本期发生额", "期末数"};
        for (int c = 0; c < m_position->rows().fieldCount(); ++c) {
            dbgReport->setColumnTitle(c, TranslateText(QString::fromUtf8(captions[c])));
            const int gc = dbgReport->gridColumn(c);
            const bool name = c == 1 || c == 7, number = c == 2 || c == 8;
            dbgReport->setColumnWidth(gc, name ? 200 : number ? 48 : 110);
            dbgReport->setColumnHidden(gc, c == 0 || c == 6);
        }
    }
    // Both dates must be entered; otherwise the search stops with a hint.
    const std::optional<QDateTime> begin = dtpBegin->dateValue(), end = dtpEnd->dateValue();
    if (!begin || !end) {
        ShowHintMessage(TranslateText("请输入日期。"));
        return;
    }
    // The end of the period is the day after its last day.
    const QByteArray packet = remote::InterfaceGetStatementOfFinancialPosition(QDateTime(begin->date(), QTime(0, 0)),
                                                                               QDateTime(end->date().addDays(1), QTime(0, 0)));
    if (packet.isNull())
        return;  // the call failed and said so; the amounts of the last search stay
    DataSet serverRows;
    if (const QString error = decodePacket(packet, serverRows); !error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    m_position->apply(serverRows);
    dbgReport->refresh();
}

void TfrmBaseReport::applyCellStyles()
{
    // The financial-position rows get their colours from the form. Module rows are marked in
    // order: an audit tick, the age colour of the order date, a percentage bar, then the
    // plan-finish mark.
    dbgReport->setCellStyleHook([this](const TDBGrid &grid, int row, int column, const QRect &rect, CellStyle &style) {
        const DataSet *rows = grid.dataSet();
        if (!rows || row < 0 || column < 0)
            return;
        if (m_position && rows == &m_position->rows()) {
            style.background = m_position->cellColour(row, column);
            const QString name = rows->field(column).name;
            if (name.endsWith(QLatin1String("RowNo")))
                style.textColour = QColor(128, 128, 128);
            else if (rows->kind(column) == FieldKind::Currency)
                style.bold = true;
            return;
        }
        const TModuleFieldClass *f = FieldOfGridColumn(dbgReport, dbgReport->gridColumn(column));
        if (!f)
            return;
        const QString &name = f->FieldName;
        const TModuleClass *doc = m_documentModule ? m_documentModule : m_module;
        if (name.endsWith(QLatin1String("AuditFlag")) || (doc && name == doc->AuditFlagField)) {
            if (flagSet(*rows, row, column)) {
                style.picture = checkPicture();
                style.suppressText = true;
            }
            return;
        }
        if (name == QLatin1String("OrderDate")) {
            if (const QDate d = dayOf(*rows, row, column); d.isValid())
                style.textColour = DateAgeColour(d.daysTo(m_today));
            return;
        }
        if (f->IsPercentageField) {
            const double v = ChartCellValue(*rows, row, column);
            // The bar grows with the percentage, capped at 100; for example, 45 fills 45% of the
            // cell width.
            style.barWidth = int(rect.width() * std::clamp(v / 100.0, 0.0, 1.0));
            style.barColour = QColor(120, 200, 120);
            return;
        }
        // The document module's plan-finish field is used when it names one; otherwise the field
        // "PlanFinishDate" is used.
        const QString planField = doc && !doc->PlanFinishDateField.isEmpty() ? doc->PlanFinishDateField : QStringLiteral("PlanFinishDate");
        if (name == planField || (doc && !doc->DetailPlanFinishDateField.isEmpty() && name == doc->DetailPlanFinishDateField)) {
            auto flag = [&](const QString &field) { return !field.isEmpty() && flagSet(*rows, row, rows->fieldIndex(field)); };
            // Abandoned or finished rows get no plan mark.
            if (doc && (flag(doc->QuantityAbandonFinishFlagField) || flag(doc->QuantityFinishFlagField) || flag(doc->DetailQuantityFinishFlagField)))
                return;
            const QDate plan = dayOf(*rows, row, column);
            if (!plan.isValid())
                return;
            const PlanFinishMark mark = PlanFinishProgress(m_today, dayOf(*rows, row, rows->fieldIndex(u"OrderDate")), plan);
            if (mark.overdue) {
                style.textColour = QColor(Qt::red);
            } else {
                style.barWidth = int(rect.width() * mark.fraction);
                style.barColour = QColor(150, 190, 255);
            }
        }
    });
}

void TfrmBaseReport::storeColumnWidths()
{
    // Widths are stored only while the grid shows dtsReport, not the financial-position rows, and
    // only for visible module-field columns.
    if (!m_module || !dbgReport || !dbgReport->dataSet() || dbgReport->dataSet() != &dtsReport)
        return;
    QList<cache::UserColumnWidths::GridColumn> columns;
    for (int c = 0; c < dbgReport->model()->columnCount(); ++c) {
        const TModuleFieldClass *field = FieldOfGridColumn(dbgReport, c);
        if (field && !dbgReport->isColumnHidden(c))
            columns << cache::UserColumnWidths::GridColumn{field->FieldName, dbgReport->columnWidth(c), true};
    }
    if (!columns.isEmpty())
        cache::userColumnWidths().storeGridWidths(m_module->ModuleNo, 1, columns);
}

void TfrmBaseReport::hideEvent(QHideEvent *event)
{
    TfrmBase::hideEvent(event);
}

// Steps run from a comma-separated string such as "period=all,group=X,detail", and error must
// point to a string. The first unknown or failing step stops the run with a message, and the
// earlier steps stay done.
bool TfrmBaseReport::RunSteps(const QString &steps, QString *error)
{
    if (!m_module) {
        *error = QStringLiteral("no report module");
        return false;
    }
    // Every step acts on searched rows, so a search is run first if none has happened yet.
    if (m_searchCount == 0)
        SearchReport();
    for (const QString &step : steps.split(u',', Qt::SkipEmptyParts)) {
        const QString name = step.section(u'=', 0, 0).trimmed(), value = step.section(u'=', 1).trimmed();
        if (name == QLatin1String("period") && value == QLatin1String("all")) {
            QWidget *begin = dtpBegin, *end = dtpEnd;
            if (auto *date = qobject_cast<TDateSearchControl *>(FindControlOfField(pnlSearch, QStringLiteral("OrderDate")))) {
                begin = date->dateEdit();
                end = date->secondDateEdit();
            }
            // "period=all" sets 1 January 2000 to today on the OrderDate pair, or on the
            // financial-position dates when there is no OrderDate control, and then searches.
            if (!ApplyDateSpan(begin, end, DateTimeSpan{QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                                        QDateTime(QDate::currentDate(), QTime(0, 0))})) {
                *error = QStringLiteral("the report has no order-date pair");
                return false;
            }
            SearchReport();
        } else if (name == QLatin1String("group")) {
            auto *box = pnlSummary->findChild<QCheckBox *>(QStringLiteral("ckbGroupBy") + value);
            if (!box) {
                *error = QStringLiteral("no group-by box for ") + value;
                return false;
            }
            // The box's own click handler runs the new search.
            box->click();
        } else if (name == QLatin1String("detail")) {
            // The detail step acts on the last row of the data set, which it locates first.
            if (dtsReport.rowCount() == 0 || !dbgReport->locateSourceRow(dtsReport.rowCount() - 1)) {
                *error = QStringLiteral("no row");
                return false;
            }
            btnDetailClick();
        } else {
            *error = QStringLiteral("unknown step ") + step;
            return false;
        }
    }
    return true;
}

void RegisterReportWindowClass()
{
    // The window is registered under its class name, so it can be created from the name alone.
    RegisterFormClass(QStringLiteral("TfrmBaseReport"), [] { return new TfrmBaseReport; });
}

}
