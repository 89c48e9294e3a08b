/*
 * Does the panel arithmetic on plain integers and rectangles, without touching any widget, so
 * every result can be reproduced by hand from the numbers passed in.
 */
#include "client/windows/controls/FieldControlLayout.h"

#include <algorithm>

namespace tessaro {

void AdvanceFieldCursor(FieldCursor &c, int inputWidth, int panelWidth, int panelHeight, bool flow, int rowHeight)
{
    // across is the full width of one field; for W 128 it is 268.
    const int across = FieldLayout::fieldAcross(inputWidth);
    if (flow) {
        // The 136 is the margin of 8 plus the caption of 128. For example, with left 400, W 128
        // and a panel 600 wide: 400 + 136 + 128 = 664 > 600, so a new row starts.
        if (c.left + 136 + inputWidth > panelWidth) {
            c.left = 0;
            c.top += rowHeight + 4;
        }
    } else {
        if (c.top + rowHeight + 4 > panelHeight)
            c.top = 0;
        else if (c.left > 0)
            c.left = (c.left / across - 1) * across;
        c.top += 4;
    }
    c.left += FieldLayout::Margin;
}

int EditPanelHeight(int fieldCount, int inputWidth, int panelWidth)
{
    // Forcing at least one column avoids dividing by zero when the panel is narrower than a single
    // field.
    const int columns = std::max(1, panelWidth / FieldLayout::fieldAcross(inputWidth));
    // For example, 7 fields in 2 columns give 3 + 1 = 4 rows and a height of 4 * 28 + 4 = 116.
    const int rows = fieldCount / columns + (fieldCount % columns ? 1 : 0);
    return rows * FieldLayout::RowStep + 4;
}

QRect SearchButtonRect(const QRect &lastInput, int panelWidth, int panelHeight)
{
    // Starting one unit to the right of the last input lets the button take the place of one more
    // input.
    FieldCursor c{lastInput.left() + FieldLayout::WidthUnit, lastInput.top()};
    AdvanceFieldCursor(c, FieldLayout::WidthUnit, panelWidth, panelHeight, true, FieldLayout::SearchRowHeight);
    return QRect(c.left + 32, c.top - 3, FieldLayout::SearchButtonWidth, FieldLayout::SearchButtonHeight);
}

QList<QRect> RearrangedSearchRects(const QList<QRect> &rects, const QList<bool> &visible, int panelWidth,
                                   int *panelHeight)
{
    const int cell = FieldLayout::SearchCell;
    const int step = FieldLayout::SearchRowStep;
    // Rounds the panel width down to whole cells; a width of 700 gives 536.
    int rowWidth = (panelWidth / cell) * cell;
    if (rowWidth == 0)
        rowWidth = cell;
    QList<QRect> out = rects;
    int x = 0;
    int rowTop = 0;
    int bottom = 0;
    for (int i = 0; i < rects.size(); ++i) {
        if (!visible.value(i))
            continue;
        const QRect r = rects[i];
        if (x + r.width() > rowWidth) {
            x = 0;
            rowTop += step;
        }
        // Keeps the control's offset inside its cell and moves it to the cell that x has reached.
        // For example, an input at 408 (408 mod 268 = 140) with x 268 goes to 140 + 268 = 408.
        const int left = r.left() % cell + (x / cell) * cell;
        x = std::max(x, left + r.width());
        const int rest = r.top() % step;
        // For example, top 31 has remainder 3 and becomes rowTop + 3, while top 25 has remainder
        // 25 and becomes rowTop − 3.
        const int top = rowTop + rest - (rest >= 15 ? step : 0);
        out[i] = QRect(left, top, r.width(), r.height());
        bottom = std::max(bottom, out[i].bottom() + 1);
    }
    // Only visible controls count toward the height.
    if (panelHeight)
        *panelHeight = bottom + 4;
    return out;
}

}
