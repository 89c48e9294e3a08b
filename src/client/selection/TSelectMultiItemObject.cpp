/*
 * Runs the two-list chooser dialog, which moves rows between a source dataset and a chosen dataset
 * (both the caller's), reorders the chosen rows and checks required fields before accepting.
 * Construction first takes chosen rows out of the source by matching their text and integer
 * columns, then binds the grids, shapes their columns from the field list, and sizes and lays out
 * the dialog; layOut runs again on every resize. Each move appends a copy of the row to the other
 * dataset before removing it from its own, then refreshes both grids and places their current rows
 * again.
 */
#include "client/selection/TSelectMultiItemObject.h"

#include "client/cache/DataSetUtilities.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>

#include <algorithm>

namespace tessaro {

namespace {

// Default client height; the grids get this minus BottomHeight minus 96, so 408 pixels at this
// size.
constexpr int ClientHeight = 560;
constexpr int BottomHeight = 56;
// Top of both grids; their captions sit 28 pixels above it.
constexpr int ListTop = 64;
constexpr int ButtonWidth = 108;

// Moves row `from` of a dataset to position `to` (rows between shift).
void moveDataSetRow(DataSet &data, int from, int to)
{
    // Both positions are checked against the count before the removal, so `to` is a position in
    // the list without the moved row; moving row 2 to 1 takes row 2 out and inserts it back at 1.
    if (from == to || from < 0 || to < 0 || from >= data.rowCount() || to >= data.rowCount())
        return;
    // A one-row copy with the same fields holds the values while the row is out of `data`.
    DataSet row(data.fields());
    row.appendRowFrom(data, from);
    data.removeRow(from);
    const int at = data.insertRow(to);
    for (int c = 0; c < data.fieldCount(); ++c) {
        // Null cells are skipped, so they stay as insertRow made them.
        if (!row.isNull(0, c))
            cache::copyCell(row, 0, c, data, at, c);
    }
}

// Appends a row of one dataset to another: the whole row when the kinds match, else by name.
int appendCopy(const DataSet &from, int row, DataSet &to)
{
    // A negative index means the whole-row copy was not possible, and the row is copied column by
    // column instead.
    int at = to.appendRowFrom(from, row);
    if (at >= 0)
        return at;
    at = to.appendRow();
    for (int c = 0; c < from.fieldCount(); ++c) {
        const int t = to.fieldIndex(from.field(c).name);
        // Columns the target lacks are dropped, and null cells are left as appendRow made them.
        if (t >= 0 && !from.isNull(row, c))
            cache::copyCell(from, row, c, to, at, t);
    }
    return at;
}

// Key of a row for matching chosen rows: every text and integer column by name.
QString matchKey(const DataSet &data, int row, const QStringList &names)
{
    QStringList parts;
    for (const QString &n : names) {
        const int c = data.fieldIndex(n);
        parts << (c < 0 ? QString() : data.keyText(row, c));
    }
    // The 0x1f separator keeps the parts apart: ("A", "BC") gives "A\x1fBC" and ("AB", "C") gives
    // "AB\x1fC", so they never match; a missing column adds an empty part.
    return parts.join(QChar(0x1f));
}

bool isTextOrInteger(FieldKind kind)
{
    return kind == FieldKind::Text || kind == FieldKind::Int32 || kind == FieldKind::Int64;
}

}

MultiItemButtonLayout multiItemButtonLayout(int buttonCount, int listHeight)
{
    MultiItemButtonLayout l;
    // With no buttons the defaults are returned, which also keeps the divisions below from
    // dividing by zero.
    if (buttonCount <= 0)
        return l;
    while (l.height > 33 && buttonCount * l.height > listHeight)
        --l.height;
    // Example with 6 buttons over 408 pixels: 6 x 48 = 288 fits, gap = (408 - 288) / 6 = 20,
    // column = 288 + 5 x 20 = 388, top = 10. With 4 buttons the gap of 54 is clamped to 40. When
    // even 33-pixel buttons do not fit, the gap becomes 0 and top turns negative.
    l.gap = std::clamp((listHeight - buttonCount * l.height) / buttonCount, 0, 40);
    const int column = buttonCount * l.height + (buttonCount - 1) * l.gap;
    l.top = (listHeight - column) / 2;
    return l;
}

int multiItemClientWidth(const QList<const TModuleFieldClass *> &fields)
{
    int sum = 0;
    for (const TModuleFieldClass *f : fields) {
        if (f && f->VisibleFlag)
            sum += f->ColumnWidth;
    }
    // Null and hidden fields add nothing; two visible fields of 100 and 80 give 2 x 180 + 192 =
    // 552.
    return 2 * sum + 192;
}

TSelectMultiItemObject::TSelectMultiItemObject(const QString &title, DataSet &source, DataSet &selected, QMenu *sourceMenu,
                                               const QList<ExtraButton> &extraButtons, bool checkRequired,
                                               const QList<const TModuleFieldClass *> &fields, bool withAllButtons,
                                               QWidget *parent)
    : QDialog(parent)
    , m_source(source)
    , m_selected(selected)
    , m_fields(fields)
    , m_sourceGrid(new TDBGrid(this))
    , m_selectedGrid(new TDBGrid(this))
    , m_sourceLabel(new QLabel(TranslateText("数据源"), this))
    , m_selectedLabel(new QLabel(TranslateText("已选择的"), this))
    , m_ok(new QPushButton(QStringLiteral("OK (Ctrl+Enter)"), this))
    , m_checkRequired(new QCheckBox(this))
    , m_bottom(new QWidget(this))
{
    setWindowTitle(title);
    QFont captionFont = font();
    captionFont.setPointSize(12);
    m_sourceLabel->setFont(captionFont);
    m_selectedLabel->setFont(captionFont);
    m_sourceGrid->setObjectName(QStringLiteral("dbgSource"));
    m_selectedGrid->setObjectName(QStringLiteral("dbgSelected"));
    m_sourceGrid->setReadOnly(true);
    m_sourceGrid->setSearchBarVisible(true);
    // Chosen rows are edited where the field list has fields to edit (quantities of a component
    // list); the dataset's own read-only flags keep the other columns.
    const bool editable = std::any_of(fields.begin(), fields.end(), [](const TModuleFieldClass *f) { return f && f->EditFlag; });
    m_selectedGrid->setReadOnly(!editable);
    m_selectedGrid->setTypeToFind(false);
    if (sourceMenu) {
        m_sourceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The grid reports the point in viewport coordinates, so it is mapped to global ones
        // before the menu opens.
        connect(m_sourceGrid, &QWidget::customContextMenuRequested, this,
                [this, sourceMenu](const QPoint &at) { sourceMenu->popup(m_sourceGrid->viewport()->mapToGlobal(at)); });
    }
    m_checkRequired->setObjectName(QStringLiteral("ckbCheckRequired"));
    m_checkRequired->setChecked(checkRequired);
    // The box is never shown: it only carries the checkRequired flag that ButtonOKClick reads.
    m_checkRequired->setVisible(false);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setToolTip(m_ok->text());
    m_ok->setProperty("ImageIndex", 16);
    m_bottom->setObjectName(QStringLiteral("pnlBottom"));

    // The table's order is the top-to-bottom order of the button column, because layOut places
    // m_moveButtons in the order they are appended.
    struct Spec
    {
        const char *caption;
        const char *key;
        int image;
        void (TSelectMultiItemObject::*handler)();
        bool all;
    };
    const Spec specs[] = {
        {"添加全部", " (F2)", 92, &TSelectMultiItemObject::ButtonAddAllClick, true},
        {"添加", " (F4)", 92, &TSelectMultiItemObject::ButtonAddClick, false},
        {"删除", " (F5)", 88, &TSelectMultiItemObject::ButtonDeleteClick, false},
        {"删除全部", " (F12)", 88, &TSelectMultiItemObject::ButtonDeleteAllClick, true},
        {"上移", " (F8)", 104, &TSelectMultiItemObject::ButtonMoveUpClick, false},
        {"下移", " (F9)", 108, &TSelectMultiItemObject::ButtonMoveDownClick, false},
    };
    for (const Spec &s : specs) {
        // Rows marked `all` (add all, delete all) appear only with withAllButtons.
        if (s.all && !withAllButtons)
            continue;
        // The shortcut suffix begins with a space, which is what button() relies on to tell "添加"
        // from "添加全部".
        auto *b = new QPushButton(TranslateText(s.caption) + QString::fromLatin1(s.key), this);
        b->setProperty("ImageIndex", s.image);
        b->setAutoDefault(false);
        if (s.handler == &TSelectMultiItemObject::ButtonAddClick) {
            QFont bold = b->font();
            bold.setBold(true);
            b->setFont(bold);
        }
        connect(b, &QPushButton::clicked, this, s.handler);
        m_moveButtons.append(b);
    }
    for (const ExtraButton &extra : extraButtons) {
        auto *b = new QPushButton(extra.caption, m_bottom);
        b->setAutoDefault(false);
        if (extra.imageIndex >= 0)
            b->setProperty("ImageIndex", extra.imageIndex);
        // The callback is copied into the connection; an empty function makes the click do
        // nothing.
        const auto handler = extra.onClick;
        connect(b, &QPushButton::clicked, this, [this, handler] {
            if (handler)
                handler(*this);
        });
        m_extraButtons.append(b);
    }
    // OK lives on the bottom panel, so the geometry layOut gives it is relative to that panel.
    m_ok->setParent(m_bottom);
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TSelectMultiItemObject::ButtonOKClick);
    connect(m_sourceGrid, &QAbstractItemView::doubleClicked, this, &TSelectMultiItemObject::ButtonAddClick);

