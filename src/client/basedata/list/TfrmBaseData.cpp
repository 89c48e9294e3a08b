/*
 * Implements the base-data list window. InitForm builds the operation bar, an optional left panel
 * and the search panel. The left panel is a type tree when the module has a parent module, or a
 * first-key list for two-key modules. A read-only grid completes the window. procSearch loads the
 * rows, either pointing m_rows at a table held by the shared base-data library or decoding a
 * server packet into m_ownRows. It then rebuilds the left panel, filters through
 * EditControlChange, sorts, and restores the current record. A library listener keeps the grid in
 * step with synchronisations, while add, edit and delete run through edit windows or server calls
 * and then search again.
 */
#include "client/basedata/list/TfrmBaseData.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/controls/FieldControlHooks.h"

#include "client/windows/base/OperationBar.h"

#include "client/basedata/DataUsageText.h"
#include "client/basedata/list/BaseDataCellStyle.h"
#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/basedata/list/RefreshAgeText.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/UserColumnWidths.h"
#include "client/mainwindow/PeriodicProcedures.h"
#include "client/maps/ModulePath.h"
#include "client/recyclebin/RecycleBin.h"
#include "client/recyclebin/TfrmDataRecycleBin.h"
#include "client/remote/HeldRemoteMessages.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/remote/ServerConnection.h"
#include "client/selection/ColorSizeTable.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/StructureView.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/workbook/DefaultTemplates.h"
#include "client/workbook/WorkbookExchange.h"
#include "client/workbook/WorkbookImport.h"
#include "client/windows/base/ModuleRights.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/controls/search/TComboSearchControl.h"
#include "client/windows/controls/search/TPopUpSearchControl.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"
#include "core/sql/ConditionFilter.h"
#include "core/sql/ModuleQuerySearch.h"
#include "client/app/LoginState.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {


// The structure button is offered for these module codes, and only when manufacturing is enabled.
const QStringList &structureModules()
{
    static const QStringList codes{QStringLiteral("frmGoods"),
                                   QStringLiteral("frmGoodsComponent"),
                                   QStringLiteral("frmSelfMadeMaterial"),
                                   QStringLiteral("frmSelfMadeMaterialComponent"),
                                   QStringLiteral("frmOutsourcingMaterial"),
                                   QStringLiteral("frmOutsourcingMaterialComponent")};
    return codes;
}

QString bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// A leading "and" of a fixed condition written in the module-query style (" and a.X=1").
QString withoutLeadingAnd(QString condition)
{
    condition = condition.trimmed();
    // Only "and" followed by a blank is removed, case-insensitively. " and a.X=1" becomes "a.X=1",
    // ready to be joined with the panel's condition.
    if (condition.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        condition = condition.mid(4).trimmed();
    return condition;
}

}

TfrmBaseData::TfrmBaseData(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(TranslateText("基础资料"));
    resize(1008, 522);
}

TfrmBaseData::~TfrmBaseData()
{
    // The listener captures this window, so it is removed before the rest of the teardown.
    if (m_libraryListener)
        cache::baseDataLibrary().removeTableListener(m_libraryListener);
    UnregisterPeriodicProcedure(this);
    // storeSettings reads the grid and the module, so it runs while both are still in place.
    storeSettings();
    // The grid is left with no data set, so it keeps no pointer into rows it may not own.
    if (dbgDetail)
        dbgDetail->setDataSet(nullptr);
}

int TfrmBaseData::StandardButtonWidth(int screenWidth)
{
    return OperationBar::standardButtonWidth(screenWidth);
}

bool TfrmBaseData::isSystemModule() const
{
    // Modules numbered up to 9999 count as system modules outside developer mode. For them
    // applyRights passes a false permission to every bar button.
    return m_module && m_module->ModuleNo <= 9999 && !loginState().DeveloperMode;
}

void TfrmBaseData::createOperationBar()
{
    auto *bar = new OperationBar(this);
    pnlBaseDataOperatingButton = bar;
    pnlBaseDataOperatingButton->setObjectName(QStringLiteral("pnlBaseDataOperatingButton"));
    const QString code = m_module->ModuleCode;
    const int w = StandardButtonWidth(m_screenWidth);
    // Each call takes a label from NextFunctionKeyLabel with FunctionKeyCounter, once per labelled
    // button in the order below.
    auto fkey = [this] { return u' ' + NextFunctionKeyLabel(FunctionKeyCounter); };

    btnAdd = bar->addButton(QStringLiteral("btnAdd"), TranslateText("新增") + fkey(), 0, w);
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddBaseDataRecord(); });
    btnEdit = bar->addButton(QStringLiteral("btnEdit"), TranslateText("修改") + fkey(), 4, w);
    // A visible, enabled edit button opens edit type 2, otherwise type 3, the type used elsewhere
    // for viewing. gridDoubleClicked makes the same choice.
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditBaseDataRecord(btnEdit->isVisible() && btnEdit->isEnabled() ? 2 : 3); });

    // With the recycle bin the delete button is 20 pixels wider to hold its menu part.
    btnDelete = bar->addSplitButton(QStringLiteral("btnDelete"), TranslateText("删除") + fkey(), 8, UseRecycleBin ? w + 20 : w);
    connect(btnDelete, &QToolButton::clicked, this, [this] { DeleteBaseDataRecords(); });
    if (UseRecycleBin) {
        auto *menu = new QMenu(btnDelete);
        QAction *bin = menu->addAction(TranslateText("回收站"));
        bin->setObjectName(QStringLiteral("actRecycleBin"));
        bin->setProperty("ImageIndex", 1092);
        connect(bin, &QAction::triggered, this, &TfrmBaseData::openRecycleBin);
        btnDelete->setMenu(menu);
        btnDelete->setPopupMode(QToolButton::MenuButtonPopup);
    }

    btnImport = bar->addSplitButton(QStringLiteral("btnImport"), TranslateText("导入") + fkey(), 32, w + 20);
    connect(btnImport, &QToolButton::clicked, this, [this] { workbook::ImportBaseData(this); });
    {
        auto *menu = new QMenu(btnImport);
        QAction *tpl = menu->addAction(bracketed(TranslateText("导入")) + TranslateText("模板"));
        tpl->setObjectName(QStringLiteral("actImportTemplate"));
        connect(tpl, &QAction::triggered, this, [this] { workbook::ShowImportTemplate(this); });
        btnImport->setMenu(menu);
        btnImport->setPopupMode(QToolButton::MenuButtonPopup);
    }
    btnExport = bar->addButton(QStringLiteral("btnExport"), TranslateText("导出") + fkey(), 36, w);
    connect(btnExport, &QPushButton::clicked, this, [this] { workbook::ExportListWindow(this); });
    btnPrint = bar->addButton(QStringLiteral("btnPrint"), TranslateText("打印"), 40, w + 32);
    connect(btnPrint, &QPushButton::clicked, this, [this] { workbook::PrintListWindow(this); });
    // Only whether the module has a label kind decides whether the print template menu is created.
    if (workbook::LabelKind label; workbook::LabelKindOfModule(code, &label))
        CreateTemplateMenu(this, btnPrint, TemplateKind::Printing);

    if (structureModules().contains(code) && loginState().ManufacturingEnabled) {
        btnStructure = bar->addButton(QStringLiteral("btnStructure"), TranslateText("结构图") + fkey(), 848, w);
        connect(btnStructure, &QPushButton::clicked, this, &TfrmBaseData::showStructure);
    }

    // The path bar starts 40 pixels right of the buttons so far. Its returned position becomes the
    // bar's left edge for the buttons that follow.
    bar->setLeft(AddModulePathBar(*m_module, bar, OperationBar::BarHeight, 0, bar->left() + 40));

    btnExit = bar->addButton(QStringLiteral("btnExit"), TranslateText("退出") + QStringLiteral(" (Esc)"), 48, w);
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });

    if (loginState().GoodsColorOrSizeEnabled) {
        btnColorSizeGroup = bar->addButton(QStringLiteral("btnColorSizeGroup"), TranslateText("颜色尺码表") + fkey(), 320, 128);
        connect(btnColorSizeGroup, &QPushButton::clicked, this, &TfrmBaseData::showColorSizeTable);
    }
    if (code == QLatin1String("frmAccount")) {
        // This button exists only on account lists, and only when that module is found.
        // applyRights ties its visibility to the edit button.
        if (const TModuleClass *init = GetModuleByCode(u"frmInitializeAccountAmountOrder")) {
            btnfrmInitializeAccountAmountOrder = bar->addButton(QStringLiteral("btnfrmInitializeAccountAmountOrder"),
                                                              TranslateText(init->ModuleName), init->ImageIndex, w * 3 / 2);
            connect(btnfrmInitializeAccountAmountOrder, &QPushButton::clicked, this, [] {
                TfrmBase *form = nullptr;
                OpenModuleForm(QStringLiteral("frmInitializeAccountAmountOrder"), QString(), form);
            });
        }
    }
}

