// One-shot timers and the progress window.
#include "client/cache/TGeneralTimerObject.h"
#include "client/cache/TfrmPublicProgressBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace tessaro::cache;

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    // Polls with up to 10 ms of event processing per round. DeferredDelete events are sent by hand
    // because processEvents does not run deleteLater requests, and the 1 ms sleep keeps the loop
    // from spinning. The condition is checked once more after the loop, so a state reached at the
    // deadline still counts.
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return condition();
}

}

TEST(TGeneralTimerObjectTest, FiresOnceWithItsTargetOrNotAtAll)
{
    QObject target;
    QList<QObject *> senders;
    // The count is taken first, so the wait below ends when the timers started here are gone,
    // whatever else is pending.
    const int before = TGeneralTimerObject::pendingCount();
    TGeneralTimerObject::start(&target, [&](QObject *sender) { senders.append(sender); }, 5);
    TGeneralTimerObject::start(&target, {}, 5);  // no event: returns without a call
    auto doomed = std::make_unique<QObject>();
    TGeneralTimerObject::start(doomed.get(), [&](QObject *sender) { senders.append(sender); }, 5);
    doomed.reset();  // gone before the interval ends: no call
    EXPECT_TRUE(waitFor([&] { return TGeneralTimerObject::pendingCount() == before; }, 2000));
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders.first(), &target);
    // An extra 30 ms of event processing, with a condition that never holds, catches a call that
    // arrives late.
    waitFor([] { return false; }, 30);
    EXPECT_EQ(senders.size(), 1);
}

TEST(TfrmPublicProgressBarTest, CaptionShowsPositionMaximumAndStep)
{
    TfrmPublicProgressBar window;
    window.begin(QStringLiteral("加载【系统数据】"), 3);
    EXPECT_TRUE(window.isVisible());
    window.step(QStringLiteral("颜色"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("加载【系统数据】 1 / 3 颜色"));
    window.step(QStringLiteral("尺码"));
    EXPECT_EQ(window.value(), 2);
    EXPECT_EQ(window.labelText(), QStringLiteral("加载【系统数据】 2 / 3 尺码"));
    window.end();
    EXPECT_FALSE(window.isVisible());
}
