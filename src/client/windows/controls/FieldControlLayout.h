#pragma once

#include <QList>
#include <QRect>

namespace tessaro {

// The pixel arithmetic of generated panels, kept apart from the widgets so it can be checked on
// its own. Every row is 24 pixels high; a caption is 128 wide and the input follows 4 pixels
// after it; the input width W is a multiple of 128 chosen by the window (128 for search panels,
// 128 or 256 for edit panels); one field takes W + 140 pixels across (8 margin + 128 caption +
// 4 gap) and 28 down (24 + 4).
namespace FieldLayout {
inline constexpr int RowHeight = 24;
inline constexpr int RowStep = 28;
inline constexpr int CaptionWidth = 128;
inline constexpr int CaptionGap = 4;
inline constexpr int Margin = 8;
inline constexpr int WidthUnit = 128;
inline constexpr int SearchRowHeight = 32;     // the position step before the search button
inline constexpr int SearchButtonWidth = 112;
inline constexpr int SearchButtonHeight = 40;
inline constexpr int SearchCell = 268;         // the cell of search-panel re-arrangement
inline constexpr int SearchRowStep = 28;
constexpr int fieldAcross(int inputWidth) { return inputWidth + 140; }
}

// Where the next field goes: the running left and top of a panel being filled.
struct FieldCursor
{
    int left = 0;
    int top = 0;
};

// The position step before a field (left and top then name the caption's place).
// Flow mode (fields run left to right and wrap): when left + 136 + W passes the panel width a new
// row starts (left 0, top + rowHeight + 4). Column mode (fields run top to bottom): when
// top + rowHeight + 4 passes the panel height a new column starts (top 0, left stays where the
// previous field ended), otherwise left goes back to the start of the current column; then
// top + 4. In both modes left + 8.
void AdvanceFieldCursor(FieldCursor &cursor, int inputWidth, int panelWidth, int panelHeight, bool flow,
                        int rowHeight = FieldLayout::RowHeight);

// Height of an edit panel of `fieldCount` fields in column mode: columns = panel width div
// (W + 140) (at least 1), rows = fields / columns rounded up, height = rows * 28 + 4.
int EditPanelHeight(int fieldCount, int inputWidth, int panelWidth);

// The search button's place after the last input of a search panel: from (last input's left +
// 128, its top) one position step in flow mode with W 128 and row height 32, then 32 pixels right
// and 3 up; 112 x 40.
QRect SearchButtonRect(const QRect &lastInput, int panelWidth, int panelHeight);

// Re-arrangement of a search panel after inputs were shown or hidden: `rects` are the panel's
// controls in creation order, `visible` their own visibility. The usable row width is
// (panel width div 268) * 268 (268 when that is 0). For each visible control: when the running x
// plus its width passes the row width a new row starts (x 0, row top + 28); its left becomes
// (left mod 268) + (x div 268) * 268, x = max(x, left + width); its top becomes row top +
// (top mod 28), less 28 when that remainder is 15 or more. Hidden controls keep their place.
// Returns the new rectangles; `panelHeight` gets the lowest visible bottom + 4.
QList<QRect> RearrangedSearchRects(const QList<QRect> &rects, const QList<bool> &visible, int panelWidth,
                                   int *panelHeight = nullptr);

}
