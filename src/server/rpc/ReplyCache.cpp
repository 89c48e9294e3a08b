/*
 * Deduplicates retried requests in memory. claim() fingerprints method and body and keys the entry
 * by session and request id; finish() records the answer and wakes waiting repeats; evict() trims
 * from the oldest end. All state sits under one mutex, and repeats block on the condition variable
 * until the first attempt finishes.
 */
#include "server/rpc/ReplyCache.h"

#include "core/protocol/WireCodec.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace tessaro::server {

namespace {

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}

bool isValidRequestId(QByteArrayView id)
{
    // For example "ab-1_C" passes, while an empty id, one of 65 characters, or one containing a
    // space or a dot is rejected.
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (char ch : id) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (!ok)
            return false;
    }
    return true;
}

ReplyCache::Key ReplyCache::keyOf(std::int64_t session, const QByteArray &requestId)
{
    // Session 42 with id "x1" gives "42/x1", so the same id used in two sessions names two
    // separate entries.
    return QByteArray::number(qlonglong(session)) + '/' + requestId;
}

ReplyCache::Claim ReplyCache::claim(std::int64_t session, const QByteArray &requestId, QStringView method, QByteArrayView body)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(method.toUtf8());
    // The zero byte keeps method "ab" with body "c" apart from method "a" with body "bc".
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(body);
    const QByteArray fingerprint = hash.result();
    const Key key = keyOf(session, requestId);

    std::unique_lock lock(m_mutex);
    evict(nowMs());
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        Entry e;
        e.fingerprint = fingerprint;
        e.storedAtMs = nowMs();
        m_entries.insert(key, e);
        m_order.push_back(key);
        return {Claim::Run, {}};
    }
    if (it->fingerprint != fingerprint)
        return {Claim::Refuse, {400, protocol::encodeError(QStringLiteral("请求编号已用于另一个请求。"))}};
    // The first attempt is still running: its answer is this one's.
    m_finished.wait(lock, [&] {
        const auto found = m_entries.constFind(key);
        return found == m_entries.constEnd() || found->done;
    });
    const auto found = m_entries.constFind(key);
    // The entry was erased by finish (reply too large) or by eviction after it finished. The
    // recursive claim then inserts it afresh and returns Run, and any other waiters wait on that
    // new attempt.
    if (found == m_entries.constEnd()) // the first attempt's answer was not kept: run again
        return claim(session, requestId, method, body);
    return {Claim::Answer, found->response};
}

void ReplyCache::finish(std::int64_t session, const QByteArray &requestId, const RpcResponse &response)
{
    const Key key = keyOf(session, requestId);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        // An oversized reply is dropped rather than kept: its waiting repeats wake, find no entry,
        // and run themselves.
        if (response.body.size() > m_limits.maxReplyBytes) {
            m_entries.erase(it);
        } else {
            it->done = true;
            it->response = response;
            it->storedAtMs = nowMs();
            m_bytes += response.body.size();
        }
        evict(nowMs());
    }
    m_finished.notify_all();
}

int ReplyCache::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

void ReplyCache::evict(std::int64_t now)
{
    // Oldest first; entries still running are never dropped (their repeats wait on them).
    while (!m_order.empty()) {
        const Key &key = m_order.front();
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_order.pop_front();
            continue;
        }
        const bool tooMany = m_entries.size() > m_limits.maxEntries || m_bytes > m_limits.maxBytes;
        const bool tooOld = now - it->storedAtMs > qint64(m_limits.keepSeconds) * 1000;
        // Stops at the first entry that is still running or within both limits, so one running
        // entry at the front shields all later ones. With keepSeconds 900, an entry is too old
        // after 900000 ms.
        if (!it->done || !(tooMany || tooOld))
            break;
        m_bytes -= it->response.body.size();
        m_entries.erase(it);
        m_order.pop_front();
    }
}

}