void TfrmBaseData::applyRights()
{
    const bool system = isSystemModule();
    const auto apply = &OperationBar::applyRight;
    // Add and edit also need AllowAddOrEditBaseData and the module's own flags. A system module
    // passes false for every button.
    apply(btnAdd, GetOperationRight(QStringLiteral("add")), m_module->CanAdd && AllowAddOrEditBaseData && !system);
    apply(btnEdit, GetOperationRight(QStringLiteral("edit")), m_module->CanEdit && AllowAddOrEditBaseData && !system);
    apply(btnDelete, GetOperationRight(QStringLiteral("delete")), m_module->CanDelete && !system);
    apply(btnImport, GetOperationRight(QStringLiteral("import")), m_module->CanImport && !system);
    apply(btnExport, GetOperationRight(QStringLiteral("export")), !system);
    apply(btnPrint, GetOperationRight(QStringLiteral("print")), !system);
    // The initial-amount button is shown only while the edit button is not hidden, so it follows
    // the edit right.
    if (btnfrmInitializeAccountAmountOrder)
        btnfrmInitializeAccountAmountOrder->setVisible(btnEdit && !btnEdit->isHidden());
}

void TfrmBaseData::InitForm()
{
    TfrmBase::InitForm();
    // 1024 is used when there is no primary screen. The width decides the standard button width in
    // createOperationBar.
    m_screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().width() : 1024;
    // Without module parameters or a known module the window stays empty. Later methods check
    // m_module before doing anything.
    if (!MP)
        return;
    m_module = GetModuleByNo(MP->ModuleNo);
    if (!m_module)
        return;
    const QString code = m_module->ModuleCode;
    const int moduleNo = m_module->ModuleNo;
    setWindowTitle(TranslateText(m_module->ModuleName));
    UseRecycleBin = UsesRecycleBin(*m_module);
    // Every module but this one lists the library's held rows. This one fetches its rows from the
    // server on each search.
    UseCache = code != QLatin1String("frmCheckAllInventoryOrderEmployee");
    // SKU records are added and edited in the goods module. AddBaseDataRecord and
    // EditBaseDataRecord redirect there through EditInModuleCode.
    if (code == QLatin1String("frmGoodsSKU"))
        EditInModuleCode = QStringLiteral("frmGoods");
    EditModuleCode = code + QStringLiteral("Edit");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    createOperationBar();
    outer->addWidget(pnlBaseDataOperatingButton);
    // Rights are applied as soon as the buttons exist, before a missing key field can end the
    // setup below.
    applyRights();

    // Without a primary key field the setup stops here, leaving only the operation bar.
    if (m_module->PrimaryKeyField.trimmed().isEmpty()) {
        ShowSystemError(TranslateText("未设置关键字段。"));
        return;
    }
    LastSelected_KeyFieldValue = ReadFieldValueLog(moduleNo, 1, QStringLiteral("LastSelected_KeyFieldValue"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    pnlMain = split;
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    outer->addWidget(pnlMain, 1);
    pnlLeft = new QWidget(split);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto *leftLayout = new QVBoxLayout(pnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(pnlLeft);
    // A stored width of 0 or less, as when nothing is stored, falls back to 240.
    int typeWidth = ReadModuleViewSetting(moduleNo, QStringLiteral("TypePanelWidth")).toInt();
    if (typeWidth <= 0)
        typeWidth = 240;
    pnlLeft->resize(typeWidth, pnlLeft->height());
    // The left panel stays hidden unless createTypeTree or createFirstKeyList shows it.
    pnlLeft->hide();

    auto *right = new QWidget(split);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // The grid side gets at least 200 pixels, whatever the stored type width.
    split->setSizes({typeWidth, std::max(200, width() - typeWidth)});
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);

    // A type tree needs a parent module that is found; the assignment to TypeMP inside the
    // condition is what later methods test. Otherwise a two-key module whose second key is not
    // SerialNo gets the first-key list.
    if (m_module->ParentModuleNo > 0 && (TypeMP = GetModuleByNo(m_module->ParentModuleNo)))
        createTypeTree();
    else if (m_module->primaryKeyFields().size() == 2
             && m_module->SecondPrimaryKeyField.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0)
        createFirstKeyList();

    pnlSearch = new QWidget(right);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    // The panel width leaves out the left panel when it will be shown, with 400 as the minimum.
    pnlSearch->resize(std::max(400, width() - (pnlLeft->isVisibleTo(this) ? typeWidth : 0)), 80);
    // The window watches the panel's resizes to lay its inputs out again (see eventFilter).
    pnlSearch->installEventFilter(this);
    rightLayout->addWidget(pnlSearch);
    FieldControlsOptions search;
    search.form = this;
    search.moduleNo = moduleNo;
    search.hotKeys = true;
    search.flow = true;
    search.widthUnits = 1;
    btnSearch = CreateSearchControls(pnlSearch, search, [this] { procSearch(); });
    if (TFieldPanel *fields = TFieldPanel::find(pnlSearch)) {
        for (TFieldControl *control : fields->controls()) {
            // Edits and inputs are watched so that Enter in them refilters and moves to the grid.
            for (QLineEdit *edit : control->findChildren<QLineEdit *>())
                edit->installEventFilter(this);
            if (control->input())
                control->input()->installEventFilter(this);
            // Every change filters the loaded rows again.
            for (QWidget *w : control->widgets()) {
                if (auto *edit = qobject_cast<QLineEdit *>(w))
                    connect(edit, &QLineEdit::textChanged, this, [this] { EditControlChange(); });
                else if (auto *combo = qobject_cast<QComboBox *>(w))
                    connect(combo, &QComboBox::currentIndexChanged, this, [this] { EditControlChange(); });
                else if (auto *box = qobject_cast<QCheckBox *>(w))
                    connect(box, &QCheckBox::toggled, this, [this] { EditControlChange(); });
            }
        }
    }
    // Extra customer buttons start 8 pixels right of the search button. They are 64 wide and step
    // by 68, leaving a 4-pixel gap.
    int extraLeft = btnSearch ? btnSearch->geometry().right() + 8 : 8;
    if (m_module->ModuleCode == QLatin1String("frmCustomer") && btnSearch) {
        // extraLeft is captured by reference, so each added button moves the next one right.
        auto addFilter = [&](const QString &name, const QString &caption, auto slot) {
            auto *button = new QPushButton(TranslateText(caption), pnlSearch);
            button->setObjectName(name);
            button->setGeometry(extraLeft, btnSearch->y(), 64, btnSearch->height());
            extraLeft += 68;
            connect(button, &QPushButton::clicked, this, slot);
        };
        addFilter(QStringLiteral("btnPublicCustomer"), QStringLiteral("公共客户"), [this] { FilterPublicCustomer(); });
        addFilter(QStringLiteral("btnMyPrivateCustomer"), QStringLiteral("我的私客"), [this] { FilterMyPrivateCustomer(); });
    }
    lblLastRefresh = new QLabel(pnlSearch);
    lblLastRefresh->setObjectName(QStringLiteral("lblLastRefresh"));
    lblLastRefresh->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    QFont small = lblLastRefresh->font();
    small.setPointSize(8);
    lblLastRefresh->setFont(small);
    lblLastRefresh->setStyleSheet(QStringLiteral("color: grey"));

    dbgDetail = new TDBGrid(right);
    rightLayout->addWidget(dbgDetail, 1);
    // The grid is configured before the panel layout, images and translations run over the whole
    // window.
    createGrid();
    RearrangeSearchPanel(pnlSearch);
    ApplyImageIndexes(this);
    TranslateWindowTexts(this);

    // The grid shows the library's rows: when a synchronisation (of this window or any other)
    // moves them, the grid's view is rebuilt at once.
    m_display.setModule(moduleNo);
    // The listener gets the changed module number, or -1 when every table is freed; libraryChanged
    // handles both.
    m_libraryListener = cache::baseDataLibrary().addTableListener([this](int moduleNo) { libraryChanged(moduleNo); });
    // The first search runs before the periodic procedure is registered, so LastSearchTime is
    // already set for its caption.
    procSearch();
    RegisterPeriodicProcedure(this, [this](QObject *) { BaseDataProcedureOnTime(); });
}

void TfrmBaseData::libraryChanged(int moduleNo)
{
    if (!dbgDetail || !m_module)
        return;
    if (moduleNo == -1) {
        // Every table is freed (log-out): nothing may point at them any more.
        if (m_rows != &m_ownRows) {
            // Only rows held by the library are dropped. m_ownRows belongs to this window and
            // stays valid.
            dbgDetail->setDataSet(nullptr);
            m_rows = nullptr;
        }
        return;
    }
    // A referenced module changed: names may have changed in any row.
    if (m_display.referencedModules().contains(moduleNo))
        m_display.markAllStale();
    // Nothing more happens during a search, which rebuilds everything itself, or while the grid
    // shows the window's own copy.
    if (m_searching || !m_rows || m_rows == &m_ownRows)
        return;
    if (moduleNo == m_module->ModuleNo) {
        // The current key is read before the refresh and rebuilds, which can move the current row.
        const QString key = m_currentKey;
        // Rows a synchronisation brought in get their names (only those rows).
        if (m_module->ModuleNo > 9999) {
            // Only non-system modules get their display columns filled, as in procSearch, and only
            // when their table is open.
            if (cache::BaseDataTable *own = cache::baseDataLibrary().entryOf(m_module->ModuleNo); own && own->isOpen())
                m_display.fill(own->displayDataSet());
        }
        dbgDetail->refresh();
        rebuildTypeTree();
        rebuildFirstKeyList();
        if (!key.isEmpty())
            locateKey(key);
        updateColorSizeButton();
    } else if (TypeMP && moduleNo == TypeMP->ModuleNo) {
        rebuildTypeTree();
    }
}

void TfrmBaseData::createTypeTree()
{
    TreeViewType = new QTreeWidget(pnlLeft);
    TreeViewType->setObjectName(QStringLiteral("TreeViewType"));
    TreeViewType->setHeaderHidden(true);
    TreeViewType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pnlLeft->layout()->addWidget(TreeViewType);
    pnlLeft->show();
    connect(TreeViewType, &QTreeWidget::itemClicked, this, [this] { EditControlChange(); });
    connect(TreeViewType, &QTreeWidget::currentItemChanged, this, [this] { EditControlChange(); });
    TreeViewType->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeViewType, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *add = menu.addAction(TranslateText("新增"));
        // The context menu either adds a type record or opens the type module's own window.
        QAction *open = menu.addAction(TranslateText("打开") + bracketed(TranslateText(TypeMP->ModuleName)));
        QAction *chosen = menu.exec(TreeViewType->viewport()->mapToGlobal(pos));
        if (chosen == add) {
            QStringList presets;
            QTreeWidgetItem *item = TreeViewType->currentItem();
            const int node = item ? item->data(0, Qt::UserRole).toInt() : -1;
            // A type module that is its own parent gets the chosen node's key as a ParentNo
            // preset, so the new type lands under that node.
            if (TypeMP->ParentModuleNo == TypeMP->ModuleNo && node >= 0)
                presets << QStringLiteral("ParentNo=") + m_typeNodes[node].key;
            QString key;
            QString error;
            // The tree is rebuilt here only when the type module differs from the listed module.
            if (OpenBaseDataEditOfModule(TypeMP->ModuleNo, key, presets, error, false) && TypeMP->ModuleNo != m_module->ModuleNo)
                rebuildTypeTree();
        } else if (chosen == open) {
            TfrmBase *form = nullptr;
            OpenModuleForm(TypeMP->ModuleNo, QString(), form);
        }
    });
    // The list's column holding the type key: the type module's key field.
    m_typeKeyField = TypeMP->PrimaryKeyField.section(u',', 0, 0).trimmed();
}

