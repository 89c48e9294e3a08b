/*
 * Shows one module's documents on two stacked pages: a searchable list and a single document with
 * master field panels and a detail grid. InitForm builds the top bar, both pages and the list
 * search, opens a default document, then searches the list. Every open goes through OpenOrderNo
 * and then AfterOpenOrder, which rebinds the master data source and detail grid and returns to
 * Browse mode. Buttons follow m_mode through updateButtons, which feeds module flags, operation
 * rights and document state to ComputeOrderButtons. Saving runs the registered save checks, then
 * SaveOrder, then reopens the saved number. Hooks, observers and save checks live in
 * function-local statics shared by every window.
 */
#include "client/documents/TfrmBaseOrder.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/basedata/DataUsageText.h"
#include "client/approval/PendingApprovals.h"
#include "client/documents/OrderSave.h"
#include "client/documents/audit/AuditChecks.h"
#include "client/documents/audit/DocumentAudit.h"
#include "client/documents/audit/LinkedDocuments.h"
#include "client/documents/entry/DetailEntry.h"
#include "client/payments/PaymentHooks.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/workbook/TemplateOutput.h"
#include "client/workbook/WorkbookImport.h"
#include "client/windows/base/OperationBar.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/dates/DateEditRange.h"
#include "core/util/DateRangeRegistry.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/data/DataSetModel.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ConditionFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// The prefix given to CreateSearchControls and FindControlOfField, so the list page's search
// controls are created and found under it rather than under the plain field names that the
// document page's master controls use.
const QString ListPrefix = QStringLiteral("_OrderList_");

// Function-local static, created on first use, so setPrintHook works before any window exists and
// one hook serves every window.
TfrmBaseOrder::PrintHook &printHook()
{
    static TfrmBaseOrder::PrintHook hook;
    return hook;
}

// The same pattern for the list export that btnExportReport runs; when the hook is empty, that
// button shows a "not provided" hint.
TfrmBaseOrder::ExportListHook &exportHook()
{
    static TfrmBaseOrder::ExportListHook hook;
    return hook;
}

// The user's line break, or CRLF when the login state has none. It joins the lines of messages and
// of the two-line captions of the switch and approval buttons.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

// Uses the server time cached in the login state and asks the server only when that value is
// invalid.
QDateTime serverNow()
{
    const QDateTime cached = loginState().ServerDateTime;
    return cached.isValid() ? cached : remote::ServerGetServerDateTime();
}

// Tolerates null because btnAuditProcedure and btnExport exist only for some modules.
void setShown(QWidget *w, const ButtonState &s)
{
    if (!w)
        return;
    w->setVisible(s.visible);
    w->setEnabled(s.enabled);
}

}

// Replaces the hook for all windows; btnPrintClick calls it and counts a print only when it
// returns true.
void TfrmBaseOrder::setPrintHook(PrintHook hook)
{
    printHook() = std::move(hook);
}

// Replaces the list export hook for all windows; it receives the window and the list rows as
// loaded.
void TfrmBaseOrder::setExportListHook(ExportListHook hook)
{
    exportHook() = std::move(hook);
}

namespace {

// Observers are only ever appended. notifyOrderObservers calls them in registration order with
// Built, Opened, NewStarted or EditStarted.
QList<TfrmBaseOrder::OrderObserver> &orderObservers()
{
    static QList<TfrmBaseOrder::OrderObserver> observers;
    return observers;
}

// Checks run in registration order in btnSaveClick, after the typed values are committed and
// before SaveOrder; the first non-empty text stops the save.
QList<TfrmBaseOrder::OrderSaveCheck> &orderSaveChecks()
{
    static QList<TfrmBaseOrder::OrderSaveCheck> checks;
    return checks;
}

// Passes the window so an observer can read its document and widgets at that moment of the
// window's life.
void notifyOrderObservers(TfrmBaseOrder *form, TfrmBaseOrder::OrderEvent event)
{
    for (const TfrmBaseOrder::OrderObserver &o : orderObservers())
        o(form, event);
}

}

// Affects every window, including ones already open, because the list is shared.
void TfrmBaseOrder::addOrderObserver(OrderObserver observer)
{
    orderObservers().append(std::move(observer));
}

// Affects every window; a check returns an empty string to let the save go on.
void TfrmBaseOrder::addOrderSaveCheck(OrderSaveCheck check)
{
    orderSaveChecks().append(std::move(check));
}

// Only the title and size are set here; every widget is built in InitForm once MP is known.
TfrmBaseOrder::TfrmBaseOrder(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(TranslateText("单据基类"));
    resize(1264, 682);
}

TfrmBaseOrder::~TfrmBaseOrder() = default;

// ---------------------------------------------------------------- building

void TfrmBaseOrder::InitForm()
{
    // The base form is initialised first, so MP is available to the checks below.
    TfrmBase::InitForm();
    // Without MP, or without a module for its number, no pages or buttons are built.
    if (!MP)
        return;
    m_module = GetModuleByNo(MP->ModuleNo);
    if (!m_module)
        return;
    setWindowTitle(TranslateText(m_module->ModuleName));
    // The document holds the master and detail data sets the page binds to; it is built from the
    // same module record the window uses.
    m_doc = std::make_unique<OrderDocument>(*m_module);
    // The list runs on the module's report module when that module exists and has master fields;
    // otherwise it falls back to the document module.
    OrderListModule = m_module->ReportModuleNo > 0 ? GetModuleByNo(m_module->ReportModuleNo) : nullptr;
    // A list module without fields cannot drive the list: the document module's own master does.
    if (!OrderListModule || !CurrentModuleRegistry() || CurrentModuleRegistry()->moduleFields(OrderListModule->ModuleNo, 1).isEmpty())
        OrderListModule = m_module;

    // New rows are typed only where every key field of a row may be edited.
    const QStringList keys = splitFieldNames(m_module->DetailUseKeyField);
    // CanEditDetailUseKeyField is true only when every distinct key field is an editable, non
    // read-only detail field. Example: keys "A,B" with B read-only give one editable field against
    // two keys, so the result is false. Duplicate key names count once because both sides are
    // sets.
    QSet<QString> editable;
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 2))
            if (keys.contains(f->FieldName) && !f->ReadOnlyFlag && f->EditFlag)
                editable.insert(f->FieldName);
    CanEditDetailUseKeyField = editable.size() == QSet<QString>(keys.begin(), keys.end()).size();

    // A fixed-height top bar sits over a stacked widget. The list page is added first and the
    // single document page second; showPage switches between them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlOrderTop"));
    top->setFixedHeight(OperationBar::BarHeight);
    outer->addWidget(top);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);
    pnlOrderListContainer = new QWidget(m_pages);
    pnlOrderListContainer->setObjectName(QStringLiteral("pnlOrderListContainer"));
    pnlOneOrderContainer = new QWidget(m_pages);
    pnlOneOrderContainer->setObjectName(QStringLiteral("pnlOneOrderContainer"));
    m_pages->addWidget(pnlOrderListContainer);
    m_pages->addWidget(pnlOneOrderContainer);

    // The order matters. The top bar creates the buttons and lblOrderNo. The document page creates
    // dsMain, the detail grid and btnExportReport, which the list page connects to. Built is
    // announced only after all of them exist.
    buildTopBar(top);
    buildDocumentPage(pnlOneOrderContainer);
    buildListPage(pnlOrderListContainer);
    notifyOrderObservers(this, OrderEvent::Built);

    // Opening runs AfterOpenOrder and SetMode, so updateButtons needs every widget above to exist
    // already.
    OpenDefaultOrderNo();
    // The list page comes first, searched once over the default date range.
    // (A list module without a date range search keeps its inputs empty.)
    if (auto *date = qobject_cast<TDateSearchControl *>(FindControlOfField(pnlOrderListSearchControl, QStringLiteral("OrderDate"), ListPrefix));
        date && date->dateEdit() && date->secondDateEdit()) {
        // The list's date inputs are set to the "ThisMonth" range before the first search, when
        // that range code is registered and the list has a two-date OrderDate search.
        TDatetimeRangeType range;
        if (DateRangeRegistry::instance().rangeByCode(u"ThisMonth", range))
            if (const auto span = rangeSpan(range, DateRangeReference()))
                ApplyDateSpan(date->dateEdit(), date->secondDateEdit(), *span);
    }
    // The list page is shown even though a document was opened, so the first view is the list and
    // the document page is ready behind it.
    showPage(true);
    btnSearchOrderListClick();
}

