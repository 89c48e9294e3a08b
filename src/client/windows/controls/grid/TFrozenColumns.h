#pragma once

#include <QList>
#include <QTableView>

namespace tessaro {

class TDBGrid;

// Fixed columns of a grid: a view over the grid's own model and selection that shows only the
// leading fixed columns, laid over the grid's left edge, so they stay while the other columns
// scroll sideways. It follows the grid's rows, column widths, scrolling and titles.
class TFrozenColumns : public QTableView
{
    Q_OBJECT
public:
    explicit TFrozenColumns(TDBGrid *grid);

    // The grid columns (logical) that stay; they lead the grid's visual order.
    void setColumns(const QList<int> &gridColumns);
    QList<int> columns() const { return m_columns; }
    // Width the fixed columns take.
    int frozenWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncGeometry();
    void syncColumns();

    TDBGrid *m_grid;
    QList<int> m_columns;
};

// Sets the fixed columns of a grid (none: the overlay is removed). Returns the overlay.
TFrozenColumns *SetFrozenColumns(TDBGrid *grid, const QList<int> &gridColumns);
TFrozenColumns *FrozenColumnsOf(const TDBGrid *grid);

}
