#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

namespace tessaro::server {

// Slows down password guessing: after `freeFailures` consecutive failures for one key (account
// set and peer address), further attempts are refused until a delay has passed; the delay
// doubles with every further failure, up to one hour. A success clears the key.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    LoginThrottle(int freeFailures, int delaySeconds) : m_freeFailures(freeFailures), m_delay(delaySeconds) {}

    // Seconds the caller must still wait; 0 when an attempt is allowed now.
    int secondsToWait(const QString &key, Clock::time_point now = Clock::now());
    void recordFailure(const QString &key, Clock::time_point now = Clock::now());
    void recordSuccess(const QString &key);

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point blockedUntil{};
    };
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_freeFailures;
    int m_delay;
};

}