    // Runs before the grids are bound, so they never show rows that are about to be removed.
    removeSelectedFromSource();
    m_sourceGrid->setDataSet(&m_source);
    m_selectedGrid->setDataSet(&m_selected);
    setUpColumns(m_sourceGrid);
    setUpColumns(m_selectedGrid);
    for (TDBGrid *grid : {m_sourceGrid, m_selectedGrid}) {
        // Each grid with visible rows starts on its first row, so Add and Delete have a current
        // row at once.
        if (!grid->visibleRows().empty())
            grid->locateSourceRow(grid->sourceRow(0));
    }

    // Without a field list each source column counts 96 pixels: 3 columns give 2 x 96 x 3 + 192 =
    // 768; any width stays at least 480.
    const int width = m_fields.isEmpty() ? 2 * 96 * std::max(1, m_source.fieldCount()) + 192 : multiItemClientWidth(m_fields);
    resize(std::max(width, 480), ClientHeight);
    InitDialogForm(this);
    layOut();
}

TSelectMultiItemObject::~TSelectMultiItemObject()
{
    // Both grids are detached from the caller's datasets before the dialog's child grids are
    // destroyed.
    m_sourceGrid->setDataSet(nullptr);
    m_selectedGrid->setDataSet(nullptr);
}

void TSelectMultiItemObject::removeSelectedFromSource()
{
    if (m_selected.rowCount() == 0 || m_source.rowCount() == 0)
        return;
    // Only columns present under the same name in both datasets, and of text or integer kind in
    // both, take part in the match.
    QStringList names;
    for (int c = 0; c < m_source.fieldCount(); ++c) {
        const int s = m_selected.fieldIndex(m_source.field(c).name);
        if (isTextOrInteger(m_source.kind(c)) && s >= 0 && isTextOrInteger(m_selected.kind(s)))
            names << m_source.field(c).name;
    }
    if (names.isEmpty())
        return;
    QSet<QString> chosen;
    for (int r = 0; r < m_selected.rowCount(); ++r)
        chosen.insert(matchKey(m_selected, r, names));
    // Rows are collected first and removed in one call, because removing during the scan would
    // shift the numbers of the rows not yet checked.
    RowList doomed;
    for (int r = 0; r < m_source.rowCount(); ++r) {
        if (chosen.contains(matchKey(m_source, r, names)))
            doomed.push_back(r);
    }
    m_source.removeRows(doomed);
}

