/*
 * Tests durationText, which writes the absolute span between two date-times, or a count of
 * seconds, as day, hour, minute and second parts. Zero parts and fractions of a second are left
 * out. The unit words go through the date text translator.
 */
#include "core/util/DateDuration.h"

#include "core/util/DateFormat.h"
#include "core/util/DateTranslation.h"

#include <gtest/gtest.h>

using namespace tessaro;

TEST(DateDuration, WritesNonZeroPartsInOrder)
{
    const QDateTime a = makeDateTime(QDate(2024, 2, 28), QTime(23, 0, 0));
    // 90061 s = 86400 + 3600 + 60 + 1.
    EXPECT_EQ(durationText(a, a.addSecs(90061)), "1 天1 小时1 分钟1 秒");
    EXPECT_EQ(durationText(a.addSecs(90061), a), "1 天1 小时1 分钟1 秒");
    EXPECT_EQ(durationText(a, a), "");
    EXPECT_EQ(durationText(a, a.addMSecs(999)), "");
    EXPECT_EQ(durationText(3600), "1 小时");
    EXPECT_EQ(durationText(86400 * 400 + 59), "400 天59 秒");
    EXPECT_EQ(durationText(a, QDateTime()), "");
}

TEST(DateDuration, UnitsPassTheTranslation)
{
    setDateTextTranslator([](const QString &text) { return text == u"分钟" ? QStringLiteral("min") : text; });
    EXPECT_EQ(durationText(61), "1 min1 秒");
    // An empty translator restores the untranslated units; without this reset, later tests would
    // still see min.
    setDateTextTranslator({});
    EXPECT_EQ(durationText(61), "1 分钟1 秒");
}