void TfrmBaseData::rebuildTypeTree()
{
    if (!TreeViewType || !TypeMP)
        return;
    // Signals are blocked, so clearing and reselecting items does not run EditControlChange in the
    // middle of the rebuild.
    const QSignalBlocker block(TreeViewType);
    QString currentKey;
    if (QTreeWidgetItem *item = TreeViewType->currentItem()) {
        const int node = item->data(0, Qt::UserRole).toInt();
        // The chosen type's key is remembered, so the same type can be reselected after the nodes
        // are rebuilt.
        if (node >= 0 && node < m_typeNodes.size())
            currentKey = m_typeNodes[node].key;
    }
    // The type rows first: loading them may notify and rebuild the tree before this goes on.
    const cache::BaseDataTable *types = cache::baseDataLibrary().GetModuleTable(TypeMP->ModuleNo, false);
    // The items and nodes are cleared only after the type rows are fetched. An inner rebuild
    // triggered by the fetch is then replaced by this one.
    TreeViewType->clear();
    m_typeNodes.clear();
    if (!types) {
        ShowErrorMessage(QStringLiteral("Error [function Init Type]: ") + TypeMP->ModuleCode);
        return;
    }
    QHash<QString, int> counts;
    // Counts need the listed rows. Before the first search there are none, and every count stays
    // 0.
    const int typeColumn = m_rows ? m_rows->fieldIndex(m_typeKeyField) : -1;
    if (typeColumn >= 0) {
        const FieldKind kind = m_rows->kind(typeColumn);
        if (kind == FieldKind::Int32 || kind == FieldKind::Int64) {
            // Counted by number: no text per row on lists of a million goods.
            QHash<qint64, int> byNumber;
            for (int r = 0; r < m_rows->rowCount(); ++r) {
                if (!m_rows->isNull(r, typeColumn))
                    ++byNumber[m_rows->integerValue(r, typeColumn)];
            }
            // Number keys become texts through QString::number, so 12 counts under "12" when
            // matched against the node keys.
            for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it)
                counts.insert(QString::number(it.key()), it.value());
        } else {
            for (int r = 0; r < m_rows->rowCount(); ++r)
                ++counts[m_rows->keyText(r, typeColumn)];
        }
    }
    const DataSet &typeRows = types->dataSet();
    // A ParentNo field in the type rows switches on the nested layout.
    m_typeNodes = BuildTypeTreeNodes(typeRows, m_typeKeyField, TypeMP->PrimaryCodeField, TypeMP->PrimaryNameField,
                                     typeRows.fieldIndex(u"ParentNo") >= 0, counts);
    auto *root = new QTreeWidgetItem(TreeViewType);
    root->setText(0, TranslateText("全部") + bracketed(TranslateText(TypeMP->ModuleName)) + u'('
                         + QString::number(TypeTreeTotal(m_typeNodes)) + u')');
    // UserRole -1 marks the root. Every other item stores its index into m_typeNodes, which
    // EditControlChange and the context menu read back.
    root->setData(0, Qt::UserRole, -1);
    QList<QTreeWidgetItem *> items;
    QTreeWidgetItem *current = root;
    for (int i = 0; i < m_typeNodes.size(); ++i) {
        const TypeTreeNode &n = m_typeNodes[i];
        // Parents come before children in m_typeNodes, so items[n.parent] already exists when a
        // child is created.
        auto *item = new QTreeWidgetItem(n.parent >= 0 ? items[n.parent] : root);
        item->setText(0, n.text());
        item->setData(0, Qt::UserRole, i);
        items << item;
        if (n.key == currentKey)
            current = item;
    }
    TreeViewType->expandAll();
    // The root becomes current when the remembered type is gone or none was chosen.
    TreeViewType->setCurrentItem(current);
}

