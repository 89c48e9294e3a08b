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

// Logins count per name and address, per address alone and per name alone, apart.
TEST(LoginThrottleTest, NamesAndAddressesCountApart)
{
    LoginThrottle t(2, 10, 1000);
    auto now = LoginThrottle::Clock::now();
    const QString office = QStringLiteral("10.0.0.1");
    // Two wrong passwords for "acme" from the office: that pair waits, nobody else does.
    t.attemptFailed(QStringLiteral("acme"), office, now);
    t.attemptFailed(QStringLiteral("acme"), office, now);
    EXPECT_GT(t.attemptWait(QStringLiteral("acme"), office, now), 0);
    EXPECT_EQ(t.attemptWait(QStringLiteral("acme"), QStringLiteral("10.0.0.2"), now), 0);
    EXPECT_EQ(t.attemptWait(QStringLiteral("other"), office, now), 0);
    // Many names guessed from one address: the address waits for every name.
    const QString guesser = QStringLiteral("10.9.9.9");
    for (int i = 0; i < 8; ++i)
        t.attemptFailed(QStringLiteral("n%1").arg(i), guesser, now);
    EXPECT_GT(t.attemptWait(QStringLiteral("fresh"), guesser, now), 0);
    EXPECT_GT(t.attemptWait(QString(), guesser, now), 0);  // names that cannot exist count there too
    // One name guessed from many addresses: the name waits, at most five minutes.
    for (int i = 0; i < 40; ++i)
        t.attemptFailed(QStringLiteral("target"), QStringLiteral("10.1.0.%1").arg(i), now);
    const int wait = t.attemptWait(QStringLiteral("target"), QStringLiteral("10.2.0.1"), now);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 300);
}

TEST(LoginThrottleTest, AFloodOfFailuresSlowsEveryLoginForTheMinute)
{
    LoginThrottle t(5, 10, 20);
    auto now = LoginThrottle::Clock::now();
    for (int i = 0; i < 20; ++i)
        t.attemptFailed(QStringLiteral("n%1").arg(i), QStringLiteral("10.3.0.%1").arg(i), now);
    EXPECT_GT(t.attemptWait(QStringLiteral("acme"), QStringLiteral("10.4.0.1"), now), 0);
    EXPECT_EQ(t.attemptWait(QStringLiteral("acme"), QStringLiteral("10.4.0.1"), now + std::chrono::seconds(61)), 0);
}
