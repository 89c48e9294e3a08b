/*
 * Builds a TDBGrid's columns from module field metadata and keeps that metadata next to the grid.
 * Two index spaces are used: dataset field columns (fc) and grid columns (gc), converted through
 * the grid. SetupModuleGrid sets read-only mode, the search bar and the font, then SetGridColumns
 * resets every column and adds each field through AddGridColumn in the given order, moving fixed
 * columns to the front and freezing them. A single TGridColumnFields child per grid maps each
 * field column to its field and read-only state, shows field hints as header tooltips, and answers
 * FieldOfGridColumn and IsGridFieldReadOnly.
 */
#include "client/windows/controls/grid/GridColumns.h"

#include "client/cache/UserColumnWidths.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/controls/grid/TFieldColumnDelegate.h"
#include "client/windows/controls/grid/TFrozenColumns.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/grid/TGridSearchBar.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"
#include "core/util/DateFormat.h"

#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

namespace tessaro {

namespace {

// Columns with this use type keep their edit button even when read-only, and their title is not
// greyed.
const QString StorageLocationUseType = QStringLiteral("StorageLocationCodeQuantity");

// One handler shared by every grid; the buttons installed by AddGridColumn look it up at click
// time, so a handler set later still reaches columns built earlier.
TDBGrid::EditButtonHandler &storageEditor()
{
    static TDBGrid::EditButtonHandler editor;
    return editor;
}

// Matches "date" and "datetime" in any case, e.g. "DateTime".
bool isDateField(const TModuleFieldClass &f)
{
    return f.FieldDataTypeCode.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0
        || f.FieldDataTypeCode.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0;
}

// The calendar opens at the cursor on the cell's date, or on today when the cell holds no valid
// date-time. The persistent index and QPointer make the callback write nothing if the grid is gone
// or the row was removed before a date is chosen; the date is written through the model as
// formatDate text.
void pickCellDate(TDBGrid *grid, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QPersistentModelIndex cell(index);
    QPointer<TDBGrid> target(grid);
    const QVariant current = index.data(Qt::EditRole);
    const QDate initial = current.toDateTime().isValid() ? current.toDateTime().date() : QDate::currentDate();
    ShowCalendarPicker(grid, QCursor::pos(), initial, [target, cell](QDate date) {
        if (target && cell.isValid())
            target->model()->setData(cell, formatDate(date), Qt::EditRole);
    });
}

}

// ---------------------------------------------------------------- TGridColumnFields

TGridColumnFields::TGridColumnFields(TDBGrid *grid)
    : QObject(grid)
{
    setObjectName(QStringLiteral("tessaroGridColumnFields"));
    // of() reuses an existing child, so the delegate and the header tooltip filter are installed
    // once per grid.
    grid->setItemDelegate(new TFieldColumnDelegate(grid));
    grid->horizontalHeader()->viewport()->installEventFilter(this);
}

// Returns the grid's direct child if there is one, else creates it; the grid owns it as its
// QObject parent. Null for a null grid.
TGridColumnFields *TGridColumnFields::of(TDBGrid *grid)
{
    if (!grid)
        return nullptr;
    if (auto *existing = grid->findChild<TGridColumnFields *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TGridColumnFields(grid);
}

// Never creates one; null for a grid that of() never set up.
const TGridColumnFields *TGridColumnFields::find(const TDBGrid *grid)
{
    return grid ? grid->findChild<TGridColumnFields *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TDBGrid *TGridColumnFields::grid() const
{
    // The parent is the grid given to the constructor, so the cast holds while the parent is
    // unchanged.
    return static_cast<TDBGrid *>(parent());
}

void TGridColumnFields::setField(int fieldColumn, const TModuleFieldClass *field, bool readOnly)
{
    // Keyed by field column; a repeated call for the same column replaces both the field and its
    // read-only state. Only the pointer is kept, so the metadata must outlive its use here.
    m_fields.insert(fieldColumn, field);
    if (readOnly)
        m_readOnly.insert(fieldColumn);
    else
        m_readOnly.remove(fieldColumn);
}

void TGridColumnFields::clear()
{
    m_fields.clear();
    m_readOnly.clear();
    m_fixed.clear();
}

bool TGridColumnFields::eventFilter(QObject *watched, QEvent *event)
{
    // Header position to grid column to field column to field; only a field with a non-empty hint
    // shows its translated hint and consumes the event, everything else returns false so the
    // header's own tooltip handling goes on.
    if (event->type() == QEvent::ToolTip && watched == grid()->horizontalHeader()->viewport()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int gridColumn = grid()->horizontalHeader()->logicalIndexAt(help->pos());
        const TModuleFieldClass *f = m_fields.value(grid()->fieldColumn(gridColumn));
        if (f && !f->Hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), TranslateText(f->Hint), grid()->horizontalHeader());
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- columns

int GridColumnWidth(const TModuleFieldClass &field)
{
    // A width the user chose beats the metadata; a result of 0 or below becomes 80, e.g.
    // ColumnWidth 0 with no user width gives 80, a user width of 150 gives 150.
    int width = field.ColumnWidth;
    if (const std::optional<int> user = cache::userColumnWidths().width(field.ModuleNo, field.TableNo, field.FieldName))
        width = *user;
    return width > 0 ? width : 80;
}

int AddGridColumn(TDBGrid *grid, const TModuleFieldClass &field, bool editable, const TDBGrid::EditButtonHandler &ellipsis)
{
    const DataSet *ds = grid ? grid->dataSet() : nullptr;
    // Returns -1, changing nothing, when the grid or its dataset is missing or the field is not
    // among the dataset's or grid's columns.
    if (!ds)
        return -1;
    const int fc = ds->fieldIndex(DatasetFieldName(field.FieldName));
    const int gc = fc < 0 ? -1 : grid->gridColumn(fc);
    if (gc < 0)
        return -1;
    grid->setColumnTitle(fc, field.FieldCaption);
    const bool readOnly = !editable || field.ReadOnlyFlag;
    QColor colour;
    // Read-only titles are grey, except storage-location ones; editable required ones are red;
    // other titles get a default-constructed colour.
    if (readOnly && field.FieldUseTypeCode != StorageLocationUseType)
        colour = QColor(Qt::gray);
    else if (!readOnly && field.RequiredFlag)
        colour = QColor(Qt::red);
    grid->setColumnTitleStyle(fc, colour, field.BoldFlag);
    int width = GridColumnWidth(field);
    // Without a user width the column widens to fit the title part after the last '|' plus 16
    // pixels, capped at 320 but never narrower than the metadata width; e.g. 80 with a 140-pixel
    // title gives 140, a 500-pixel title gives 320, and a metadata width of 400 stays 400.
    if (!cache::userColumnWidths().width(field.ModuleNo, field.TableNo, field.FieldName)) {
        // The title shows whole in every language (a longer translation widens the column), up to
        // a third of a wide screen; a width the user chose stays.
        QFont font = grid->horizontalHeader()->font();
        font.setBold(field.BoldFlag);
        const int needed = QFontMetrics(font).horizontalAdvance(grid->columnTitle(gc).section(u'|', -1)) + 16;
        width = std::max(width, std::min(needed, 320));
    }
    grid->setColumnWidth(gc, width);
    // Hidden unless both VisibleFlag and MaySeeField allow it; a sum footer is set only for a
    // visible column.
    const bool visible = field.VisibleFlag && MaySeeField(field);
    grid->setColumnHidden(gc, !visible);
    if (field.SumFlag && visible)
        grid->setFooter(fc, TDBGrid::FooterKind::Sum);
    // Editable date fields get the calendar button, editable "PopUpBox" fields the caller's
    // handler when one is given.
    if (!readOnly) {
        if (isDateField(field))
            grid->setEditButton(fc, pickCellDate);
        else if (field.ControlTypeCode == QLatin1String("PopUpBox") && ellipsis)
            grid->setEditButton(fc, ellipsis);
    }
    // Set after the buttons above, so for a storage-location field it replaces any of them and
    // also applies to read-only columns.
    if (field.FieldUseTypeCode == StorageLocationUseType) {
        grid->setEditButton(fc, [](TDBGrid *g, const QModelIndex &index) {
            if (storageEditor())
                storageEditor()(g, index);
        });
    }
    // The field is registered last, only once the column is known to exist.
    TGridColumnFields::of(grid)->setField(fc, &field, readOnly);
    return gc;
}

void SetGridColumns(TDBGrid *grid, const QList<const TModuleFieldClass *> &fields, bool editable,
                    const TDBGrid::EditButtonHandler &ellipsis)
{
    const DataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds)
        return;
    TGridColumnFields *columns = TGridColumnFields::of(grid);
    columns->clear();
    // Every footer and edit button of the dataset is cleared and every header section hidden, so
    // fields left out of the list end up hidden with no button or footer.
    for (int fc = 0; fc < ds->fieldCount(); ++fc) {
        grid->setFooter(fc, TDBGrid::FooterKind::None);
        grid->setEditButton(fc, {});
    }
    grid->setFooterVisible(false);
    QHeaderView *header = grid->horizontalHeader();
    for (int gc = 0; gc < header->count(); ++gc)
        header->setSectionHidden(gc, true);
    int visual = 0;
    QList<int> fixed;
    QList<int> fixedFields;
    for (const TModuleFieldClass *f : fields) {
        // Each added field goes to the next visual position in list order; skipped fields take no
        // position.
        const int gc = AddGridColumn(grid, *f, editable, ellipsis);
        if (gc < 0)
            continue;
        header->moveSection(header->visualIndex(gc), visual++);
        // Only visible columns can be fixed.
        if (f->ColumnFixFlag && !header->isSectionHidden(gc)) {
            fixed << gc;
            fixedFields << grid->fieldColumn(gc);
        }
    }
    // Fixed columns lead, in field order.
    for (int i = 0; i < fixed.size(); ++i)
        header->moveSection(header->visualIndex(fixed[i]), i);
    // The fixed set is kept as field columns, while SetFrozenColumns takes grid columns.
    columns->setFixed(fixedFields);
    SetFrozenColumns(grid, fixed);
}

void SetGridColumns(TDBGrid *grid, int moduleNo, int tableNo, bool editable, const TDBGrid::EditButtonHandler &ellipsis)
{
    QList<const TModuleFieldClass *> fields;
    // With no registry the list is empty, and SetGridColumns still resets and hides every column.
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, tableNo))
            fields << f;
    }
    SetGridColumns(grid, fields, editable, ellipsis);
}

