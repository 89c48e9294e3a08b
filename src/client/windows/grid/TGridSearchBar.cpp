/*
 * Runs the grid's incremental search from a line edit. Edits either narrow the grid through its
 * search filter (when the filter box is checked) or move to the first matching row. Buttons and
 * keys step through the matches, wrapping around the rows. The event filter on the edit takes
 * Enter, F3, arrows and Escape before the edit sees them. Each search colours the edit and sets
 * the status label through showFound.
 */
#include "client/windows/grid/TGridSearchBar.h"

#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

TGridSearchBar::TGridSearchBar(TDBGrid *grid)
    : QWidget(grid)
    , m_grid(grid)
    , m_label(new QLabel(TranslateText("查找"), this))
    , m_edit(new QLineEdit(this))
    , m_previous(new QToolButton(this))
    , m_next(new QToolButton(this))
    , m_filter(new QCheckBox(TranslateText("筛选"), this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("gridSearchBar"));
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    m_edit->setClearButtonEnabled(true);
    m_edit->setObjectName(QStringLiteral("gridSearchText"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setAutoRaise(true);
    // The keys work in the search text only (see the event filter), so the tips name them
    // without claiming them for the whole window.
    m_previous->setToolTip(TranslateText("上一个") + QStringLiteral(": Shift+F3"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setAutoRaise(true);
    m_next->setToolTip(TranslateText("下一个") + QStringLiteral(": F3"));
    m_status->setMinimumWidth(60);
    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_filter);
    layout->addWidget(m_status);
    connect(m_edit, &QLineEdit::textEdited, this, &TGridSearchBar::textEdited);
    connect(m_previous, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(m_next, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(m_filter, &QCheckBox::toggled, this, &TGridSearchBar::filterToggled);
    m_edit->installEventFilter(this);
    // These properties are set on the edit for KeyDispatcher, naming the keys that the event
    // filter below handles itself.
    m_edit->setProperty(OwnEscapeProperty, true);
    m_edit->setProperty(OwnKeysProperty, QStringList{QStringLiteral("Enter"), QStringLiteral("F3"), QStringLiteral("Shift+F3"),
                                                     QStringLiteral("↑"), QStringLiteral("↓")});
}

QSize TGridSearchBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), BarHeight);
}

QString TGridSearchBar::text() const
{
    return m_edit->text();
}

void TGridSearchBar::showFound(bool found)
{
    // An empty search text is never shown as a miss, whatever `found` says.
    m_status->setText(found || m_edit->text().isEmpty() ? QString() : TranslateText("没有找到。"));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, found || m_edit->text().isEmpty() ? palette().color(QPalette::Base)
                                                                    : QColor(255, 220, 220));
    m_edit->setPalette(pal);
}

void TGridSearchBar::textEdited()
{
    // With the filter on, the grid shows only matching rows, so any remaining row counts as found
    // and the current row is not moved.
    if (m_filter->isChecked()) {
        m_grid->setSearchFilter(m_edit->text());
        showFound(m_grid->model()->rowCount() > 0);
        return;
    }
    if (m_edit->text().isEmpty()) {
        showFound(true);
        return;
    }
    // The search starts at the current row itself, not the one after it as findNext does, so a row
    // that still matches after another character is typed can stay current. With no current row
    // (-1) it starts at row 0.
    const int from = std::max(0, m_grid->currentIndex().row());
    const int row = m_grid->findRow(m_edit->text(), from, true);
    if (row >= 0)
        m_grid->locateSourceRow(m_grid->sourceRow(row));
    showFound(row >= 0);
}

bool TGridSearchBar::findNext(bool forward)
{
    if (m_edit->text().isEmpty())
        return false;
    const int rows = m_grid->model()->rowCount();
    if (rows == 0) {
        showFound(false);
        return false;
    }
    const int current = m_grid->currentIndex().row();
    // The start row wraps around. Example: with 10 rows and row 9 current, forward starts at 0;
    // with row 0 current, backward starts at 9. With no current row, both directions start at 0.
    const int from = current < 0 ? 0 : (forward ? (current + 1) % rows : (current - 1 + rows) % rows);
    const int row = m_grid->findRow(m_edit->text(), from, forward);
    if (row >= 0)
        m_grid->locateSourceRow(m_grid->sourceRow(row));
    showFound(row >= 0);
    return row >= 0;
}

void TGridSearchBar::filterToggled(bool on)
{
    // Unchecking passes an empty filter, so all rows return while the text stays in the edit.
    m_grid->setSearchFilter(on ? m_edit->text() : QString());
}

void TGridSearchBar::startWith(const QString &typed)
{
    m_grid->setSearchBarVisible(true);
    m_edit->setText(typed);
    m_edit->setFocus();
    // The cursor goes to the end without selecting, so the next typed character is appended rather
    // than replacing the text.
    m_edit->end(false);
    textEdited();
}

bool TGridSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            // Shift reverses Enter and F3; Up and Down ignore Shift.
            findNext(!shift);
            return true;
        case Qt::Key_Down:
            findNext(true);
            return true;
        case Qt::Key_Up:
            findNext(false);
            return true;
        case Qt::Key_Escape:
            // The filter is unchecked before the text is cleared, so filterToggled removes the
            // filter while the bar hides and focus goes back to the grid.
            m_filter->setChecked(false);
            m_edit->clear();
            showFound(true);
            m_grid->setSearchBarVisible(false);
            m_grid->setFocus();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}
