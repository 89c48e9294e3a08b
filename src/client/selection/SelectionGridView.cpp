/*
 * A table view tuned for selection lists. The constructor fixes the row height, selection and
 * header behaviour. setSelectionModel binds a SelectionListModel and reapplies its column widths
 * on every reset. The key and double-click handlers turn Space, Enter, typed text and
 * double-clicks into ticking or the chosen and typedText signals, and pass everything else to
 * QTableView.
 */
#include "client/selection/SelectionGridView.h"

#include "client/selection/SelectionListModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tessaro {

SelectionGridView::SelectionGridView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is 24 px and cannot be resized, so scrolling never needs to measure rows.
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setMinimumWidth(40);
    horizontalHeader()->setFixedHeight(32);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Header clicks are passed on as titleClicked with the column index.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SelectionGridView::titleClicked);
}

void SelectionGridView::setSelectionModel(SelectionListModel *model)
{
    m_model = model;
    setModel(model);
    // A model reset can give the header its default sizes, so the model's widths are applied again
    // after each reset.
    connect(model, &QAbstractItemModel::modelReset, this, &SelectionGridView::applyColumnWidths);
    applyColumnWidths();
}

void SelectionGridView::applyColumnWidths()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, m_model->columnWidth(c));
}

int SelectionGridView::currentSourceRow() const
{
    return m_model ? m_model->sourceRow(currentIndex().row()) : -1;
}

bool SelectionGridView::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return false;
    // Keeps the current column where possible. With no current index (-1) it uses column 0, and it
    // is limited to the model's last column.
    const int column = std::max(0, currentIndex().column());
    const QModelIndex index = m_model->index(row, std::min(column, m_model->columnCount() - 1));
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void SelectionGridView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is removed, so keypad Enter and keypad digits count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Space is consumed while ticking is on, even when there is no current row.
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier && m_model && m_model->tickingEnabled()) {
        const int row = currentSourceRow();
        if (row >= 0)
            m_model->setTicked(row, !m_model->isTicked(row));
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        emit chosen();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        emit typedText(QStringLiteral("\b"));
        event->accept();
        return;
    }
    const QString text = event->text();
    // Shift is allowed, so capitals and shifted symbols reach the filter. Ctrl, Alt and Meta
    // combinations go to QTableView.
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        emit typedText(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SelectionGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click on the tick column does not choose; the default handling takes it.
    if (index.isValid() && !(m_model && m_model->isTickColumn(index.column()))) {
        setCurrentIndex(index);
        emit chosen();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

}
