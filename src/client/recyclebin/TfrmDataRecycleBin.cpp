/*
 * Implements the single recycle bin window. ShowModule loads the module's table-1 file, plus its
 * table-2 file when the module has a detail table, into the window's own DataSets. It then binds
 * the two read-only grids to those DataSets and selects the newest copy. The grids point into
 * m_master and m_detail, so each reload detaches them before the data is replaced. A row change in
 * the master grid filters the detail grid by OrderNo. Restore and DeleteForGood both end in
 * removeCurrentCopy, which drops the master row and writes only the table-1 file.
 */
#include "client/recyclebin/TfrmDataRecycleBin.h"

#include "client/recyclebin/RecycleBin.h"
#include "client/recyclebin/RecycleBinFile.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace tessaro {

TfrmDataRecycleBin::TfrmDataRecycleBin(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_masterGrid(new TDBGrid(this))
    , m_detailGrid(new TDBGrid(this))
    , m_restore(new QPushButton(TranslateText("还原"), this))
    , m_delete(new QPushButton(TranslateText("彻底删除"), this))
{
    setObjectName(QStringLiteral("frmDataRecycleBin"));
    setWindowTitle(TranslateText("回收站"));
    m_restore->setObjectName(QStringLiteral("btnRestore"));
    m_restore->setProperty("ImageIndex", 52);
    m_delete->setObjectName(QStringLiteral("btnDeleteForGood"));
    m_delete->setProperty("ImageIndex", 8);
    m_masterGrid->setObjectName(QStringLiteral("DataRecycleBin_MasterGrid"));
    m_detailGrid->setObjectName(QStringLiteral("DataRecycleBin_DetailGrid"));
    // Both grids are read-only, so copies change only through the two buttons.
    for (TDBGrid *grid : {m_masterGrid, m_detailGrid}) {
        grid->setReadOnly(true);
        grid->horizontalHeader()->setFixedHeight(24);
    }

    auto *top = new QWidget(this);
    top->setFixedHeight(40);
    auto *buttons = new QHBoxLayout(top);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_masterGrid);
    split->addWidget(m_detailGrid);
    // A 3:1 stretch gives the master grid three quarters of any extra height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(split, 1);

    connect(m_restore, &QPushButton::clicked, this, &TfrmDataRecycleBin::Restore);
    connect(m_delete, &QPushButton::clicked, this, &TfrmDataRecycleBin::DeleteForGood);
    setKeyPreview(this, true);
    ApplyImageIndexes(this);
}

TfrmDataRecycleBin::~TfrmDataRecycleBin()
{
    // The grids hold pointers to the rows below; let them go first.
    m_masterGrid->setDataSet(nullptr);
    m_detailGrid->setDataSet(nullptr);
}

void TfrmDataRecycleBin::setUpColumns(TDBGrid *grid, const DataSet &rows, int tableNo)
{
    // The grid takes a non-const pointer into the window's own dataset; the const_cast serves only
    // the signature.
    grid->setDataSet(const_cast<DataSet *>(&rows));
    for (int c = 0; c < rows.fieldCount(); ++c) {
        // Fields whose grid column is negative are skipped.
        const int column = grid->gridColumn(c);
        if (column < 0)
            continue;
        const TModuleFieldClass *field = GetModuleField(m_moduleNo, tableNo, rows.field(c).name);
        // Fields the module does not define get width 96, with no caption or visibility taken from
        // the module.
        if (!field) {
            grid->setColumnWidth(column, 96);
            continue;
        }
        // The caption falls back to the field name, and the width falls back to 80 when the module
        // gives 0 or less. Fields without VisibleFlag are hidden.
        grid->setColumnTitle(c, field->FieldCaption.isEmpty() ? field->FieldName : field->FieldCaption);
        grid->setColumnWidth(column, field->ColumnWidth > 0 ? field->ColumnWidth : 80);
        grid->setColumnHidden(column, !field->VisibleFlag);
    }
    // setUpColumns runs on every ShowModule. UniqueConnection keeps repeated calls from adding one
    // more masterMoved call per row change.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmDataRecycleBin::masterMoved,
            Qt::UniqueConnection);
}