void SetupModuleGrid(TDBGrid *grid, int moduleNo, int tableNo, bool editable)
{
    if (!grid)
        return;
    // Read-only mode, search bar and font are set before the columns are built.
    grid->setReadOnly(!editable);
    grid->setSearchBarVisible(true);
    ApplyGridFontSize(grid, moduleNo);
    SetGridColumns(grid, moduleNo, tableNo, editable);
}

const TModuleFieldClass *FieldOfGridColumn(const TDBGrid *grid, int gridColumn)
{
    const TGridColumnFields *columns = TGridColumnFields::find(grid);
    // Null when the grid was never set up through of(), or when the column has no registered
    // field.
    return columns ? columns->fieldOfColumn(grid->fieldColumn(gridColumn)) : nullptr;
}

bool IsGridFieldReadOnly(const TDBGrid *grid, int gridColumn)
{
    // A null grid or a column the grid itself marks read-only counts as read-only; with no
    // TGridColumnFields the answer is false.
    if (!grid || grid->isColumnReadOnly(gridColumn))
        return true;
    const TGridColumnFields *columns = TGridColumnFields::find(grid);
    return columns && columns->isReadOnly(grid->fieldColumn(gridColumn));
}

void MaskFinanceColumns(TDBGrid *grid, const QString &fieldNames, bool visible)
{
    if (!grid || !grid->dataSet())
        return;
    // Names are comma-separated and trimmed; names not in the dataset or grid are skipped.
    for (const QString &name : fieldNames.split(u',', Qt::SkipEmptyParts)) {
        const int fc = grid->dataSet()->fieldIndex(DatasetFieldName(name.trimmed()));
        const int gc = fc < 0 ? -1 : grid->gridColumn(fc);
        if (gc < 0)
            continue;
        // Hiding also drops the sum footer; showing unhides the column and restores the footer
        // only when its registered field has SumFlag.
        if (!visible) {
            grid->setColumnHidden(gc, true);
            grid->setFooter(fc, TDBGrid::FooterKind::None);
            continue;
        }
        grid->setColumnHidden(gc, false);
        const TModuleFieldClass *f = FieldOfGridColumn(grid, gc);
        if (f && f->SumFlag)
            grid->setFooter(fc, TDBGrid::FooterKind::Sum);
    }
}

