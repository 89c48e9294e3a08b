#pragma once

#include <QStyledItemDelegate>

namespace tessaro {

class TDBGrid;

// Paints the grid's cells: the cell style of the grid's hook (background, bar, text colour and
// style, picture) and the "…" edit button at the right end of the current cell of a column with
// an edit-button handler; a click on that button runs the handler.
class TGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int EditButtonWidth = 18;

    explicit TGridDelegate(TDBGrid *grid);

    // The edit button's rectangle in a cell.
    static QRect editButtonRect(const QRect &cellRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Cell editors keep Esc to cancel the edit instead of closing the window.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    TDBGrid *m_grid;
};

}
