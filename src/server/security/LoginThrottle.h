#pragma once

#include "server/security/ThrottleStore.h"

#include <QString>

#include <chrono>
#include <memory>

namespace tessaro::server {

// Slows down password guessing: after `freeFailures` consecutive failures for one key, further
// attempts are refused until a delay has passed; the delay doubles with every further failure,
// up to one hour. A success clears the key.
//
// Logins count three ways apart (attempt): per account-set name and address as above; per
// address alone (many names guessed from one place) after four times the free failures; per
// name alone (one name guessed from many places) after four times the free failures, with a
// delay of at most five minutes so that nobody can keep an account set's users out for long.
// Beyond `failuresPerMinute` failures of the whole server in a minute, every login waits
// until that minute is over. A success clears its name-and-address and its address counts.
// The counts live in a ThrottleStore: this process's memory, or the system database that every
// server process on one PostgreSQL database shares.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    LoginThrottle(int freeFailures, int delaySeconds, int failuresPerMinute = 600)
        : m_store(std::make_unique<MemoryThrottleStore>()), m_freeFailures(freeFailures), m_delay(delaySeconds),
          m_failuresPerMinute(failuresPerMinute)
    {
    }

    // Keeps the counts in `store` from now on (the system database that several processes share).
    void useStore(std::unique_ptr<ThrottleStore> store) { m_store = std::move(store); }

    // Seconds the caller must still wait; 0 when an attempt is allowed now.
    int secondsToWait(const QString &key, Clock::time_point now = Clock::now());
    void recordFailure(const QString &key, Clock::time_point now = Clock::now());
    void recordSuccess(const QString &key);

    // A login of `name` (a valid name, or empty for one that cannot exist) from `address`.
    int attemptWait(const QString &name, const QString &address, Clock::time_point now = Clock::now());
    void attemptFailed(const QString &name, const QString &address, Clock::time_point now = Clock::now());
    void attemptSucceeded(const QString &name, const QString &address);

private:
    using Entries = ThrottleStore::Entries;
    static std::int64_t wallMs(Clock::time_point t);
    static int waitOf(const Entries &entries, const QString &key, std::int64_t nowMs);
    void fail(Entries &entries, const QString &key, int freeFailures, int maxSeconds, std::int64_t nowMs) const;

    std::unique_ptr<ThrottleStore> m_store;
    int m_freeFailures;
    int m_delay;
    int m_failuresPerMinute;
};

}
