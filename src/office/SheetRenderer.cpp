/*
 * Draws a parsed worksheet with QPainter onto an image, a PDF or any paged device. The constructor
 * fixes the drawn extent from the cell counts and images, precomputes each column's left edge and
 * each row's top edge in 96-dpi pixels, and indexes merged ranges by cell. draw paints a band of
 * rows from those tables; toImage draws all rows at once, while print splits rows into pages and
 * calls draw per page. The renderer keeps references to the workbook and sheet, so both must
 * outlive it.
 */
#include "office/SheetRenderer.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace tessaro::office {

namespace {

constexpr double DefaultColumnChars = 8.43;
constexpr double DefaultRowPoints = 15.0;
// Converts points to 96-dpi pixels: 15 pt gives 20 px.
constexpr double PixelsPerPoint = 96.0 / 72.0;

// Codes not listed here print on A4.
QPageSize::PageSizeId pageSizeOf(int paperCode)
{
    switch (paperCode) {
    case 1: return QPageSize::Letter;
    case 5: return QPageSize::Legal;
    case 8: return QPageSize::A3;
    case 11: return QPageSize::A5;
    case 13: return QPageSize::B5;
    case 70: return QPageSize::A6;
    default: return QPageSize::A4;
    }
}

QPen borderPen(int weight)
{
    QPen pen(Qt::black);
    // Weight 1 gives a half-pixel dotted line, 3 or more a 2 px line, anything else 1 px.
    pen.setWidthF(weight >= 3 ? 2.0 : weight == 1 ? 0.5 : 1.0);
    if (weight == 1)
        pen.setStyle(Qt::DotLine);
    return pen;
}

} // namespace

SheetRenderer::SheetRenderer(const Workbook &workbook, const Sheet &sheet) : m_book(workbook), m_sheet(sheet)
{
    // At least one row and one column are drawn even for an empty sheet, and images reaching past
    // the cells widen the extent.
    m_lastRow = std::max(sheet.rowCount, 1);
    m_lastColumn = std::max(sheet.columnCount, 1);
    for (const SheetImage &image : sheet.images) {
        m_lastRow = std::max(m_lastRow, image.cells.lastRow);
        m_lastColumn = std::max(m_lastColumn, image.cells.lastColumn);
    }
    // The tables are indexed from 1 with one extra entry, so columnLeft(last + 1) is the sheet's
    // right edge; entry 0 is unused.
    m_columnLeft.resize(m_lastColumn + 2);
    for (int c = 1; c <= m_lastColumn + 1; ++c)
        m_columnLeft[c] = c == 1 ? 0.0 : m_columnLeft[c - 1] + columnWidth(c - 1);
    for (qsizetype i = 0; i < sheet.merges.size(); ++i) {
        const CellRange &m = sheet.merges[i];
        // Merges larger than any sane print are not indexed cell by cell.
        if (qint64(m.lastRow - m.firstRow + 1) * (m.lastColumn - m.firstColumn + 1) > 100000)
            continue;
        for (int r = m.firstRow; r <= m.lastRow; ++r) {
            for (int c = m.firstColumn; c <= m.lastColumn; ++c)
                m_mergeOf.insert((quint64(r) << 20) | quint64(c), int(i));
        }
    }
    m_rowTop.resize(m_lastRow + 2);
    for (int r = 1; r <= m_lastRow + 1; ++r)
        m_rowTop[r] = r == 1 ? 0.0 : m_rowTop[r - 1] + rowHeight(r - 1);
}

double SheetRenderer::columnWidth(int column) const
{
    const double chars = m_sheet.columnWidths.value(column, DefaultColumnChars);
    if (chars <= 0)
        return 0;
    // Character widths become pixels as floor(chars * 7 + 5): 8.43 gives 64. A width of zero or
    // less hides the column.
    return std::floor(chars * 7.0 + 5.0);
}

double SheetRenderer::rowHeight(int row) const
{
    return m_sheet.rowHeights.value(row, DefaultRowPoints) * PixelsPerPoint;
}