bool TfrmDataRecycleBin::ShowModule(const TModuleClass &module)
{
    DataSet master;
    QString message;
    // The message is shown even for Damaged, so the user learns where the file went before the "no
    // data" float appears.
    const auto state = RecycleBinFile(module.ModuleCode, 1).load(master, &message);
    if (!message.isEmpty())
        ShowErrorMessage(message);
    // Missing, Damaged, Refused and an empty file all count as no data. The window keeps the
    // previous module's rows and number.
    if (state != RecycleBinFile::LoadState::Loaded || master.rowCount() == 0) {
        ShowFloatMessage(TranslateText("没有数据。"));
        return false;
    }
    m_moduleNo = module.ModuleNo;
    m_moduleCode = module.ModuleCode;
    setProperty("Tag", module.ModuleNo);
    // Detach both grids before m_master and m_detail are replaced, because the grids point into
    // them.
    m_masterGrid->setDataSet(nullptr);
    m_detailGrid->setDataSet(nullptr);
    m_master = std::move(master);
    // The old detail rows are dropped even when the new module has none, so masterMoved returns
    // early for that module.
    m_detail = DataSet();
    setUpColumns(m_masterGrid, m_master, 1);

    bool withDetail = false;
    if (!module.DetailTableName.isEmpty()) {
        DataSet detail;
        message.clear();
        const auto detailState = RecycleBinFile(module.ModuleCode, 2).load(detail, &message);
        if (!message.isEmpty())
            ShowErrorMessage(message);
        // Detail copies are used only when they carry OrderNo, the only link to their master rows.
        if (detailState == RecycleBinFile::LoadState::Loaded && detail.rowCount() > 0 && detail.fieldIndex(u"OrderNo") >= 0) {
            m_detail = std::move(detail);
            setUpColumns(m_detailGrid, m_detail, 2);
            withDetail = true;
        }
    }
    m_detailGrid->setVisible(withDetail);
    // Modules that are not base data can be browsed and deleted for good, but not restored.
    m_restore->setEnabled(module.ModuleTypeCode == ModuleTypeCode::BaseData);

    // The last row is the newest copy, because copies are appended to the file.
    m_masterGrid->locateSourceRow(m_master.rowCount() - 1);
    // Filters the detail grid for that row now, rather than relying on a row-change signal.
    masterMoved();
    // Only a hidden window is sized and placed; an open window keeps its current geometry.
    if (!isVisible()) {
        const QWidget *main = mainWindow();
        if (main && main->isVisible()) {
            resize(main->size());
            move(main->pos());
        } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Without a visible main window the window takes 80 % of the work area with a 10 %
            // margin. For example, a 1920×1040 area gives 1536×832 at offset (192, 104).
            resize(area.width() * 4 / 5, area.height() * 4 / 5);
            move(area.x() + area.width() / 10, area.y() + area.height() / 10);
        }
    }
    show();
    raise();
    activateWindow();
    return true;
}

void TfrmDataRecycleBin::masterMoved()
{
    // With no detail rows the detail grid is hidden and there is nothing to filter.
    if (m_detail.rowCount() == 0)
        return;
    const int orderColumn = m_master.fieldIndex(u"OrderNo");
    const int detailColumn = m_detail.fieldIndex(u"OrderNo");
    const int row = m_masterGrid->currentSourceRow();
    // The filter captures the order number as text. An empty number, caused by no OrderNo column
    // in the master rows or no current row, matches no detail rows.
    const QString orderNo = orderColumn >= 0 && row >= 0 ? m_master.keyText(row, orderColumn) : QString();
    m_detailGrid->setFilter([detailColumn, orderNo](const DataSet &d, int r) {
        return !orderNo.isEmpty() && d.keyText(r, detailColumn) == orderNo;
    });
}

bool TfrmDataRecycleBin::removeCurrentCopy()
{
    const int row = m_masterGrid->currentSourceRow();
    if (row < 0)
        return false;
    // The row leaves memory and the grid before the save. A failed save is shown and returns
    // false, and the file keeps the copy.
    m_master.removeRow(row);
    m_masterGrid->refresh();
    const QString error = RecycleBinFile(m_moduleCode, 1).save(m_master);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    // Refilters the detail grid for whichever row is current after the removal.
    masterMoved();
    return true;
}

bool TfrmDataRecycleBin::Restore()
{
    const TModuleClass *module = GetModuleByNo(m_moduleNo);
    const int row = m_masterGrid->currentSourceRow();
    // Returns false for a module number that no longer resolves, including 0 before any
    // ShowModule, and for modules that are not base data.
    if (!module || row < 0 || module->ModuleTypeCode != ModuleTypeCode::BaseData)
        return false;
    // A refused or cancelled restore returns here and leaves the copy and the window unchanged.
    if (!RestoreRecycledRow(*module, m_master, row))
        return false;
    // The result is not checked: the record is already saved, so the window closes even when the
    // file write failed. That error has already been shown.
    removeCurrentCopy();
    close();
    ShowFloatMessage(QStringLiteral("【") + TranslateText(module->ModuleName) + QStringLiteral("】\r\n")
                     + TranslateText("已从【回收站】恢复。"));
    return true;
}

bool TfrmDataRecycleBin::DeleteForGood()
{
    const QString text = TranslateText("删除") + QStringLiteral("  ... ") + QStringLiteral("\r\n")
        + TranslateText("确定要删除该资料吗？");
    // Any answer other than "6" leaves the copy in place.
    if (ShowMessageDialog(TfrmMessageDialog::Question, TranslateText("删除"), text) != QLatin1String("6"))
        return false;
    return removeCurrentCopy();
}

TfrmDataRecycleBin &dataRecycleBinWindow()
{
    // QPointer becomes null when the window is deleted, so the next call creates a new window.
    static QPointer<TfrmDataRecycleBin> window;
    if (!window)
        window = new TfrmDataRecycleBin;
    return *window;
}

bool ShowDataRecycleBin(int moduleNo)
{
    // An unknown module number shows nothing and returns false.
    const TModuleClass *module = GetModuleByNo(moduleNo);
    if (!module)
        return false;
    return dataRecycleBinWindow().ShowModule(*module);
}

}
