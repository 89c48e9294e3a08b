/*
 * Draws each grid cell from the style the grid's cell-style hook gives, and paints and handles the
 * "…" edit button. paint asks the grid for the style, whether the column has a handler, whether
 * the cell is current and whether it is read-only. editorEvent runs the handler through the grid's
 * clickEditButton. paint and editorEvent both place the button with editButtonRect, so the button
 * that is hit is the one that is drawn.
 */
#include "client/windows/grid/TGridDelegate.h"

#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/grid/TDBGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace tessaro {

TGridDelegate::TGridDelegate(TDBGrid *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

QRect TGridDelegate::editButtonRect(const QRect &cellRect)
{
    // Cells narrower than EditButtonWidth get a button as wide as the cell. Example: a cell at x
    // 100 and width 80 gives x 162 and width 18, which ends on the cell's right edge, 179.
    const int w = std::min(EditButtonWidth, cellRect.width());
    return QRect(cellRect.right() - w + 1, cellRect.top(), w, cellRect.height());
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const CellStyle style = m_grid->cellStyle(index, option.rect);
    const bool selected = opt.state & QStyle::State_Selected;
    const bool withButton = m_grid->hasEditButton(index.column()) && index == m_grid->currentIndex()
        && !m_grid->isColumnReadOnly(index.column());

    // Background fill is skipped on selected cells so the selection highlight still shows.
    if (style.background.isValid() && !selected)
        painter->fillRect(option.rect, style.background);
    if (style.barWidth > 0 && style.barColour.isValid()) {
        const int w = std::min(style.barWidth, option.rect.width());
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), w, option.rect.height()), style.barColour);
    }
    // The style's own background brush is dropped so drawControl does not paint over the fill or
    // the bar drawn above.
    if (style.background.isValid() || style.barWidth > 0)
        opt.backgroundBrush = Qt::NoBrush;
    if (style.textColour.isValid()) {
        opt.palette.setColor(QPalette::Text, style.textColour);
        if (!selected)
            opt.palette.setColor(QPalette::HighlightedText, style.textColour);
    }
    // Bold is added to the font's own bold. Underline and italic replace the font's values, but
    // only when some style flag is set.
    if (style.bold || style.underline || style.italic) {
        opt.font.setBold(opt.font.bold() || style.bold);
        opt.font.setUnderline(style.underline);
        opt.font.setItalic(style.italic);
    }
    if (style.suppressText)
        opt.text.clear();
    // The text area is narrowed so the text stops before the button and the picture instead of
    // running under them.
    if (withButton)
        opt.rect.setRight(opt.rect.right() - EditButtonWidth);
    if (!style.picture.isNull())
        opt.rect.setRight(opt.rect.right() - style.picture.width());

    const QWidget *widget = option.widget;
    QStyle *s = widget ? widget->style() : QApplication::style();
    s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (!style.picture.isNull()) {
        // The picture sits just left of the button. Example: a cell whose right edge is 199, with
        // a button and a 16-pixel picture, puts the picture at 166–181 and the button at 182–199.
        const QRect right(option.rect.right() - (withButton ? EditButtonWidth : 0) - style.picture.width() + 1,
                          option.rect.top(), style.picture.width(), std::min(style.picture.height(), option.rect.height()));
        painter->drawPixmap(right.topLeft(), style.picture);
    }
    if (withButton) {
        QStyleOptionButton button;
        button.rect = editButtonRect(option.rect);
        button.text = QStringLiteral("…");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = option.palette;
        s->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only an editor the base delegate actually creates gets the property; a null result is
    // returned as it is.
    if (editor)
        editor->setProperty(OwnEscapeProperty, true);
    return editor;
}

bool TGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Only the release is handled, and only for columns where paint would draw the button.
    if (event->type() == QEvent::MouseButtonRelease && m_grid->hasEditButton(index.column())
        && !m_grid->isColumnReadOnly(index.column())) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Comparing with the index current before the press means the click that first makes a
        // cell current does not fire the handler.
        if (mouse->button() == Qt::LeftButton && index == m_grid->currentIndexBeforePress()
            && editButtonRect(option.rect).contains(mouse->position().toPoint())) {
            m_grid->clickEditButton(index);
            // The event is consumed so the base delegate does not also start editing on this
            // click.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}
