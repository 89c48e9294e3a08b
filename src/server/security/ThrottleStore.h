#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>

namespace tessaro::server {

class DataFolder;

// Where the login throttle keeps its counts. An entry with no failures and no block is absent.
class ThrottleStore
{
public:
    struct Entry
    {
        int failures = 0;
        std::int64_t blockedUntilMs = 0; // wall clock, milliseconds since 1970
    };
    using Entries = QHash<QString, Entry>;

    virtual ~ThrottleStore() = default;
    // Runs `change` over the entries of `keys` (absent ones are missing from the hash) as one
    // step, and keeps what it leaves: a changed, added or removed entry.
    virtual void update(const QStringList &keys, std::int64_t nowMs, const std::function<void(Entries &)> &change) = 0;
};

// The counts of this process, in memory (one process on SQLite).
class MemoryThrottleStore final : public ThrottleStore
{
public:
    void update(const QStringList &keys, std::int64_t nowMs, const std::function<void(Entries &)> &change) override;

private:
    std::mutex m_mutex;
    Entries m_entries;
};

// The counts in the system database, shared by every server process on it (PostgreSQL), so that
// guesses spread over several processes count as one. Each update is one transaction; entries
// untouched for a day and no longer blocking are removed now and then.
class DatabaseThrottleStore final : public ThrottleStore
{
public:
    explicit DatabaseThrottleStore(const DataFolder &folder);
    void update(const QStringList &keys, std::int64_t nowMs, const std::function<void(Entries &)> &change) override;

private:
    QString m_systemDbPath;
    std::mutex m_mutex;
    std::int64_t m_lastPrune = 0;
};

}
