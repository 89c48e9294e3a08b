/*
 * TDBGrid, a QTableView over a DataSetModel with its own header, delegate, footer strip and search
 * bar, the two bars placed inside the view's margins. A filter predicate and a search text are
 * combined into one model filter. Sort markers from title clicks become model sort keys, and
 * footers are recomputed lazily from the model's visible rows. Refresh, filtering and sorting try
 * to keep the same source row current, falling back to the first row. Field columns map to grid
 * columns through fieldColumn and gridColumn, and grid rows to DataSet rows through the model's
 * view.
 */
#include "client/windows/grid/TDBGrid.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/GridSortMarkers.h"
#include "client/windows/grid/TGridDelegate.h"
#include "client/windows/grid/TGridFooter.h"
#include "client/windows/grid/TGridHeader.h"
#include "client/windows/grid/TGridSearchBar.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollBar>

#include <cstring>

namespace tessaro {

namespace {

// Only A to Z change. Bytes of multi-byte UTF-8 sequences fall outside that range, so Chinese text
// passes through unchanged.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `haystack` contains `needleLower` (already in lower case), ignoring ASCII letter case.
// Other characters (Chinese among them) compare exactly.
bool containsCaseless(QByteArrayView haystack, const QByteArray &needleLower)
{
    // A plain scan that tries every start and compares lowered bytes. An empty needle matches
    // anything, and "T-Shirt" contains "shirt" from offset 2.
    const qsizetype n = needleLower.size();
    if (n == 0)
        return true;
    if (haystack.size() < n)
        return false;
    const char first = needleLower.at(0);
    const char *data = haystack.data();
    // last is the final start that leaves room for all n bytes.
    const qsizetype last = haystack.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (asciiLower(data[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && asciiLower(data[i + k]) == needleLower.at(k))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// Lowers the search text once per search into the byte form containsCaseless expects for its
// needle.
QByteArray asciiLowerUtf8(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (char &c : bytes)
        c = asciiLower(c);
    return bytes;
}

// Null cells never match; Bool and Blob cells are never searched. Kinds other than Text compare
// their display text without case, as QString.
bool cellContains(const DataSet &ds, int row, int column, const QString &text, const QByteArray &needle)
{
    if (ds.isNull(row, column))
        return false;
    switch (ds.kind(column)) {
    case FieldKind::Text:
        return containsCaseless(ds.bytesView(row, column), needle);
    case FieldKind::Bool:
    case FieldKind::Blob:
        return false;
    default:
        return ds.displayText(row, column).contains(text, Qt::CaseInsensitive);
    }
}

}

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new DataSetModel(this))
    , m_header(new TGridHeader(this))
    , m_delegate(new TGridDelegate(this))
    , m_footer(new TGridFooter(this))
    , m_searchBar(new TGridSearchBar(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Both bars start hidden, so layoutBars reserves no room until one is shown.
    m_footer->hide();
    m_searchBar->hide();

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed 22-px rows. rowHeight() reads this value, and layoutBars uses it for the scroll range.
    rows->setDefaultSectionSize(22);
    rows->setMinimumSectionSize(12);
    rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setWordWrap(false);
    setTabKeyNavigation(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);

    connect(m_header, &TGridHeader::titleClicked, this, &TDBGrid::titleClicked);
    // The footer's columns follow the header sections, so resizing or moving a section only
    // repaints it.
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    // Each model change that can alter the visible rows or their values marks the footer texts
    // dirty.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::invalidateFooters);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TDBGrid::invalidateFooters);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TDBGrid::invalidateFooters);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TDBGrid::invalidateFooters);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TDBGrid::invalidateFooters);
}

TDBGrid::~TDBGrid() = default;

// ---- data

void TDBGrid::setDataSet(DataSet *dataSet)
{
    // Settings keyed by field index are cleared before the model switches, so none of them carry
    // over to the new data set's fields.
    m_filter = {};
    m_searchFilterText.clear();
    m_sortMarkers.clear();
    m_footers.clear();
    m_titleStyles.clear();
    m_editButtons.clear();
    m_twoLevelTitles = false;
    m_model->setDataSet(dataSet);
    m_header->updateHeight();
    invalidateFooters();
    updateGeometries();
}

void TDBGrid::refresh()
{
    // The current row is remembered as a source row, since grid rows can shift on refresh. If that
    // row is gone from the view, the first row becomes current; nothing moves when there was no
    // current row.
    const int current = currentSourceRow();
    const int column = std::max(0, currentIndex().column());
    m_model->refresh();
    if (current >= 0 && !locateSourceRow(current) && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, column));
    invalidateFooters();
}

int TDBGrid::sourceRow(int gridRow) const
{
    // Out-of-range grid rows give -1.
    if (gridRow < 0 || gridRow >= m_model->rowCount())
        return -1;
    return m_model->sourceRow(gridRow);
}

int TDBGrid::gridRowOf(int sourceRow) const
{
    // A negative result means the row is not in the view, which locateSourceRow treats as failure.
    return m_model->view().viewRow(sourceRow);
}

int TDBGrid::currentSourceRow() const
{
    return sourceRow(currentIndex().row());
}

bool TDBGrid::locateSourceRow(int sourceRow)
{
    const int row = gridRowOf(sourceRow);
    if (row < 0)
        return false;
    const int column = std::max(0, currentIndex().column());
    // Keeps the current column, clamped to the last model column.
    const QModelIndex index = m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

const RowList &TDBGrid::visibleRows() const
{
    return m_model->view().rows();
}

int TDBGrid::gridColumn(const QString &fieldName) const
{
    const DataSet *ds = dataSet();
    return ds ? gridColumn(ds->fieldIndex(fieldName)) : -1;
}

// ---- filter

void TDBGrid::setFilter(DataView::Predicate predicate)
{
    m_filter = std::move(predicate);
    applyFilter();
}

void TDBGrid::setSearchFilter(const QString &text)
{
    m_searchFilterText = text;
    applyFilter();
}

void TDBGrid::applyFilter()
{
    const int current = currentSourceRow();
    const int column = std::max(0, currentIndex().column());
    // With neither predicate nor search text, the model filter is removed.
    if (!m_filter && m_searchFilterText.isEmpty()) {
        m_model->setFilter({});
    } else {
        // Everything is captured by value. Later setFilter or setSearchFilter calls, or hidden or
        // moved columns, change the search only when applyFilter runs again.
        DataView::Predicate own = m_filter;
        const QString text = m_searchFilterText;
        const QByteArray needle = asciiLowerUtf8(text);
        const QList<int> columns = searchColumns();
        m_model->setFilter([own, text, needle, columns](const DataSet &ds, int row) {
            // A row must pass the own predicate first, then match the text in at least one
            // searched column.
            if (own && !own(ds, row))
                return false;
            if (text.isEmpty())
                return true;
            for (int column : columns) {
                if (cellContains(ds, row, column, text, needle))
                    return true;
            }
            return false;
        });
    }
    // Same restore rule as refresh: keep the current source row, otherwise take the first row.
    if (!(current >= 0 && locateSourceRow(current)) && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, std::min(column, m_model->columnCount() - 1)));
    invalidateFooters();
}

// ---- titles

void TDBGrid::setColumnTitle(int fieldColumn, const QString &title)
{
    // Only the first '|' splits the title. Each half is translated separately, and any later bars
    // stay inside the second half.
    const qsizetype bar = title.indexOf(u'|');
    const QString translated = bar < 0
        ? TranslateText(title)
        : TranslateText(title.left(bar)) + u'|' + TranslateText(title.mid(bar + 1));
    m_model->setCaption(fieldColumn, translated);
    // All titles are rescanned, so clearing the last two-level title turns the mode off. Header
    // height and geometry change only when the mode changes.
    bool twoLevels = false;
    for (int c = 0; c < m_model->columnCount() && !twoLevels; ++c)
        twoLevels = m_model->headerData(c, Qt::Horizontal).toString().contains(u'|');
    if (twoLevels != m_twoLevelTitles) {
        m_twoLevelTitles = twoLevels;
        m_header->updateHeight();
        updateGeometries();
    }
    m_header->viewport()->update();
}

QString TDBGrid::columnTitle(int gridColumn) const
{
    return m_model->headerData(gridColumn, Qt::Horizontal).toString();
}

void TDBGrid::setColumnTitleStyle(int fieldColumn, const QColor &colour, bool bold)
{
    // Keyed by field column; a column without an entry reads a default-constructed TitleStyle.
    m_titleStyles.insert(fieldColumn, TitleStyle{colour, bold});
    m_header->viewport()->update();
}

QColor TDBGrid::columnTitleColour(int fieldColumn) const
{
    return m_titleStyles.value(fieldColumn).colour;
}

bool TDBGrid::columnTitleBold(int fieldColumn) const
{
    return m_titleStyles.value(fieldColumn).bold;
}

bool TDBGrid::hasTwoLevelTitles() const
{
    return m_twoLevelTitles;
}

// ---- sort markers

void TDBGrid::setSortMarkers(const QList<SortKey> &markers)
{
    m_sortMarkers = markers;
    SortGridByMarkers();
}

void TDBGrid::titleClicked(int gridColumn, bool ctrl)
{
    // Clicks on grid columns that have no field are ignored.
    const int field = fieldColumn(gridColumn);
    if (field < 0)
        return;
    m_sortMarkers = applySortClick(m_sortMarkers, field, ctrl);
    SortGridByMarkers();
}

void TDBGrid::SortGridByMarkers()
{
    const int current = currentSourceRow();
    const int column = std::max(0, currentIndex().column());
    m_model->setSortKeys(m_sortMarkers);
    // Same restore rule as applyFilter; the header repaints its arrows and the footers are
    // recomputed on the next read.
    if (!(current >= 0 && locateSourceRow(current)) && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, std::min(column, m_model->columnCount() - 1)));
    m_header->viewport()->update();
    invalidateFooters();
    emit sortMarkersChanged();
}

// ---- footers

void TDBGrid::setFooter(int fieldColumn, FooterKind kind, const QString &text)
{
    // None removes the footer. The first other kind shows the strip, but removing every footer
    // does not hide it.
    if (kind == FooterKind::None)
        m_footers.remove(fieldColumn);
    else
        m_footers.insert(fieldColumn, FooterSpec{kind, text});
    if (!m_footers.isEmpty() && !m_footerVisible)
        setFooterVisible(true);
    invalidateFooters();
}

TDBGrid::FooterKind TDBGrid::footerKind(int fieldColumn) const
{
    return m_footers.value(fieldColumn).kind;
}

void TDBGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    // Re-laid out so layoutBars reserves or frees the footer's height.
    updateGeometries();
}

void TDBGrid::invalidateFooters()
{
    // Only marks the texts dirty and repaints; footerText recomputes them on its next call.
    m_footersDirty = true;
    m_footer->update();
}

std::optional<Currency> TDBGrid::visibleCurrencySum(int fieldColumn) const
{
    const DataSet *ds = dataSet();
    // Empty for a missing data set, an out-of-range or non-Currency field, or a stale view. The
    // sum covers only the rows the view shows.
    if (!ds || fieldColumn < 0 || fieldColumn >= ds->fieldCount() || ds->kind(fieldColumn) != FieldKind::Currency
        || m_model->view().isStale())
        return std::nullopt;
    return ds->sumCurrency(fieldColumn, &m_model->view().rows());
}

void TDBGrid::computeFooters() const
{
    // Marked clean before the stale check, so a stale view leaves every footer empty until the
    // next invalidation.
    m_footerTexts.clear();
    m_footersDirty = false;
    const DataSet *ds = dataSet();
    if (!ds || m_model->view().isStale())
        return;
    const RowList &rows = m_model->view().rows();
    for (auto it = m_footers.constBegin(); it != m_footers.constEnd(); ++it) {
        const int field = it.key();
        if (field < 0 || field >= ds->fieldCount())
            continue;
        QString text;
        switch (it->kind) {
        case FooterKind::None:
            break;
        case FooterKind::Text:
            text = TranslateText(it->text);
            break;
        case FooterKind::Count:
            text = QString::number(rows.size());
            break;
        case FooterKind::Sum: {
            const FieldDef &def = ds->field(field);
            switch (ds->kind(field)) {
            case FieldKind::Currency: {
                const std::optional<Currency> sum = ds->sumCurrency(field, &rows);
                // The field's scale is clamped to 0..4 decimals, so numeric(18,2) prints 4788.00.
                // "#" shows when sumCurrency gives no value.
                text = sum ? sum->toFixed(std::clamp(int(def.scale), 0, 4)) : QStringLiteral("#");
                break;
            }
            case FieldKind::Bool:
            case FieldKind::Int32:
            case FieldKind::Int64: {
                // Bool values are summed like integers; "#" shows when no sum is given.
                const std::optional<std::int64_t> sum = ds->sumInteger(field, &rows);
                text = sum ? QString::number(*sum) : QStringLiteral("#");
                break;
            }
            case FieldKind::Float64: {
                const double sum = ds->sumFloat64(field, &rows);
                // With no positive scale, up to 15 significant digits are shown.
                text = def.scale > 0 ? QString::number(sum, 'f', def.scale) : QString::number(sum, 'g', 15);
                break;
            }
            default:
                break;
            }
            break;
        }
        }
        // Every in-range footer field gets an entry, empty for Text without text, for None or for
        // kinds that cannot be summed.
        m_footerTexts.insert(field, text);
    }
}

QString TDBGrid::footerText(int gridColumn) const
{
    // A const call can recompute because the texts and the dirty flag are cached state.
    if (m_footersDirty)
        computeFooters();
    return m_footerTexts.value(fieldColumn(gridColumn));
}

// ---- edit buttons and hot keys

void TDBGrid::setEditButton(int fieldColumn, EditButtonHandler handler)
{
    // An empty handler removes the button.
    if (handler)
        m_editButtons.insert(fieldColumn, std::move(handler));
    else
        m_editButtons.remove(fieldColumn);
    viewport()->update();
}

bool TDBGrid::hasEditButton(int gridColumn) const
{
    return m_editButtons.contains(fieldColumn(gridColumn));
}

bool TDBGrid::isColumnReadOnly(int gridColumn) const
{
    // A read-only grid makes every column read-only; so does a missing data set or a column
    // without a field.
    if (m_readOnly)
        return true;
    const DataSet *ds = dataSet();
    const int field = fieldColumn(gridColumn);
    return !ds || field < 0 || ds->field(field).isReadOnly();
}

bool TDBGrid::clickEditButton(const QModelIndex &index)
{
    if (!index.isValid() || isColumnReadOnly(index.column()))
        return false;
    const auto it = m_editButtons.constFind(fieldColumn(index.column()));
    if (it == m_editButtons.constEnd())
        return false;
    // The handler is copied before the call, so a handler that replaces or removes its own entry
    // does not destroy the function that is running.
    const EditButtonHandler handler = *it;
    handler(this, index);
    return true;
}

bool TDBGrid::clickCurrentEditButton()
{
    return clickEditButton(currentIndex());
}

int TDBGrid::columnOfHotKey(const QString &hotKey) const
{
    if (hotKey.isEmpty())
        return -1;
    // "(F5)" is used as given; otherwise " F5 " is trimmed and wrapped to "(F5)". Titles are
    // compared with spaces removed, by suffix, in visual order, skipping hidden sections.
    const QString wanted = hotKey.startsWith(u'(') ? hotKey : QStringLiteral("(") + hotKey.trimmed() + u')';
    QString compact;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        compact = columnTitle(logical);
        compact.remove(u' ');
        if (compact.endsWith(wanted))
            return logical;
    }
    return -1;
}

