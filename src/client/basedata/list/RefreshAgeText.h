#pragma once

#include <QString>

namespace tessaro {

// The age of a list's last search as the list's search panel shows it: days "天", hours "小时",
// minutes "分钟" and seconds "秒", each part as number + blank + unit, parts that are 0 left
// out, joined by blanks ("1 小时 2 分钟 5 秒" for 3,725 s; "0 秒" for 0). Units are translated.
QString ElapsedTimeText(qint64 seconds);

// "最后【刷新】：" + the age + " 以前".
QString LastRefreshCaption(qint64 seconds);

}
