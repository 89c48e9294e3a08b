/*
 * Counts failed logins under string keys and turns the counts into a wait in whole seconds. Every
 * read or change goes through one ThrottleStore::update call over exactly the keys involved, so
 * the read and the write happen as one step. The single-key methods serve one caller-chosen key.
 * The attempt methods combine an address key, a name-and-address key, a name key and one
 * server-wide minute key. Steady-clock times are first placed on wall-clock milliseconds, because
 * entries hold wall time that other processes may read.
 */
#include "server/security/LoginThrottle.h"

#include <QDateTime>

#include <algorithm>

namespace tessaro::server {

namespace {
QString pairKey(const QString &name, const QString &address)
{
    return name + u'|' + address;
}
QString addressKey(const QString &address)
{
    return QStringLiteral("address|") + address;
}
QString nameKey(const QString &name)
{
    return QStringLiteral("name|") + name;
}
// The failures of the whole server in the current minute: `failures`, and the minute's end.
const QString MinuteKey = QStringLiteral("minute|");
constexpr int NameMaxDelaySeconds = 300;
}

// For a point 2 s in the past, t - now is about -2000 ms, so the result is the current wall time
// minus 2000.
std::int64_t LoginThrottle::wallMs(Clock::time_point t)
{
    // The steady clock of this process placed on the wall clock that other processes share.
    return QDateTime::currentMSecsSinceEpoch() + std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
}

// Rounds up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 = 2. An absent or already
// expired entry gives 0.
int LoginThrottle::waitOf(const Entries &entries, const QString &key, std::int64_t nowMs)
{
    auto it = entries.constFind(key);
    if (it == entries.constEnd() || it->blockedUntilMs <= nowMs)
        return 0;
    return int((it->blockedUntilMs - nowMs + 999) / 1000);
}

// No block until the count reaches freeFailures. The delay then doubles per failure with the
// exponent capped at 7 and the whole capped at maxSeconds. With freeFailures 5 and a delay of 2 s,
// failure five blocks 2 s, six blocks 4 s, and twelve and later block 256 s. Each block restarts
// from nowMs.
void LoginThrottle::fail(Entries &entries, const QString &key, int freeFailures, int maxSeconds, std::int64_t nowMs) const
{
    ThrottleStore::Entry &e = entries[key];
    ++e.failures;
    if (e.failures >= freeFailures) {
        const int extra = std::min(e.failures - freeFailures, 7);
        const long long seconds = std::min<long long>(maxSeconds, (long long)m_delay << extra);
        e.blockedUntilMs = nowMs + seconds * 1000;
    }
}

int LoginThrottle::secondsToWait(const QString &key, Clock::time_point now)
{
    const std::int64_t nowMs = wallMs(now);
    int wait = 0;
    m_store->update({key}, nowMs, [&](Entries &e) { wait = waitOf(e, key, nowMs); });
    return wait;
}

void LoginThrottle::recordFailure(const QString &key, Clock::time_point now)
{
    const std::int64_t nowMs = wallMs(now);
    m_store->update({key}, nowMs, [&](Entries &e) { fail(e, key, m_freeFailures, 3600, nowMs); });
}

void LoginThrottle::recordSuccess(const QString &key)
{
    // Removing the entry clears both its count and its block.
    m_store->update({key}, wallMs(Clock::now()), [&](Entries &e) { e.remove(key); });
}

int LoginThrottle::attemptWait(const QString &name, const QString &address, Clock::time_point now)
{
    const std::int64_t nowMs = wallMs(now);
    // The store hands the callback only the listed keys, so every key read below must be here.
    // With an empty name, only the address and minute counts apply.
    QStringList keys{addressKey(address), MinuteKey};
    if (!name.isEmpty())
        keys << pairKey(name, address) << nameKey(name);
    int wait = 0;
    m_store->update(keys, nowMs, [&](Entries &e) {
        wait = waitOf(e, addressKey(address), nowMs);
        if (!name.isEmpty())
            wait = std::max({wait, waitOf(e, pairKey(name, address), nowMs), waitOf(e, nameKey(name), nowMs)});
        // The minute wait applies only once the window's failures reach m_failuresPerMinute, and
        // it lasts until the window ends.
        const auto minute = e.constFind(MinuteKey);
        if (minute != e.constEnd() && minute->failures >= m_failuresPerMinute && nowMs < minute->blockedUntilMs)
            wait = std::max(wait, int((minute->blockedUntilMs - nowMs + 999) / 1000));
    });
    return wait;
}

void LoginThrottle::attemptFailed(const QString &name, const QString &address, Clock::time_point now)
{
    const std::int64_t nowMs = wallMs(now);
    QStringList keys{addressKey(address), MinuteKey};
    if (!name.isEmpty())
        keys << pairKey(name, address) << nameKey(name);
    m_store->update(keys, nowMs, [&](Entries &e) {
        // e[MinuteKey] creates a zeroed entry when absent, whose blockedUntilMs of 0 is past. That
        // starts a fresh 60 s window at the first failure after the previous window ended.
        ThrottleStore::Entry &minute = e[MinuteKey];
        if (nowMs >= minute.blockedUntilMs)
            minute = {0, nowMs + 60000};
        ++minute.failures;
        // An address or a name alone tolerates four times the free failures before any block, and
        // a name's block never exceeds NameMaxDelaySeconds.
        fail(e, addressKey(address), 4 * m_freeFailures, 3600, nowMs);
        if (!name.isEmpty()) {
            fail(e, pairKey(name, address), m_freeFailures, 3600, nowMs);
            fail(e, nameKey(name), 4 * m_freeFailures, NameMaxDelaySeconds, nowMs);
        }
    });
}

void LoginThrottle::attemptSucceeded(const QString &name, const QString &address)
{
    // The address is a working office again; the name's count from elsewhere stays.
    m_store->update({pairKey(name, address), addressKey(address)}, wallMs(Clock::now()), [&](Entries &e) {
        // The name-only count is left untouched.
        e.remove(pairKey(name, address));
        e.remove(addressKey(address));
    });
}

}
