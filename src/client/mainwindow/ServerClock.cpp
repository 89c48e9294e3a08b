/*
 * Advances the stored server time one second per tick. When that step lands in a new hour or day,
 * it asks the server again and keeps the old step if the reply is invalid.
 */
#include "client/mainwindow/ServerClock.h"

namespace tessaro {

ServerClock::ServerClock(Fetch fetch)
    : m_fetch(std::move(fetch))
{
}

QDateTime ServerClock::tick(const QDateTime &value)
{
    if (!value.isValid())
        return value;
    const QDateTime next = value.addMSecs(1000);
    const bool crossedHour = next.date() != value.date() || next.time().hour() != value.time().hour();
    if (crossedHour && m_fetch) {
        ++m_fetches;
        const QDateTime fetched = m_fetch();
        if (fetched.isValid())
            return fetched;
    }
    return next;
}

}
