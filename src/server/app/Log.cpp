#include "server/app/Log.h"

#include <QDateTime>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tessaro::server {

namespace {
std::atomic<int> g_threshold{int(LogLevel::Info)};
std::mutex g_mutex;

const char *levelName(LogLevel l)
{
    switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

QString quoted(const QString &v)
{
    bool plain = !v.isEmpty();
    for (QChar c : v)
        if (c.isSpace() || c == u'"' || c == u'=' || c.unicode() < 32) {
            plain = false;
            break;
        }
    if (plain)
        return v;
    QString r = QStringLiteral("\"");
    for (QChar c : v) {
        if (c == u'"' || c == u'\\')
            r += u'\\';
        if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    return r + u'"';
}
}

void setLogThreshold(LogLevel level)
{
    g_threshold = int(level);
}

void logEvent(LogLevel level, const char *event, std::initializer_list<LogField> fields)
{
    if (int(level) < g_threshold)
        return;
    QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' '
        + QLatin1String(levelName(level)) + u' ' + QLatin1String(event);
    for (const auto &f : fields)
        line += u' ' + QLatin1String(f.first) + u'=' + quoted(f.second);
    line += u'\n';
    const QByteArray utf8 = line.toUtf8();
    std::lock_guard lock(g_mutex);
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fflush(stderr);
}

}
