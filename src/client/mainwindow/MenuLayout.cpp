/*
 * Lays out the menu button groups: CalcMenuWidth picks a margin and a group width from the parent
 * width, and ResizeMenuWidth moves each control's rectangle within groups of five using such a
 * margin and width.
 */
#include "client/mainwindow/MenuLayout.h"

#include <QtGlobal>

namespace tessaro {

bool CalcMenuWidth(int controlCount, int controlCountInGroup, int parentWidth, int &margin, int &itemWidth)
{
    itemWidth = 1;
    margin = 32;
    // Example: 20 controls in groups of 5 on 800 pixels gives 4 groups; the first pass gives
    // itemWidth 192, and 192/32 = 6, so the margin halves to 16; the next pass gives 196, and
    // 196/16 = 12 ends the loop.
    const int groups = controlCountInGroup > 0 ? controlCount / controlCountInGroup : 0;
    if (controlCountInGroup == 0 || groups == 0)
        return false;
    do {
        itemWidth = qMin(256, (parentWidth - margin) / groups);
        if (itemWidth / margin >= 8)
            break;
        margin /= 2;
    } while (margin > 1);
    return true;
}

void ResizeMenuWidth(QList<QRect> &geometry, int margin, int itemWidth)
{
    for (int i = 0; i < geometry.size(); ++i) {
        const int g = i / 5;
        QRect &r = geometry[i];
        switch (i % 5) {
        case 0:
            r.moveLeft(g * itemWidth + margin);
            break;
        case 1:
            r.moveLeft(geometry.at(i - 1).right() + 1);
            r.setWidth(margin / 4);
            break;
        case 2: {
            const int left = geometry.at(i - 1).right() + 1;
            r.moveLeft(left);
            // The name control stretches to the group's right end, at least 1 wide.
            r.setWidth(qMax(1, (g + 1) * itemWidth - left));
            break;
        }
        default:
            // Slots 3 and 4 both sit 24 pixels before the group's right end.
            r.moveLeft((g + 1) * itemWidth - 24);
            break;
        }
    }
}

}
