/*
 * Turns what a TDBGrid shows into an office::Grid and writes it as a workbook. GridOfView first
 * builds one output column per header section in screen order, recording for each the dataset
 * column it reads and whether its cells are blanked. It then walks the grid's visible rows and
 * converts each cell through GridValueOf. ExportGrid asks for the target path, runs GridOfView
 * with a progress callback that pumps events on long grids, and hands the result to
 * office::writeGrid.
 */
#include "client/workbook/GridWorkbook.h"

#include "client/app/LoginState.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/controls/grid/GridColumns.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/workbook/WorkbookFiles.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QProgressDialog>

namespace tessaro::workbook {

namespace {

// Rows between two progress calls.
constexpr int ProgressStep = 2000;

// True only for a finance field the current employee may not see; a null field, meaning a grid
// column without a field record, is never masked.
bool isHiddenFinance(const TModuleFieldClass *field)
{
    return field && field->FinanceFieldFlag && !MaySeeField(*field);
}

}

office::GridValue GridValueOf(const DataSet &data, int row, int column)
{
    // A null cell becomes the empty value whatever the field's kind.
    if (data.isNull(row, column))
        return std::monostate{};
    switch (data.kind(column)) {
    case FieldKind::Bool:
        return data.boolValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64:
        return qint64(data.integerValue(row, column));
    case FieldKind::Currency:
        return data.currencyValue(row, column);
    case FieldKind::Float64:
        // A double column shows its display text; the text keeps what the grid shows.
        return data.displayText(row, column);
    // A value at exactly 00:00:00 is written as a date alone, and any other time keeps the
    // date-time, so a real midnight timestamp also loses its time part.
    case FieldKind::DateTime: {
        const QDateTime at = data.dateTimeValue(row, column);
        if (at.time() == QTime(0, 0))
            return at.date();
        return at;
    }
    case FieldKind::Text:
        return data.text(row, column);
    case FieldKind::Blob:
        return std::monostate{};
    }
    // Reached only for a kind not handled by the switch.
    return std::monostate{};
}

office::Grid GridOfView(const TDBGrid &grid, const std::function<bool(int, int)> &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    office::Grid out;
    const DataSet *data = grid.dataSet();
    if (!data)
        return out;
    // One entry per output column, in the same order as out.columns: the dataset column to read
    // and whether its values are blanked.
    struct Source
    {
        int fieldColumn;
        bool hidden;
    };
    QList<Source> sources;
    const QHeaderView *header = grid.horizontalHeader();
    const int count = grid.model() ? grid.model()->columnCount() : 0;
    // Walking by visual index makes the workbook follow the order the user dragged the columns
    // into; logicalIndex maps each position back to the grid column.
    for (int visual = 0; visual < count; ++visual) {
        const int gc = header->logicalIndex(visual);
        const int fc = grid.fieldColumn(gc);
        // Columns not bound to a dataset field are dropped.
        if (gc < 0 || fc < 0)
            continue;
        const TModuleFieldClass *field = FieldOfGridColumn(&grid, gc);
        const bool masked = isHiddenFinance(field);
        // A hidden column is kept only when it is a masked finance column, so its title still
        // appears while its cells stay empty.
        if (grid.isColumnHidden(gc) && !masked)
            continue;
        office::GridColumn column;
        column.title = grid.columnTitle(gc);
        // A hidden column has no usable on-screen width, so the field's default grid width is
        // used, or 80 pixels without a field.
        column.widthPixels = grid.isColumnHidden(gc) ? (field ? GridColumnWidth(*field) : 80) : grid.columnWidth(gc);
        column.titleColor = grid.columnTitleColour(fc);
        column.hidden = masked;
        // Places are set only for currency fields with a scale of at most 4 and a positive size.
        if (data->kind(fc) == FieldKind::Currency && data->field(fc).scale <= 4 && data->field(fc).size > 0)
            column.decimals = data->field(fc).scale;
        out.columns << column;
        sources << Source{fc, masked};
    }
    const RowList &rows = grid.visibleRows();
    const int total = int(rows.size());
    out.rows.reserve(total);
    for (int i = 0; i < total; ++i) {
        // Progress is reported at rows 0, 2000, 4000 and so on; a false return clears the rows
        // already built, so a cancelled result carries no partial data.
        if (progress && i % ProgressStep == 0 && !progress(i, total)) {
            out.rows.clear();
            if (cancelled)
                *cancelled = true;
            return out;
        }
        QList<office::GridValue> values;
        values.reserve(sources.size());
        for (const Source &s : sources)
            values << (s.hidden ? office::GridValue{} : GridValueOf(*data, rows[std::size_t(i)], s.fieldColumn));
        out.rows << std::move(values);
    }
    return out;
}

QString ExportGrid(QWidget *parent, const TDBGrid *grid, const QString &title)
{
    if (!grid || !grid->dataSet())
        return {};
    // An empty path means the user cancelled the save dialog.
    const QString path = ChooseSaveWorkbook(parent, title);
    if (path.isEmpty())
        return {};
    const int total = int(grid->visibleRows().size());
    // Long grids show their progress; short ones finish before a dialog would appear.
    std::unique_ptr<QProgressDialog> dialog;
    // The range ends at total + 1, so setting the value to total before saving does not reach the
    // maximum, where QProgressDialog resets and hides by default. For example, 5000 rows give a
    // range of 0 to 5001.
    if (total > ProgressStep) {
        dialog = std::make_unique<QProgressDialog>(TranslateText("导出"), TranslateText("取消"), 0, total + 1, parent);
        dialog->setWindowTitle(TranslateText("导出"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(500);
    }
    bool cancelled = false;
    // Without a dialog the callback always continues. With one, processEvents lets the Cancel
    // button be pressed between steps.
    office::Grid sheet = GridOfView(*grid, [&dialog](int done, int) {
        if (!dialog)
            return true;
        dialog->setValue(done);
        QApplication::processEvents();
        return !dialog->wasCanceled();
    }, &cancelled);
    if (cancelled)
        return {};
    if (dialog) {
        dialog->setLabelText(TranslateText("保存"));
        dialog->setValue(total);
        QApplication::processEvents();
    }
    QString error;
    if (!office::writeGrid(path, sheet, &error)) {
        // The window-modal progress dialog is closed before the error message, so it does not stay
        // over the message.
        dialog.reset();
        ShowErrorMessage(TranslateText("导出失败。") + loginState().LineBreak + QDir::toNativeSeparators(path), error);
        return {};
    }
    return path;
}

}