// Clamping maps rows and columns outside the tables to the sheet's first or last edge instead of
// reading past them.
double SheetRenderer::columnLeft(int column) const { return m_columnLeft[std::clamp(column, 1, m_lastColumn + 1)]; }
double SheetRenderer::rowTop(int row) const { return m_rowTop[std::clamp(row, 1, m_lastRow + 1)]; }

QSizeF SheetRenderer::size() const { return {columnLeft(m_lastColumn + 1), rowTop(m_lastRow + 1)}; }

void SheetRenderer::drawCell(QPainter &painter, const Cell &cell, const QRectF &rect) const
{
    // An out-of-range style index falls back to a default CellFormat, and the same holds for the
    // font index below.
    const CellFormat format = cell.style >= 0 && cell.style < m_book.formats.size() ? m_book.formats[cell.style] : CellFormat();
    if (format.fill.isValid())
        painter.fillRect(rect, format.fill);
    const Border &b = format.border;
    if (b.top)
        painter.setPen(borderPen(b.top)), painter.drawLine(rect.topLeft(), rect.topRight());
    if (b.bottom)
        painter.setPen(borderPen(b.bottom)), painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (b.left)
        painter.setPen(borderPen(b.left)), painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (b.right)
        painter.setPen(borderPen(b.right)), painter.drawLine(rect.topRight(), rect.bottomRight());
    if (cell.text.isEmpty())
        return;
    const Font font = format.font >= 0 && format.font < m_book.fonts.size() ? m_book.fonts[format.font] : Font();
    QFont qfont(font.name.isEmpty() ? QStringLiteral("Sans Serif") : font.name);
    // Point sizes become pixel sizes, at least 1: an 11 pt font gives 15 px.
    qfont.setPixelSize(std::max(1, int(std::lround(font.size * PixelsPerPoint))));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    const QRectF inner = rect.adjusted(2, 1, -2, -1);
    int flags = 0;
    // A general or unset alignment puts numbers right and everything else left.
    if (format.horizontal == u"center" || format.horizontal == u"centerContinuous")
        flags |= Qt::AlignHCenter;
    else if (format.horizontal == u"right" || ((format.horizontal.isEmpty() || format.horizontal == u"general") && cell.type == CellType::Number))
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // An unset vertical alignment means bottom.
    if (format.vertical == u"top")
        flags |= Qt::AlignTop;
    else if (format.vertical == u"center")
        flags |= Qt::AlignVCenter;
    else
        flags |= Qt::AlignBottom;
    if (format.wrap)
        flags |= Qt::TextWordWrap;
    // Shrinking scales the pixel size by the ratio of available to needed width: 100 px of text in
    // 50 px halves the font.
    if (format.shrink && !format.wrap) {
        QFontMetricsF fm(qfont);
        const double w = fm.horizontalAdvance(cell.text);
        if (w > inner.width() && inner.width() > 0)
            qfont.setPixelSize(std::max(1, int(qfont.pixelSize() * inner.width() / w)));
    }
    painter.setFont(qfont);
    painter.setPen(font.color.isValid() ? font.color : QColor(Qt::black));
    // The clip is saved and restored so text cannot spill into neighbouring cells and later cells
    // draw unclipped.
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(inner, flags, cell.text);
    painter.restore();
}

