#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessaro::office {

// A rectangle of cells, 1-based and inclusive, as in "B2:D4".
struct CellRange
{
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    friend bool operator==(const CellRange &, const CellRange &) = default;
};

// "A1" <-> (row, column); "$" signs are accepted. Columns run to XFD (16384), rows to 1048576.
bool parseCellRef(QStringView ref, int *row, int *column);
std::optional<CellRange> parseRange(QStringView ref);
QString columnName(int column);
QString cellRef(int row, int column);
QString rangeRef(const CellRange &range);

enum class CellType { Empty, Number, String, Boolean, Error };

struct Cell
{
    int row = 0, column = 0;
    CellType type = CellType::Empty;
    QString value;  // the stored value: number text as written, string, "1"/"0", error code
    QString text;   // the display text after the cell's number format
    int style = 0;  // index into the workbook's cell formats
};

struct Font
{
    QString name;
    double size = 11;
    bool bold = false, italic = false, underline = false;
    QColor color;  // invalid: automatic (black)
};

struct Border
{
    int left = 0, right = 0, top = 0, bottom = 0;  // 0 none, 1 hair, 2 thin, 3 medium/thick, 4 double
};

struct CellFormat
{
    int numberFormat = 0;
    QString formatCode;  // empty for the built-in General
    int font = 0;
    QColor fill;         // invalid: no fill
    Border border;
    QString horizontal;  // "", "left", "center", "right", ...
    QString vertical;    // "", "top", "center", "bottom"
    bool wrap = false;
    bool shrink = false;
};

// A picture laid over the sheet, anchored to cells (0-based offsets are ignored).
struct SheetImage
{
    CellRange cells;
    QByteArray data;  // PNG or JPEG bytes
};

struct PageSetup
{
    // Margins in inches as the file stores them.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
    int paperSize = 9;  // the file's paper code: 9 A4, 70 A6, 11 A5, 1 Letter
    bool landscape = false;
};

struct Sheet
{
    QString name;
    QString part;       // package entry of the sheet, such as "xl/worksheets/sheet1.xml"
    QString dimension;  // as written in the file; may be missing or wrong
    int rowCount = 0;     // last row holding a cell
    int columnCount = 0;  // last column holding a cell
    QList<Cell> cells;  // ordered by row, then column; one cell per position
    QList<CellRange> merges;
    QHash<int, double> rowHeights;     // points, rows with a custom height
    QHash<int, double> columnWidths;   // characters, columns with a set width
    QList<SheetImage> images;
    PageSetup page;
    bool hidden = false;

    const Cell *cell(int row, int column) const;
    QString text(int row, int column) const;
    // The merged range whose top-left cell holds the value of (row, column), if any.
    std::optional<CellRange> mergeAt(int row, int column) const;
};

struct Workbook
{
    QList<Sheet> sheets;
    int activeSheet = 0;
    QList<Font> fonts;
    QList<CellFormat> formats;

    const Sheet *sheet(const QString &name) const;
};

struct ReadOptions
{
    // A sheet with more cells than this is refused rather than loaded (memory stays bounded).
    qint64 maxCells = 1'000'000;
    qint64 maxSharedStrings = 2'000'000;
    bool withImages = true;
};

struct ReadResult
{
    std::optional<Workbook> workbook;
    QString error;
    explicit operator bool() const { return workbook.has_value(); }
};

// Reads a workbook (.xlsx) from a file or from bytes. Never throws; every damaged or hostile
// input gives an error text.
ReadResult readWorkbook(const QString &path, const ReadOptions &options = {});
ReadResult readWorkbookData(const QByteArray &data, const ReadOptions &options = {});

// A number format code taken apart once, for formatting many cells.
struct NumberFormat
{
    enum Kind { General, Text, DateTime, Fixed } kind = General;
    bool date = false, time = false, seconds = false;  // DateTime parts
    int places = 0;                                    // Fixed: decimals
    bool grouping = false, percent = false;
    static NumberFormat parse(const QString &code);
    QString format(const QString &value) const;
};

// The display text of a number under a format code (the subset the engine knows: General,
// 0, 0.00, #,##0, #,##0.00, percentages, dates and times, "@").
QString formatNumber(const QString &value, const QString &formatCode);
// The format code of a built-in number format id ("" for General and unknown ids).
QString builtinFormatCode(int id);

}
