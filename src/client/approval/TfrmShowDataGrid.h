#pragma once

#include "core/data/DataSet.h"

#include <QDialog>
#include <QList>

#include <functional>

class QPushButton;
class QTableWidget;

namespace tessaro {

class TModuleFieldClass;

// A read-only list of rows under a title: the approval history and the chooser among several
// child documents. A 40-pixel panel with "导出" over the grid; the window is as wide as its
// columns (+ 32) and as high as its rows (+ panel + 80), at most the work area's height − 40.
// One instance, made on first use and reused.
class TfrmShowDataGrid : public QDialog
{
    Q_OBJECT
public:
    static TfrmShowDataGrid *instance();

    // Shows `rows` with the visible `fields` (captions and widths; finance fields only for
    // employees who may see them). Modal: true when a row was chosen (double click or Enter),
    // which closes the window; chosenRow() names it. Non-modal: shows and returns false.
    bool showData(const QString &title, const DataSet &rows, const QList<const TModuleFieldClass *> &fields, bool modal);
    int chosenRow() const { return m_chosen; }

    // "导出" goes through this hook (the workbook exchange installs it).
    using ExportHook = std::function<void(const QString &title, const DataSet &rows)>;
    static void setExportHook(ExportHook hook);

    // The size rule: columns' width + 32, rows × row height + 40 + 80, capped by the work area.
    static QSize sizeFor(int columnsWidth, int rowCount, int rowHeight, int workAreaHeight);

    QWidget *OperatingPanel = nullptr;
    QPushButton *btnExport = nullptr;
    QTableWidget *DataGrid = nullptr;
    DataSet DatasetBase;
    bool IsOk = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit TfrmShowDataGrid(QWidget *parent = nullptr);
    void choose(int row);
    int m_chosen = -1;
    bool m_modal = false;
};

}
