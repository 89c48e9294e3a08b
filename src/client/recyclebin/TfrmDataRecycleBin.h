#pragma once

#include "core/data/DataSet.h"

#include <QWidget>

class QPushButton;

namespace tessaro {

class TDBGrid;
class TModuleClass;

// The recycle bin window "回收站": the copies of deleted rows of one module. A top panel 40 high
// holds "还原" and "彻底删除"; the master grid "DataRecycleBin_MasterGrid" shows the table-1 copies
// (newest last), the detail grid "DataRecycleBin_DetailGrid" the table-2 copies of the current
// master row (by "OrderNo"), when there are any. The window keeps the module number shown.
//
// One window serves the process (dataRecycleBinWindow()); it is created hidden and sized like
// the main window's tab area (or 80 % of the work area without a main window) when it is shown.
class TfrmDataRecycleBin : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmDataRecycleBin(QWidget *parent = nullptr);
    ~TfrmDataRecycleBin() override;

    // Loads the module's copies and shows the window on the newest one. A module without copies
    // shows the floating message "没有数据。" and leaves the window as it was; a damaged file is
    // kept aside and reported first. False when nothing is shown.
    bool ShowModule(const TModuleClass &module);

    int moduleNo() const { return m_moduleNo; }
    TDBGrid *masterGrid() const { return m_masterGrid; }
    TDBGrid *detailGrid() const { return m_detailGrid; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *deleteButton() const { return m_delete; }
    const DataSet &masterRows() const { return m_master; }

    // "还原": base-data modules only. Restores the current copy (RestoreRecycledRow); when the
    // record was saved the copy leaves the bin, the file is saved and the window closes.
    // A refused save leaves the copy and the window.
    bool Restore();
    // "彻底删除": asks "删除  ... 确定要删除该资料吗？"; on OK the current copy is removed and the file
    // saved.
    bool DeleteForGood();

private:
    void setUpColumns(TDBGrid *grid, const DataSet &rows, int tableNo);
    void masterMoved();
    bool removeCurrentCopy();

    int m_moduleNo = 0;
    QString m_moduleCode;
    DataSet m_master;
    DataSet m_detail;
    TDBGrid *m_masterGrid;
    TDBGrid *m_detailGrid;
    QPushButton *m_restore;
    QPushButton *m_delete;
};

// The process-wide recycle bin window (created hidden on first use).
TfrmDataRecycleBin &dataRecycleBinWindow();
// The "回收站" item of a list window's delete menu: shows the bin of the module (by number).
bool ShowDataRecycleBin(int moduleNo);

}