void AssignGridColumnHotKeys(TDBGrid *grid, const TModuleClass &module)
{
    if (!grid || !grid->dataSet())
        return;
    const DataSet &ds = *grid->dataSet();
    // A name counts only when it is non-empty and present in the grid's dataset.
    auto has = [&](const QString &name) { return !name.isEmpty() && ds.fieldIndex(DatasetFieldName(name)) >= 0; };
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // The detail field of a master field: the detail field with that key name, else the name itself.
    auto detailOf = [&](const QString &masterField) {
        if (registry && !masterField.isEmpty()) {
            if (const TModuleFieldClass *f = registry->FindFieldByKeyFieldName(module.ModuleNo, 2, masterField))
                return f->FieldName;
        }
        return masterField;
    };
    QStringList columns;
    // Only the first matching layout applies: the quantity field, then the account field's detail
    // name, then the invoice columns; with none, no title changes.
    if (has(module.QuantityField)) {
        columns = {module.QuantityField, module.PriceField, module.DiscountRateField, QStringLiteral("PricePercentage"),
                   module.TaxRateField, module.AmountField, QStringLiteral("ProductionDate"),
                   QStringLiteral("ExpirationDate")};
    } else if (has(detailOf(module.AccountNoField))) {
        columns = {detailOf(module.AccountNoField), module.AccountPaymentAmountField,
                   detailOf(module.AccountPaymentHandlerNoField)};
    } else if (has(QStringLiteral("InvoiceTypeName"))) {
        columns = {QStringLiteral("InvoiceTypeName"), QStringLiteral("InvoiceCode"), QStringLiteral("InvoiceNo"),
                   QStringLiteral("InvoiceAmount"), QStringLiteral("InvoiceDate"),
                   QStringLiteral("InvoiceCheckResultTypeName")};
    }
    static const QStringList keys{QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F5"), QStringLiteral("F6"),
                                  QStringLiteral("F7"), QStringLiteral("F8"), QStringLiteral("F9"), QStringLiteral("F12")};
    // Keys go by position and at most eight are used; a column missing from the dataset or grid
    // skips its key without shifting the rest, e.g. a missing price column leaves F3 unused.
    for (int i = 0; i < columns.size() && i < keys.size(); ++i) {
        if (!has(columns[i]))
            continue;
        const int fc = ds.fieldIndex(DatasetFieldName(columns[i]));
        const int gc = grid->gridColumn(fc);
        if (gc < 0)
            continue;
        QString key = keys[i].trimmed();
        if (!key.startsWith(u'('))
            key = u'(' + key + u')';
        const QString title = grid->columnTitle(gc);
        // The key is appended as " (F2)" only when the title does not already end with it, so
        // repeated calls do not stack keys.
        if (!title.endsWith(key))
            grid->setColumnTitle(fc, title + u' ' + key);
    }
}

