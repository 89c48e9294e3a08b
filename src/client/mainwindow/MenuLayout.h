#pragma once

#include <QList>
#include <QRect>

namespace tessaro {

// Width of the menu button groups: `controlCount` controls in groups of `controlCountInGroup`
// on a parent `parentWidth` wide. itemWidth starts at 1 and margin at 32; then
// itemWidth := (parentWidth - margin) / groups (at most 256) until itemWidth / margin is at least
// 8, halving the margin while it stays above 1. False when there are no groups.
bool CalcMenuWidth(int controlCount, int controlCountInGroup, int parentWidth, int &margin, int &itemWidth);

// Left edge and width of control i of the menu (groups of five: image, spacer, name, badge shape,
// badge label), from the previous control's right edge; `geometry` holds the current geometry of
// every control and is updated in place.
void ResizeMenuWidth(QList<QRect> &geometry, int margin, int itemWidth);

}
