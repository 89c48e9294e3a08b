/*
 * Shows a DataSet as a read-only table in one reused dialog, either modally to pick a row or as a
 * plain view. showData copies the rows into DatasetBase and keeps only the fields that exist in
 * the data, are visible and, for finance fields, are allowed to the logged-in user. It then fills
 * the grid and sizes the window. A modal call returns whether a row was chosen, by double-click or
 * Enter, and the chosen index is kept in m_chosen. Export goes to an installable hook, and shows a
 * hint when no hook is set.
 */
#include "client/approval/TfrmShowDataGrid.h"

#include "client/app/LoginState.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int PanelHeight = 40;

// The hook stays empty until setExportHook is called, and it receives the window title and the
// stored rows.
TfrmShowDataGrid::ExportHook &exportHook()
{
    static TfrmShowDataGrid::ExportHook hook;
    return hook;
}

}

TfrmShowDataGrid *TfrmShowDataGrid::instance()
{
    // Closing does not delete the dialog (WA_DeleteOnClose is off), so the same instance is
    // reused; the QPointer covers the case of deletion by other means.
    static QPointer<TfrmShowDataGrid> form;
    if (!form)
        form = new TfrmShowDataGrid();
    return form;
}

void TfrmShowDataGrid::setExportHook(ExportHook hook)
{
    exportHook() = std::move(hook);
}

// For 10 rows of 30 px, the height is 300 + 40 + 80 = 420, capped at the work-area height minus
// 40. A columns width of 500 gives a width of 532.
QSize TfrmShowDataGrid::sizeFor(int columnsWidth, int rowCount, int rowHeight, int workAreaHeight)
{
    const int height = rowCount * rowHeight + PanelHeight + 80;
    return {columnsWidth + 32, std::min(height, workAreaHeight - 40)};
}

TfrmShowDataGrid::TfrmShowDataGrid(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowDataGrid"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    OperatingPanel = new QWidget(this);
    OperatingPanel->setObjectName(QStringLiteral("OperatingPanel"));
    OperatingPanel->setFixedHeight(PanelHeight);
    btnExport = new QPushButton(TranslateText("导出"), OperatingPanel);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setGeometry(4, 4, 88, 32);
    connect(btnExport, &QPushButton::clicked, this, [this] {
        if (exportHook())
            exportHook()(windowTitle(), DatasetBase);
        else
            ShowHintMessage(TranslateText("此功能在本版本中尚未提供。"));
    });
    layout->addWidget(OperatingPanel);
    DataGrid = new QTableWidget(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->verticalHeader()->hide();
    layout->addWidget(DataGrid);
    connect(DataGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
}

bool TfrmShowDataGrid::showData(const QString &title, const DataSet &rows, const QList<const TModuleFieldClass *> &fields, bool modal)
{
    setWindowTitle(title);
    DatasetBase = rows;
    IsOk = false;
    m_chosen = -1;
    m_modal = modal;
    // Finance fields are shown only to system employees or to employees allowed to view finance.
    const bool finance = loginState().EmployeeSystemFlag || loginState().EmployeeCanViewFinance;
    QList<const TModuleFieldClass *> shown;
    QList<int> columns;
    for (const TModuleFieldClass *f : fields) {
        // columns maps each grid column to its column in the data set.
        const int c = rows.fieldIndex(f->FieldName);
        if (c < 0 || !f->VisibleFlag || (f->FinanceFieldFlag && !finance))
            continue;
        shown << f;
        columns << c;
    }
    DataGrid->clear();
    DataGrid->setColumnCount(int(shown.size()));
    DataGrid->setRowCount(rows.rowCount());
    int width = 0;
    for (int i = 0; i < shown.size(); ++i) {
        DataGrid->setHorizontalHeaderItem(i, new QTableWidgetItem(TranslateText(shown[i]->FieldCaption)));
        const int w = shown[i]->ColumnWidth > 0 ? shown[i]->ColumnWidth : 96;
        DataGrid->setColumnWidth(i, w);
        width += w;
        for (int r = 0; r < rows.rowCount(); ++r) {
            // Nulls show blank, and boolean columns show a check mark only when the value is true.
            QString text = rows.isNull(r, columns[i]) ? QString() : rows.displayText(r, columns[i]);
            if (rows.kind(columns[i]) == FieldKind::Bool)
                text = !rows.isNull(r, columns[i]) && rows.boolValue(r, columns[i]) ? QStringLiteral("✔") : QString();
            DataGrid->setItem(r, i, new QTableWidgetItem(text));
        }
    }
    // The first row is preselected, so pressing Enter at once picks row 0.
    if (rows.rowCount() > 0)
        DataGrid->selectRow(0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Falls back to a 1280×800 area when there is no primary screen.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The columns width is at least 320.
    const QSize size = sizeFor(std::max(width, 320), rows.rowCount(), DataGrid->verticalHeader()->defaultSectionSize(), area.height());
    resize(size);
    // A window capped at the work-area height is moved to the top of the work area so that it
    // fits.
    if (size.height() >= area.height() - 40)
        move(x(), area.top());
    // exec blocks until the dialog closes. IsOk becomes true only through choose, so Escape or
    // closing the window returns false. The non-modal path always returns false at once.
    if (modal) {
        exec();
        return IsOk;
    }
    show();
    raise();
    return false;
}

void TfrmShowDataGrid::choose(int row)
{
    // Ignored in non-modal mode, and for -1 when there is no current row.
    if (!m_modal || row < 0)
        return;
    m_chosen = row;
    IsOk = true;
    accept();
}

void TfrmShowDataGrid::keyPressEvent(QKeyEvent *event)
{
    // In modal mode Enter picks the current row; other keys, such as Escape, get the dialog's
    // default handling.
    if (m_modal && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        choose(DataGrid->currentRow());
        return;
    }
    QDialog::keyPressEvent(event);
}

}
