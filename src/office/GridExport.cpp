/*
 * Writes a Grid to an xlsx workbook with libxlsxwriter. writeGrid builds the workbook in a
 * temporary file next to the target and sets column widths. It then writes caption rows from each
 * column's "|"-separated title path and freezes them. Next it writes one sheet row per data row,
 * choosing the cell kind by value type. Finally it closes the workbook and commits the temporary
 * file to the target. Formats caches lxw_format objects by key so equal styles share one format,
 * and titleLevels fixes how many caption rows there are and so where data starts.
 */
#include "office/GridExport.h"

#include "office/ZipPackage.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <cstdio>

namespace tessaro::office {

namespace {

constexpr double PixelsPerCharacter = 6.23;

// Packs the color as 0xRRGGBB; alpha is dropped.
lxw_color_t rgb(const QColor &c) { return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue()); }

// The formats are created by and belong to the workbook, so the cache holds only borrowed pointers
// and must not be used after the workbook is closed.
struct Formats
{
    lxw_workbook *book = nullptr;
    QHash<QString, lxw_format *> cache;

    lxw_format *title(const QColor &fill, const QColor &font)
    {
        // The key joins the fill and font color names, with "" for an invalid color, so each color
        // pair gets exactly one format.
        const QString key = QStringLiteral("t%1%2").arg(fill.isValid() ? fill.name() : QString(), font.isValid() ? font.name() : QString());
        if (lxw_format *f = cache.value(key))
            return f;
        lxw_format *f = workbook_add_format(book);
        format_set_bold(f);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_text_wrap(f);
        if (fill.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(fill));
        }
        if (font.isValid())
            format_set_font_color(f, rgb(font));
        cache.insert(key, f);
        return f;
    }

    lxw_format *numeric(const QString &code)
    {
        // The "n" prefix keeps number-format keys apart from title keys, which start with "t".
        const QString key = u'n' + code;
        if (lxw_format *f = cache.value(key))
            return f;
        lxw_format *f = workbook_add_format(book);
        format_set_num_format(f, code.toUtf8().constData());
        cache.insert(key, f);
        return f;
    }
};

// "A|B|C" gives three segments; a title without "|" gives one, and an empty title gives one empty
// segment.
QStringList pathOf(const GridColumn &column)
{
    QStringList segs = column.title.split(u'|');
    return segs;
}

// Columns "A|X" and "A|Y" match at level 0, but "A" and "A|Y" do not, since "A" has no segment
// below level 0.
bool samePrefix(const QStringList &a, const QStringList &b, int level)
{
    if (a.size() <= level + 1 || b.size() <= level + 1)
        return false;  // the last segment of a path never merges sideways
    for (int i = 0; i <= level; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Writes a Currency exactly: as a number when the decimal text survives the file's number
// form, otherwise as text.
void writeCurrency(lxw_worksheet *ws, int row, int col, Currency value, int decimals, Formats &formats)
{
    // The stored value divided by Currency::Scale is printed with up to 16 significant digits and
    // parsed back; only an exact round trip lets the number cell through.
    const double d = double(value.raw()) / double(Currency::Scale);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16G", d);
    const auto back = Currency::parse(QString::fromLatin1(buf));
    // Decimals 0 gives "0" and 2 gives "0.00"; anything outside 0 to 4 gets "0.####".
    const QString code = decimals >= 0 && decimals <= 4
        ? (decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0'))
        : QStringLiteral("0.####");
    if (back && *back == value) {
        // With decimals -1 no format is passed, so the cell keeps the default number format.
        worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), d, decimals >= 0 ? formats.numeric(code) : nullptr);
    } else {
        // Never rounded: the text carries every stored place, at least `decimals` of them.
        const QString text = value.toString(std::clamp(decimals, 0, 4));
        // The "@" format marks the cell as text so the sheet does not reinterpret the digits.
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), formats.numeric(QStringLiteral("@")));
    }
}

} // namespace

// The deepest title path sets the count; a grid without columns still reports one level.
int titleLevels(const Grid &grid)
{
    int levels = 1;
    for (const GridColumn &c : grid.columns)
        levels = std::max(levels, int(pathOf(c).size()));
    return levels;
}