void TfrmBaseData::createFirstKeyList()
{
    ListBoxFirstKey = new QListWidget(pnlLeft);
    ListBoxFirstKey->setObjectName(QStringLiteral("ListBoxFirstKey"));
    pnlLeft->layout()->addWidget(ListBoxFirstKey);
    pnlLeft->show();
    connect(ListBoxFirstKey, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row 0 and any row outside FirstKeyList clear the filter. Other rows filter by the
        // matching FirstKeyList entry.
        m_firstKeyFilter = row > 0 && row < FirstKeyList.size() ? FirstKeyList[row] : QString();
        EditControlChange();
    });
}

void TfrmBaseData::rebuildFirstKeyList()
{
    if (!ListBoxFirstKey || !m_rows)
        return;
    const QSignalBlocker block(ListBoxFirstKey);
    // The first key is FirstPrimaryKeyField when set, otherwise the first entry of the primary key
    // list.
    const QString firstKey = m_module->FirstPrimaryKeyField.isEmpty() ? m_module->PrimaryKeyField.section(u',', 0, 0).trimmed()
                                                                     : m_module->FirstPrimaryKeyField;
    // The display name of a first key: the first referencing name column of the rows.
    QString nameField;
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 1)) {
            // A field counts when it is keyed on the first key, is not that key column itself, and
            // exists in the rows.
            if (f->KeyFieldName.compare(firstKey, Qt::CaseInsensitive) == 0 && f->FieldName.compare(firstKey, Qt::CaseInsensitive) != 0
                && m_rows->fieldIndex(f->FieldName) >= 0) {
                nameField = f->FieldName;
                break;
            }
        }
    }
    const QStringList items = TBaseDataWithTwoKeyFieldClass::FirstKeyListItems(*m_rows, firstKey, nameField, &FirstKeyList);
    ListBoxFirstKey->clear();
    ListBoxFirstKey->addItems(items);
    // A filter value no longer in the list gives index -1, which becomes row 0 and clears the
    // filter.
    int current = std::max(0, int(FirstKeyList.indexOf(m_firstKeyFilter)));
    if (m_firstKeyFilter.isEmpty())
        current = 0;
    m_firstKeyFilter = current > 0 ? FirstKeyList.value(current) : QString();
    ListBoxFirstKey->setCurrentRow(current);
    // Group numbers of the rows (every second group is shaded).
    m_groupIndex.clear();
    const int column = m_rows->fieldIndex(firstKey);
    if (column < 0)
        return;
    int group = 0;
    QString previous;
    // Groups follow the grid's visible order, so the shading alternates as displayed. First keys
    // A, A, B, A give groups 1, 1, 2, 3.
    const RowList &shown = dbgDetail->visibleRows();
    for (const int r : shown) {
        const QString k = m_rows->keyText(r, column);
        if (group == 0 || k != previous)
            ++group;
        previous = k;
        // Groups are stored by record key, so the cell style hook finds them from any source row.
        m_groupIndex.insert(keyOfRow(r), group);
    }
}

void TfrmBaseData::createGrid()
{
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    // The grid is read-only, which procSearch relies on when it hands the rows over without const.
    dbgDetail->setReadOnly(true);
    dbgDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDetail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgDetail->horizontalHeader()->setMinimumHeight(32);
    dbgDetail->installEventFilter(this);
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClicked(); });
    if (dbgDetail->selectionModel()) {
        // m_currentKey tracks the current record, so libraryChanged can find it again after a
        // synchronisation.
        connect(dbgDetail->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { m_currentKey = keyOfRow(dbgDetail->currentSourceRow()); });
    }
    connect(dbgDetail, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { gridCellClicked(index); });
    dbgDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgDetail, &QWidget::customContextMenuRequested, this, &TfrmBaseData::gridContextMenu);
    // A right-click on a title offers "修改" of the field's caption.
    QHeaderView *titles = dbgDetail->horizontalHeader();
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QWidget::customContextMenuRequested, this, [this, titles](const QPoint &pos) {
        const TGridColumnFields *fields = TGridColumnFields::find(dbgDetail);
        const TModuleFieldClass *field = fields ? fields->fieldOfColumn(dbgDetail->fieldColumn(titles->logicalIndexAt(pos))) : nullptr;
        // No menu appears over columns without a module field, or when no caption editor is
        // installed.
        if (!field || !userCaptionEditor())
            return;
        QMenu menu(titles);
        QAction *change = menu.addAction(TfrmBaseImage::instance().icon(4), TranslateText("修改"));
        if (menu.exec(titles->mapToGlobal(pos)) == change)
            userCaptionEditor()(this, *field, TranslateText(field->FieldCaption));
    });
    dbgDetail->setCellStyleHook([this](const TDBGrid &grid, int row, int column, const QRect &rect, CellStyle &style) {
        BaseDataCellStyleContext context;
        context.module = m_module;
        context.rows = grid.dataSet();
        // Records missing from m_groupIndex get group 0.
        context.groupOfRow = [this](int r) { return m_groupIndex.value(keyOfRow(r)); };
        const TGridColumnFields *fields = TGridColumnFields::find(&grid);
        context.fieldOfColumn = [fields](int c) { return fields ? fields->fieldOfColumn(c) : nullptr; };
        // The server's date is used when known, otherwise the local date.
        context.today = loginState().ServerDateTime.isValid() ? loginState().ServerDateTime.date() : QDate::currentDate();
        PaintBaseDataCell(context, row, column, rect, style);
    });
}

void TfrmBaseData::RearrangeControls()
{
    if (pnlSearch)
        RearrangeSearchPanel(pnlSearch);
}

void TfrmBaseData::RearrangeSearchPanel(QWidget *panel)
{
    if (!panel)
        return;
    tessaro::RearrangeSearchPanel(panel);
    int height = panel->height();
    // The panel grows, if needed, to 2 pixels below the search button.
    if (btnSearch)
        height = std::max(height, btnSearch->geometry().bottom() + 2);
    if (lblLastRefresh) {
        // The caption sits at the bottom right, 264 wide and 16 high, with its top 18 pixels above
        // the panel's height.
        lblLastRefresh->setGeometry(panel->width() - 268, height - 18, 264, 16);
        // It is raised so the search inputs that flow beneath it do not cover it.
        lblLastRefresh->raise();
    }
    panel->setFixedHeight(height);
}

void TfrmBaseData::hideEvent(QHideEvent *event)
{
    // Widths and panel sizes are kept when the window goes out of sight, before the program's
    // shut-down writes the column widths.
    storeSettings();
    TfrmBase::hideEvent(event);
}

void TfrmBaseData::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    if (!FormIsInitialized || !m_module)
        return;
    // With SearchAfterShow each show reloads. A pending key is then located in whatever rows are
    // loaded.
    if (SearchAfterShow)
        procSearch();
    if (!KeyFieldValue().isEmpty())
        locateKey(KeyFieldValue());
}

void TfrmBaseData::AfterFormShow()
{
    TfrmBase::AfterFormShow();
    if (!m_module || !dbgDetail)
        return;
    // Finance columns for employees who may not see them.
    if (!loginState().EmployeeCanViewFinance && !m_module->MasterFinanceFieldList.isEmpty())
        MaskFinanceColumns(dbgDetail, m_module->MasterFinanceFieldList, false);
    if (isActiveWindow())
        dbgDetail->setFocus();
}

void TfrmBaseData::ReceiveKeyFieldValue(const QString &value)
{
    TfrmBase::ReceiveKeyFieldValue(value);
    // Locating needs loaded rows; otherwise showEvent locates KeyFieldValue once the window is
    // shown.
    if (!value.isEmpty() && m_rows)
        locateKey(value);
}

QString TfrmBaseData::keyOfRow(int row) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return QString();
    QList<int> columns;
    // Any missing key column makes the key empty, which locateKey and the edit paths treat as no
    // record.
    for (const QString &f : m_module->primaryKeyFields()) {
        const int c = m_rows->fieldIndex(f.trimmed());
        if (c < 0)
            return QString();
        columns << c;
    }
    // This is the combined key text of every key column; DeleteBaseDataRecords splits it on
    // commas.
    return m_rows->keyText(row, columns);
}