void SheetRenderer::draw(QPainter &painter, int firstRow, int lastRow) const
{
    // Translating by the first row's top puts that row at the painter's origin, so each page
    // starts at its top edge.
    const double top = rowTop(firstRow);
    painter.save();
    painter.translate(0, -top);
    // Cells are ordered by row: start at the first one of the page.
    auto it = std::lower_bound(m_sheet.cells.cbegin(), m_sheet.cells.cend(), firstRow,
                               [](const Cell &c, int row) { return c.row < row; });
    // lower_bound needs m_sheet.cells sorted by row; the loop stops at the first cell past
    // lastRow.
    for (; it != m_sheet.cells.cend() && it->row <= lastRow; ++it) {
        const Cell &cell = *it;
        QRectF rect(columnLeft(cell.column), rowTop(cell.row), columnWidth(cell.column), rowHeight(cell.row));
        // Cells of merges skipped by the index, being too large, draw as plain cells.
        const auto found = m_mergeOf.constFind((quint64(cell.row) << 20) | quint64(cell.column));
        const std::optional<CellRange> merge = found != m_mergeOf.constEnd()
            ? std::optional<CellRange>(m_sheet.merges[*found])
            : std::nullopt;
        if (merge) {
            if (merge->firstRow != cell.row || merge->firstColumn != cell.column) {
                // A covered cell draws only its borders; the merge's first cell draws the text.
                Cell border = cell;
                border.text.clear();
                drawCell(painter, border, rect);
                continue;
            }
            // The merged rectangle is cut at lastRow so a merge crossing a page break ends at the
            // page's last row.
            rect = QRectF(QPointF(columnLeft(merge->firstColumn), rowTop(merge->firstRow)),
                          QPointF(columnLeft(merge->lastColumn + 1), rowTop(std::min(merge->lastRow, lastRow) + 1)));
        }
        drawCell(painter, cell, rect);
    }
    for (const SheetImage &image : m_sheet.images) {
        // An image is drawn on the page holding its first row, after the cells so it lies on top.
        if (image.cells.firstRow < firstRow || image.cells.firstRow > lastRow)
            continue;
        // Data that Qt cannot decode is skipped.
        const QImage picture = QImage::fromData(image.data);
        if (picture.isNull())
            continue;
        const QRectF rect(QPointF(columnLeft(image.cells.firstColumn), rowTop(image.cells.firstRow)),
                          QPointF(columnLeft(image.cells.lastColumn + 1), rowTop(image.cells.lastRow + 1)));
        painter.drawImage(rect, picture);
    }
    painter.restore();
}

QImage SheetRenderer::toImage(double scale) const
{
    // Scale 2 doubles both sides; the image is at least 1 by 1 pixel and starts white.
    const QSizeF s = size() * scale;
    QImage image(std::max(1, int(std::ceil(s.width()))), std::max(1, int(std::ceil(s.height()))), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    draw(painter, 1, m_lastRow);
    painter.end();
    return image;
}

bool SheetRenderer::toPdf(const QString &path, QString *error) const
{
    QPdfWriter writer(path);
    // At 96 dpi one device pixel equals one sheet pixel.
    writer.setResolution(96);
    writer.setCreator(QStringLiteral("Tessaro"));
    return print(writer, error);
}

bool SheetRenderer::print(QPagedPaintDevice &device, QString *error) const
{
    const PageSetup &page = m_sheet.page;
    device.setPageSize(QPageSize(pageSizeOf(page.paperSize)));
    device.setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(page.left, page.top, page.right, page.bottom), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(&device)) {
        *error = QStringLiteral("cannot print: the device does not start");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Sheet pixels are 1/96 inch; the device may have any resolution.
    const int dpi = device.logicalDpiX() > 0 ? device.logicalDpiX() : 96;
    const double toDevice = dpi / 96.0;
    const QRectF area = device.pageLayout().paintRectPixels(dpi);
    const double areaWidth = area.width() / toDevice, areaHeight = area.height() / toDevice;
    // A sheet wider than the printable area is scaled down to its width; a narrower one keeps
    // scale 1, and height is never fitted.
    const double fit = size().width() > areaWidth ? areaWidth / size().width() : 1.0;
    // The page height in sheet pixels grows as fit shrinks: fit 0.5 doubles the rows per page.
    const double pageHeight = areaHeight / fit;
    int first = 1;
    while (first <= m_lastRow) {
        int last = first;
        double used = rowHeight(first);
        // The first row of a page is always taken, so a row taller than the page gets a page of
        // its own.
        while (last < m_lastRow && used + rowHeight(last + 1) <= pageHeight)
            used += rowHeight(++last);
        // Pages after the first need newPage, since the device starts on a page when painting
        // begins.
        if (first > 1 && !device.newPage()) {
            *error = QStringLiteral("cannot print: no new page");
            return false;
        }
        painter.save();
        // One scale converts sheet pixels to device pixels and applies the width fit.
        painter.scale(toDevice * fit, toDevice * fit);
        draw(painter, first, last);
        painter.restore();
        first = last + 1;
    }
    painter.end();
    return true;
}

}
