#include "server/security/LoginThrottle.h"

#include <algorithm>

namespace tessaro::server {

int LoginThrottle::secondsToWait(const QString &key, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->blockedUntil <= now)
        return 0;
    return int(std::chrono::ceil<std::chrono::seconds>(it->blockedUntil - now).count());
}

void LoginThrottle::recordFailure(const QString &key, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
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
    if (e.failures >= m_freeFailures) {
        const int extra = std::min(e.failures - m_freeFailures, 7);
        const long long seconds = std::min<long long>(3600, (long long)m_delay << extra);
        e.blockedUntil = now + std::chrono::seconds(seconds);
    }
}

void LoginThrottle::recordSuccess(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

}
