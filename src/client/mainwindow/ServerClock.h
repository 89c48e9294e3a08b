#pragma once

#include <QDateTime>

#include <functional>

namespace tessaro {

// The program's copy of the server clock: advanced by a second on every tick of the main
// window's one-second timer and fetched from the server again whenever a tick crosses a full
// hour (so a tick delayed by a long server call still refetches once).
class ServerClock
{
public:
    using Fetch = std::function<QDateTime()>;
    explicit ServerClock(Fetch fetch);

    // One tick: value + 1 s, then the refetch when the hour changed. Returns the new value.
    QDateTime tick(const QDateTime &value);
    int fetchCount() const { return m_fetches; }

private:
    Fetch m_fetch;
    int m_fetches = 0;
};

}
