/*
 * Writes xlsx print templates with libxlsxwriter: a document template laid out from a module's
 * printable fields, and a fixed label template. DocumentTemplateOf reads the fields from the
 * current module registry into a DocumentTemplateLayout. WriteDocumentTemplate turns that layout
 * into a sheet of 120 narrow columns holding brace placeholders for the title, the master fields
 * and the detail header, band and sum rows. Both writers create the workbook at a temporary path
 * beside the target and hand it to finish. If closing the workbook fails, finish removes the
 * temporary file and never touches the target.
 */
#include "client/workbook/DefaultTemplates.h"

#include "client/app/Modules.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "office/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>


namespace tessaro::workbook {

namespace {

// The sheet is a fine grid: every column has width 1, and each field spans several columns.
constexpr int GridColumns = 120;

// The page margins are given in points; the file stores inches.
void setMargins(lxw_worksheet *ws)
{
    // The argument order is left, right, top, bottom, e.g. the left margin is 8 pt, about 0.111
    // in.
    worksheet_set_margins(ws, 8 / 72.0, 1 / 72.0, 5 / 72.0, 8 / 72.0);
}

// The header and footer margins need the options form of libxlsxwriter.
void setHeaderFooterMargins(lxw_worksheet *ws)
{
    lxw_header_footer_options header{1 / 72.0, nullptr, nullptr, nullptr};
    lxw_header_footer_options footer{4 / 72.0, nullptr, nullptr, nullptr};
    // The empty strings give no header or footer text; only the margins change.
    worksheet_set_header_opt(ws, "", &header);
    worksheet_set_footer_opt(ws, "", &footer);
}

void mergeOrWrite(lxw_worksheet *ws, int row, int first, int last, const QString &text, lxw_format *format)
{
    // The UTF-8 buffer must outlive the call that reads its data.
    const QByteArray utf8 = text.toUtf8();
    // Only spans of more than one column are merged; a single column is written as a plain cell.
    if (last > first)
        worksheet_merge_range(ws, lxw_row_t(row), lxw_col_t(first), lxw_row_t(row), lxw_col_t(last), utf8.constData(), format);
    else
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(first), utf8.constData(), format);
}

// Blank cells of a merged span carry the span's format (borders on every cell).
void formatSpan(lxw_worksheet *ws, int row, int first, int last, lxw_format *format)
{
    // Starts after first, because mergeOrWrite has already written the first cell.
    for (int c = first + 1; c <= last; ++c)
        worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(c), format);
}

