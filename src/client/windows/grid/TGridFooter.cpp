/*
 * Paints the grid's footer strip as one bold cell under each visible column, aligned with the
 * grid's horizontal header. Each cell takes its text from the grid's footerText. The grid's footer
 * draw hook may paint a cell itself; otherwise the text is drawn, right-aligned for numeric
 * fields. Section positions come from the header in viewport coordinates and are shifted into the
 * footer's own coordinates.
 */
#include "client/windows/grid/TGridFooter.h"

#include "client/windows/grid/TDBGrid.h"
#include "client/windows/grid/TGridHeader.h"

#include <QHeaderView>
#include <QPainter>

namespace tessaro {

TGridFooter::TGridFooter(TDBGrid *grid)
    : QWidget(grid)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("gridFooter"));
    setAutoFillBackground(true);
}

QSize TGridFooter::sizeHint() const
{
    return QSize(100, FooterHeight);
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const QHeaderView *header = m_grid->horizontalHeader();
    // The offset turns viewport x into footer x. Example: a viewport 20 pixels right of the footer
    // moves a section at 50 to 70.
    const int offset = m_grid->viewport()->geometry().left() - geometry().left();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QColor grid = pal.color(QPalette::Mid);
    const DataSet *dataSet = m_grid->dataSet();
    // Sections are walked in visual order, so moved columns keep their footer under them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int x = header->sectionViewportPosition(logical) + offset;
        const int w = header->sectionSize(logical);
        // Sections entirely outside the footer's width are not painted.
        if (x + w < 0 || x > width())
            continue;
        const QRect cell(x, 0, w, height());
        p.setPen(grid);
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = m_grid->footerText(logical);
        const int field = m_grid->fieldColumn(logical);
        // The divider line is already drawn when the hook runs. The hook's field argument is -1
        // for a column with no field.
        if (m_grid->footerDrawHook() && m_grid->footerDrawHook()(&p, cell, field, text))
            continue;
        if (text.isEmpty())
            continue;
        Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
        if (dataSet && field >= 0) {
            switch (dataSet->kind(field)) {
            case FieldKind::Int32:
            case FieldKind::Int64:
            case FieldKind::Float64:
            case FieldKind::Currency:
                align = Qt::AlignVCenter | Qt::AlignRight;
                break;
            default:
                break;
            }
        }
        p.setPen(pal.color(QPalette::ButtonText));
        // Eliding from the left keeps the right end of the text, where a sum's last digits are,
        // inside the 4-pixel padding on each side.
        p.drawText(cell.adjusted(4, 0, -4, 0), align, p.fontMetrics().elidedText(text, Qt::ElideLeft, w - 8));
    }
    p.setPen(grid);
    p.drawLine(rect().topLeft(), rect().topRight());
}

}
