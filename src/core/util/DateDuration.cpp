/*
 * Writes elapsed time as day, hour, minute and second parts, skipping parts that are zero and
 * translating each unit name.
 */
#include "core/util/DateDuration.h"

#include "core/util/DateFormat.h"
#include "core/util/DateTranslation.h"

namespace tessaro {

QString durationText(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return {};
    // Both ends are relabelled as wall-clock values before subtracting, so a zone or
    // daylight-saving offset never changes the difference; leftover milliseconds are cut off.
    const qint64 msecs = toWallClock(b).toMSecsSinceEpoch() - toWallClock(a).toMSecsSinceEpoch();
    return durationText(msecs / 1000);
}

QString durationText(qint64 seconds)
{
    const qint64 s = seconds < 0 ? -seconds : seconds;
    // 3725 s gives parts 0, 1, 2, 5, so the text is "1 小时2 分钟5 秒".
    const struct { qint64 amount; const char16_t *unit; } parts[] = {
        {s / 86400, u"天"},
        {s % 86400 / 3600, u"小时"},
        {s % 3600 / 60, u"分钟"},
        {s % 60, u"秒"},
    };
    QString text;
    for (const auto &part : parts) {
        if (part.amount > 0)
            text += QString::number(part.amount) + u' ' + translateDateText(QString::fromUtf16(part.unit));
    }
    return text;
}

}
