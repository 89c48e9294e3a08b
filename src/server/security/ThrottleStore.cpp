/*
 * Implements the two throttle stores: a mutex-guarded hash in memory and the login_throttle table
 * in the system database. Both copy the listed keys' existing entries into a small hash, run the
 * callback on it, then write back key by key. A key the callback left absent or empty is removed,
 * and the rest are kept. Only listed keys are written back, so an entry the callback adds under
 * another key is dropped.
 */
#include "server/security/ThrottleStore.h"

#include "server/accounts/DataFolder.h"
#include "server/storage/Database.h"
#include "server/storage/ThreadConnections.h"

namespace tessaro::server {

namespace {

// Such an entry is not kept: the stores delete it instead of storing it.
bool empty(const ThrottleStore::Entry &e)
{
    return e.failures == 0 && e.blockedUntilMs == 0;
}

constexpr std::int64_t DayMs = 24 * 3600 * 1000LL;

}

void MemoryThrottleStore::update(const QStringList &keys, std::int64_t nowMs, const std::function<void(Entries &)> &change)
{
    std::lock_guard lock(m_mutex);
    Entries part;
    for (const QString &k : keys)
        if (auto it = m_entries.constFind(k); it != m_entries.constEnd())
            part.insert(k, *it);
    change(part);
    // Pruning runs before the write-back, so this call's own keys are restored afterwards from
    // part even if pruned. Counts with blockedUntilMs 0 also count as over here.
    if (m_entries.size() > 100000) {
        // Bounded memory under a flood of distinct keys: forget entries whose block is over and
        // counts that never reached a block, never a running block.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->blockedUntilMs <= nowMs ? m_entries.erase(it) : std::next(it);
    }
    for (const QString &k : keys) {
        const auto it = part.constFind(k);
        if (it == part.constEnd() || empty(*it))
            m_entries.remove(k);
        else
            m_entries.insert(k, *it);
    }
}

DatabaseThrottleStore::DatabaseThrottleStore(const DataFolder &folder) : m_systemDbPath(folder.systemDbPath()) {}

void DatabaseThrottleStore::update(const QStringList &keys, std::int64_t nowMs, const std::function<void(Entries &)> &change)
{
    // The calling thread's own connection. The transaction makes the reads and writes below one
    // step, with other writers of the file in this process queued.
    Database &db = threadConnection(m_systemDbPath);
    Transaction tx(db);
    Entries part;
    for (const QString &k : keys) {
        auto q = db.prepare("SELECT failures, blocked_until FROM login_throttle WHERE throttle_key = ?");
        q.bind(1, k);
        if (q.step())
            part.insert(k, Entry{int(q.int64(0)), q.int64(1)});
    }
    // The copy decides per key between DELETE, UPDATE, INSERT or no write at all.
    const Entries before = part;
    change(part);
    for (const QString &k : keys) {
        const auto it = part.constFind(k);
        const bool had = before.contains(k);
        if (it == part.constEnd() || empty(*it)) {
            if (had)
                db.prepare("DELETE FROM login_throttle WHERE throttle_key = ?").bind(1, k).run();
            continue;
        }
        // An unchanged entry is not written, so a lookup that changes nothing leaves its `updated`
        // time as it was, and pruning may still remove it.
        if (had && before.value(k).failures == it->failures && before.value(k).blockedUntilMs == it->blockedUntilMs)
            continue;
        if (had)
            db.prepare("UPDATE login_throttle SET failures = ?, blocked_until = ?, updated = ? WHERE throttle_key = ?")
                .bind(1, it->failures)
                .bind(2, it->blockedUntilMs)
                .bind(3, nowMs)
                .bind(4, k)
                .run();
        else
            db.prepare("INSERT INTO login_throttle (throttle_key, failures, blocked_until, updated) VALUES (?, ?, ?, ?)")
                .bind(1, k)
                .bind(2, it->failures)
                .bind(3, it->blockedUntilMs)
                .bind(4, nowMs)
                .run();
    }
    // m_lastPrune is guarded because threads share this store. Starting at 0, the first update
    // prunes, and later prunes come at most once an hour per process.
    bool prune = false;
    {
        std::lock_guard lock(m_mutex);
        if (nowMs - m_lastPrune > 3600 * 1000LL) {
            m_lastPrune = nowMs;
            prune = true;
        }
    }
    if (prune)
        db.prepare("DELETE FROM login_throttle WHERE updated < ? AND blocked_until <= ?").bind(1, nowMs - DayMs).bind(2, nowMs).run();
    tx.commit();
}

}