bool writeGrid(const QString &path, const Grid &grid, QString *error)
{
    // A failed close removes the temporary file and never touches path; only a successful close
    // reaches commitTemporary.
    const QString tmp = temporaryPathNextTo(path);
    lxw_workbook *book = workbook_new(QFile::encodeName(tmp).constData());
    if (!book) {
        *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    QString sheetName = grid.sheetName.isEmpty() ? QStringLiteral("Sheet1") : grid.sheetName;
    // Sheet names are cut to 31 characters, the longest the xlsx format allows.
    lxw_worksheet *ws = workbook_add_worksheet(book, sheetName.left(31).toUtf8().constData());
    if (!ws)
        ws = workbook_add_worksheet(book, nullptr);  // a name the format refuses falls back to Sheet1
    Formats formats{book, {}};
    const int levels = titleLevels(grid);
    const int columns = int(grid.columns.size());
    QList<QStringList> paths;
    for (const GridColumn &c : grid.columns)
        paths << pathOf(c);

    // Widths are set for hidden columns too; anything under one character is raised to 1.
    for (int c = 0; c < columns; ++c) {
        const GridColumn &col = grid.columns[c];
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(1.0, col.widthPixels / PixelsPerCharacter), nullptr);
    }
    // Upper levels: runs of columns sharing a prefix become one merged title.
    for (int level = 0; level < levels - 1; ++level) {
        // c jumps past each run, so each title is written once per level.
        for (int c = 0; c < columns;) {
            const QStringList &p = paths[c];
            // A path that ends at or above this level is left to the next loop, which writes its
            // last segment spanning down.
            if (p.size() <= level + 1) {
                ++c;
                continue;
            }
            int end = c;
            // Paths "A|X", "A|Y" and "B|Z" give one merged "A" over the first two columns and a
            // single cell "B".
            while (end + 1 < columns && samePrefix(p, paths[end + 1], level))
                ++end;
            // The first column's title color is used for the whole merged title.
            lxw_format *f = formats.title(grid.headerFill, grid.columns[c].titleColor);
            const QByteArray text = p[level].toUtf8();
            if (end > c)
                worksheet_merge_range(ws, lxw_row_t(level), lxw_col_t(c), lxw_row_t(level), lxw_col_t(end), text.constData(), f);
            else
                worksheet_write_string(ws, lxw_row_t(level), lxw_col_t(c), text.constData(), f);
            c = end + 1;
        }
    }
    // Last segment of each path: spans down to the last title row.
    for (int c = 0; c < columns; ++c) {
        const QStringList &p = paths[c];
        const int level = int(p.size()) - 1;
        lxw_format *f = formats.title(grid.headerFill, grid.columns[c].titleColor);
        const QByteArray text = p.last().toUtf8();
        // A shorter path merges down to the last caption row: with three levels, "Name" at level 0
        // spans rows 0 to 2.
        if (level < levels - 1)
            worksheet_merge_range(ws, lxw_row_t(level), lxw_col_t(c), lxw_row_t(levels - 1), lxw_col_t(c), text.constData(), f);
        else
            worksheet_write_string(ws, lxw_row_t(level), lxw_col_t(c), text.constData(), f);
    }
    // Freezing at row levels keeps every caption row in view while scrolling.
    worksheet_freeze_panes(ws, lxw_row_t(levels), 0);

    lxw_format *textFormat = formats.numeric(QStringLiteral("@"));
    lxw_format *dateFormat = formats.numeric(QStringLiteral("yyyy-mm-dd"));
    lxw_format *dateTimeFormat = formats.numeric(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // 1899-12-30 is the spreadsheet serial-date epoch, so 1900-01-01 becomes 2.
    const QDate epoch(1899, 12, 30);
    // Data starts right below the caption rows, which is why titleLevels must agree with the
    // caption loops.
    int row = levels;
    for (const QList<GridValue> &values : grid.rows) {
        // Values beyond the column count are ignored, and short rows leave their remaining cells
        // empty.
        for (int c = 0; c < columns && c < values.size(); ++c) {
            const GridColumn &col = grid.columns[c];
            if (col.hidden)
                continue;
            const GridValue &v = values[c];
            const auto r = lxw_row_t(row);
            const auto cc = lxw_col_t(c);
            if (const QString *s = std::get_if<QString>(&v)) {
                // Empty texts write no cell at all, as do monostate values, invalid dates and
                // invalid date-times.
                if (!s->isEmpty())
                    worksheet_write_string(ws, r, cc, s->toUtf8().constData(), textFormat);
            } else if (const qint64 *i = std::get_if<qint64>(&v)) {
                // A double cannot hold every integer of magnitude 2^53 or more exactly, so those
                // go out as text.
                if (qAbs(*i) < (qint64(1) << 53))
                    worksheet_write_number(ws, r, cc, double(*i), nullptr);
                else
                    worksheet_write_string(ws, r, cc, QByteArray::number(*i).constData(), textFormat);
            } else if (const Currency *m = std::get_if<Currency>(&v)) {
                writeCurrency(ws, row, c, *m, col.decimals, formats);
            } else if (const QDate *d = std::get_if<QDate>(&v)) {
                if (d->isValid())
                    worksheet_write_number(ws, r, cc, double(epoch.daysTo(*d)), dateFormat);
            } else if (const QDateTime *dt = std::get_if<QDateTime>(&v)) {
                if (dt->isValid()) {
                    // The time of day becomes a fraction of a day: 12:00 adds 0.5.
                    const double serial = double(epoch.daysTo(dt->date())) + dt->time().msecsSinceStartOfDay() / 86400000.0;
                    worksheet_write_number(ws, r, cc, serial, dateTimeFormat);
                }
            } else if (const bool *b = std::get_if<bool>(&v)) {
                worksheet_write_boolean(ws, r, cc, *b ? 1 : 0, nullptr);
            }
        }
        ++row;
    }
    // workbook_close writes the file and frees the workbook and its formats whether or not it
    // succeeds.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(rc)));
        QFile::remove(tmp);
        return false;
    }
    return commitTemporary(tmp, path, error);
}

bool writeImportTemplate(const QString &path, const QList<GridColumn> &columns, QString *error)
{
    Grid grid;
    grid.columns = columns;
    return writeGrid(path, grid, error);
}

}