void ApplyGridFontSize(TDBGrid *grid, int moduleNo)
{
    if (!grid)
        return;
    bool ok = false;
    const int size = ReadModuleViewSetting(moduleNo, QStringLiteral("DBGridFontSize")).toInt(&ok);
    // Only a positive integer setting changes the font; a missing or non-numeric one leaves the
    // current font.
    if (!ok || size <= 0)
        return;
    QFont font = grid->font();
    font.setPointSize(size);
    grid->setFont(font);
}

namespace {

void changeFontSize(TDBGrid *grid, int moduleNo, int delta)
{
    if (!grid)
        return;
    QFont font = grid->font();
    // A font set by pixel size has no point size (below 0), so the base becomes 9; the result
    // never drops below 1, e.g. 9 - 1 gives 8, 1 - 1 stays 1.
    const int size = std::max(1, (font.pointSize() > 0 ? font.pointSize() : 9) + delta);
    font.setPointSize(size);
    grid->setFont(font);
    // The new size is saved, so ApplyGridFontSize uses it the next time this module's grid is set
    // up.
    WriteModuleViewSetting(moduleNo, QStringLiteral("DBGridFontSize"), QString::number(size));
}

}

void ControlAddFontSize(TDBGrid *grid, int moduleNo)
{
    changeFontSize(grid, moduleNo, +1);
}

void ControlDecreaseFontSize(TDBGrid *grid, int moduleNo)
{
    changeFontSize(grid, moduleNo, -1);
}

void setStorageLocationQuantityEditor(TDBGrid::EditButtonHandler editor)
{
    // Applies to all storage-location buttons, including ones already built; an empty handler
    // makes their clicks do nothing.
    storageEditor() = std::move(editor);
}

}
