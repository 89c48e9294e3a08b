/*
 * Tests BgrColor, a colour kept as a stored number with red in the low byte, green in the next and
 * blue in the third, as the 255 red and 16711680 blue cases show. The tests cover conversion to
 * and from opaque 0xAARRGGBB, reading and writing the stored decimal text, clamping of channel
 * arguments to 0 to 255, the darkness test and lightening toward white.
 */
#include "core/util/BgrColor.h"

#include <gtest/gtest.h>

using namespace tessaro;

TEST(BgrColor, ConvertsBetweenStoredNumbersAndRgb)
{
    const struct { qint64 stored; quint32 rgb; } cases[] = {
        {255, 0xFFFF0000},        // red
        {65280, 0xFF00FF00},      // green
        {16711680, 0xFF0000FF},   // blue
        {16777215, 0xFFFFFFFF},   // white
        {0, 0xFF000000},
        {13684991, 0xFFFFD0D0},   // 0xD0D0FF, light red
        {6604900, 0xFF64C864},    // 0x64C864
    };
    for (const auto &c : cases) {
        const auto colour = BgrColor::fromValue(c.stored);
        ASSERT_TRUE(colour) << c.stored;
        EXPECT_EQ(colour->toRgb(), c.rgb) << c.stored;
        EXPECT_EQ(BgrColor::fromRgb(c.rgb).value(), quint32(c.stored)) << c.stored;
    }
    EXPECT_EQ(BgrColor::fromRgb(0x80123456).value(), 0x563412u);  // alpha dropped
    EXPECT_EQ(BgrColor(18, 52, 86).value(), 0x563412u);
    EXPECT_EQ(BgrColor(-5, 300, 0), BgrColor(0, 255, 0));
}

TEST(BgrColor, ParsesStoredText)
{
    EXPECT_EQ(BgrColor::parse(u"255"), BgrColor(255, 0, 0));
    EXPECT_EQ(BgrColor::parse(u" 16777215 "), BgrColor(255, 255, 255));
    // 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(BgrColor(1, 2, 3).toText(), "197121");
    // Refused: empty text, numbers outside 0 to 16777215, hex, decimals, a plus sign and letters;
    // surrounding spaces are accepted.
    for (const char16_t *bad : {u"", u"-16777201", u"16777216", u"0xFF", u"12.5", u"+255", u"abc"})
        EXPECT_FALSE(BgrColor::parse(bad)) << QString::fromUtf16(bad).toStdString();
}

TEST(BgrColor, ContrastAndLightening)
{
    EXPECT_TRUE(BgrColor(126, 127, 127).isDark());   // sum 380
    EXPECT_FALSE(BgrColor(127, 127, 127).isDark());  // sum 381
    EXPECT_EQ(BgrColor(0, 0, 128).contrastingText(), BgrColor(255, 255, 255));
    EXPECT_EQ(BgrColor(255, 255, 0).contrastingText(), BgrColor(0, 0, 0));

    // Each step moves a channel a third of the way to 255, rounded down: 0 becomes 85, and 30
    // becomes 30 + 75 = 105. Four steps from 0 give 85, 141, 179 and 204.
    EXPECT_EQ(BgrColor(0, 30, 255).lightened(), BgrColor(85, 105, 255));
    EXPECT_EQ(BgrColor(0, 0, 0).lightened(4), BgrColor(0, 0, 0).lightened().lightened().lightened().lightened());
    EXPECT_EQ(BgrColor(0, 0, 0).lightened(4), BgrColor(204, 204, 204));
    // Black needs two steps: 85 (dark), then 141.
    EXPECT_EQ(BgrColor(0, 0, 0).lightenedUntilLight(), BgrColor(141, 141, 141));
    // One step gives 218, 91, 91, a sum of 400 that is not dark, so it stops there; a colour that
    // is already light comes back unchanged.
    EXPECT_EQ(BgrColor(200, 10, 10).lightenedUntilLight(), BgrColor(218, 91, 91));
    EXPECT_EQ(BgrColor(200, 200, 200).lightenedUntilLight(), BgrColor(200, 200, 200));
}
