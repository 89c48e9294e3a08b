// The pixel arithmetic of generated panels.
#include "client/windows/controls/FieldControlLayout.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Caption places of `count` fields in a panel, by the position step alone (W added per field).
QList<FieldCursor> captionPlaces(int count, int inputWidth, int panelWidth, int panelHeight, bool flow)
{
    QList<FieldCursor> out;
    FieldCursor c;
    for (int i = 0; i < count; ++i) {
        AdvanceFieldCursor(c, inputWidth, panelWidth, panelHeight, flow);
        out << c;
        c.left += FieldLayout::CaptionWidth + FieldLayout::CaptionGap + inputWidth;
        if (!flow)
            c.top += FieldLayout::RowHeight;
    }
    return out;
}

}

TEST(FieldControlLayout, FlowModeWrapsWhenTheNextFieldPassesThePanelWidth)
{
    // Each field takes 8 + 132 + 128 = 268 pixels; a field wraps when left + 136 + W > width. On a
    // 600-pixel panel the third field (536 + 264 = 800) starts the second row.
    const QList<FieldCursor> p = captionPlaces(4, 128, 600, 1000, true);
    EXPECT_EQ(p[0].left, 8);
    EXPECT_EQ(p[0].top, 0);
    EXPECT_EQ(p[1].left, 276);
    EXPECT_EQ(p[1].top, 0);
    EXPECT_EQ(p[2].left, 8);
    EXPECT_EQ(p[2].top, 28);
    EXPECT_EQ(p[3].left, 276);
    EXPECT_EQ(p[3].top, 28);
    // 804 pixels hold three fields in a row.
    EXPECT_EQ(captionPlaces(3, 128, 804, 1000, true)[2].top, 0);
}

TEST(FieldControlLayout, ColumnModeRunsDownAndStartsANewColumnAtThePanelBottom)
{
    // Panel height 116 (4 rows of 28 + 4): rows at 4, 32, 60, 88; the fifth field opens column 2.
    const QList<FieldCursor> p = captionPlaces(7, 128, 540, 116, false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].left, 8) << i;
        EXPECT_EQ(p[i].top, 4 + 28 * i) << i;
    }
    EXPECT_EQ(p[4].left, 276);
    EXPECT_EQ(p[4].top, 4);
    EXPECT_EQ(p[6].left, 276);
    EXPECT_EQ(p[6].top, 60);
    // Width 256: one field takes 396 pixels across.
    const QList<FieldCursor> wide = captionPlaces(2, 256, 800, 32, false);
    EXPECT_EQ(wide[1].left, 404);
    EXPECT_EQ(wide[1].top, 4);
}

TEST(FieldControlLayout, EditPanelHeight)
{
    EXPECT_EQ(EditPanelHeight(7, 128, 540), 116);   // 2 columns, 4 rows
    EXPECT_EQ(EditPanelHeight(8, 128, 540), 116);
    EXPECT_EQ(EditPanelHeight(9, 128, 540), 144);
    EXPECT_EQ(EditPanelHeight(3, 256, 100), 88);    // narrower than one field: one column
    EXPECT_EQ(EditPanelHeight(0, 128, 540), 4);
}

TEST(FieldControlLayout, SearchButtonFollowsTheLastInput)
{
    // Last input at (140, 0): from (268, 0) one step (W 128, row height 32) gives left 276, then
    // 32 right and 3 up.
    EXPECT_EQ(SearchButtonRect(QRect(140, 0, 128, 24), 1000, 100), QRect(308, -3, 112, 40));
    // No room left in the row: the button opens a row 36 lower.
    EXPECT_EQ(SearchButtonRect(QRect(676, 28, 128, 24), 900, 100), QRect(40, 61, 112, 40));
}

TEST(FieldControlLayout, RearrangedSearchPanelClosesGapsOfHiddenInputs)
{
    // Three fields of 268 pixels in one row of an 804-pixel panel; the middle one is hidden.
    QList<QRect> rects;
    QList<bool> visible;
    for (int i = 0; i < 3; ++i) {
        rects << QRect(8 + 268 * i, 0, 128, 24) << QRect(140 + 268 * i, 0, 128, 24);
        visible << (i != 1) << (i != 1);
    }
    int height = 0;
    const QList<QRect> placed = RearrangedSearchRects(rects, visible, 804, &height);
    EXPECT_EQ(placed[4], QRect(276, 0, 128, 24));   // the third caption moves into the gap
    EXPECT_EQ(placed[5], QRect(408, 0, 128, 24));
    EXPECT_EQ(placed[2], rects[2]);                 // hidden ones keep their place
    EXPECT_EQ(height, 28);

    // A 300-pixel panel holds one cell per row: the second visible field moves a row down; a
    // check box placed 4 pixels lower keeps its offset.
    const QList<QRect> narrow = RearrangedSearchRects({QRect(8, 0, 128, 24), QRect(140, 4, 128, 20),
                                                      QRect(276, 0, 128, 24), QRect(408, 0, 128, 24)},
                                                     {true, true, true, true}, 300, &height);
    EXPECT_EQ(narrow[1], QRect(140, 4, 128, 20));
    EXPECT_EQ(narrow[2], QRect(8, 28, 128, 24));
    EXPECT_EQ(narrow[3], QRect(140, 28, 128, 24));
    EXPECT_EQ(height, 56);
}
