#pragma once

#include "client/selection/SelectionListModel.h"
#include "client/selection/SelectionSearch.h"
#include "client/windows/base/TfrmBase.h"

#include <QElapsedTimer>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessaro {

class SelectionGridView;

// The selection list of a module: its rows (the module's table of the base-data library) in a
// grid with a filter input above it. Typing filters the rows as the user types — every word
// typed must occur in the code, the name or another searched column, ignoring the case of ASCII
// letters — over a view of row numbers, never a copy of the rows; while the user keeps typing
// more, only the rows still shown are looked at again. Large lists wait a few milliseconds after
// a key so that fast typing runs one search (searchDelayMs).
//
// Select mode: "选择 (Enter)", Enter or a double-click chooses the current row (with ticking on,
// the ticked rows; Space ticks), Esc closes without a choice. The window is named module code +
// "_63" when it is a module's shared selector (SelectBaseData.h), keeps its filter text, sort and
// current row between selections, and locates the field's current value (else the last chosen
// record) when it opens.
class TfrmSelectBaseData : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectBaseData(QWidget *parent = nullptr);
    ~TfrmSelectBaseData() override;

    // The rows to choose from. Keeps the filter text when the module stays the same; the search
    // index is rebuilt when the source's version changed.
    void setSource(const SelectionSource &source);
    const SelectionSource &source() const { return m_model->source(); }

    // ---- select-mode state (set by the opener)
    bool CanSelect = true;
    // Adding and editing records is allowed (the shared selector; temporary ones never).
    bool CanAddEdit = true;
    bool InSelecting = false;
    bool IsSelected = false;
    // The key of the value the field holds now: the list opens on it (clearing a kept filter that
    // hides it), so Enter keeps it. Empty: the list opens on the last chosen record.
    QString InitialKey;
    void setCanMultiSelect(bool on);
    bool canMultiSelect() const;
    // Presets "FieldName=value": text fields must contain the value, other fields equal it (key
    // text or display text).
    QStringList SearchByFieldValueList;

    // Applies FixedSQLCondition and the presets to give the rows the filter works on, then
    // filters again. An empty text, or why the condition was refused (no rows are shown then).
    QString prepareRows();

    // ---- filtering
    QLineEdit *searchEdit() const { return m_search; }
    SelectionGridView *grid() const { return m_grid; }
    SelectionListModel *listModel() const { return m_model; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *closeButton() const { return m_close; }
    // "新增": a new record through the module's edit window, located afterwards.
    QPushButton *addButton() const { return m_add; }
    void addRecord();
    QString searchText() const;
    void setSearchText(const QString &text);
    // Filters at once (a pending delayed search included).
    void applySearchNow();
    // Milliseconds a search waits after a key: by default 0 below 50,000 rows, else 20.
    int searchDelayMs() const;
    void setSearchDelayMs(int ms) { m_delayOverride = ms; }
    bool searchPending() const;
    // Bytes of the search index and of the row views (what the open list holds beside the rows).
    std::size_t listBytes() const;

    // Sorts the rows by a grid column (a second call on the same column reverses).
    void sortByColumn(int modelColumn);

    // ---- choosing
    int currentSourceRow() const;
    bool locateSourceRow(int sourceRow);
    // Locates the record of a key text; false when it is not shown.
    bool locateKey(const QString &keyText);
    // The ticked rows, or the current row when none is ticked; empty when there is no row.
    RowList chosenRows() const;
    // What "选择" does: remembers the current record's key ("LastSelected_KeyFieldValue"), sets
    // IsSelected and closes the window. Nothing happens without a current row.
    void choose();
    // Shows the recent-selection times of the module's store (RecentSelections).
    void loadRecentTimes();

    void InitForm() override;
    void AfterFormShow() override;

signals:
    // After each filtering: the number of rows shown.
    void searchApplied(int rowCount);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void textEdited();
    void typedIntoGrid(const QString &text);
    void ensureIndex();
    void applySearch();
    void updateCount();
    QString selectTitle() const;

    SelectionListModel *m_model;
    SelectionGridView *m_grid;
    QLineEdit *m_search;
    QLabel *m_count;
    QPushButton *m_select;
    QPushButton *m_close;
    QPushButton *m_add;
    QTimer *m_searchTimer;

    SelectionSearchIndex m_index;
    quint64 m_indexVersion = 0;
    const DataSet *m_indexRows = nullptr;
    RowList m_base;                   // rows after condition and presets, in sort order
    std::vector<std::uint8_t> m_hits; // per dataset row, reused between searches
    QList<QByteArray> m_shownWords;   // the words the rows shown were filtered with
    bool m_shownValid = false;
    QList<SortKey> m_sort;
    int m_delayOverride = -1;
    int m_libraryListener = 0;
    QString m_currentKey;  // key of the current row, kept while the library's rows move
};

}