bool TDBGrid::FocusGridColumnByHotKey(const QString &hotKey)
{
    const int column = columnOfHotKey(hotKey);
    if (column < 0)
        return false;
    setFocus(Qt::ShortcutFocusReason);
    // Keeps the current row (row 0 if none) and moves only the current column, leaving the
    // selection as it is. With no rows, it still takes focus and reports success.
    const int row = std::max(0, currentIndex().row());
    if (m_model->rowCount() > 0) {
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    return true;
}

// ---- cell styles

CellStyle TDBGrid::cellStyle(const QModelIndex &index, const QRect &rect) const
{
    CellStyle style;
    // The hook gets the source row and the field column, so it reads the data set directly
    // whatever the sort and filter.
    if (m_cellStyleHook && index.isValid())
        m_cellStyleHook(*this, sourceRow(index.row()), fieldColumn(index.column()), rect, style);
    return style;
}

// ---- state

void TDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setReadOnly(readOnly);
    // Re-enabling restores the same triggers the constructor sets.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    viewport()->update();
}

void TDBGrid::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

int TDBGrid::rowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

// ---- search bar

void TDBGrid::setSearchBarVisible(bool visible)
{
    // isVisible also depends on the grid being shown, while isHidden depends only on the bar. Both
    // must already match to skip, so a show request made before the grid is shown still lays out
    // the bar.
    if (m_searchBar->isVisible() == visible && m_searchBar->isHidden() == !visible)
        return;
    m_searchBar->setVisible(visible);
    updateGeometries();
}