void TfrmBaseOrder::buildTopBar(QWidget *parent)
{
    // The bar is made wide enough for every button. Buttons are added left to right from the bar's
    // running left edge.
    auto *bar = new OperationBar(this);
    bar->setParent(parent);
    bar->setGeometry(0, 0, 1800, OperationBar::BarHeight);
    const int w = 96;
    // Captions get their key labels from NextFunctionKeyLabel over FunctionKeyCounter, in the
    // order the buttons are added here and in buildDocumentPage.
    auto fkey = [this] { return u' ' + NextFunctionKeyLabel(FunctionKeyCounter); };
    btnAdd = bar->addButton(QStringLiteral("btnAdd"), TranslateText("新增") + fkey(), 0, w);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    LinkedDocuments::addButtons(this, bar);
    // A 40-pixel gap after the linked-document buttons separates them from the navigation group.
    bar->setLeft(bar->left() + 40);
    btnSwitchToListOrDetail = bar->addButton(QStringLiteral("btnSwitchToListOrDetail"), QString(), -1, 96);
    connect(btnSwitchToListOrDetail, &QPushButton::clicked, this, [this] { SwitchContainer_OneOrderBetweenOrderList(); });
    btnFirstOrder = bar->addButton(QStringLiteral("btnFirstOrder"), QStringLiteral("|<"), -1, 40);
    btnPreviousOrder = bar->addButton(QStringLiteral("btnPreviousOrder"), TranslateText("上一个"), -1, 72);
    ComboBoxAuditFlag = new QComboBox(bar);
    ComboBoxAuditFlag->setObjectName(QStringLiteral("ComboBoxAuditFlag"));
    ComboBoxAuditFlag->addItems({TranslateText("全部"), TranslateText("筛选【未审核】"), TranslateText("筛选【已审核】")});
    // Index 1 is the unaudited filter. auditFilter passes the index itself to the server, so item
    // order is part of the navigation call.
    ComboBoxAuditFlag->setCurrentIndex(1);
    QFont big = ComboBoxAuditFlag->font();
    big.setPointSize(12);
    ComboBoxAuditFlag->setFont(big);
    ComboBoxAuditFlag->setGeometry(bar->left(), 4, 160, 30);
    bar->setLeft(bar->left() + 164);
    // Without an audit flag field the filter is hidden here, and updateButtons keeps it hidden.
    if (m_module->AuditFlagField.isEmpty())
        ComboBoxAuditFlag->hide();
    connect(ComboBoxAuditFlag, &QComboBox::activated, this, [this](int index) { ComboBoxAuditFlagChanged(index); });
    btnNextOrder = bar->addButton(QStringLiteral("btnNextOrder"), TranslateText("下一个"), -1, 72);
    btnLastOrder = bar->addButton(QStringLiteral("btnLastOrder"), QStringLiteral(">|"), -1, 40);
    // First, Previous, Next and Last pass 1, 2, 3 and 4, in the order of this list.
    // ComboBoxAuditFlagChanged and ShowNewestDocument use the same numbers.
    int direction = 1;
    for (QPushButton *b : {btnFirstOrder, btnPreviousOrder, btnNextOrder, btnLastOrder}) {
        const int d = direction++;
        connect(b, &QPushButton::clicked, this, [this, d] { NavigateOrderNo(d); });
    }
    // These controls only matter outside editing. updateButtons shows them by navigationVisible,
    // and buildDocumentPage adds Refresh, Print and Export to the list.
    ShowControlWhileNotInEditing = {btnFirstOrder, btnPreviousOrder, ComboBoxAuditFlag, btnNextOrder, btnLastOrder};
    btnExit = bar->addButton(QStringLiteral("btnExit"), TranslateText("退出") + QStringLiteral(" (Esc)"), 48, w);
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    // The number is the server's: shown, never typed.
    lblOrderNo = new QLabel(bar);
    lblOrderNo->setObjectName(QStringLiteral("lblOrderNo"));
    QFont bold = lblOrderNo->font();
    bold.setBold(true);
    bold.setPointSize(12);
    lblOrderNo->setFont(bold);
    lblOrderNo->setGeometry(bar->left() + 16, 6, 320, 26);
}