bool TfrmBaseData::locateKey(const QString &key)
{
    if (!m_rows || key.isEmpty())
        return false;
    // The library's tables are indexed by key; other rows are looked through.
    if (m_rows != &m_ownRows) {
        // The index applies only when the grid shows this module's own library table.
        if (const cache::BaseDataTable *table = cache::baseDataLibrary().entryOf(m_module->ModuleNo);
            table && &table->dataSet() == m_rows) {
            const int row = table->findRecord(key);
            return row >= 0 && dbgDetail->locateSourceRow(row);
        }
    }
    // Otherwise each visible row is keyed and compared, so rows filtered out of the grid are never
    // located.
    for (const int r : dbgDetail->visibleRows()) {
        if (keyOfRow(r) == key)
            return dbgDetail->locateSourceRow(r);
    }
    return false;
}

void TfrmBaseData::procSearch()
{
    if (!m_module || !dbgDetail || m_searching)
        return;
    // The flag guards against re-entry and makes libraryChanged ignore notifications during the
    // load.
    m_searching = true;
    QElapsedTimer timer;
    timer.start();
    // The current key is read before the grid is detached, so it can be located again in the new
    // rows.
    const QString currentKey = keyOfRow(dbgDetail->currentSourceRow());
    if (TFieldControl *printing = FindControlOfField(pnlSearch, QStringLiteral("PrintingCount"))) {
        if (auto *search = qobject_cast<TSearchFieldControl *>(printing))
            search->clear();
    }
    // The order the user chose survives the search (setting the rows resets the grid's markers).
    m_keptSortMarkers = dbgDetail->sortMarkers();
    // The grid is detached first, so it never points at rows the load below may replace.
    dbgDetail->setDataSet(nullptr);
    m_rows = nullptr;
    // Whether the server answered: a search that could not reach it shows the rows held, says so
    // once, and neither counts as a refresh nor shows the failed call's time.
    bool reached = true;
    if (UseCache) {
        cache::BaseDataLibrary &library = cache::baseDataLibrary();
        const cache::BaseDataTable *table = nullptr;
        if (m_module->ModuleNo <= 9999) {
            const cache::BaseDataTable *entry = library.entryOf(m_module->ModuleNo);
            // An open entry is used as it is, otherwise it is loaded. System modules skip the
            // combined read, so reached stays true for them.
            table = entry && entry->isOpen() ? entry : library.GetModuleTable(m_module->ModuleNo, false);
        } else {
            // One combined read brings the module's own changes and those of every table it
            // refers to (tables not held yet are loaded first).
            reached = library.GetModuleDataAndRefData(m_module->ModuleNo, QString(), QString(), QString(), QString()).ok;
            cache::BaseDataTable *own = library.entryOf(m_module->ModuleNo);
            // A closed entry counts as no table, which leaves the grid empty.
            if (own && !own->isOpen())
                own = nullptr;
            // The names and codes of referenced records are filled into the library's rows, so
            // every list of the module shows them.
            if (own && own->rowCount() > 0)
                m_display.fill(own->displayDataSet());
            table = own;
        }
        if (table)
            m_rows = &table->dataSet();
    } else {
        const QByteArray packet = remote::InterfaceGetModuleSqlData(m_module->ModuleNo, 1, FixedSQLCondition(), QString());
        // The own rows are reset before decoding. An empty packet or a decode error leaves m_rows
        // null and marks the server as not reached.
        m_ownRows = DataSet();
        if (!packet.isEmpty() && decodePacket(packet, m_ownRows).isEmpty())
            m_rows = &m_ownRows;
        else
            reached = false;
    }
    // The grid only reads the rows: it is read-only and never writes into them.
    dbgDetail->setDataSet(const_cast<DataSet *>(m_rows));
    if (m_rows) {
        // Columns are set up only when rows were loaded.
        SetupModuleGrid(dbgDetail, m_module->ModuleNo, 1, false);
        // Columns of fields the list lacks or the employee may not see stay hidden.
        if (!loginState().EmployeeCanViewFinance && !m_module->MasterFinanceFieldList.isEmpty())
            MaskFinanceColumns(dbgDetail, m_module->MasterFinanceFieldList, false);
    }
    // Order matters here. The tree counts the new rows, EditControlChange reads the tree's current
    // type, sorting follows, and the first-key groups read the grid's sorted visible rows.
    rebuildTypeTree();
    EditControlChange();
    BaseDataSortDataSet();
    rebuildFirstKeyList();
    if (!currentKey.isEmpty())
        locateKey(currentKey);
    if (reached)
        LastSearchTime = QDateTime::currentDateTime();
    if (btnSearch && reached) {
        // The tooltip keeps the first caption line, so the time is appended to the plain caption
        // each time rather than to the previous time. 0.25 s shows as "0.2500s".
        const QString hint = btnSearch->toolTip().isEmpty() ? btnSearch->text().section(u'\n', 0, 0) : btnSearch->toolTip();
        btnSearch->setToolTip(hint);
        btnSearch->setText(hint + u'\n' + QString::number(timer.nsecsElapsed() / 1e9, 'f', 4) + u's');
    }
    // The refresh caption updates at once instead of waiting for the periodic call.
    BaseDataProcedureOnTime();
    updateColorSizeButton();
    m_searching = false;
}

void TfrmBaseData::EditControlChange()
{
    if (!m_rows || !dbgDetail || !m_module)
        return;
    QString condition;
    if (pnlSearch)
        condition = BuildSearchCondition(*m_module, pnlSearch, m_rows).condition;
    // The fixed condition is joined with the panel's condition. An empty result means no condition
    // filter.
    condition = sql::JoinConditions(withoutLeadingAnd(FixedSQLCondition()), condition);
    std::optional<sql::ConditionFilter> filter;
    if (!condition.trimmed().isEmpty()) {
        sql::ConditionError error;
        filter = sql::ConditionFilter::compile(condition, *m_rows, &error);
        if (!filter) {
            // A condition that fails to compile hides every row, so an unfiltered list is never
            // shown in its place.
            ShowErrorMessage(error.message(), condition);
            dbgDetail->setFilter([](const DataSet &, int) { return false; });
            return;
        }
    }
    // The chosen type and its sub-types.
    QSet<QString> typeKeys;
    int typeColumn = -1;
    if (TreeViewType) {
        if (QTreeWidgetItem *item = TreeViewType->currentItem()) {
            const int node = item->data(0, Qt::UserRole).toInt();
            if (node >= 0) {
                typeKeys = TypeKeysUnder(m_typeNodes, node);
                // The root (node -1) sets no type filter.
                typeColumn = m_rows->fieldIndex(m_typeKeyField);
            }
        }
    }
    int firstKeyColumn = -1;
    if (!m_firstKeyFilter.isEmpty())
        firstKeyColumn = m_rows->fieldIndex(m_module->PrimaryKeyField.section(u',', 0, 0).trimmed());
    const QString firstKey = m_firstKeyFilter;
    if (!filter && typeColumn < 0 && firstKeyColumn < 0) {
        // With no condition, type or first key, the grid shows every row.
        dbgDetail->setFilter({});
    } else {
        const DataView::Predicate base = filter ? filter->predicate() : DataView::Predicate();
        // The predicate copies its inputs, so later changes to the tree or the list leave a filter
        // already set unchanged.
        dbgDetail->setFilter([base, typeKeys, typeColumn, firstKey, firstKeyColumn](const DataSet &d, int row) {
            if (typeColumn >= 0 && !typeKeys.contains(d.keyText(row, typeColumn)))
                return false;
            if (firstKeyColumn >= 0 && d.keyText(row, firstKeyColumn) != firstKey)
                return false;
            return !base || base(d, row);
        });
    }
    updateColorSizeButton();
}