bool TDBGrid::isSearchBarVisible() const
{
    // Uses isHidden so the answer does not depend on the grid itself being shown.
    return !m_searchBar->isHidden();
}

QList<int> TDBGrid::searchColumns() const
{
    QList<int> columns;
    const DataSet *ds = dataSet();
    if (!ds)
        return columns;
    // Visual order, skipping hidden sections and columns without a field.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        const int field = fieldColumn(logical);
        if (field >= 0)
            columns.append(field);
    }
    return columns;
}

bool TDBGrid::rowContains(int sourceRow, const QString &text) const
{
    const DataSet *ds = dataSet();
    // Works on a source row whether or not the current filter shows it.
    if (!ds || sourceRow < 0 || sourceRow >= ds->rowCount())
        return false;
    if (text.isEmpty())
        return true;
    const QByteArray needle = asciiLowerUtf8(text);
    for (int column : searchColumns()) {
        if (cellContains(*ds, sourceRow, column, text, needle))
            return true;
    }
    return false;
}

int TDBGrid::findRow(const QString &text, int fromRow, bool forward) const
{
    const DataSet *ds = dataSet();
    const int rows = m_model->rowCount();
    if (!ds || rows == 0 || text.isEmpty() || m_model->view().isStale())
        return -1;
    const QByteArray needle = asciiLowerUtf8(text);
    const QList<int> columns = searchColumns();
    // Visits each row once, wrapping from the clamped start and including it. With 5 rows and
    // start 3, a backward search visits 3, 2, 1, 0, 4. The result is a grid row.
    const int start = std::clamp(fromRow, 0, rows - 1);
    for (int i = 0; i < rows; ++i) {
        const int row = forward ? (start + i) % rows : (start - i + rows) % rows;
        const int source = m_model->sourceRow(row);
        for (int column : columns) {
            if (cellContains(*ds, source, column, text, needle))
                return row;
        }
    }
    return -1;
}

