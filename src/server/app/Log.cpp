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

// Longest value written; longer ones are cut and marked.
constexpr qsizetype MaxValueChars = 200;

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 32 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029;
}

// A value as one token: quoted when it holds spaces, quotes, "=" or control characters; every
// control character written as \uXXXX, so that nothing from outside can start a line, move the
// cursor or fake a field.
QString quoted(const QString &value)
{
    const bool cut = value.size() > MaxValueChars;
    const QString v = cut ? value.left(MaxValueChars) : value;
    bool plain = !v.isEmpty() && !cut;
    for (QChar c : v)
        if (c.isSpace() || c == u'"' || c == u'=' || c == u'\\' || needsEscape(c)) {
            plain = false;
            break;
        }
    if (plain)
        return v;
    QString r = QStringLiteral("\"");
    for (QChar c : v) {
        if (c == u'"' || c == u'\\') {
            r += u'\\';
            r += c;
        } else if (needsEscape(c)) {
            r += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            r += c;
        }
    }
    if (cut)
        r += QStringLiteral("...(%1 chars)").arg(value.size());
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