void TSelectMultiItemObject::setUpColumns(TDBGrid *grid)
{
    const DataSet *data = grid->dataSet();
    if (!data || m_fields.isEmpty())
        return;
    for (int c = 0; c < data->fieldCount(); ++c) {
        // A negative grid column means the field has no column in this grid, so it is skipped.
        const int column = grid->gridColumn(c);
        if (column < 0)
            continue;
        const auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const TModuleFieldClass *f) {
            return f && f->FieldName.compare(data->field(c).name, Qt::CaseInsensitive) == 0;
        });
        // Dataset columns without a field of the same name (compared case-insensitively), or with
        // a hidden one, are hidden.
        if (it == m_fields.end() || !(*it)->VisibleFlag) {
            grid->setColumnHidden(column, true);
            continue;
        }
        grid->setColumnTitle(c, (*it)->FieldCaption.isEmpty() ? (*it)->FieldName : (*it)->FieldCaption);
        grid->setColumnWidth(column, (*it)->ColumnWidth > 0 ? (*it)->ColumnWidth : 80);
    }
}

void TSelectMultiItemObject::layOut()
{
    const int panelWidth = width();
    const int panelHeight = height() - BottomHeight;
    const int listHeight = panelHeight - 96;
    // Each grid takes half the width less 72; at width 552 the grids are 204 wide at x 16 and x
    // 332, and the 108-wide buttons sit at x 222 in the strip between them.
    const int listWidth = panelWidth / 2 - 72;
    m_sourceLabel->setGeometry(16, ListTop - 28, listWidth, 24);
    m_selectedLabel->setGeometry(panelWidth - 16 - listWidth, ListTop - 28, listWidth, 24);
    m_sourceGrid->setGeometry(16, ListTop, listWidth, listHeight);
    m_selectedGrid->setGeometry(panelWidth - 16 - listWidth, ListTop, listWidth, listHeight);
    const MultiItemButtonLayout l = multiItemButtonLayout(int(m_moveButtons.size()), listHeight);
    int y = ListTop + l.top;
    for (QPushButton *b : std::as_const(m_moveButtons)) {
        b->setGeometry((panelWidth - ButtonWidth) / 2, y, ButtonWidth, l.height);
        y += l.height + l.gap;
    }
    m_bottom->setGeometry(0, panelHeight, panelWidth, BottomHeight);
    const int okWidth = 160;
    const int okLeft = (panelWidth - okWidth) / 2;
    m_ok->setGeometry(okLeft, 8, okWidth, 40);
    int right = okLeft - 16;
    // Extra buttons are placed right to left from OK's left edge, each at least 96 wide with 16
    // pixels between them, so the last one in the list sits next to OK.
    for (auto it = m_extraButtons.rbegin(); it != m_extraButtons.rend(); ++it) {
        const int w = std::max(96, (*it)->sizeHint().width());
        (*it)->setGeometry(right - w, 8, w, 40);
        right -= w + 16;
    }
}