// ---- geometry and events

void TDBGrid::updateGeometries()
{
    // Stops nested calls from laying out again while a layout is running.
    if (m_inGeometryUpdate)
        return;
    m_inGeometryUpdate = true;
    QTableView::updateGeometries();
    layoutBars();
    m_inGeometryUpdate = false;
}

void TDBGrid::layoutBars()
{
    const int searchHeight = isSearchBarVisible() ? TGridSearchBar::BarHeight : 0;
    const int footerHeight = m_footerVisible ? TGridFooter::FooterHeight : 0;
    if (searchHeight == 0 && footerHeight == 0)
        return;
    // The base layout leaves room for the headers only; make room for the search bar above the
    // titles and the footer below the rows, then put the headers back beside the viewport.
    const QMargins base = viewportMargins();
    // The base layout's top margin is the header height and its left margin the row-header width;
    // the corner button and row header reuse both.
    const int headerHeight = m_header->isHidden() ? 0 : base.top();
    setViewportMargins(base.left(), headerHeight + searchHeight, base.right(), footerHeight);
    const QRect vg = viewport()->geometry();
    const int frame = frameWidth();
    if (!m_header->isHidden())
        m_header->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    QHeaderView *rows = verticalHeader();
    if (!rows->isHidden())
        rows->setGeometry(vg.left() - base.left(), vg.top(), base.left(), vg.height());
    for (QObject *child : children()) {
        // The corner button is found by its class name among the children.
        if (qstrcmp(child->metaObject()->className(), "QTableCornerButton") == 0)
            static_cast<QWidget *>(child)->setGeometry(vg.left() - base.left(), vg.top() - headerHeight, base.left(),
                                                       headerHeight);
    }
    if (searchHeight > 0)
        m_searchBar->setGeometry(frame, frame, vg.right() + 1 - frame, searchHeight);
    if (footerHeight > 0) {
        m_footer->setGeometry(frame, vg.bottom() + 1, vg.right() + 1 - frame, footerHeight);
        m_footer->raise();
    }

    // The scroll range was computed for the taller viewport: recompute it for the rows that fit.
    QScrollBar *bar = verticalScrollBar();
    const int rowCount = m_model->rowCount();
    const int height = std::max(1, rowHeight());
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        // A 220-px viewport with 22-px rows fits 10 rows, so 25 rows give range 0..15 and page
        // step 10.
        const int fitting = std::max(1, vg.height() / height);
        bar->setRange(0, std::max(0, rowCount - fitting));
        bar->setPageStep(fitting);
    } else {
        const qint64 total = qint64(rowCount) * height;
        bar->setRange(0, int(std::clamp<qint64>(total - vg.height(), 0, std::numeric_limits<int>::max())));
        bar->setPageStep(vg.height());
    }
    m_footer->update();
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Shift and keypad are ignored, so capitals and keypad digits still start a search.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    // Type-to-find applies only while keys cannot start editing, and only when the text begins
    // with a printable character.
    if (m_typeToFind && (m_readOnly || editTriggers() == QAbstractItemView::NoEditTriggers) && mods == Qt::NoModifier
        && !text.isEmpty() && text.at(0).isPrint()) {
        m_searchBar->startWith(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer's columns.
    if (dx != 0)
        m_footer->update();
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_editButtons.isEmpty()) {
        if (previous.isValid())
            update(previous);
        if (current.isValid())
            update(current);
    }
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    // Recorded before the base class moves the current index on the press.
    m_currentBeforePress = currentIndex();
    QTableView::mousePressEvent(event);
}

}
