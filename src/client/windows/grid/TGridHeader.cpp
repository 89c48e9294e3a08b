/*
 * Paints and drives the grid's column header on top of QHeaderView. Each section's title is split
 * at its first bar. When the grid has two-level titles, a section with a group paints its slice of
 * a band that spans the neighbouring visible sections of the same group, then its own lower cell,
 * sort marker and title. Sort keys, title weights, colours and the one- or two-row height all come
 * from the grid. The modifiers seen between mouse press and release decide the Ctrl flag of
 * titleClicked.
 */
#include "client/windows/grid/TGridHeader.h"

#include "client/windows/grid/TDBGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace tessaro {

TGridHeader::TGridHeader(TDBGrid *grid)
    : QHeaderView(Qt::Horizontal, grid)
    , m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    // QHeaderView emits sectionClicked from its release handling, so the lambda reads the
    // modifiers merged in mouseReleaseEvent before they are reset there.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { emit titleClicked(logical, m_pressModifiers.testFlag(Qt::ControlModifier)); });
}

void TGridHeader::splitTitle(const QString &title, QString &group, QString &lower)
{
    // Only the first bar splits the title: "A|B|C" gives group "A" and title "B|C"; a title
    // starting with a bar gives an empty group, which is treated as no group.
    const qsizetype bar = title.indexOf(u'|');
    if (bar < 0) {
        group.clear();
        lower = title;
    } else {
        group = title.left(bar);
        lower = title.mid(bar + 1);
    }
}

QString TGridHeader::groupOf(int logicalIndex) const
{
    // Without a model there are no titles, so every section counts as ungrouped and groupSpan
    // returns just the section itself.
    if (!model())
        return QString();
    QString group;
    QString lower;
    splitTitle(model()->headerData(logicalIndex, Qt::Horizontal).toString(), group, lower);
    return group;
}

void TGridHeader::groupSpan(int logicalIndex, int &firstVisual, int &lastVisual) const
{
    const QString group = groupOf(logicalIndex);
    firstVisual = lastVisual = visualIndex(logicalIndex);
    if (group.isEmpty())
        return;
    // Hidden sections are stepped over rather than ending the walk, so a hidden column between two
    // columns of one group does not split its band. Example: visual 0 "G|a", 1 hidden, 2 "G|b", 3
    // "H|c". For the section at visual 2 the walk goes left to 0 and stops right at 3, giving
    // 0..2.
    while (firstVisual > 0) {
        const int logical = this->logicalIndex(firstVisual - 1);
        if (isSectionHidden(logical)) {
            --firstVisual;
            continue;
        }
        if (groupOf(logical) != group)
            break;
        --firstVisual;
    }
    while (lastVisual + 1 < count()) {
        const int logical = this->logicalIndex(lastVisual + 1);
        if (isSectionHidden(logical)) {
            ++lastVisual;
            continue;
        }
        if (groupOf(logical) != group)
            break;
        ++lastVisual;
    }
    // Hidden sections at the ends do not belong to the band.
    while (firstVisual < lastVisual && isSectionHidden(this->logicalIndex(firstVisual)))
        ++firstVisual;
    while (lastVisual > firstVisual && isSectionHidden(this->logicalIndex(lastVisual)))
        --lastVisual;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The height depends only on whether the grid has two-level titles, not on this section's own
    // title, so ungrouped sections in a two-level header are also two rows tall.
    size.setHeight(m_grid->hasTwoLevelTitles() ? UpperRowHeight + LowerRowHeight : SingleRowHeight);
    return size;
}

void TGridHeader::updateHeight()
{
    // updateGeometry makes the layout ask sizeHint again; the viewport update repaints the
    // sections with the new split.
    updateGeometry();
    viewport()->update();
}