void TfrmBaseOrder::buildDocumentPage(QWidget *page)
{
    // Builds the operating bar, the master panels, the detail bar and the detail grid in that
    // vertical order; the grid takes the spare height.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *ops = new OperationBar(this);
    ops->setObjectName(QStringLiteral("pnlOneOrderOperating"));
    ops->setFixedHeight(OperationBar::BarHeight);
    layout->addWidget(ops);
    const int w = 88;
    auto fkey = [this] { return u' ' + NextFunctionKeyLabel(FunctionKeyCounter); };
    btnEdit = ops->addButton(QStringLiteral("btnEdit"), TranslateText("修改") + fkey(), 4, w);
    btnDelete = ops->addButton(QStringLiteral("btnDelete"), TranslateText("删除") + fkey(), 8, w);
    btnCancel = ops->addButton(QStringLiteral("btnCancel"), TranslateText("取消") + fkey(), 12, w);
    btnSave = ops->addButton(QStringLiteral("btnSave"), TranslateText("保存") + fkey(), 16, w);
    // Created only for modules with an approval table, so btnAuditProcedure can stay null.
    if (!m_module->AuditProcedureTable.isEmpty())
        btnAuditProcedure = ops->addButton(QStringLiteral("btnAuditProcedure"), TranslateText("审核流程"), 20, w + 40);
    btnAudit = ops->addButton(QStringLiteral("btnAudit"), TranslateText("审核") + fkey(), 24, w);
    btnUnaudit = ops->addButton(QStringLiteral("btnUnaudit"), TranslateText("反审核") + fkey(), 28, w);
    btnRefresh = ops->addButton(QStringLiteral("btnRefresh"), TranslateText("刷新") + fkey(), 32, w);
    btnPrint = ops->addButton(QStringLiteral("btnPrint"), TranslateText("打印") + fkey(), 40, w + 32);
    // The retail module gets no export button, so btnExport can stay null and is checked before
    // use.
    if (m_module->ModuleCode != QLatin1String("frmRetailOrder"))
        btnExport = ops->addButton(QStringLiteral("btnExport"), TranslateText("导出") + fkey(), 36, w);
    // A separate list-page export button, hidden here; showPage shows it only while the list is
    // visible.
    btnExportReport = ops->addButton(QStringLiteral("btnExportReport"), TranslateText("导出"), 36, w);
    btnExportReport->hide();
    // Kept in left-to-right order so updateButtons can close up the visible ones; null entries for
    // modules without approval or export are removed.
    m_operatingButtons = {btnEdit, btnDelete, btnCancel, btnSave, btnAuditProcedure, btnAudit, btnUnaudit, btnRefresh, btnPrint, btnExport};
    m_operatingButtons.removeAll(nullptr);
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnAudit, &QPushButton::clicked, this, [this] { btnAuditClick(); });
    connect(btnUnaudit, &QPushButton::clicked, this, [this] { btnUnauditClick(); });
    if (btnAuditProcedure)
        connect(btnAuditProcedure, &QPushButton::clicked, this, [this] { OpenApprovalOfDocument(this); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Print and export each get a template menu for their kind of template.
    CreateTemplateMenu(this, btnPrint, TemplateKind::Printing);
    if (btnExport) {
        connect(btnExport, &QPushButton::clicked, this, [this] {
            // Export is refused with a hint while the document is being edited.
            if (!ShowHint_IfInEditing())
                workbook::ExportDocument(this);
        });
        CreateTemplateMenu(this, btnExport, TemplateKind::Exporting);
    }
    // Print and Export join the navigation list, but updateButtons sets them by their own states
    // and skips them in its navigation loop.
    ShowControlWhileNotInEditing << btnRefresh << btnPrint;
    if (btnExport)
        ShowControlWhileNotInEditing << btnExport;

    m_masterArea = new QWidget(page);
    m_masterArea->setObjectName(QStringLiteral("pnlMaster"));
    layout->addWidget(m_masterArea);
    // Must run before anything uses dsMain, because buildMasterPanels creates it.
    buildMasterPanels();

    pnlDetailOperating = new QWidget(page);
    pnlDetailOperating->setObjectName(QStringLiteral("pnlDetailOperating"));
    auto *detailBar = new QHBoxLayout(pnlDetailOperating);
    detailBar->setContentsMargins(4, 0, 4, 0);
    // Row buttons take no focus, so clicking them leaves focus in the grid.
    btnAddNewRow = new QPushButton(TranslateText("新增行") + QStringLiteral(" (Ctrl+N)"), pnlDetailOperating);
    btnAddNewRow->setObjectName(QStringLiteral("btnAddNewRow"));
    btnDeleteRow = new QToolButton(pnlDetailOperating);
    btnDeleteRow->setObjectName(QStringLiteral("btnDeleteRow"));
    btnDeleteRow->setText(TranslateText("删除行"));
    btnDeleteRow->setPopupMode(QToolButton::MenuButtonPopup);
    auto *rowMenu = new QMenu(btnDeleteRow);
    rowMenu->addAction(TranslateText("删除全部行"), this, [this] { btnDeleteAllRowClick(); });
    btnDeleteRow->setMenu(rowMenu);
    btnImport = new QPushButton(TranslateText("导入") + QStringLiteral(" (Ctrl+I)"), pnlDetailOperating);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    for (QWidget *b : std::initializer_list<QWidget *>{btnAddNewRow, btnDeleteRow, btnImport}) {
        b->setFocusPolicy(Qt::NoFocus);
        detailBar->addWidget(b);
        addComponent(b);
    }
    detailBar->addStretch(1);
    connect(btnAddNewRow, &QPushButton::clicked, this, [this] { btnAddNewRowClick(); });
    connect(btnDeleteRow, &QToolButton::clicked, this, [this] { btnDeleteRowClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { workbook::ImportDocumentDetail(this); });
    layout->addWidget(pnlDetailOperating);

    dbgOrderDetail = new TDBGrid(page);
    dbgOrderDetail->setObjectName(QStringLiteral("dbgOrderDetail"));
    layout->addWidget(dbgOrderDetail, 1);
    // Cell edits are forwarded only for modules with a detail table. The flag keeps a write made
    // by DetailEntry, the document or AddDetailRow from re-entering this handler through its own
    // dataChanged. View coordinates are mapped to source rows and field columns because the grid
    // may filter. Example: a change over rows 2 to 3 of one column makes two calls to each
    // receiver. The master is repainted afterwards because totals may have changed.
    if (!m_doc->module().DetailTableName.isEmpty()) {
        connect(dbgOrderDetail->dataSetModel(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) {
                    if (m_updatingDetail || !m_doc)
                        return;
                    m_updatingDetail = true;
                    for (int r = from.row(); r <= to.row(); ++r)
                        for (int c = from.column(); c <= to.column(); ++c) {
                            if (m_entry)
                                m_entry->detailFieldChanged(dbgOrderDetail->sourceRow(r), dbgOrderDetail->fieldColumn(c));
                            m_doc->detailValueChanged(dbgOrderDetail->sourceRow(r), dbgOrderDetail->fieldColumn(c));
                        }
                    m_updatingDetail = false;
                    refreshMasterDisplay();
                });
        // The entry strip exists only with a detail table; elsewhere the code checks m_entry
        // before use.
        m_entry = new entry::DetailEntry(*this);
        m_entry->buildStrip(pnlDetailOperating, detailBar);
    } else {
        // Without a detail table the grid and its row bar stay hidden for good; updateButtons also
        // hides the bar through hasDetail.
        dbgOrderDetail->hide();
        pnlDetailOperating->hide();
    }
}

void TfrmBaseOrder::buildMasterPanels()
{
    // Three panels share dsMain: base fields, audit fields, and every other master field in
    // registry order. Each panel is flowed and filtered by a comma list.
    auto *layout = new QVBoxLayout(m_masterArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dsMain = new TDataSource(this);
    // Every value the data source writes is passed on so totals and entry logic can react; see
    // masterValueWritten.
    connect(dsMain, &TDataSource::valueWritten, this, [this](int column) { masterValueWritten(column); });
    const TModuleClass &m = *m_module;
    QStringList base{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("EditorName")};
    // Empty names come from audit fields the module does not configure. Example: no audit date
    // field leaves the flag, AuditorName and the two finish-flag fields.
    QStringList audit{m.AuditFlagField, m.AuditDateField, QStringLiteral("AuditorName"), m.QuantityFinishFlagField,
                      m.QuantityAbandonFinishFlagField};
    audit.removeAll(QString());
    QStringList others;
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        for (const TModuleFieldClass *f : registry->moduleFields(m.ModuleNo, 1))
            if (!base.contains(f->FieldName) && !audit.contains(f->FieldName))
                others << f->FieldName;
    auto panel = [&](const QString &name, const QStringList &fields) {
        auto *p = new QWidget(m_masterArea);
        p->setObjectName(name);
        p->resize(1200, 40);
        layout->addWidget(p);
        FieldControlsOptions o;
        o.form = this;
        o.moduleNo = m.ModuleNo;
        o.tableNo = 1;
        o.fieldFilter = fields.join(u',');
        o.source = dsMain;
        o.flow = true;
        o.widthUnits = 1;
        // A panel whose list is empty gets no controls at all and remains an empty widget.
        if (!fields.isEmpty())
            CreateFieldControls(p, o);
        return p;
    };
    pnlMasterBaseField = panel(QStringLiteral("pnlMasterBaseField"), base);

    pnlMasterAuditField = panel(QStringLiteral("pnlMasterAuditField"), audit);
    pnlMasterField = panel(QStringLiteral("pnlMasterField"), others);
    // Audit controls are shown but never typed into: every widget of each edit control is
    // disabled.
    if (pnlMasterAuditField)
        for (TEditFieldControl *c : TFieldPanel::of(pnlMasterAuditField)->editControls())
            for (QWidget *w : c->widgets())
                w->setEnabled(false);
}

void TfrmBaseOrder::buildListPage(QWidget *page)
{
    // The search controls carry ListPrefix. Typing refilters the rows already loaded
    // (SearchControlChange), while the search button and the detail check box reload from the
    // server.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlOrderListSearchControl = new QWidget(page);
    pnlOrderListSearchControl->setObjectName(QStringLiteral("pnlOrderListSearchControl"));
    pnlOrderListSearchControl->resize(1200, 80);
    layout->addWidget(pnlOrderListSearchControl);
    FieldControlsOptions o;
    o.form = this;
    o.moduleNo = OrderListModule->ModuleNo;
    o.prefix = ListPrefix;
    o.flow = true;
    btnSearchOrderList = CreateSearchControls(pnlOrderListSearchControl, o, [this] { btnSearchOrderListClick(); });
    if (TFieldPanel *fields = TFieldPanel::find(pnlOrderListSearchControl)) {
        for (TFieldControl *control : fields->controls())
            for (QWidget *w : control->widgets()) {
                if (auto *edit = qobject_cast<QLineEdit *>(w))
                    connect(edit, &QLineEdit::textChanged, this, [this] { SearchControlChange(); });
                else if (auto *combo = qobject_cast<QComboBox *>(w))
                    connect(combo, &QComboBox::currentIndexChanged, this, [this] { SearchControlChange(); });
            }
    }
    ckbOrderListShowDetail = new QCheckBox(TranslateText("显示【明细表】"), pnlOrderListSearchControl);
    ckbOrderListShowDetail->setObjectName(QStringLiteral("ckbOrderListShowDetail"));
    // The check box is placed right of the search button, when CreateSearchControls returned one.
    if (btnSearchOrderList)
        ckbOrderListShowDetail->move(btnSearchOrderList->geometry().right() + 12, btnSearchOrderList->y() + 10);
    // Toggling reloads because the query changes between grouped and per-row results.
    connect(ckbOrderListShowDetail, &QCheckBox::toggled, this, [this] { btnSearchOrderListClick(); });
    RearrangeSearchPanel(pnlOrderListSearchControl);

    dbgOrderList = new TDBGrid(page);
    dbgOrderList->setObjectName(QStringLiteral("dbgOrderList"));
    dbgOrderList->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(dbgOrderList, 1);
    // A double-click needs a non-null OrderNo in its source row. A column linked to another
    // module's document opens that module's form on its key. Any other cell opens this row's
    // document on the document page.
    connect(dbgOrderList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = dbgOrderList->sourceRow(index.row());
        const int c = dtsOrderList.fieldIndex(u"OrderNo");
        if (row < 0 || c < 0 || dtsOrderList.isNull(row, c))
            return;
        // A cell of a field that links to another module's document opens that document.
        if (const TModuleFieldClass *f = FieldOfGridColumn(dbgOrderList, index.column()); f && f->SourceModuleNo > 0
            && f->SourceModuleNo != m_module->ModuleNo && !f->KeyFieldToSourceModule.isEmpty()) {
            const int k = dtsOrderList.fieldIndex(f->KeyFieldToSourceModule);
            if (k >= 0 && !dtsOrderList.isNull(row, k)) {
                TfrmBase *other = nullptr;
                OpenModuleForm(f->SourceModuleNo, dtsOrderList.keyText(row, k), other);
                return;
            }
        }
        SwitchPageAndOpenOrderNo(dtsOrderList.keyText(row, c));
    });
    // Exports the list rows as loaded, not only the ones the filter shows.
    connect(btnExportReport, &QPushButton::clicked, this, [this] {
        if (exportHook())
            exportHook()(this, dtsOrderList);
        else
            ShowHintMessage(TranslateText("此功能在本版本中尚未提供。"));
    });
}

void TfrmBaseOrder::RearrangeControls()
{
    // Nothing beyond the base arrangement.
    TfrmBase::RearrangeControls();
}

// ---------------------------------------------------------------- pages

void TfrmBaseOrder::showPage(bool list)
{
    // The flag is set even before the pages exist, so SwitchContainer_OneOrderBetweenOrderList
    // reads the intended page.
    IsShowingOrderList = list;
    if (!m_pages)
        return;
    m_pages->setCurrentWidget(list ? pnlOrderListContainer : pnlOneOrderContainer);
    btnSwitchToListOrDetail->setText(list ? TranslateText("列表 →") + br() + TranslateText("详细内容")
                                          : TranslateText("详细内容") + br() + TranslateText("→ 列表"));
    btnExportReport->setVisible(list);
}

// Leaving the document page is refused while editing. Leaving the list page is never refused.
void TfrmBaseOrder::SwitchContainer_OneOrderBetweenOrderList()
{
    if (!IsShowingOrderList && ShowHint_IfInEditing())
        return;
    showPage(!IsShowingOrderList);
}

void TfrmBaseOrder::btnSearchOrderListClick()
{
    if (!OrderListModule)
        return;
    // The condition comes from the list search controls, over the list module's fields.
    const sql::SearchCondition cond = BuildSearchCondition(*OrderListModule, pnlOrderListSearchControl);
    QString where = cond.condition;
    // The server call expects a condition that starts with "and". Example: "a.X=1" becomes " and
    // a.X=1", while "AND a.X=1" and an empty condition stay as they are.
    if (!where.trimmed().isEmpty() && !where.trimmed().startsWith(QLatin1String("and"), Qt::CaseInsensitive))
        where = QStringLiteral(" and ") + where;
    QString groupBy;
    // With a separate list module and the detail box off, the query is grouped by its
    // master-table, non-temporary fields, with OrderNo put first when missing, giving one row per
    // document. When the list uses the document module itself, no grouping is applied.
    if (!ckbOrderListShowDetail->isChecked() && OrderListModule != m_module) {
        // One row per document: the master fields of the list module.
        QStringList fields;
        if (const ModuleRegistry *registry = CurrentModuleRegistry())
            for (const TModuleFieldClass *f : registry->moduleFields(OrderListModule->ModuleNo, 1))
                if (f->IsMainTableField && !f->IsTempField)
                    fields << f->FieldName;
        if (!fields.contains(QStringLiteral("OrderNo")))
            fields.prepend(QStringLiteral("OrderNo"));
        groupBy = fields.join(u',');
    }
    // A null packet or a decoding error leaves an empty data set, so the grid shows no rows
    // instead of stale ones.
    const QByteArray packet = remote::InterfaceGetModuleSqlData(OrderListModule->ModuleNo, 1, where, groupBy);
    DataSet rows;
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
        rows = DataSet();
    // Display columns of referenced fields are filled from the local libraries before the rows are
    // shown.
    completeFromLibrary(rows, OrderListModule->ModuleNo, 1);
    dtsOrderList = std::move(rows);
    dbgOrderList->setDataSet(&dtsOrderList);
    // Columns are set up again after each load because the field set changes between grouped and
    // detailed queries.
    SetupModuleGrid(dbgOrderList, OrderListModule->ModuleNo, 1, false);
    dbgOrderList->refresh();
}

void TfrmBaseOrder::SearchControlChange()
{
    // Filtering needs loaded fields; before the first load, changes are ignored.
    if (!dbgOrderList || dtsOrderList.fieldCount() == 0)
        return;
    const sql::SearchCondition cond = BuildSearchCondition(*OrderListModule, pnlOrderListSearchControl, &dtsOrderList);
    // An empty condition removes the filter and shows every loaded row.
    if (cond.condition.trimmed().isEmpty()) {
        dbgOrderList->setFilter({});
        return;
    }
    sql::ConditionError error;
    auto filter = sql::ConditionFilter::compile(cond.condition, dtsOrderList, &error);
    // A condition that does not compile hides every row rather than showing unfiltered ones.
    if (!filter) {
        dbgOrderList->setFilter([](const DataSet &, int) { return false; });
        return;
    }
    dbgOrderList->setFilter(filter->predicate());
}

// ---------------------------------------------------------------- opening

void TfrmBaseOrder::OpenOrderNo(const QString &strOrderNo)
{
    if (!m_doc)
        return;
    // The number text is parsed by OrderDocument. open returns an error text, which is shown only
    // when the last server call itself succeeded.
    const QString error = m_doc->open(OrderDocument::orderNoOfText(strOrderNo));
    if (!error.isEmpty() && remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok)
        ShowErrorMessage(error);
    // Runs even after an error, so the window always rebinds to whatever the document now holds.
    AfterOpenOrder();
}

void TfrmBaseOrder::SwitchPageAndOpenOrderNo(const QString &strOrderNo)
{
    // Refused while editing, so typed changes are never replaced by another document.
    if (ShowHint_IfInEditing())
        return;
    OpenOrderNo(strOrderNo);
    showPage(false);
}

void TfrmBaseOrder::OpenDefaultOrderNo()
{
    // A key value handed to the window opens that document. If it does not load, the key is
    // cleared and the first document in the current filter is opened instead.
    const QString key = KeyFieldValue();
    if (!key.isEmpty()) {
        OpenOrderNo(key);
        if (m_doc->hasRecord())
            return;
        setKeyFieldValue(QString());
    }
    NavigateOrderNo(1);
}

void TfrmBaseOrder::ReceiveKeyFieldValue(const QString &value)
{
    // The base form stores the value first. Opening is skipped while editing, and for an empty
    // value.
    TfrmBase::ReceiveKeyFieldValue(value);
    if (m_doc && !value.isEmpty() && !OrderIsInEditing())
        SwitchPageAndOpenOrderNo(value);
}

void TfrmBaseOrder::AfterOpenOrder()
{
    // The key field follows the open document, and is empty when the document has no number.
    setKeyFieldValue(m_doc->hasNumber() ? QString::number(m_doc->orderNo()) : QString());
    dsMain->setDataSet(&m_doc->master, 0);
    bindDetailGrid();
    // The audit flag is red on pink while audited.
    if (TFieldControl *flag = FindControlOfField(this, m_module->AuditFlagField); flag && flag->input())
        flag->input()->setStyleSheet(m_doc->isAudited() ? QStringLiteral("color: red; background: rgb(255,200,200)") : QString());
    if (btnAuditProcedure) {
        QString caption = TranslateText("审核流程");
        // The first pending auditor is appended on a second line of the approval button.
        if (const QString auditor = AuditChecks::firstPendingAuditor(m_doc->steps); !auditor.isEmpty())
            caption += br() + auditor + TranslateText("【待审批】");
        btnAuditProcedure->setText(caption);
    }
    // The key label is the caption's last space-separated word. Both caption forms end in it, so
    // it survives repeated opens. Example: with a key label "F5" and three prints the caption
    // becomes the printed text, "(3) " and "F5".
    const QString printKey = btnPrint->text().section(u' ', -1);
    const int printed = m_doc->printedCount();
    btnPrint->setText(printed > 0 ? TranslateText("已打印") + QStringLiteral("(%1) ").arg(printed) + printKey
                                  : TranslateText("打印") + u' ' + printKey);
    // Every open, including cancel, refresh and the reopen after a save, ends in Browse mode.
    SetMode(OrderMode::Browse);
    refreshMasterDisplay();
    notifyOrderObservers(this, OrderEvent::Opened);
}

void TfrmBaseOrder::bindDetailGrid()
{
    // Binding the rows again resets the columns: titles, widths, footer sums and hot keys follow.
    if (m_doc->hasDetail()) {
        // The grid is rebound only when the document has a detail table; the finance mask is
        // applied either way.
        dbgOrderDetail->setDataSet(&m_doc->detail);
        SetupModuleGrid(dbgOrderDetail, m_module->ModuleNo, 2, true);
        AssignGridColumnHotKeys(dbgOrderDetail, *m_module);
        dbgOrderDetail->refresh();
    }
    maskFinanceFields();
}

void TfrmBaseOrder::refreshMasterDisplay()
{
    // Master controls are redisplayed only when there is a record; the grid viewport is repainted
    // so changed sums show.
    if (dsMain && m_doc && m_doc->hasRecord())
        dsMain->displayAll();
    if (dbgOrderDetail)
        dbgOrderDetail->viewport()->update();
}

void TfrmBaseOrder::masterValueWritten(int column)
{
    if (!m_doc || column < 0)
        return;
    // The column index comes from dsMain and is mapped to the master field's name.
    const QString name = m_doc->master.field(column).name;
    const TModuleClass &m = *m_module;
    // Only the discount rate and other expense fields trigger a recompute of the totals and a full
    // redisplay.
    if (name == m.SumAmountDiscountRateField || name == m.OrderOtherExpenseField) {
        m_doc->recomputeTotals();
        dsMain->displayAll();
    }
    if (m_entry)
        m_entry->masterFieldChanged(name);
}

void TfrmBaseOrder::DetailValuesChanged()
{
    if (dbgOrderDetail)
        dbgOrderDetail->refresh();
    refreshMasterDisplay();
}

void TfrmBaseOrder::maskFinanceFields()
{
    // System employees and employees with the finance right see finance columns; others get them
    // masked in the detail grid.
    const bool may = loginState().EmployeeSystemFlag || loginState().EmployeeCanViewFinance;
    if (dbgOrderDetail && !m_module->DetailFinanceFieldList.isEmpty())
        MaskFinanceColumns(dbgOrderDetail, m_module->DetailFinanceFieldList, may);
}

void TfrmBaseOrder::AfterFormShow()
{
    TfrmBase::AfterFormShow();
    if (!m_module)
        return;
    const bool may = loginState().EmployeeSystemFlag || loginState().EmployeeCanViewFinance;
    // The missing-right notice floats over the detail grid only when the module has finance
    // columns to hide.
    if (!may && !m_module->DetailFinanceFieldList.isEmpty() && dbgOrderDetail)
        ShowFloatMessageAtControl(dbgOrderDetail,
                                  TranslateText("员工") + QStringLiteral("【") + loginState().EmployeeName + QStringLiteral("】") + br()
                                      + TranslateText("您没有以下权限。") + br() + TranslateText("权限名称:【允许查看财务字段】") + br()
                                      + br() + TranslateText("部分字段将无法显示。"),
                                  100, 50);
    // Runs once: the flag is cleared before saving, so a second show never saves again. The save
    // goes through CreateAndSaveOrder with the values handed over.
    if (OrderDataToEdit.EditAfterFormShow && !OrderDataToEdit.Saved) {
        OrderDataToEdit.EditAfterFormShow = false;
        // A document saved for another window closes at once; a refused one stays to be mended.
        if (CreateAndSaveOrder(OrderDataToEdit.MasterValues, OrderDataToEdit.DetailRows) > 0)
            close();
    }
}

// ---------------------------------------------------------------- modes

bool TfrmBaseOrder::OrderIsInEditing() const
{
    // Editing means that the save button is visible and enabled, not that m_mode says so.
    // isVisibleTo works before the window itself is shown.
    return btnSave && btnSave->isVisibleTo(const_cast<TfrmBaseOrder *>(this)) && btnSave->isEnabled();
}

bool TfrmBaseOrder::ShowHint_IfInEditing()
{
    // Returns true, after a hint, when the caller must stop because a document is being edited.
    if (!OrderIsInEditing())
        return false;
    ShowHintMessage(QStringLiteral("【") + TranslateText(m_module->ModuleName) + QStringLiteral("】：") + br()
                    + TranslateText("该页面处在编辑状态。") + br() + br() + TranslateText("请保存后重试。"));
    return true;
}

bool TfrmBaseOrder::ShowHint_IfNotInEditing()
{
    // The opposite sense: returns true when editing, and shows a hint and returns false otherwise.
    if (OrderIsInEditing())
        return true;
    ShowHintMessage(TranslateText("当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。"));
    return false;
}

void TfrmBaseOrder::SetMode(OrderMode mode)
{
    // Every mode change recomputes all button states at once.
    m_mode = mode;
    updateButtons();
}

void TfrmBaseOrder::updateButtons()
{
    const TModuleClass &m = *m_module;
    OrderButtonInputs in;
    in.canAdd = m.CanAdd;
    in.canEdit = m.CanEdit;
    in.canDelete = m.CanDelete;
    in.canAudit = m.CanAudit;
    in.canImport = m.CanImport;
    in.canAddDetail = m.CanAddDetail;
    in.canDeleteDetail = m.CanDeleteDetail;
    in.hasDetail = m_doc->hasDetail();
    in.canEditDetailUseKeyField = CanEditDetailUseKeyField;
    in.hasApprovalTable = !m.AuditProcedureTable.isEmpty();
    in.invoiceModuleNo = m.InvoiceModuleNo;
    in.rightAdd = GetOperationRight(QStringLiteral("add"));
    in.rightEdit = GetOperationRight(QStringLiteral("edit"));
    in.rightDelete = GetOperationRight(QStringLiteral("delete"));
    in.rightAudit = GetOperationRight(QStringLiteral("audit"));
    in.rightUnaudit = GetOperationRight(QStringLiteral("unaudit"));
    in.rightImport = GetOperationRight(QStringLiteral("import"));
    in.rightExport = GetOperationRight(QStringLiteral("export"));
    in.rightPrint = GetOperationRight(QStringLiteral("print"));
    in.mode = m_mode;
    in.hasNumber = m_doc->hasNumber();
    in.audited = m_doc->isAudited();
    in.approvalPending = m_doc->approvalPending();
    // The previous states are passed in together with the inputs, so ComputeOrderButtons can use
    // them as well.
    m_buttons = ComputeOrderButtons(in, m_buttons);
    const OrderButtonStates &s = m_buttons;
    setShown(btnAdd, s.add);
    setShown(btnEdit, s.edit);
    setShown(btnDelete, s.del);
    setShown(btnSave, s.save);
    setShown(btnCancel, s.cancel);
    setShown(btnAudit, s.audit);
    setShown(btnUnaudit, s.unaudit);
    setShown(btnAuditProcedure, s.auditProcedure);
    setShown(btnImport, s.import);
    setShown(btnAddNewRow, s.addRow);
    setShown(btnDeleteRow, s.deleteRow);
    setShown(btnPrint, s.print);
    setShown(btnExport, s.exportButton);
    // Navigation controls follow navigationVisible, but the audit filter stays hidden for modules
    // without an audit flag field.
    for (QWidget *w : ShowControlWhileNotInEditing)
        if (w != btnPrint && w != btnExport)
            w->setVisible(s.navigationVisible && (w != ComboBoxAuditFlag || !m.AuditFlagField.isEmpty()));
    btnRefresh->setVisible(s.navigationVisible);
    pnlMasterAuditField->setVisible(s.auditPanelVisible);
    pnlMasterBaseField->setVisible(s.basePanelVisible);
    // The row bar shows only outside Browse mode, with a detail table and a right to add or delete
    // rows.
    pnlDetailOperating->setVisible(m_doc->hasDetail() && (m.CanAddDetail || m.CanDeleteDetail) && m_mode != OrderMode::Browse);
    dbgOrderDetail->setReadOnly(s.detailReadOnly);
    // The shown buttons of the operating bar close up from the left.
    int left = 0;
    // Hidden buttons leave no gap. Example: with Edit and Delete hidden, Cancel moves to 0 and
    // Save to 90 (width 88 plus 2).
    for (QPushButton *b : std::as_const(m_operatingButtons))
        if (!b->isHidden()) {
            b->move(left, b->y());
            left += b->width() + 2;
        }
    lblOrderNo->setText(m_doc->hasNumber() ? TranslateText("单据编号") + QStringLiteral("【%1】").arg(m_doc->orderNo())
                                            : QString());
    // The master source is read-only in Browse mode and when there is no record to write to.
    dsMain->setReadOnly(m_mode == OrderMode::Browse || !m_doc->hasRecord());
}

// ---------------------------------------------------------------- new, edit, save

void TfrmBaseOrder::btnAddClick()
{
    // The document page is shown first, so even a refused add lands the user there.
    showPage(false);
    if (ShowHint_IfInEditing() || !btnAdd->isVisibleTo(this) || !btnAdd->isEnabled())
        return;
    // Remembered so Cancel can return to the document shown before the new one.
    m_orderBeforeNew = m_doc->orderNo();
    // A window that has not yet loaded the master structure opens number 0 to get its fields; an
    // error stops the add.
    if (m_doc->master.fieldCount() == 0 && !m_doc->open(0).isEmpty())
        return;
    m_doc->startNew(serverNow(), loginState().EmployeeNo);
    // With scanning enabled, the need-scan flag starts from the server's default for the module.
    if (m_module->ScanDetailEnabled && !m_module->NeedScanFlagField.isEmpty())
        m_doc->setMasterValue(m_module->NeedScanFlagField, remote::ServerOrderModuleDefaultNeedScanFlag(m_module->ModuleNo));
    setKeyFieldValue(QString());
    dsMain->setDataSet(&m_doc->master, 0);
    bindDetailGrid();
    // New mode is set before the defaults are filled in, so the buttons and the writable data
    // source are ready for them.
    SetMode(OrderMode::New);
    // The retail customer: the first record of the customer list.
    if (m_module->ModuleCode == QLatin1String("frmRetailOrder") && !m_module->CustomerNoField.isEmpty()) {
        // The first row of the customer library gives the retail customer, read from the column
        // named like the module's customer field.
        const TModuleClass *customers = GetModuleByCode(u"frmCustomer");
        LibraryLookup library;
        const DataSet *rows = customers ? library.libraryTable(customers->ModuleNo) : nullptr;
        const int key = rows ? rows->fieldIndex(m_module->CustomerNoField) : -1;
        if (rows && key >= 0 && rows->rowCount() > 0)
            m_doc->setMasterValue(m_module->CustomerNoField, rows->value(0, key));
    }
    // Notes from the previous new document are dropped before fillCopyLastValues adds fresh ones.
    lastDefaultNotes.clear();
    fillCopyLastValues();
    // Month documents: this year and month of the server clock.
    if (m_doc->masterColumn(QStringLiteral("BusinessYear")) >= 0 && m_doc->masterColumn(QStringLiteral("BusinessMonth")) >= 0) {
        // Asks the server directly here, instead of using serverNow's cached value.
        const QDateTime now = remote::ServerGetServerDateTime();
        m_doc->setMasterValue(QStringLiteral("BusinessYear"), now.date().year());
        m_doc->setMasterValue(QStringLiteral("BusinessMonth"), now.date().month());
    }
    // Fills the display columns for every reference value set above in one pass.
    completeFromLibrary(m_doc->master, m_module->ModuleNo, 1);
    refreshMasterDisplay();
    notifyOrderObservers(this, OrderEvent::NewStarted);
}

void TfrmBaseOrder::fillCopyLastValues()
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return;
    struct Copy
    {
        // The master field whose last value is copied, and the column that holds the value.
        const TModuleFieldClass *field;
        QString column;
    };
    QList<Copy> copies;
    bool byEmployee = false;
    for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 1)) {
        if (!f->CopyLastValue)
            continue;
        // A reference field with a single key copies its key column, for example a number; any
        // other field copies its own column. Columns the master lacks are skipped.
        const QString column = f->RefModuleNo > 0 && f->keyFieldNames().size() == 1 ? f->keyFieldNames().first() : f->FieldName;
        if (m_doc->masterColumn(column) < 0)
            continue;
        copies.append({f, column});
        // Filtering by creator is used when any copied field asks for it.
        byEmployee = byEmployee || f->CopyLastValueByEmployee;
    }
    if (copies.isEmpty())
        return;
    // The newest document is loaded once per window and kept until a save creates a new one. A
    // failed load also sets the flag, so it is not retried until then.
    if (!m_lastSelfCreateLoaded) {
        QStringList fields{QStringLiteral("a.OrderNo")};
        for (const Copy &c : copies)
            if (!fields.contains(QStringLiteral("a.") + c.column))
                fields << QStringLiteral("a.") + c.column;
        const QString dateField = m_module->OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : m_module->OrderDateField;
        // Example: with a creator field "CreatorNo" and employee 12, the condition is " and
        // a.CreatorNo=12". Without a creator field every creator's documents count.
        const QString where = byEmployee && !m_module->CreatorNoField.isEmpty()
                                  ? QStringLiteral(" and a.%1=%2").arg(m_module->CreatorNoField).arg(loginState().EmployeeNo)
                                  : QString();
        // One row only: the newest by the module's date field, ties broken by the highest OrderNo.
        const QByteArray packet = remote::InterfaceGetModuleSqlFieldData(m_module->ModuleNo, 1, where, QString(),
                                                                         QStringLiteral("top 1 ") + fields.join(QStringLiteral(", ")),
                                                                         QStringLiteral("a.%1 desc, a.OrderNo desc").arg(dateField));
        DataSet rows;
        if (!packet.isNull() && decodePacket(packet, rows).isEmpty())
            dtsMain_LastSelfCreate = std::move(rows);
        m_lastSelfCreateLoaded = true;
    }
    if (dtsMain_LastSelfCreate.rowCount() == 0)
        return;
    const QString from = dtsMain_LastSelfCreate.keyText(0, dtsMain_LastSelfCreate.fieldIndex(u"OrderNo"));
    for (const Copy &c : copies) {
        const int src = dtsMain_LastSelfCreate.fieldIndex(c.column);
        if (src < 0 || dtsMain_LastSelfCreate.isNull(0, src))
            continue;
        // Reference values of zero or below are treated as empty and not copied.
        if (c.field->RefModuleNo > 0 && dtsMain_LastSelfCreate.integerValue(0, src) <= 0)
            continue;
        m_doc->setMasterValue(c.column, dtsMain_LastSelfCreate.value(0, src));
    }
    // Display columns are completed before the notes, so each note can quote the shown text of the
    // copied value.
    completeFromLibrary(m_doc->master, m_module->ModuleNo, 1);
    for (const Copy &c : copies) {
        const int col = m_doc->masterColumn(c.field->FieldName);
        const int src = dtsMain_LastSelfCreate.fieldIndex(c.column);
        if (col < 0 || src < 0 || dtsMain_LastSelfCreate.isNull(0, src) || m_doc->master.isNull(0, col))
            continue;
        // Each copied value gets a note naming the value and the document it came from. It is kept
        // in lastDefaultNotes and floats over a visible control of that field.
        const QString note = TranslateText("默认值") + QStringLiteral("【") + m_doc->master.displayText(0, col) + QStringLiteral("】：") + br()
                             + TranslateText("来自于") + QStringLiteral("【") + from + QStringLiteral("】") + br() + TranslateText("您可以修改它。");
        lastDefaultNotes << note;
        if (TFieldControl *control = FindControlOfField(this, c.field->FieldName); control && control->input()
                                                                                     && control->input()->isVisible())
            ShowFloatMessageAtControl(control->input(), note, 0, -48);
    }
}

