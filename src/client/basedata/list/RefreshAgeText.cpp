#include "client/basedata/list/RefreshAgeText.h"

#include "client/windows/base/TranslateText.h"

#include <QStringList>

namespace tessaro {

QString ElapsedTimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 parts[] = {seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60, seconds % 60};
    const char *const units[] = {"天", "小时", "分钟", "秒"};
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != 0)
            out << QString::number(parts[i]) + u' ' + TranslateText(units[i]);
    }
    if (out.isEmpty())
        out << QStringLiteral("0 ") + TranslateText("秒");
    return out.join(u' ');
}

QString LastRefreshCaption(qint64 seconds)
{
    return TranslateText("最后") + QStringLiteral("【") + TranslateText("刷新") + QStringLiteral("】") + QStringLiteral("：")
        + ElapsedTimeText(seconds) + u' ' + TranslateText("以前");
}

}
