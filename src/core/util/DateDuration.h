#pragma once

#include <QDateTime>
#include <QString>

namespace tessaro {

// Length of the time between two date-times as text: whole days, hours, minutes and seconds,
// each written number + " " + the translated unit ("天", "小时", "分钟", "秒") and only when above
// 0, joined without separator: 90061 s gives "1 天1 小时1 分钟1 秒". The order of a and b does
// not matter; equal times (or an invalid value) give an empty text.
QString durationText(const QDateTime &a, const QDateTime &b);
QString durationText(qint64 seconds);

}