void TfrmBaseOrder::btnEditClick()
{
    if (ShowHint_IfInEditing())
        return;
    // The refresh reloads the server's current state and recomputes the buttons, so the Edit check
    // below judges the fresh document and not a stale one.
    showPage(false);
    btnRefreshClick();
    if (!btnEdit->isVisibleTo(this) || !btnEdit->isEnabled())
        return;
    SetMode(OrderMode::Edit);
    // A return takes its warehouse from the parent document when it has none.
    if (m_module->IsReturnModule && !m_module->WarehouseNoField.isEmpty()) {
        // A missing warehouse is taken first from the master column named by the parent module's
        // warehouse field. When that is also empty, the parent document is queried by its number
        // and its warehouse read from the result.
        const QVariant wh = m_doc->masterValue(m_module->WarehouseNoField);
        if (!wh.isValid() || wh.toLongLong() <= 0) {
            const TModuleClass *parent = GetModuleByNo(m_module->ParentModuleNo);
            const QString parentField = parent ? parent->WarehouseNoField : QString();
            QVariant value = parentField.isEmpty() ? QVariant() : m_doc->masterValue(parentField);
            if ((!value.isValid() || value.toLongLong() <= 0) && parent) {
                const QString parentNoField = m_module->ParentOrderNoField.isEmpty() ? QStringLiteral("OrderNo") : m_module->ParentOrderNoField;
                const qint64 parentNo = m_doc->masterValue(parentNoField).toLongLong();
                DataSet rows;
                const QByteArray packet = remote::InterfaceGetModuleSqlData(parent->ModuleNo, 1,
                                                                            QStringLiteral(" and a.OrderNo=%1").arg(parentNo), QString());
                if (parentNo > 0 && !packet.isNull() && decodePacket(packet, rows).isEmpty() && rows.rowCount() > 0
                    && rows.fieldIndex(parent->WarehouseNoField) >= 0)
                    value = rows.value(0, rows.fieldIndex(parent->WarehouseNoField));
            }
            // Only a positive warehouse number is written; the display columns and master view are
            // refreshed for it.
            if (value.isValid() && value.toLongLong() > 0) {
                m_doc->setMasterValue(m_module->WarehouseNoField, value);
                completeFromLibrary(m_doc->master, m_module->ModuleNo, 1);
                refreshMasterDisplay();
            }
        }
    }
    notifyOrderObservers(this, OrderEvent::EditStarted);
}