void TSelectMultiItemObject::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

QPushButton *TSelectMultiItemObject::button(const QString &captionStart) const
{
    for (QPushButton *b : m_moveButtons) {
        // A move button must have the caption followed by a space, so "添加" finds "添加 (F4)" and not
        // "添加全部 (F2)"; captions are compared in their translated form.
        if (b->text().startsWith(captionStart + u' '))
            return b;
    }
    for (QPushButton *b : m_extraButtons) {
        if (b->text().startsWith(captionStart))
            return b;
    }
    return nullptr;
}

void TSelectMultiItemObject::refreshGrids()
{
    m_sourceGrid->refresh();
    m_selectedGrid->refresh();
}

void TSelectMultiItemObject::moveRow(DataSet &from, TDBGrid *fromGrid, int row, DataSet &to, TDBGrid *toGrid)
{
    // Without a valid current row nothing moves.
    if (row < 0 || row >= from.rowCount())
        return;
    // The grid position is taken before the removal so that the source grid's current row stays
    // where it was: removing the last of 5 visible rows from grid row 4 leaves 4 rows, and min(4,
    // 3) puts the current row on the new last one.
    const int gridRow = fromGrid->gridRowOf(row);
    const int at = appendCopy(from, row, to);
    from.removeRow(row);
    fromGrid->refresh();
    toGrid->refresh();
    // The copied row becomes current in the target grid.
    toGrid->locateSourceRow(at);
    const int rows = int(fromGrid->visibleRows().size());
    if (rows > 0)
        fromGrid->locateSourceRow(fromGrid->sourceRow(std::min(std::max(gridRow, 0), rows - 1)));
}

void TSelectMultiItemObject::ButtonAddClick()
{
    moveRow(m_source, m_sourceGrid, m_sourceGrid->currentSourceRow(), m_selected, m_selectedGrid);
}

void TSelectMultiItemObject::ButtonDeleteClick()
{
    moveRow(m_selected, m_selectedGrid, m_selectedGrid->currentSourceRow(), m_source, m_sourceGrid);
}

void TSelectMultiItemObject::ButtonAddAllClick()
{
    const RowList rows = m_source.allRows();
    for (int r : rows)
        appendCopy(m_source, r, m_selected);
    // Every row is copied before any is removed, and the removal is one call, so the row numbers
    // in `rows` stay valid throughout.
    m_source.removeRows(rows);
    refreshGrids();
}