void TfrmBaseData::BaseDataSortDataSet()
{
    if (!m_rows || !dbgDetail)
        return;
    const int goods = m_rows->fieldIndex(u"GoodsNo");
    const int colour = m_rows->fieldIndex(u"ColorNo");
    const int size = m_rows->fieldIndex(u"SizeNo");
    const QStringList keys = m_module->primaryKeyFields();
    const int serial = m_rows->fieldIndex(u"SerialNo");
    // Rows with goods, colour and size columns are sorted by those three.
    if (goods >= 0 && colour >= 0 && size >= 0) {
        dbgDetail->setSortMarkers({SortKey{goods}, SortKey{colour}, SortKey{size}});
    } else if (keys.size() == 2 && keys[1].trimmed().compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0 && serial >= 0
               && m_rows->fieldIndex(keys[0].trimmed()) >= 0) {
        // Two-key lists sort by first key, then SerialNo. This keeps each first key's rows
        // together for the group shading.
        dbgDetail->setSortMarkers({SortKey{m_rows->fieldIndex(keys[0].trimmed())}, SortKey{serial}});
    } else {
        bool kept = !m_keptSortMarkers.isEmpty();
        // Kept markers are reused only when every column still exists in the new rows.
        for (const SortKey &k : std::as_const(m_keptSortMarkers))
            kept = kept && k.column >= 0 && k.column < m_rows->fieldCount();
        if (kept)
            dbgDetail->setSortMarkers(m_keptSortMarkers);
        else
            dbgDetail->SortGridByMarkers();
    }
    // They are cleared, so a later call without a fresh procSearch does not reapply an old order.
    m_keptSortMarkers.clear();
}

void TfrmBaseData::BaseDataProcedureOnTime()
{
    if (!lblLastRefresh || !LastSearchTime.isValid())
        return;
    // 61 s after the last search, for example, the caption shows the one-minute and one-second
    // phrases.
    lblLastRefresh->setText(LastRefreshCaption(LastSearchTime.secsTo(QDateTime::currentDateTime())));
}

RowList TfrmBaseData::rowsToDelete() const
{
    RowList rows;
    if (!dbgDetail || !m_rows)
        return rows;
    const QModelIndexList selected = dbgDetail->selectionModel() ? dbgDetail->selectionModel()->selectedRows() : QModelIndexList();
    // Several selected rows are all taken, in source order. One or none falls back to the current
    // row.
    if (selected.size() > 1) {
        for (const QModelIndex &index : selected)
            rows.push_back(dbgDetail->sourceRow(index.row()));
        std::sort(rows.begin(), rows.end());
    } else if (dbgDetail->currentSourceRow() >= 0) {
        rows.push_back(dbgDetail->currentSourceRow());
    }
    return rows;
}

bool TfrmBaseData::OpenBaseDataEdit(int editType, const QStringList &presets)
{
    if (!m_module)
        return false;
    const QStringList keys = m_module->primaryKeyFields();
    // Two-key lists whose second key is not SerialNo are edited per first key, provided the module
    // allows both add and delete.
    if (keys.size() == 2 && keys[1].trimmed().compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0 && m_module->CanAdd
        && m_module->CanDelete) {
        // Two-key lists are edited as a whole list per first key.
        const int row = dbgDetail->currentSourceRow();
        QString firstKey;
        // Adding (type 1) ignores the current row and uses the first-key filter, if any.
        if (row >= 0 && editType != 1)
            firstKey = m_rows->keyText(row, m_rows->fieldIndex(keys[0].trimmed()));
        else if (!m_firstKeyFilter.isEmpty())
            firstKey = m_firstKeyFilter;
        if (firstKey.isEmpty()) {
            // A new list: its item is chosen first.
            if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
                for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 1)) {
                    if (f->KeyFieldName.compare(keys[0].trimmed(), Qt::CaseInsensitive) == 0 && f->RefModuleNo > 0) {
                        // The first key is chosen from the module it references. Choosing nothing
                        // leaves it empty and returns false.
                        SelectBaseDataKey(f->RefModuleNo, firstKey);
                        break;
                    }
                }
            }
            if (firstKey.isEmpty())
                return false;
        }
        if (!TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*m_module, firstKey))
            return false;
        procSearch();
        return true;
    }
    // The view row is remembered for when the saved key cannot be located after the reload.
    const int rememberedRow = dbgDetail->currentIndex().row();
    QString key;
    // Adding needs no key. Editing and viewing take theirs from the current row and give up when
    // it is empty.
    if (editType != 1) {
        key = keyOfRow(dbgDetail->currentSourceRow());
        if (key.isEmpty())
            return false;
    }
    BaseDataEditRequest request;
    request.moduleNo = m_module->ModuleNo;
    request.key = key;
    request.editType = editType;
    request.presets = presets;
    const BaseDataEditResult result = RunBaseDataEdit(request);
    if (!result.saved) {
        // Why the window could not open, or what the presets could not fill.
        if (!result.error.isEmpty())
            ShowErrorMessage(result.error);
        return false;
    }
    procSearch();
    // After the reload the saved record is selected, or else the same view row if it still exists.
    if (!locateKey(result.key) && rememberedRow >= 0 && rememberedRow < dbgDetail->model()->rowCount())
        dbgDetail->selectRow(rememberedRow);
    return true;
}

void TfrmBaseData::AddBaseDataRecord()
{
    if (!m_module)
        return;
    // Modules that are edited elsewhere show a timed hint and open that module's list instead.
    if (!EditInModuleCode.isEmpty()) {
        const TModuleClass *other = GetModuleByCode(EditInModuleCode);
        ShowTimedInfo(bracketed(TranslateText(other ? other->ModuleName : EditInModuleCode)) + QStringLiteral("：\r\n")
                      + TranslateText("请在此模块中操作。"));
        TfrmBase *form = nullptr;
        OpenModuleForm(EditInModuleCode, QString(), form);
        return;
    }
    OpenBaseDataEdit(1);
}

void TfrmBaseData::EditBaseDataRecord(int editType)
{
    if (!m_module || !m_rows)
        return;
    const int row = dbgDetail->currentSourceRow();
    if (row < 0)
        return;
    if (!EditInModuleCode.isEmpty()) {
        const TModuleClass *other = GetModuleByCode(EditInModuleCode);
        const int first = m_rows->fieldIndex(m_module->PrimaryKeyField.section(u',', 0, 0).trimmed());
        // Only the first key of the row is passed, as the key of the other module's record.
        if (!other || first < 0 || m_rows->isNull(row, first))
            return;
        ShowTimedInfo(bracketed(TranslateText(other->ModuleName)) + QStringLiteral("：\r\n") + TranslateText("请在此模块中操作。"));
        QString key = m_rows->keyText(row, first);
        QString error;
        if (OpenBaseDataEditOfModule(other->ModuleNo, key, {}, error, false))
            procSearch();
        return;
    }
    bool systemRecord = false;
    const int systemFlag = m_rows->fieldIndex(u"SystemFlag");
    // A set SystemFlag forces view-only (type 3) outside developer mode. The exception is that an
    // employee with EmployeeSystemFlag may still edit employee records.
    if (systemFlag >= 0 && !m_rows->isNull(row, systemFlag) && m_rows->boolValue(row, systemFlag) && !loginState().DeveloperMode) {
        systemRecord = m_module->ModuleCode != QLatin1String("frmEmployee") || !loginState().EmployeeSystemFlag;
        if (systemRecord)
            editType = 3;
    }
    if (m_module->ModuleCode == QLatin1String("frmGoodsUniqueCode")) {
        int usingModule = 0;
        QString usingKey;
        int code = 0;
        {
            // Server hints are held during the check. After a failed call all of them are
            // released, otherwise only termination ones.
            HeldRemoteMessages held;
            code = remote::CheckDataUsage(m_module->ModuleNo, keyOfRow(row), usingModule, usingKey);
            if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok)
                held.releaseAll();
            else
                held.releaseTerminationOnly();
        }
        // A positive code means the record is in use, so the edit window is not opened.
        if (code > 0) {
            ShowHintMessage(DataUsageMessage(code, usingModule, usingKey));
            return;
        }
    }
    OpenBaseDataEdit(editType);
    // The warning follows the view-only window.
    if (systemRecord)
        ShowFloatMessage(TranslateText("不允许编辑系统数据。"));
}