bool finish(lxw_workbook *book, const QString &tmp, const QString &path, QString *error)
{
    // Closing writes the file out. On failure, the library's message becomes the error and the
    // partial temporary file is removed.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        QFile::remove(tmp);
        return false;
    }
    QString why;
    // On a commit failure, commitTemporary's reason is passed on, and the temporary file is not
    // removed here.
    if (!office::commitTemporary(tmp, path, &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

}

DocumentTemplateLayout DocumentTemplateOf(const TModuleClass &module, bool smallPaper)
{
    DocumentTemplateLayout layout;
    layout.title = module.ModuleName;
    layout.smallPaper = smallPaper;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // Without a registry, the layout carries only the title and the paper choice.
    if (!registry)
        return layout;
    auto take = [&](int table, QList<TemplateField> &into) {
        for (const TModuleFieldClass *f : registry->moduleFields(module.ModuleNo, table)) {
            // Fields that are not printable or have no caption are skipped.
            if (!f->PrintFlag || f->FieldCaption.isEmpty())
                continue;
            TemplateField t;
            t.caption = f->FieldCaption;
            const QString type = f->FieldDataTypeCode.toLower();
            // Only tinyint, smallint and int count as integers (case-insensitive); every other
            // type, bigint included, is treated as text.
            t.integer = type == QLatin1String("tinyint") || type == QLatin1String("smallint") || type == QLatin1String("int");
            t.columnWidth = f->ColumnWidth;
            t.sum = f->SumFlag;
            into << t;
        }
    };
    take(1, layout.master);
    // Table 1 supplies the master fields, and table 2 supplies the detail fields only when the
    // module names a detail table.
    if (!module.DetailTableName.isEmpty())
        take(2, layout.detail);
    return layout;
}

bool WriteDocumentTemplate(const QString &path, const DocumentTemplateLayout &layout, QString *error)
{
    // The result of creating the parent directory is not checked; a missing directory shows up in
    // workbook_new instead.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = office::temporaryPathNextTo(path);
    lxw_workbook *book = workbook_new(QFile::encodeName(tmp).constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    setMargins(ws);
    setHeaderFooterMargins(ws);
    worksheet_set_paper(ws, 9);
    worksheet_set_column(ws, 0, GridColumns - 1, 1, nullptr);
    const bool small = layout.smallPaper;

    // Title.
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    format_set_font_size(title, 24);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_shrink(title);
    worksheet_set_row(ws, 0, 32, nullptr);
    // The title spans columns 0..30 on small paper and 0..59 otherwise, as "{0:" + title + "}".
    mergeOrWrite(ws, 0, 0, small ? 30 : 59, QStringLiteral("{0:") + layout.title + u'}', title);

    // Master block.
    lxw_format *label = workbook_add_format(book);
    format_set_text_wrap(label);
    format_set_align(label, LXW_ALIGN_RIGHT);
    format_set_align(label, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *valueText = workbook_add_format(book);
    format_set_bold(valueText);
    format_set_align(valueText, LXW_ALIGN_LEFT);
    format_set_align(valueText, LXW_ALIGN_VERTICAL_CENTER);
    // "@" keeps text values as text; integer values get no number format.
    format_set_num_format(valueText, "@");
    lxw_format *valueNumber = workbook_add_format(book);
    format_set_bold(valueNumber);
    format_set_align(valueNumber, LXW_ALIGN_LEFT);
    format_set_align(valueNumber, LXW_ALIGN_VERTICAL_CENTER);
    // Small paper holds one label and value pair per row (6 + 9 columns); otherwise two pairs (12
    // + 18 each, 60 columns). For example, large paper with i = 3 gives slot 1 and first 30, so
    // the label spans 30..41 and the value 42..59.
    const int perRow = small ? 1 : 2;
    const int labelColumns = small ? 6 : 12;
    const int valueColumns = small ? 9 : 18;
    // Row index 1 stays blank between the title and the master block.
    int row = 2;  // 0-based: row 3
    for (int i = 0; i < layout.master.size(); ++i) {
        const TemplateField &f = layout.master[i];
        const int slot = i % perRow;
        const int first = slot * (labelColumns + valueColumns);
        mergeOrWrite(ws, row, first, first + labelColumns - 1, QStringLiteral("{0:") + f.caption + QStringLiteral("}:"), label);
        mergeOrWrite(ws, row, first + labelColumns, first + labelColumns + valueColumns - 1,
                     QStringLiteral("{1:") + f.caption + u'}', f.integer ? valueNumber : valueText);
        // A row is finished after its last slot, or after the final field, so an odd count still
        // moves on.
        if (slot == perRow - 1 || i == layout.master.size() - 1)
            ++row;
    }

    // Detail block: header, band row and sum row.
    if (!layout.detail.isEmpty()) {
        // Leaves one blank row between the master and detail blocks.
        ++row;
        lxw_format *head = workbook_add_format(book);
        format_set_align(head, LXW_ALIGN_CENTER);
        format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(head);
        format_set_bottom(head, LXW_BORDER_THIN);
        lxw_format *band = workbook_add_format(book);
        format_set_num_format(band, "@");
        format_set_align(band, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(band, LXW_BORDER_HAIR);
        lxw_format *sumTop = workbook_add_format(book);
        format_set_top(sumTop, LXW_BORDER_THIN);
        lxw_format *sum = workbook_add_format(book);
        format_set_top(sum, LXW_BORDER_THIN);
        format_set_bold(sum);
        format_set_num_format(sum, "@");
        worksheet_set_row(ws, lxw_row_t(row), 40, nullptr);
        int column = 0;
        for (const TemplateField &f : layout.detail) {
            // One grid column per 10 width units, at least 1; small paper takes 6/10 of that. For
            // example, width 85 gives 8 columns, or 4 on small paper.
            int span = std::max(1, f.columnWidth / 10);
            if (small)
                span = std::max(1, span * 6 / 10);
            const int last = std::min(GridColumns - 1, column + span - 1);
            // Spans are cut at column 119. Once column reaches 120, last becomes smaller than
            // column, and every remaining field is dropped.
            if (column > last)
                break;
            mergeOrWrite(ws, row, column, last, QStringLiteral("{0:") + f.caption + u'}', head);
            formatSpan(ws, row, column, last, head);
            mergeOrWrite(ws, row + 1, column, last, QStringLiteral("{2:") + f.caption + u'}', band);
            formatSpan(ws, row + 1, column, last, band);
            if (f.sum) {
                mergeOrWrite(ws, row + 2, column, last, QStringLiteral("{1:") + f.caption + u'}', sum);
                formatSpan(ws, row + 2, column, last, sum);
            } else {
                // Fields without a sum still get blank cells with a top border, so the line above
                // the sum row runs unbroken.
                for (int c = column; c <= last; ++c)
                    worksheet_write_blank(ws, lxw_row_t(row + 2), lxw_col_t(c), sumTop);
            }
            column = last + 1;
        }
    }
    return finish(book, tmp, path, error);
}

bool WriteLabelTemplate(const QString &path, LabelKind kind, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = office::temporaryPathNextTo(path);
    lxw_workbook *book = workbook_new(QFile::encodeName(tmp).constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    setMargins(ws);
    setHeaderFooterMargins(ws);
    worksheet_set_paper(ws, 70);
    worksheet_set_column(ws, 0, 0, 16, nullptr);
    worksheet_set_column(ws, 1, 1, 2, nullptr);
    worksheet_set_column(ws, 2, 2, 16, nullptr);
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format *centred = workbook_add_format(book);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
    // The kind changes only the top-left placeholder and the merged code block across rows 2..5
    // and columns 0..2.
    const bool sku = kind == LabelKind::Sku;
    auto put = [&](int row, int column, const char *placeholder) {
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), placeholder, text);
    };
    put(1, 0, sku ? "{3:商品编号}" : "{3:SKU}");
    put(1, 2, "{3:商品名称}");
    worksheet_merge_range(ws, 2, 0, 5, 2, sku ? "{4:SKU}" : "{4:唯一码}", centred);
    put(6, 0, "{3:颜色名称}");
    put(6, 2, "{3:尺码名称}");
    return finish(book, tmp, path, error);
}

// Returns false and leaves kind unchanged for any other module code; kind is written only on a
// match.
bool LabelKindOfModule(const QString &moduleCode, LabelKind *kind)
{
    if (moduleCode == QLatin1String("frmGoodsSKU")) {
        *kind = LabelKind::Sku;
        return true;
    }
    if (moduleCode == QLatin1String("frmGoodsUniqueCode")) {
        *kind = LabelKind::UniqueCode;
        return true;
    }
    return false;
}

}
