/*
 * An overlay table view over a grid's left edge that shows only the fixed columns. It shares the
 * grid's model, selection model and delegate. The constructor wires scrolling, width and reset
 * signals, plus event filters on the grid and its viewport. setColumns runs syncColumns, which
 * hides or sizes columns and orders them, and then syncGeometry places the overlay.
 * SetFrozenColumns keeps at most one overlay per grid and finds it by object name.
 */
#include "client/windows/controls/grid/TFrozenColumns.h"

#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridHeader.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace tessaro {

TFrozenColumns::TFrozenColumns(TDBGrid *grid)
    : QTableView(grid)
    , m_grid(grid)
{
    // FrozenColumnsOf finds the overlay by this name, so renaming it breaks the lookup.
    setObjectName(QStringLiteral("tessaroFrozenColumns"));
    auto *header = new TGridHeader(grid);
    setHorizontalHeader(header);
    header->setSectionsMovable(false);
    // A click on a fixed column's title is forwarded to the grid's own titleClicked, so sorting
    // works from the overlay too.
    connect(header, &TGridHeader::titleClicked, grid, &TDBGrid::titleClicked);
    setModel(grid->model());
    // Sharing the selection model keeps the current row the same in both views.
    setSelectionModel(grid->selectionModel());
    setItemDelegate(grid->itemDelegate());
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    // The overlay has no scroll bars of its own. Its vertical position follows the grid through
    // the two-way link below; setValue emits only on a real change, so the link does not loop.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(grid->selectionBehavior());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Rows have the grid's fixed height, so overlay rows line up with the grid rows behind them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());

    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // Only the widths of fixed columns are copied. The overlay's width depends on them, so its
    // geometry is redone.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_columns.contains(logical)) {
            horizontalHeader()->resizeSection(logical, size);
            syncGeometry();
        }
    });
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { syncColumns(); });
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

// Hidden grid columns add nothing. For example, columns {0, 2} with widths 60 and 80, where column
// 2 is hidden, give 60.
int TFrozenColumns::frozenWidth() const
{
    int width = 0;
    for (int c : m_columns) {
        if (!m_grid->isColumnHidden(c))
            width += m_grid->columnWidth(c);
    }
    return width;
}

void TFrozenColumns::setColumns(const QList<int> &gridColumns)
{
    m_columns = gridColumns;
    syncColumns();
}

void TFrozenColumns::syncColumns()
{
    QHeaderView *mine = horizontalHeader();
    // Every column that is not fixed is hidden, and so is any fixed column the grid hides.
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool shown = m_columns.contains(c) && !m_grid->isColumnHidden(c);
        setColumnHidden(c, !shown);
        if (shown)
            mine->resizeSection(c, m_grid->columnWidth(c));
    }
    // Each fixed column moves to visual position i, so the overlay shows them in list order. For
    // example, {3, 1} puts column 3 first.
    for (int i = 0; i < m_columns.size(); ++i)
        mine->moveSection(mine->visualIndex(m_columns[i]), i);
    verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    // An empty list hides the overlay.
    setVisible(!m_columns.isEmpty());
    syncGeometry();
}

void TFrozenColumns::syncGeometry()
{
    if (m_columns.isEmpty())
        return;
    const QRect viewport = m_grid->viewport()->geometry();
    const int headerHeight = m_grid->horizontalHeader()->height();
    horizontalHeader()->setFixedHeight(headerHeight);
    // The overlay reaches up by the header height so its own header covers the grid's. For
    // example, a viewport top of 30 with a 30-pixel header gives top 0 and height viewport + 30.
    setGeometry(viewport.left(), viewport.top() - headerHeight, frozenWidth(), viewport.height() + headerHeight);
    // Raising the overlay keeps it above the grid's viewport after any re-layout.
    raise();
}

bool TFrozenColumns::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_grid || watched == m_grid->viewport())
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
        syncGeometry();
    // The event is still passed on, so the grid handles it as usual.
    return QTableView::eventFilter(watched, event);
}

TFrozenColumns *FrozenColumnsOf(const TDBGrid *grid)
{
    return grid ? grid->findChild<TFrozenColumns *>(QStringLiteral("tessaroFrozenColumns"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

TFrozenColumns *SetFrozenColumns(TDBGrid *grid, const QList<int> &gridColumns)
{
    if (!grid)
        return nullptr;
    TFrozenColumns *frozen = FrozenColumnsOf(grid);
    if (gridColumns.isEmpty()) {
        // Deleting null does nothing, so this also works when no overlay exists.
        delete frozen;
        return nullptr;
    }
    // An existing overlay is reused, so repeated calls do not stack overlays.
    if (!frozen)
        frozen = new TFrozenColumns(grid);
    frozen->setColumns(gridColumns);
    return frozen;
}

}