void TfrmBaseData::DeleteBaseDataRecords()
{
    if (!m_module || !m_rows)
        return;
    if (!EditInModuleCode.isEmpty()) {
        // In a module edited elsewhere, delete goes through the edit redirect with type 2.
        EditBaseDataRecord(2);
        return;
    }
    // Any caller is refused while the delete button is disabled or hidden.
    if (btnDelete && (!btnDelete->isEnabled() || btnDelete->isHidden()))
        return;
    const RowList rows = rowsToDelete();
    if (rows.empty())
        return;
    const int systemFlag = m_rows->fieldIndex(u"SystemFlag");
    // One system record in the selection cancels the whole deletion before any question is asked.
    for (const int r : rows) {
        if (systemFlag >= 0 && !m_rows->isNull(r, systemFlag) && m_rows->boolValue(r, systemFlag)) {
            ShowErrorMessage(TranslateText("不允许删除系统数据。"));
            return;
        }
    }
    QString what;
    if (rows.size() == 1) {
        // A single record is named by its name, else its code, else its key. Several records are
        // shown by their count.
        int column = m_rows->fieldIndex(m_module->PrimaryNameField);
        if (column < 0)
            column = m_rows->fieldIndex(m_module->PrimaryCodeField);
        what = bracketed(column >= 0 ? m_rows->keyText(rows.front(), column) : keyOfRow(rows.front()));
    } else {
        what = QString::number(rows.size()) + u' ' + TranslateText("个");
    }
    if (!AskWarningQuestion(TranslateText("删除") + u' ' + what + QStringLiteral(" ... \r\n") + TranslateText("确定要删除该资料吗？"),
                            TranslateText("删除"), 8))
        return;
    const int rememberedRow = dbgDetail->currentIndex().row();
    // Keys and copies first: the rows move when the library synchronises.
    QStringList keys;
    // Copying the set and clearing its rows gives an empty set with the same fields.
    DataSet copies = *m_rows;
    copies.clearRows();
    for (const int r : rows) {
        keys << keyOfRow(r);
        copies.appendRowFrom(*m_rows, r);
    }
    int deleted = 0;
    for (int i = 0; i < keys.size(); ++i) {
        // A key with an empty part, such as "5,", is skipped without a server call.
        if (keys[i].isEmpty() || keys[i].split(u',').contains(QString()))
            continue;
        int usingModule = 0;
        QString usingKey;
        int code = 0;
        QString failure;
        {
            // The list says itself who uses the record; the wrapper's hint is held back.
            HeldRemoteMessages held;
            code = remote::InterfaceDeleteBaseData(m_module->ModuleNo, keys[i], usingModule, usingKey);
            if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok)
                failure = held.errors().isEmpty() ? remote::HintTextOf(remote::NetworkConnectionErrorCode())
                                                  : held.errors().join(QStringLiteral("\r\n"));
            held.releaseTerminationOnly();
        }
        // The first failure stops the loop. Records deleted before it stay deleted and are
        // counted.
        if (!failure.isEmpty()) {
            ShowErrorMessage(failure);
            break;
        }
        if (code != 0) {
            ShowErrorMessage(DataUsageMessage(code, usingModule, usingKey));
            break;
        }
        if (UseRecycleBin) {
            // The copy at index i belongs to keys[i], because both were built in the same loop.
            const QString error = KeepDeletedRow(*m_module, 1, copies, i);
            Q_UNUSED(error);  // reported by the bin itself
        }
        ++deleted;
    }
    // The list reloads even when nothing was deleted. The old view row is clamped to the new last
    // row, so row 9 among 8 rows becomes row 7.
    procSearch();
    if (rememberedRow >= 0 && dbgDetail->model()->rowCount() > 0)
        dbgDetail->selectRow(std::min(rememberedRow, dbgDetail->model()->rowCount() - 1));
    if (deleted == 0)
        return;
    if (UseRecycleBin)
        ShowFloatMessage(QStringLiteral(" [") + QString::number(deleted) + u']' + TranslateText("个") + QStringLiteral("：\r\n")
                         + TranslateText("移到") + bracketed(TranslateText("回收站")));
    else
        ShowFloatMessage(TranslateText("删除") + QStringLiteral(" [") + QString::number(deleted) + u']' + TranslateText("个")
                         + QStringLiteral("：\r\n") + TranslateText("操作成功。"));
}

void TfrmBaseData::gridDoubleClicked()
{
    if (!m_rows)
        return;
    const int row = dbgDetail->currentSourceRow();
    if (row < 0)
        return;
    const int column = dbgDetail->fieldColumn(dbgDetail->currentIndex().column());
    const TModuleFieldClass *field = FieldOfGridColumn(dbgDetail, dbgDetail->currentIndex().column());
    // A web address opens in the browser; only http and https addresses are opened.
    if (field && field->FieldUseTypeCode == QLatin1String("Url") && column >= 0 && !m_rows->isNull(row, column)) {
        // fromUserInput also accepts a bare host name and gives it a scheme. A Url cell never
        // opens the edit window, whether or not it is opened.
        const QUrl url = QUrl::fromUserInput(m_rows->keyText(row, column).trimmed());
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
        return;
    }
    // While the colour-size button is usable, a double-click shows that table instead of editing.
    if (btnColorSizeGroup && btnColorSizeGroup->isVisible() && btnColorSizeGroup->isEnabled()) {
        showColorSizeTable();
        return;
    }
    // A column referencing another business module opens that record for viewing.
    if (field && field->RefModuleNo > 9999 && field->RefModuleNo != m_module->ModuleNo && column >= 0) {
        const TModuleClass *ref = GetModuleByNo(field->RefModuleNo);
        const int keyColumn = m_rows->fieldIndex(field->KeyFieldName);
        // The referenced module must be a single-key base-data module. The key must be set and not
        // "0", and the user must pass CheckModuleAccess.
        if (ref && ref->ModuleTypeCode == QLatin1String("BaseData") && !ref->PrimaryKeyField.contains(u',') && keyColumn >= 0
            && !m_rows->isNull(row, keyColumn) && !m_rows->keyText(row, keyColumn).isEmpty()
            && m_rows->keyText(row, keyColumn) != QLatin1String("0") && CheckModuleAccess(ref->ModuleCode)) {
            BaseDataEditRequest request;
            request.moduleNo = ref->ModuleNo;
            request.key = m_rows->keyText(row, keyColumn);
            request.editType = 3;
            RunBaseDataEdit(request);
            return;
        }
    }
    EditBaseDataRecord(btnEdit && btnEdit->isVisible() && btnEdit->isEnabled() ? 2 : 3);
}

void TfrmBaseData::gridCellClicked(const QModelIndex &index)
{
    // Only employee lists react to single clicks.
    if (!m_rows || !index.isValid() || m_module->ModuleCode != QLatin1String("frmEmployee"))
        return;
    // A set "CanLoginSystem" of an employee who is no system employee opens the employee's rights.
    const int row = dbgDetail->sourceRow(index.row());
    const int column = dbgDetail->fieldColumn(index.column());
    if (row < 0 || column < 0 || m_rows->field(column).name != QLatin1String("CanLoginSystem") || m_rows->isNull(row, column)
        || !m_rows->boolValue(row, column))
        return;
    const int systemFlag = m_rows->fieldIndex(u"SystemFlag");
    // System employees are skipped.
    if (systemFlag >= 0 && !m_rows->isNull(row, systemFlag) && m_rows->boolValue(row, systemFlag))
        return;
    TfrmBase *form = nullptr;
    OpenModuleForm(QStringLiteral("frmEmployeeModuleOperationRight"), keyOfRow(row), form);
}