bool TfrmBaseOrder::btnSaveClick()
{
    // Nothing to save outside editing, which counts as success for CreateAndSaveOrder.
    if (!OrderIsInEditing())
        return true;
    QString inputError;
    // Pending typed text is committed first. A value a control refuses stops the save and puts the
    // focus on that control.
    if (TEditFieldControl *refused = dsMain->commitAll(&inputError)) {
        ShowErrorMessage(inputError);
        if (refused->input())
            refused->input()->setFocus();
        return false;
    }
    for (const OrderSaveCheck &check : orderSaveChecks())
        if (const QString finding = check(this); !finding.isEmpty()) {
            ShowErrorMessage(finding);
            OrderDataToEdit.Error = finding;
            return false;
        }
    // SaveOrder runs its own checks and sends the document as loaded and as it is now.
    const OrderSaveResult result = SaveOrder(*m_doc, loginState().EmployeeNo);
    if (!result.saved) {
        // Redisplayed after a refusal, because the checks may already have merged rows or
        // recomputed totals.
        refreshMasterDisplay();
        dbgOrderDetail->refresh();
        if (!result.finding.message.isEmpty())
            ShowErrorMessage(result.finding.message);
        focusFinding(result.finding.tableNo, result.finding.field, result.finding.row);
        OrderDataToEdit.Error = result.finding.message;
        return false;
    }
    // A newly created document resets the copy-last cache, so the next new document copies from
    // this one.
    if (result.wasNew) {
        dtsMain_LastSelfCreate = DataSet();
        m_lastSelfCreateLoaded = false;
    }
    // The saved number is reopened to show the server's version and return to Browse mode;
    // SavedOrderNo is set only after that.
    OpenOrderNo(QString::number(result.orderNo));
    OrderDataToEdit.SavedOrderNo = result.orderNo;
    return true;
}

