#include "server/security/LoginThrottle.h"

#include <gtest/gtest.h>

using tessaro::server::LoginThrottle;

TEST(LoginThrottleTest, DelaysGrowAfterFreeFailuresAndSuccessClears)
{
    LoginThrottle t(3, 10);
    auto now = LoginThrottle::Clock::now();
    const QString key = QStringLiteral("acme|127.0.0.1");
    t.recordFailure(key, now);
    t.recordFailure(key, now);
    EXPECT_EQ(t.secondsToWait(key, now), 0);
    t.recordFailure(key, now);
    EXPECT_EQ(t.secondsToWait(key, now), 10);
    t.recordFailure(key, now);
    EXPECT_EQ(t.secondsToWait(key, now), 20);
    EXPECT_EQ(t.secondsToWait(key, now + std::chrono::seconds(21)), 0);
    EXPECT_EQ(t.secondsToWait(QStringLiteral("other|127.0.0.1"), now), 0);
    t.recordSuccess(key);
    EXPECT_EQ(t.secondsToWait(key, now), 0);
}
