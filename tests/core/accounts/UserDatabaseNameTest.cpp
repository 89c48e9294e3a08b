/*
 * Runs each name through ValidateUserDatabaseName and checks the messages in rule order, joined
 * into one text. A name must count as valid exactly when it gets no message.
 */
#include "core/accounts/UserDatabaseName.h"

#include <gtest/gtest.h>

using namespace tessaro;

TEST(UserDatabaseNameTest, EachRuleAddsItsMessage)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> messages; // in rule order
    };
    const Case cases[] = {
        {"acme", {}},
        {"a1234567", {}},
        {"", {"不能为空。"}},
        {"1abc", {"要以字母开头。"}},
        {"abcdefghi", {"长度不能大于 8"}},
        {"ab-c", {"只允许字母和数字。"}},
        {"9-bad-and-long", {"长度不能大于 8", "要以字母开头。", "只允许字母和数字。"}},
        {"名字", {"要以字母开头。", "只允许字母和数字。"}},
    };
    for (const Case &c : cases) {
        const QString text = ValidateUserDatabaseName(QString::fromUtf8(c.name));
        QString expected;
        for (const char *m : c.messages) {
            if (!expected.isEmpty())
                expected += QStringLiteral("\r\n");
            // Each message gets the field label and CRLF, and messages are split by CRLF, so two
            // give label, CRLF, first, CRLF, label, CRLF, second.
            expected += QStringLiteral("【账套编号】:\r\n") + QString::fromUtf8(m);
        }
        EXPECT_EQ(text, expected) << c.name;
        EXPECT_EQ(IsValidUserDatabaseName(QString::fromUtf8(c.name)), c.messages.empty()) << c.name;
    }
    EXPECT_EQ(NormalizeUserDatabaseName(QStringLiteral("  AcMe ")), QStringLiteral("acme"));
}