void TfrmBaseOrder::focusFinding(int tableNo, const QString &field, int row)
{
    // Master findings focus the field's control. Detail findings locate the source row and select
    // the cell; if the grid's filter hides that row, only the grid gets the focus.
    if (tableNo == 1) {
        if (TFieldControl *c = FindControlOfField(this, field); c && c->input())
            c->input()->setFocus();
    } else if (tableNo == 2 && row >= 0) {
        const int column = m_doc->detailColumn(field);
        dbgOrderDetail->locateSourceRow(row);
        const int gridRow = dbgOrderDetail->gridRowOf(row);
        const int gridColumn = column >= 0 ? dbgOrderDetail->gridColumn(column) : -1;
        if (gridRow >= 0 && gridColumn >= 0)
            dbgOrderDetail->setCurrentIndex(dbgOrderDetail->model()->index(gridRow, gridColumn));
        dbgOrderDetail->setFocus();
    }
}

void TfrmBaseOrder::btnCancelClick()
{
    // A new document goes back to the one shown before it.
    const qint64 back = m_mode == OrderMode::New ? m_orderBeforeNew : m_doc->orderNo();
    OpenOrderNo(QString::number(back));
}

void TfrmBaseOrder::btnRefreshClick()
{
    // Reloads from the server and returns to Browse mode.
    OpenOrderNo(QString::number(m_doc->orderNo()));
}

