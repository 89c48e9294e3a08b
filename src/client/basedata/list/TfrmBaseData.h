#pragma once

#include "client/basedata/list/BaseDataTypeTree.h"
#include "client/basedata/list/DisplayColumns.h"
#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessaro {

class TDBGrid;
class TModuleClass;

// The list window of a base-data module (and of the system-data modules): the module's records
// from the local library in a grid, a search panel above it that filters those rows in memory,
// a type tree (typed modules) or first-key list (two-key modules) on the left, and the operation
// bar: add, edit, delete (with the recycle bin), import, export, print, structure, the module
// path, exit, the colour-size table and the module's own extras.
//
// Choosing records for other windows is the selection list's (TfrmSelectBaseData); this window
// is for keeping the records.
class TfrmBaseData : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseData(QWidget *parent = nullptr);
    ~TfrmBaseData() override;

    // ---- fields
    QString LastSelected_KeyFieldValue;
    QString EditModuleCode;
    QString EditInModuleCode;
    bool UseCache = true;
    bool AllowAddOrEditBaseData = true;
    bool SearchAfterShow = false;
    bool UseRecycleBin = false;
    QDateTime LastSearchTime;
    const TModuleClass *TypeMP = nullptr;
    // Presets of the search panel handed in by the opener ("FieldName=value").
    QStringList SearchByFieldValueList;

    QWidget *pnlBaseDataOperatingButton = nullptr;
    QWidget *pnlMain = nullptr;
    QWidget *pnlLeft = nullptr;
    QWidget *pnlSearch = nullptr;
    QLabel *lblLastRefresh = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnImport = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnStructure = nullptr;
    QPushButton *btnColorSizeGroup = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnfrmInitializeAccountAmountOrder = nullptr;
    TDBGrid *dbgDetail = nullptr;
    QTreeWidget *TreeViewType = nullptr;
    QListWidget *ListBoxFirstKey = nullptr;
    QStringList FirstKeyList;

    // The module record behind the window; null before InitForm or for an unknown module.
    const TModuleClass *module() const { return m_module; }
    // The listed rows (the library's table, or the rows read for a list without cache).
    const DataSet *rows() const { return m_rows; }
    // Type-tree nodes (after a search).
    const QList<TypeTreeNode> &typeNodes() const { return m_typeNodes; }

    // ---- virtual operations
    virtual void AddBaseDataRecord();
    // 2 edit, 3 view.
    virtual void EditBaseDataRecord(int editType);
    virtual void DeleteBaseDataRecords();

    void InitForm() override;
    void AfterFormShow() override;
    void RearrangeControls() override;
    void RearrangeSearchPanel(QWidget *panel) override;
    void ReceiveKeyFieldValue(const QString &value) override;

    // Reloads the rows (the library synchronised with the server) and filters them again.
    void procSearch();
    // Filters the loaded rows by the search panel, the fixed condition and the chosen type.
    void EditControlChange();
    void BaseDataSortDataSet();
    // Once a second: the age of the last search.
    void BaseDataProcedureOnTime();
    // Opens the edit window for the current row (add: no row); true when a record was saved.
    bool OpenBaseDataEdit(int editType, const QStringList &presets = QStringList());

    // The rows a delete acts on: the selected rows of the grid, else the current row.
    RowList rowsToDelete() const;
    // Locates a record by key; false when it is not listed.
    bool locateKey(const QString &key);
    // The key text of a listed row (key fields joined with ",").
    QString keyOfRow(int row) const;

    void FilterPublicCustomer();
    void FilterMyPrivateCustomer();

    // Standard bar button width for a screen width: width / 10, at most 104.
    static int StandardButtonWidth(int screenWidth);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid's sort markers kept across a search (BaseDataSortDataSet puts them back).
    QList<SortKey> m_keptSortMarkers;
    void createOperationBar();
    void applyRights();
    void createTypeTree();
    void rebuildTypeTree();
    void createFirstKeyList();
    void rebuildFirstKeyList();
    void createGrid();
    void gridDoubleClicked();
    void gridCellClicked(const QModelIndex &index);
    void gridContextMenu(const QPoint &pos);
    void openRecycleBin();
    void showStructure();
    void showColorSizeTable();
    void updateColorSizeButton();
    void storeSettings();
    void libraryChanged(int moduleNo);
    bool isSystemModule() const;

    const TModuleClass *m_module = nullptr;
    const DataSet *m_rows = nullptr;
    DataSet m_ownRows;                 // rows of a list that does not use the library
    QList<TypeTreeNode> m_typeNodes;
    QString m_typeKeyField;            // the list's column holding the type key
    QString m_firstKeyFilter;          // chosen first key of a two-key list ("" = all)
    QHash<QString, int> m_groupIndex;  // two-key lists: row key -> first-key group number
    int m_screenWidth = 0;
    bool m_searching = false;
    int m_libraryListener = 0;
    DisplayColumnFiller m_display;     // names and codes of referenced records in the rows
    QString m_currentKey;              // key of the current row, kept while rows move
};

// Registers the list window class ("TfrmBaseData") and installs the list's hooks: open list
// windows search again after a record was saved elsewhere or restored from the recycle bin.
void RegisterBaseDataListClass();

}
