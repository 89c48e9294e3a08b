#pragma once

#include "client/windows/grid/CellStyle.h"
#include "core/data/Currency.h"
#include "core/data/DataSetModel.h"

#include <QHash>
#include <QTableView>

#include <functional>
#include <optional>

namespace tessaro {

class TGridFooter;
class TGridHeader;
class TGridDelegate;
class TGridSearchBar;

// The data-aware grid: a table view over a dataset. Grid rows are the rows of the dataset's own
// filtered and sorted view, one to one (no proxy model), so the current row is always a dataset
// row and the footers sum exactly the rows the grid shows.
//
// - Titles: a title "Group|Title" is drawn in two rows, neighbouring columns of the same group
//   sharing one upper band. Every title passes TranslateText.
// - Sort markers: clicking a title sorts by that column, Ctrl+click adds it as a further key;
//   the header shows an arrow and, with several keys, the key's number.
// - Footers: one bold row under the rows; a column can show the sum of its visible rows
//   (exact for Currency), their count or a fixed text; a draw hook can paint footers itself.
// - Edit buttons: a column with an edit-button handler shows "…" at the right end of the
//   current cell; a click on it (or the column's hot key) runs the handler.
// - Cell styles: a hook fills a CellStyle per cell (the cell painters).
// - Search bar: type-to-find over the visible columns, optionally narrowing the rows.
// - Row heights are fixed and uniform, so very large datasets scroll smoothly.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    enum class FooterKind { None, Sum, Count, Text };