void TfrmBaseOrder::btnDeleteClick()
{
    if (ShowHint_IfInEditing() || !m_doc->hasNumber() || !btnDelete->isVisibleTo(this) || !btnDelete->isEnabled())
        return;
    if (!AskQuestion(TranslateText("被删除的数据将不可恢复。") + br() + TranslateText("确定要删除该资料吗？"), TranslateText("删除")))
        return;
    int useModule = 0;
    QString key;
    // A non-zero code refuses the delete. The server also returns a module number and key that
    // DataUsageMessage turns into the text shown.
    const int code = remote::ServerDeleteOrder(m_module->ModuleNo, loginState().EmployeeNo, QString::number(m_doc->orderNo()), useModule, key);
    if (code != 0) {
        if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok)
            ShowErrorMessage(DataUsageMessage(code, useModule, key));
        return;
    }
    // Navigates from the deleted number, which the document still holds, to the next one the
    // server chooses for direction 1.
    NavigateOrderNo(1);
}

void TfrmBaseOrder::btnPrintClick()
{
    if (ShowHint_IfInEditing() || !m_doc->hasNumber())
        return;
    if (!printHook()) {
        ShowHintMessage(TranslateText("此功能在本版本中尚未提供。"));
        return;
    }
    // The count is raised only when the hook reports a print, and the refresh puts the new count
    // in the caption.
    if (!printHook()(this))
        return;
    remote::ServerIncPrintedCount(m_module->ModuleNo, m_doc->orderNo());
    btnRefreshClick();
}

bool TfrmBaseOrder::auditOrder(bool audit)
{
    // Documents without a number are never audited; the audit work itself is done by DocumentAudit
    // on this window.
    if (!m_doc->hasNumber())
        return false;
    return audit ? DocumentAudit::audit(this) : DocumentAudit::unaudit(this);
}

void TfrmBaseOrder::btnAuditClick()
{
    // Guarded by the button state, so a hot key cannot audit while the button is hidden or
    // disabled.
    if (btnAudit->isVisibleTo(this) && btnAudit->isEnabled())
        auditOrder(true);
}

void TfrmBaseOrder::btnUnauditClick()
{
    if (btnUnaudit->isVisibleTo(this) && btnUnaudit->isEnabled())
        auditOrder(false);
}

// ---------------------------------------------------------------- navigation

int TfrmBaseOrder::auditFilter() const
{
    // Without the filter box or an audit flag field, navigation uses 1, the box's default index.
    // Otherwise it is 0 for all, 1 for unaudited and 2 for audited, as the items were added.
    return ComboBoxAuditFlag && !m_module->AuditFlagField.isEmpty() ? ComboBoxAuditFlag->currentIndex() : 1;
}

void TfrmBaseOrder::NavigateOrderNo(int direction)
{
    if (!m_doc || ShowHint_IfInEditing())
        return;
    // In the retail module, non-system employees pass their own number as the creator argument;
    // everyone else passes 0.
    const int creator = m_module->ModuleCode == QLatin1String("frmRetailOrder") && !loginState().EmployeeSystemFlag
                            ? loginState().EmployeeNo : 0;
    const qint64 current = m_doc->orderNo();
    const qint64 target = remote::ServerGetNavigateOrderNo(m_module->ModuleNo, auditFilter(), direction, current, creator, QString());
    // The server's answer is opened as it comes back, even 0.
    OpenOrderNo(QString::number(target));
}

