/*
 * Formats an elapsed number of seconds into translated day, hour, minute and second phrases, and
 * wraps them in the list's last-refresh caption.
 */
#include "client/basedata/list/RefreshAgeText.h"

#include "client/windows/base/TranslateText.h"

#include <QStringList>

namespace tessaro {

QString ElapsedTimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 90061 s splits into 1 day, 1 hour, 1 minute and 1 second, so each part takes the singular
    // phrase.
    const qint64 parts[] = {seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60, seconds % 60};
    // Whole phrases, one and more apart, so a language can say "1 minute" and "7 seconds".
    const char *const one[] = {"1 天", "1 小时", "1 分钟", "1 秒"};
    const char *const many[] = {"%1 天", "%1 小时", "%1 分钟", "%1 秒"};
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] == 1)
            out << TranslateText(one[i]);
        else if (parts[i] != 0)
            out << TranslateText(many[i]).arg(parts[i]);
    }
    // When every part is zero, including negative input clamped to 0, the zero-seconds phrase is
    // shown.
    if (out.isEmpty())
        out << TranslateText(many[3]).arg(0);
    return out.join(u' ');
}

QString LastRefreshCaption(qint64 seconds)
{
    return TranslateText("最后【刷新】：%1 以前").arg(ElapsedTimeText(seconds));
}

}
