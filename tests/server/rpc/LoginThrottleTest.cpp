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

TEST(LoginThrottleTest, AFloodOfOtherNamesDoesNotLiftABlock)
{
    LoginThrottle t(2, 60);
    auto now = LoginThrottle::Clock::now();
    const QString victim = QStringLiteral("acme|10.0.0.1");
    t.recordFailure(victim, now);
    t.recordFailure(victim, now);
    ASSERT_GT(t.secondsToWait(victim, now), 0);
    for (int i = 0; i < 100100; ++i)
        t.recordFailure(QStringLiteral("junk%1|10.0.0.9").arg(i), now);
    EXPECT_GT(t.secondsToWait(victim, now), 0);
}