    // Hook types.
    using EditButtonHandler = std::function<void(TDBGrid *grid, const QModelIndex &index)>;
    using CellStyleHook = std::function<void(const TDBGrid &grid, int sourceRow, int fieldColumn,
                                             const QRect &cellRect, CellStyle &style)>;
    // Paints a footer cell itself; returns true when it did (the default drawing is skipped).
    using FooterDrawHook = std::function<bool(QPainter *painter, const QRect &rect, int fieldColumn,
                                              const QString &text)>;

    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // ---- data
    // The grid does not own the dataset. Resets filter, sort markers and footers' values.
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_model->dataSet(); }
    DataSetModel *dataSetModel() const { return m_model; }
    // After the dataset's rows or values changed: recomputes the view, keeping the current row.
    void refresh();

    // Dataset row of a grid row, and back (-1 when filtered out).
    int sourceRow(int gridRow) const;
    int gridRowOf(int sourceRow) const;
    int currentSourceRow() const;
    // Makes the dataset row current (when it is shown); false otherwise.
    bool locateSourceRow(int sourceRow);
    // The dataset rows the grid shows, in grid order.
    const RowList &visibleRows() const;

    // Field column of a grid column and back; -1 when none.
    int fieldColumn(int gridColumn) const { return m_model->fieldColumn(gridColumn); }
    int gridColumn(int fieldColumn) const { return m_model->modelColumn(fieldColumn); }
    int gridColumn(const QString &fieldName) const;

    // ---- filter (the grid's own condition, combined with the search bar's)
    void setFilter(DataView::Predicate predicate);

    // ---- titles
    // "Title" or "Group|Title"; each part is translated.
    void setColumnTitle(int fieldColumn, const QString &title);
    // The translated "Group|Title" of a grid column.
    QString columnTitle(int gridColumn) const;
    // Title colour (grey for read-only, red for required) and weight.
    void setColumnTitleStyle(int fieldColumn, const QColor &colour, bool bold);
    QColor columnTitleColour(int fieldColumn) const;
    bool columnTitleBold(int fieldColumn) const;
    // Whether any title has two levels.
    bool hasTwoLevelTitles() const;

    // ---- sort markers
    const QList<SortKey> &sortMarkers() const { return m_sortMarkers; }
    // Sets the markers and sorts.
    void setSortMarkers(const QList<SortKey> &markers);
    // What a click (ctrl: Ctrl+click) on a grid column's title does.
    void titleClicked(int gridColumn, bool ctrl);
    // Sorts the dataset view by the markers, keeping the current row.
    void SortGridByMarkers();

    // ---- footers
    void setFooter(int fieldColumn, FooterKind kind, const QString &text = QString());
    FooterKind footerKind(int fieldColumn) const;
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    // Text shown under a grid column ("" when none). Sums of Currency columns are exact and
    // written with the field's decimal places; an overflowing sum shows "#".
    QString footerText(int gridColumn) const;
    // The exact sum of a Currency column over the visible rows; nullopt on overflow.
    std::optional<Currency> visibleCurrencySum(int fieldColumn) const;
    void setFooterDrawHook(FooterDrawHook hook) { m_footerDrawHook = std::move(hook); }
    const FooterDrawHook &footerDrawHook() const { return m_footerDrawHook; }
    TGridFooter *footer() const { return m_footer; }

    // ---- edit buttons and hot keys
    void setEditButton(int fieldColumn, EditButtonHandler handler);
    bool hasEditButton(int gridColumn) const;
    // Runs the handler of the cell's column (when the column has one and is not read-only).
    bool clickEditButton(const QModelIndex &index);
    bool clickCurrentEditButton();
    // The grid column whose title (blanks removed) ends with the hot key; "F2" and "(F2)" both
    // name the same key. -1 when none.
    int columnOfHotKey(const QString &hotKey) const;
    // Focuses the grid and selects the column of the hot key; false when no column carries it.
    bool FocusGridColumnByHotKey(const QString &hotKey);

    // ---- cell styles
    void setCellStyleHook(CellStyleHook hook) { m_cellStyleHook = std::move(hook); }
    // The style of a cell as the hook gives it.
    CellStyle cellStyle(const QModelIndex &index, const QRect &rect) const;

    // ---- state
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whether a grid column may be edited (grid and field not read-only).
    bool isColumnReadOnly(int gridColumn) const;
    void setRowHeight(int height);
    int rowHeight() const;

    // ---- search bar
    TGridSearchBar *searchBar() const { return m_searchBar; }
    void setSearchBarVisible(bool visible);
    bool isSearchBarVisible() const;
    // Typing in a read-only grid opens the search bar with the typed text (on by default).
    void setTypeToFind(bool on) { m_typeToFind = on; }
    // The first grid row from `fromRow` (inclusive) in the direction given whose visible columns
    // contain `text` (ignoring ASCII letter case); -1 when none. Wraps around once.
    int findRow(const QString &text, int fromRow, bool forward = true) const;
    // Whether a dataset row matches the search text in any visible column.
    bool rowContains(int sourceRow, const QString &text) const;
    // Narrows the rows to those containing the text (empty: no narrowing).
    void setSearchFilter(const QString &text);
    QString searchFilter() const { return m_searchFilterText; }

    TGridHeader *gridHeader() const { return m_header; }
    // The current index as it was before the last mouse press (the edit button acts only on a
    // cell that already was current).
    QModelIndex currentIndexBeforePress() const { return m_currentBeforePress; }

signals:
    void sortMarkersChanged();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyFilter();
    void invalidateFooters();
    void computeFooters() const;
    void layoutBars();
    QList<int> searchColumns() const;

    DataSetModel *m_model;
    TGridHeader *m_header;
    TGridDelegate *m_delegate;
    TGridFooter *m_footer;
    TGridSearchBar *m_searchBar;

    DataView::Predicate m_filter;
    QString m_searchFilterText;
    QList<SortKey> m_sortMarkers;

    struct FooterSpec
    {
        FooterKind kind = FooterKind::None;
        QString text;
    };
    QHash<int, FooterSpec> m_footers;          // by field column
    mutable QHash<int, QString> m_footerTexts; // by field column
    mutable bool m_footersDirty = true;
    bool m_footerVisible = false;
    FooterDrawHook m_footerDrawHook;

    struct TitleStyle
    {
        QColor colour;
        bool bold = false;
    };
    QHash<int, TitleStyle> m_titleStyles;
    QHash<int, EditButtonHandler> m_editButtons;
    CellStyleHook m_cellStyleHook;
    bool m_readOnly = false;
    bool m_typeToFind = true;
    bool m_inGeometryUpdate = false;
    bool m_twoLevelTitles = false;
    QPersistentModelIndex m_currentBeforePress;
};

}