void TSelectMultiItemObject::ButtonDeleteAllClick()
{
    const RowList rows = m_selected.allRows();
    for (int r : rows)
        appendCopy(m_selected, r, m_source);
    m_selected.removeRows(rows);
    refreshGrids();
}

void TSelectMultiItemObject::ButtonMoveUpClick()
{
    const int row = m_selectedGrid->currentSourceRow();
    // Nothing moves with fewer than two rows, on the first row, or with no current row; otherwise
    // the current row follows the moved one.
    if (m_selected.rowCount() < 2 || row <= 0)
        return;
    moveDataSetRow(m_selected, row, row - 1);
    m_selectedGrid->refresh();
    m_selectedGrid->locateSourceRow(row - 1);
}

void TSelectMultiItemObject::ButtonMoveDownClick()
{
    const int row = m_selectedGrid->currentSourceRow();
    if (m_selected.rowCount() < 2 || row < 0 || row >= m_selected.rowCount() - 1)
        return;
    moveDataSetRow(m_selected, row, row + 1);
    m_selectedGrid->refresh();
    m_selectedGrid->locateSourceRow(row + 1);
}

QString TSelectMultiItemObject::checkRequiredFields()
{
    for (const TModuleFieldClass *f : std::as_const(m_fields)) {
        if (!f || !f->RequiredFlag)
            continue;
        // A reference is filled when each of its key columns is; an integer key 0 is empty.
        QStringList columns;
        // A reference with key columns is checked on each column of its comma-separated
        // KeyFieldName, which are trimmed below, so "UnitID, UnitNo" checks "UnitID" and "UnitNo";
        // other fields are checked on their own column.
        if (f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty())
            columns = f->KeyFieldName.split(u',', Qt::SkipEmptyParts);
        else
            columns = {f->FieldName};
        for (int r = 0; r < m_selected.rowCount(); ++r) {
            for (const QString &name : std::as_const(columns)) {
                const int c = m_selected.fieldIndex(name.trimmed());
                // Columns the chosen dataset lacks are not checked.
                if (c < 0)
                    continue;
                const bool empty = m_selected.isNull(r, c)
                    || (m_selected.kind(c) == FieldKind::Text && m_selected.text(r, c).trimmed().isEmpty())
                    || (f->RefModuleNo > 0 && (m_selected.kind(c) == FieldKind::Int32 || m_selected.kind(c) == FieldKind::Int64)
                        && m_selected.integerValue(r, c) == 0);
                if (!empty)
                    continue;
                // The cell made current is the field's shown column when the dataset has it, else
                // the empty key column; the search runs by field, then row, then column, and stops
                // at the first empty cell.
                const int shown = m_selected.fieldIndex(f->FieldName);
                const int gridColumn = m_selectedGrid->gridColumn(shown >= 0 ? shown : c);
                m_selectedGrid->locateSourceRow(r);
                if (gridColumn >= 0)
                    m_selectedGrid->setCurrentIndex(m_selectedGrid->model()->index(m_selectedGrid->gridRowOf(r), gridColumn));
                m_selectedGrid->setFocus(Qt::OtherFocusReason);
                return QStringLiteral("【") + TranslateText(f->FieldCaption.isEmpty() ? f->FieldName : f->FieldCaption)
                    + QStringLiteral("】: ") + TranslateText("此项是必填项。");
            }
        }
    }
    return QString();
}

void TSelectMultiItemObject::ButtonOKClick()
{
    if (m_checkRequired->isChecked()) {
        const QString error = checkRequiredFields();
        // On a failed check the dialog stays open and shows the message; OK accepts only with no
        // error or with checking off.
        if (!error.isEmpty()) {
            ShowHintMessage(error);
            return;
        }
    }
    accept();
}

bool SelectMultiItems(const QString &title, DataSet &source, DataSet &selected, QMenu *sourceMenu,
                      const QList<TSelectMultiItemObject::ExtraButton> &extraButtons, bool checkRequired,
                      const QList<const TModuleFieldClass *> &fields, bool withAllButtons)
{
    // The dialog has no parent and lives only for the modal run; the rows moved stay in the
    // caller's datasets either way.
    TSelectMultiItemObject chooser(title, source, selected, sourceMenu, extraButtons, checkRequired, fields, withAllButtons);
    return chooser.exec() == QDialog::Accepted;
}

}
