#include "client/cache/TGeneralTimerObject.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace tessaro::cache {

namespace {

std::atomic<int> pending{0};

// Counts one timer from start until it fired or its target went away.
class PendingTimer : public QObject
{
public:
    PendingTimer(QObject *target, TGeneralTimerObject::NotifyEvent event)
        : m_target(target)
        , m_hasTarget(target != nullptr)
        , m_event(std::move(event))
    {
        ++pending;
    }
    ~PendingTimer() override { --pending; }

    void fire()
    {
        // A target that existed at the start and is gone now gets no call.
        if (m_event && (!m_hasTarget || m_target))
            m_event(m_target.data());
        deleteLater();
    }

private:
    QPointer<QObject> m_target;
    bool m_hasTarget;
    TGeneralTimerObject::NotifyEvent m_event;
};

}

void TGeneralTimerObject::start(QObject *target, NotifyEvent event, int intervalMs)
{
    auto *timer = new PendingTimer(target, std::move(event));
    if (target)
        QObject::connect(target, &QObject::destroyed, timer, &QObject::deleteLater);
    QTimer::singleShot(std::max(0, intervalMs), timer, [timer] { timer->fire(); });
}

int TGeneralTimerObject::pendingCount()
{
    return pending.load();
}

}