bool TfrmBaseOrder::ShowNewestDocument(const QString &how)
{
    // Accepts only "show" or "edit"; anything else returns false without a server call.
    if (!m_doc || (how != QLatin1String("show") && how != QLatin1String("edit")))
        return false;
    const bool edit = how == QLatin1String("edit");
    const int creator = m_module->ModuleCode == QLatin1String("frmRetailOrder") && !loginState().EmployeeSystemFlag
                            ? loginState().EmployeeNo : 0;
    // For "edit", the newest document under the unaudited filter (direction 4 from 0) is opened
    // and edited; the result says whether Edit mode was reached.
    qint64 newest = edit ? remote::ServerGetNavigateOrderNo(m_module->ModuleNo, 1, 4, 0, creator, QString()) : 0;
    if (newest > 0) {
        ComboBoxAuditFlag->setCurrentIndex(1);
        SwitchPageAndOpenOrderNo(QString::number(newest));
        btnEditClick();
        return m_mode == OrderMode::Edit;
    }
    // Otherwise, the newest under the "all" filter is opened. For "show", the result is whether it
    // actually opened.
    newest = remote::ServerGetNavigateOrderNo(m_module->ModuleNo, 0, 4, 0, creator, QString());
    if (newest <= 0)
        return false;
    ComboBoxAuditFlag->setCurrentIndex(0);
    SwitchPageAndOpenOrderNo(QString::number(newest));
    if (!edit)
        return m_doc->orderNo() == newest;
    // Every document is audited: a new one with the newest one's partner, warehouse and rows.
    const OrderDocument source = *m_doc;
    btnAddClick();
    if (m_mode != OrderMode::New)
        return false;
    // Supplier, customer and warehouse are copied only where the module has the field and the
    // source holds a valid value.
    for (const QString &field : {m_module->SupplierNoField, m_module->CustomerNoField, m_module->WarehouseNoField})
        if (!field.isEmpty() && source.masterValue(field).isValid())
            m_doc->setMasterValue(field, source.masterValue(field));
    completeFromLibrary(m_doc->master, m_module->ModuleNo, 1);
    refreshMasterDisplay();
    const QStringList keys = splitFieldNames(m_module->DetailUseKeyField);
    for (int r = 0; r < source.detail.rowCount(); ++r) {
        QHash<QString, QVariant> values;
        for (int c = 0; c < source.detail.fieldCount(); ++c) {
            const QString name = source.detail.field(c).name;
            const TModuleFieldClass *f = source.detailField(name);
            // A column is copied when it is a key field, or an editable non read-only table
            // column. Null values and SerialNo are left out, so each row gets fresh numbering.
            const bool typed = keys.contains(name) || (f && f->EditFlag && !f->ReadOnlyFlag && f->isTableColumn());
            if (typed && !source.detail.isNull(r, c) && name != QLatin1String("SerialNo"))
                values.insert(name, source.detail.value(r, c));
        }
        AddDetailRow(values);
    }
    return true;
}

void TfrmBaseOrder::ComboBoxAuditFlagChanged(int index)
{
    // The unaudited filter starts from direction 1; "all" and "audited" start from direction 4.
    NavigateOrderNo(index == 1 ? 1 : 4);
}

// ---------------------------------------------------------------- detail rows

int TfrmBaseOrder::AddDetailRow(const QHash<QString, QVariant> &values)
{
    // Returns -1 without a detail table; otherwise the index of the new row.
    if (!m_doc || !m_doc->hasDetail())
        return -1;
    // Set while the row is appended and completed, so the grid's dataChanged handler ignores these
    // writes.
    m_updatingDetail = true;
    const int row = m_doc->appendDetailRow(values);
    // Only the new row's display columns are filled: completing every row on each append made
    // entering n rows cost n² look-ups.
    DataSet one(m_doc->detail.fields());
    // A one-row copy is completed, then only the cells that differ are written back, with nulls
    // written as nulls.
    one.appendRowFrom(m_doc->detail, row);
    completeFromLibrary(one, m_module->ModuleNo, 2);
    for (int c = 0; c < one.fieldCount(); ++c) {
        if (one.valuesEqual(0, c, m_doc->detail, row, c))
            continue;
        if (one.isNull(0, c))
            m_doc->detail.setNull(row, c);
        else
            m_doc->detail.setValue(row, c, one.value(0, c));
    }
    m_updatingDetail = false;
    dbgOrderDetail->refresh();
    // The new row becomes current in the grid even when the grid is sorted or filtered.
    dbgOrderDetail->locateSourceRow(row);
    refreshMasterDisplay();
    return row;
}

void TfrmBaseOrder::btnAddNewRowClick()
{
    // Adding needs editing plus a visible, enabled button, so hot keys respect the same rights.
    if (!ShowHint_IfNotInEditing() || !btnAddNewRow->isVisibleTo(this) || !btnAddNewRow->isEnabled())
        return;
    AddDetailRow();
}

void TfrmBaseOrder::btnDeleteRowClick()
{
    if (!ShowHint_IfNotInEditing())
        return;
    // Works on the current source row; with no current row nothing is removed.
    const int row = dbgOrderDetail->currentSourceRow();
    if (row < 0)
        return;
    m_doc->removeDetailRow(row);
    dbgOrderDetail->refresh();
    // A manufacturing document's product follows the row that is current now.
    if (m_module->IsManufactureOrder && m_doc->detail.rowCount() > 0) {
        // The product is read from the first key field of the row that is current after the
        // delete, or of row 0 when none is current.
        const QString key = splitFieldNames(m_module->DetailUseKeyField).value(0);
        const int from = m_doc->detailColumn(key);
        const int current = std::max(0, dbgOrderDetail->currentSourceRow());
        if (from >= 0 && !m_module->ManufactureProductNoField.isEmpty())
            m_doc->setMasterValue(m_module->ManufactureProductNoField, m_doc->detail.value(current, from));
    }
    refreshMasterDisplay();
}

void TfrmBaseOrder::btnDeleteAllRowClick()
{
    if (!ShowHint_IfNotInEditing())
        return;
    // Removes every row without asking.
    m_doc->removeAllDetailRows();
    dbgOrderDetail->refresh();
    refreshMasterDisplay();
}

// ---------------------------------------------------------------- unattended

qint64 TfrmBaseOrder::CreateAndSaveOrder(const QHash<QString, QVariant> &masterValues, const QList<QHash<QString, QVariant>> &rows)
{
    // The result fields are reset first, so the caller reads this call's outcome: Saved,
    // SavedOrderNo or Error.
    OrderDataToEdit.Saved = false;
    OrderDataToEdit.SavedOrderNo = 0;
    OrderDataToEdit.Error.clear();
    if (!m_doc)
        return 0;
    if (OrderIsInEditing()) {
        OrderDataToEdit.Error = TranslateText("该页面处在编辑状态。");
        return 0;
    }
    // Goes through the same add path as the button, so rights and defaults apply; a refused add
    // leaves the mode unchanged and is reported.
    btnAddClick();
    if (m_mode != OrderMode::New) {
        OrderDataToEdit.Error = TranslateText("不能新增单据。");
        return 0;
    }
    // Given master values override the defaults; display columns are completed once after all of
    // them are set.
    for (auto it = masterValues.cbegin(); it != masterValues.cend(); ++it)
        m_doc->setMasterValue(it.key(), it.value());
    completeFromLibrary(m_doc->master, m_module->ModuleNo, 1);
    refreshMasterDisplay();
    // Each row is appended and completed as if typed, through AddDetailRow.
    for (const auto &row : rows)
        AddDetailRow(row);
    // A refused save leaves the window in New mode, with the reason in OrderDataToEdit.Error from
    // the save checks.
    if (!btnSaveClick())
        return 0;
    OrderDataToEdit.Saved = true;
    return OrderDataToEdit.SavedOrderNo;
}

QString TfrmBaseOrder::orderText() const
{
    // Empty while the document has no number, as during a new one.
    return m_doc && m_doc->hasNumber() ? QString::number(m_doc->orderNo()) : QString();
}

void RegisterDocumentWindowClass()
{
    // Registers the window under its class name so it can be created by name; the payment hooks
    // are installed along with it.
    RegisterFormClass(QStringLiteral("TfrmBaseOrder"), [] { return new TfrmBaseOrder; });
    InstallPaymentHooks();
}

}