void TfrmBaseData::gridContextMenu(const QPoint &pos)
{
    Q_UNUSED(pos);
    QList<QAbstractButton *> buttons;
    // The popup offers the bar's direct children that are visible, enabled and captioned.
    for (QAbstractButton *b : pnlBaseDataOperatingButton->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (b->isVisible() && b->isEnabled() && !b->text().isEmpty())
            buttons << b;
    }
    auto *bigger = new QPushButton(TranslateText("字体大小") + QStringLiteral(" +1 "), this);
    bigger->setProperty("ImageIndex", 104);
    auto *smaller = new QPushButton(TranslateText("字体大小") + QStringLiteral(" -1 "), this);
    smaller->setProperty("ImageIndex", 108);
    bigger->hide();
    smaller->hide();
    connect(bigger, &QPushButton::clicked, this, [this] { ControlAddFontSize(dbgDetail, m_module->ModuleNo); });
    connect(smaller, &QPushButton::clicked, this, [this] { ControlDecreaseFontSize(dbgDetail, m_module->ModuleNo); });
    // Each menu creates its own font buttons, parented to the window. They are deleted after 60
    // seconds so they do not pile up.
    QTimer::singleShot(60000, bigger, &QObject::deleteLater);
    QTimer::singleShot(60000, smaller, &QObject::deleteLater);
    buttons << bigger << smaller;
    PopupButtonList(dbgDetail, buttons);
}

bool TfrmBaseData::eventFilter(QObject *watched, QEvent *event)
{
    // The search inputs flow within the panel's width: a new width lays them out again.
    if (watched == pnlSearch && event->type() == QEvent::Resize) {
        auto *resize = static_cast<QResizeEvent *>(event);
        // Only width changes count. The relayout is queued so it runs after the resize has
        // finished.
        if (resize->size().width() != resize->oldSize().width())
            QTimer::singleShot(0, this, [this] { RearrangeSearchPanel(pnlSearch); });
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain Enter on the grid acts as a double-click and is consumed.
        if (watched == dbgDetail && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            gridDoubleClicked();
            return true;
        }
        // Enter in a search input moves to the list.
        if (watched != dbgDetail && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && qobject_cast<QWidget *>(watched) && pnlSearch && pnlSearch->isAncestorOf(static_cast<QWidget *>(watched))) {
            // The grid is refiltered before it takes the focus, so it already shows the entered
            // conditions.
            EditControlChange();
            dbgDetail->setFocus();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseData::openRecycleBin()
{
    if (m_module)
        ShowDataRecycleBin(m_module->ModuleNo);
}

void TfrmBaseData::showStructure()
{
    if (!m_rows)
        return;
    const int row = dbgDetail->currentSourceRow();
    const int first = m_rows->fieldIndex(m_module->PrimaryKeyField.section(u',', 0, 0).trimmed());
    if (row < 0 || first < 0)
        return;
    // The first key is read as a number for the structure view.
    const int no = int(m_rows->integerValue(row, first));
    const bool goods = m_module->ModuleCode == QLatin1String("frmGoods") || m_module->ModuleCode == QLatin1String("frmGoodsComponent");
    const int name = m_rows->fieldIndex(goods ? QStringLiteral("GoodsName") : m_module->PrimaryNameField);
    // Goods modules pass the number negated and take the name from GoodsName.
    ShowStructure(goods ? -no : no, name >= 0 ? m_rows->keyText(row, name) : QString());
}

void TfrmBaseData::showColorSizeTable()
{
    if (!m_rows)
        return;
    const int row = dbgDetail->currentSourceRow();
    if (row >= 0)
        ShowColorSizeTable(*m_module, *m_rows, row);
}

void TfrmBaseData::updateColorSizeButton()
{
    if (!btnColorSizeGroup || !m_rows)
        return;
    // The button is shown only when the rows have a quantity field and both colour and size name
    // columns.
    const bool usable = !colorSizeQuantityField(*m_module, *m_rows).isEmpty() && m_rows->fieldIndex(u"ColorName") >= 0
        && m_rows->fieldIndex(u"SizeName") >= 0;
    btnColorSizeGroup->setVisible(usable);
    if (!usable)
        return;
    const cache::BaseDataTable *goods = nullptr;
    if (const TModuleClass *g = GetModuleByCode(u"frmGoods"))
        goods = cache::baseDataLibrary().entryOf(g->ModuleNo);
    // Enabled state follows the current row. The goods rows are passed only while their table is
    // open.
    btnColorSizeGroup->setEnabled(
        colorSizeTableAvailable(*m_rows, dbgDetail->currentSourceRow(), goods && goods->isOpen() ? &goods->dataSet() : nullptr));
}

void TfrmBaseData::FilterPublicCustomer()
{
    if (auto *control = qobject_cast<TComboSearchControl *>(FindControlOfField(pnlSearch, QStringLiteral("IsPublicCustomer")))) {
        // The combo is set to key "1" and the rows are then refiltered.
        if (control->comboBox())
            control->comboBox()->setCurrentKey(QStringLiteral("1"));
    }
    EditControlChange();
}

void TfrmBaseData::FilterMyPrivateCustomer()
{
    // The logged-in employee is selected as salesperson, and the rows are then refiltered.
    if (auto *control = qobject_cast<TPopUpSearchControl *>(FindControlOfField(pnlSearch, QStringLiteral("SalesPersonName"))))
        control->setSelection(QString::number(loginState().EmployeeNo), loginState().EmployeeName);
    EditControlChange();
}

void TfrmBaseData::storeSettings()
{
    if (!m_module)
        return;
    // The panel width is stored only while the left panel is visible.
    if (pnlLeft && pnlLeft->isVisibleTo(this))
        WriteModuleViewSetting(m_module->ModuleNo, QStringLiteral("TypePanelWidth"), QString::number(pnlLeft->width()));
    if (!LastSelected_KeyFieldValue.isEmpty())
        WriteFieldValueLog(m_module->ModuleNo, 1, QStringLiteral("LastSelected_KeyFieldValue"), LastSelected_KeyFieldValue);
    if (dbgDetail && dbgDetail->dataSet()) {
        QList<cache::UserColumnWidths::GridColumn> columns;
        for (int c = 0; c < dbgDetail->model()->columnCount(); ++c) {
            const TModuleFieldClass *field = FieldOfGridColumn(dbgDetail, c);
            // Only visible columns backed by a module field have their widths stored.
            if (field && !dbgDetail->isColumnHidden(c))
                columns << cache::UserColumnWidths::GridColumn{field->FieldName, dbgDetail->columnWidth(c), true};
        }
        cache::userColumnWidths().storeGridWidths(m_module->ModuleNo, 1, columns);
    }
}

void RegisterBaseDataListClass()
{
    RegisterFormClass(QStringLiteral("TfrmBaseData"), [] { return new TfrmBaseData; });
    // Each open list of the saved or restored module reloads through procSearch.
    auto refreshLists = [](int moduleNo) {
        for (TfrmBase *form : ModuleWindows()) {
            auto *list = qobject_cast<TfrmBaseData *>(form);
            if (list && list->module() && list->module()->ModuleNo == moduleNo)
                list->procSearch();
        }
    };
    setAfterBaseDataSavedHook([refreshLists](int moduleNo, const QString &) { refreshLists(moduleNo); });
    setAfterRecycleRestoreHook(refreshLists);
    // "新增" of the two-list chooser adds a record of the offered module through its edit window.
    setAddRecordEditor([](int moduleNo) {
        // Only where the module may be added to and the employee has the right to add.
        const TModuleClass *m = GetModuleByNo(moduleNo);
        // Modules numbered 9999 or less and modules without CanAdd get no add. An empty key tells
        // the chooser that nothing was added.
        if (!m || !m->CanAdd || moduleNo <= 9999)
            return QString();
        // Employees without EmployeeSystemFlag need an enabled add right for the module.
        if (!loginState().EmployeeSystemFlag) {
            const RightSources &sources = rightSources();
            bool allowed = false;
            if (sources.operationRights) {
                for (const OperationRight &r : sources.operationRights(loginState().EmployeeNo, moduleNo))
                    allowed = allowed || (r.OperationCode == QLatin1String("add") && r.EnabledFlag);
            }
            if (!allowed) {
                ShowTimedInfo(TranslateText("对不起，您没有该模块的访问权限。"));
                return QString();
            }
        }
        QString key;
        QString error;
        // The new record's key is returned when the edit window reports success, otherwise an
        // empty text.
        return OpenBaseDataEditOfModule(moduleNo, key, {}, error, false) ? key : QString();
    });
}

}
