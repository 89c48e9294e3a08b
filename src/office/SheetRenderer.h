#pragma once

#include "office/Workbook.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace tessaro::office {

// Draws a sheet as printed: column widths, row heights, merges, fonts, fills, borders,
// alignment, wrapping and shrinking, anchored pictures, page margins and paper size.
// One sheet pixel is one point at 96 dpi; widths in characters use the 7-pixel digit of the
// default font.
class SheetRenderer
{
public:
    SheetRenderer(const Workbook &workbook, const Sheet &sheet);

    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    double columnWidth(int column) const;  // pixels
    double rowHeight(int row) const;       // pixels
    QSizeF size() const;                   // the used area in pixels

    // Draws rows first..last at the painter's origin.
    void draw(QPainter &painter, int firstRow, int lastRow) const;

    // The whole used area as one image, `scale` pixels per sheet pixel, on white.
    QImage toImage(double scale = 1.0) const;

    // Prints to a PDF file on the sheet's paper with its margins, rows split over pages and the
    // used width scaled down to fit the page when wider.
    bool toPdf(const QString &path, QString *error) const;
    // The same on any paged device, a printer included: the sheet's paper, orientation and
    // margins are set on the device first.
    bool print(QPagedPaintDevice &device, QString *error) const;

private:
    double columnLeft(int column) const;
    double rowTop(int row) const;
    void drawCell(QPainter &painter, const Cell &cell, const QRectF &rect) const;

    const Workbook &m_book;
    const Sheet &m_sheet;
    int m_lastRow = 0, m_lastColumn = 0;
    QList<double> m_columnLeft;  // index c: left edge of column c (1-based), [last+1] = right edge
    QList<double> m_rowTop;
    QHash<quint64, int> m_mergeOf;  // every cell of a merge -> its index in the sheet's merges
};

}