void TGridHeader::drawMarker(QPainter *painter, const QRect &rect, int logicalIndex, int &usedWidth) const
{
    usedWidth = 0;
    const int field = m_grid->fieldColumn(logicalIndex);
    // A column's position in the sort key list is its order number. Only the first key for the
    // field is used, and nothing is drawn when the section maps to no field.
    const QList<SortKey> &markers = m_grid->sortMarkers();
    int position = -1;
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i).column == field) {
            position = i;
            break;
        }
    }
    if (position < 0 || field < 0)
        return;
    const bool descending = markers.at(position).descending;
    const int size = 8;
    int right = rect.right() - 4;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The order number is drawn only when there is more than one sort key. It sits at the right
    // edge, and the arrow moves left past it.
    if (markers.size() > 1) {
        QFont small = painter->font();
        small.setPixelSize(9);
        small.setBold(true);
        painter->setFont(small);
        const QString number = QString::number(position + 1);
        const int w = QFontMetrics(small).horizontalAdvance(number) + 1;
        painter->setPen(QColor(0x30, 0x50, 0x90));
        painter->drawText(QRect(right - w + 1, rect.top(), w, rect.height()), Qt::AlignVCenter | Qt::AlignRight,
                          number);
        right -= w + 1;
    }
    const int cy = rect.center().y();
    QPainterPath arrow;
    // Descending draws a triangle with its flat side on top and its point down; ascending draws
    // the reverse. Both are 8 pixels wide, ending at `right`.
    if (descending) {
        arrow.moveTo(right - size, cy - size / 2 + 1);
        arrow.lineTo(right, cy - size / 2 + 1);
        arrow.lineTo(right - size / 2.0, cy + size / 2 + 1);
    } else {
        arrow.moveTo(right - size, cy + size / 2);
        arrow.lineTo(right, cy + size / 2);
        arrow.lineTo(right - size / 2.0, cy - size / 2);
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, QColor(0x30, 0x50, 0x90));
    painter->restore();
    // The width taken from the right edge, including 4 pixels of padding on each side. Example:
    // rect.right() 100 with a single key leaves right at 96, so the arrow starts at 88 and
    // usedWidth is 100 - 88 + 4 = 16.
    usedWidth = rect.right() - (right - size) + 4;
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    QString group;
    QString lower;
    splitTitle(model()->headerData(logicalIndex, Qt::Horizontal).toString(), group, lower);
    const bool twoLevels = m_grid->hasTwoLevelTitles();
    const int field = m_grid->fieldColumn(logicalIndex);

    QStyleOptionHeader base;
    initStyleOption(&base);
    base.text.clear();
    // The style's own indicator is turned off because drawMarker draws the grid's multi-key
    // markers instead.
    base.sortIndicator = QStyleOptionHeader::None;
    base.textAlignment = Qt::AlignCenter;

    painter->save();
    // Each grouped section draws the whole band, but the clip keeps only the part inside its own
    // rect, so the slices join into one band and its centred text stays in place.
    painter->setClipRect(rect);

    QRect lowerRect = rect;
    if (twoLevels && !group.isEmpty()) {
        // Upper band across the group's columns; every section paints its own slice.
        int firstVisual = 0;
        int lastVisual = 0;
        groupSpan(logicalIndex, firstVisual, lastVisual);
        // The band edges come from viewport positions of the first and last visual sections, so it
        // follows scrolling, moving and resizing.
        const int left = sectionViewportPosition(this->logicalIndex(firstVisual));
        const int lastLogical = this->logicalIndex(lastVisual);
        const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
        const QRect band(left, rect.top(), right - left, UpperRowHeight);
        QStyleOptionHeader bandOption = base;
        bandOption.rect = band;
        bandOption.section = logicalIndex;
        bandOption.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_HeaderSection, &bandOption, painter, this);
        painter->setPen(palette().color(QPalette::ButtonText));
        QFont bandFont = font();
        bandFont.setBold(true);
        painter->setFont(bandFont);
        painter->drawText(band.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                          painter->fontMetrics().elidedText(group, Qt::ElideRight, band.width() - 8));
        // The section's own cell takes the height left under the band. Ungrouped sections, or a
        // header with a single row, keep the full rect.
        lowerRect = QRect(rect.left(), rect.top() + UpperRowHeight, rect.width(), rect.height() - UpperRowHeight);
    }

    QStyleOptionHeader section = base;
    section.rect = lowerRect;
    section.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);

    int markerWidth = 0;
    drawMarker(painter, lowerRect, logicalIndex, markerWidth);

    QFont titleFont = font();
    titleFont.setBold(m_grid->columnTitleBold(field));
    painter->setFont(titleFont);
    const QColor colour = m_grid->columnTitleColour(field);
    painter->setPen(colour.isValid() ? colour : palette().color(QPalette::ButtonText));
    // The title is centred in the space left of the marker; std::max keeps the elide width from
    // going negative on very narrow columns.
    const QRect textRect = lowerRect.adjusted(3, 0, -3 - markerWidth, 0);
    painter->drawText(textRect, Qt::AlignCenter,
                      painter->fontMetrics().elidedText(lower, Qt::ElideRight, std::max(0, textRect.width())));
    painter->restore();
}

void TGridHeader::mousePressEvent(QMouseEvent *event)
{
    // Press stores the modifiers and release adds its own, so Ctrl held at either moment counts.
    // The value is cleared after the base class has emitted its click signals.
    m_pressModifiers = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressModifiers |= event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
    m_pressModifiers = Qt::NoModifier;
}

}
