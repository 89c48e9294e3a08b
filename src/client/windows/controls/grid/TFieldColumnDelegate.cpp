/*
 * A cell delegate that asks the grid's column field records how each cell behaves. readOnly defers
 * to IsGridFieldReadOnly for the column, and createEditor and editorEvent both use it to block
 * changes. initStyleOption centres only the cells of columns that have a field record.
 */
#include "client/windows/controls/grid/TFieldColumnDelegate.h"

#include "client/windows/controls/grid/GridColumns.h"

#include <QEvent>

namespace tessaro {

TFieldColumnDelegate::TFieldColumnDelegate(TDBGrid *grid)
    : TGridDelegate(grid)
    , m_grid(grid)
{
}

bool TFieldColumnDelegate::readOnly(const QModelIndex &index) const
{
    return IsGridFieldReadOnly(m_grid, index.column());
}

QWidget *TFieldColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    if (readOnly(index))
        return nullptr;
    return TGridDelegate::createEditor(parent, option, index);
}

void TFieldColumnDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base sets the style first, so the centred alignment set next overrides whatever
    // alignment it chose.
    TGridDelegate::initStyleOption(option, index);
    if (FieldOfGridColumn(m_grid, index.column()))
        option->displayAlignment = Qt::AlignCenter;
}

bool TFieldColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (readOnly(index)) {
        // Keep the grid's own handling of presses; refuse what would change the cell.
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            // True marks the event as handled, so the base never sees it and cannot toggle a check
            // box. In a read-only column without a field record this returns false, and the base
            // is not called either.
            return FieldOfGridColumn(m_grid, index.column()) != nullptr;
        default:
            break;
        }
    }
    return TGridDelegate::editorEvent(event, model, option, index);
}

}
