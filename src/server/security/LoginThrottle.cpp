#include "server/security/LoginThrottle.h"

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
constexpr int NameMaxDelaySeconds = 300;
}

int LoginThrottle::waitLocked(const QString &key, Clock::time_point now) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->blockedUntil <= now)
        return 0;
    return int(std::chrono::ceil<std::chrono::seconds>(it->blockedUntil - now).count());
}

void LoginThrottle::failLocked(const QString &key, int freeFailures, int maxSeconds, Clock::time_point now)
{
    if (m_entries.size() > 100000 && !m_entries.contains(key)) {
        // Bounded memory under a flood of distinct keys: forget entries whose block is over and
        // counts that never reached a block, never a running block.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->blockedUntil <= now)
                it = m_entries.erase(it);
            else
                ++it;
        }
    }
    Entry &e = m_entries[key];
    ++e.failures;
    if (e.failures >= freeFailures) {
        const int extra = std::min(e.failures - freeFailures, 7);
        const long long seconds = std::min<long long>(maxSeconds, (long long)m_delay << extra);
        e.blockedUntil = now + std::chrono::seconds(seconds);
    }
}

int LoginThrottle::secondsToWait(const QString &key, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    return waitLocked(key, now);
}

void LoginThrottle::recordFailure(const QString &key, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    failLocked(key, m_freeFailures, 3600, now);
}

void LoginThrottle::recordSuccess(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

int LoginThrottle::attemptWait(const QString &name, const QString &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    int wait = waitLocked(addressKey(address), now);
    if (!name.isEmpty())
        wait = std::max({wait, waitLocked(pairKey(name, address), now), waitLocked(nameKey(name), now)});
    if (m_minuteFailures >= m_failuresPerMinute && now < m_minuteStart + std::chrono::minutes(1))
        wait = std::max(wait, int(std::chrono::ceil<std::chrono::seconds>(m_minuteStart + std::chrono::minutes(1) - now).count()));
    return wait;
}

void LoginThrottle::attemptFailed(const QString &name, const QString &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (now >= m_minuteStart + std::chrono::minutes(1)) {
        m_minuteStart = now;
        m_minuteFailures = 0;
    }
    ++m_minuteFailures;
    failLocked(addressKey(address), 4 * m_freeFailures, 3600, now);
    if (!name.isEmpty()) {
        failLocked(pairKey(name, address), m_freeFailures, 3600, now);
        failLocked(nameKey(name), 4 * m_freeFailures, NameMaxDelaySeconds, now);
    }
}

void LoginThrottle::attemptSucceeded(const QString &name, const QString &address)
{
    // The address is a working office again; the name's count from elsewhere stays.
    std::lock_guard lock(m_mutex);
    m_entries.remove(pairKey(name, address));
    m_entries.remove(addressKey(address));
}

}
