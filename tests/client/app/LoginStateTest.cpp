/*
 * Checks how a stored language flag is read from text and set on a login state, and what a fresh
 * login state and the process-wide one hold.
 */
#include "client/app/LoginState.h"

#include <gtest/gtest.h>

using namespace tessaro;

TEST(LoginState, LanguageFlagFromStoredText)
{
    // Surrounding spaces are accepted, as " 1 " gives 1. A sign, a fraction, letters, empty text
    // or a value too large for an int all give 0.
    const struct { const char *text; int expected; } cases[] = {
        {"0", 0}, {"2", 2}, {" 1 ", 1}, {"-3", 0}, {"abc", 0}, {"", 0}, {"1.5", 0}, {"99999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLanguageFlag(QString::fromLatin1(c.text)), c.expected) << c.text;

    LoginState state;
    setLanguageFlag(state, 2);
    EXPECT_TRUE(state.TranslateEnabled);
    // A negative flag is stored as 0 and turns translation off.
    setLanguageFlag(state, -1);
    EXPECT_EQ(state.LanguageFlag, 0);
    EXPECT_FALSE(state.TranslateEnabled);
}

TEST(LoginState, OneStateForTheProcess)
{
    EXPECT_EQ(ClientVersionNo, 653);
    EXPECT_EQ(&loginState(), &loginState());
    const LoginState fresh;
    EXPECT_TRUE(fresh.UniqueCodeEnabled);
    EXPECT_EQ(fresh.LineBreak, "\r\n");
    EXPECT_FALSE(fresh.ServerDateTime.isValid());
}
