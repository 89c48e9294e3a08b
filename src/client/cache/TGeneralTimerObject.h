#pragma once

#include <QObject>

#include <functional>

namespace tessaro::cache {

// One-shot timers: start() calls an event once, after an interval, on the event loop of the
// calling thread, with the stored target as sender. The timer is gone after it fired; an event
// that is empty makes the timer fire without a call. When the target is destroyed before the
// interval ends, nothing is called.
class TGeneralTimerObject
{
public:
    using NotifyEvent = std::function<void(QObject *sender)>;

    static void start(QObject *target, NotifyEvent event, int intervalMs);
    // Timers started and not yet fired or dropped.
    static int pendingCount();
};

}
