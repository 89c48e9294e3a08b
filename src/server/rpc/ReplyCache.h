#pragma once

#include "server/rpc/Dispatcher.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace tessaro::server {

// The first answer to each request that carries a request id, so that a request sent again
// (the client's silent retry after a lost reply) is answered with that answer instead of being
// run twice: a document is not stored twice, a print not counted twice, a save not refused as
// "edited by others" by its own first attempt. A repeat that arrives while the first attempt is
// still running waits for it. Entries are kept per session for a while and bounded in number
// and bytes; large replies (reads) are not kept, since running a read again changes nothing.
class ReplyCache
{
public:
    struct Limits
    {
        int maxEntries = 4096;
        qint64 maxBytes = 64ll * 1024 * 1024;
        qint64 maxReplyBytes = 256 * 1024;
        int keepSeconds = 900;
    };

    ReplyCache() = default;
    explicit ReplyCache(Limits limits) : m_limits(limits) {}

    // What the caller must do with a request.
    struct Claim
    {
        enum Kind { Run, Answer, Refuse } kind = Run;
        RpcResponse response; // Answer: the first answer; Refuse: why
    };
    // Claims a request: Run when it is new (the caller then calls finish()), Answer when it was
    // answered before, Refuse when the id was used for another request.
    Claim claim(std::int64_t session, const QByteArray &requestId, QStringView method, QByteArrayView body);
    // Stores the answer of a claimed request and wakes repeats waiting for it.
    void finish(std::int64_t session, const QByteArray &requestId, const RpcResponse &response);

    int size() const;

private:
    struct Entry
    {
        QByteArray fingerprint; // method and body
        bool done = false;
        RpcResponse response;
        std::int64_t storedAtMs = 0;
    };
    using Key = QByteArray;
    static Key keyOf(std::int64_t session, const QByteArray &requestId);
    void evict(std::int64_t nowMs);

    Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    QHash<Key, Entry> m_entries;
    std::deque<Key> m_order; // oldest first
    qint64 m_bytes = 0;
};

// "Tessaro-Request-Id": 1 to 64 characters of [A-Za-z0-9_-]; anything else is no id.
bool isValidRequestId(QByteArrayView id);

}
