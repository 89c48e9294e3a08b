/*
 * Holds the one function-local LoginState and helpers that keep LanguageFlag non-negative and
 * TranslateEnabled equal to LanguageFlag > 0.
 */
#include "client/app/LoginState.h"

namespace tessaro {

LoginState &loginState()
{
    static LoginState state;
    return state;
}

int parseLanguageFlag(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

void setLanguageFlag(LoginState &state, int languageFlag)
{
    state.LanguageFlag = languageFlag > 0 ? languageFlag : 0;
    state.TranslateEnabled = state.LanguageFlag > 0;
}

}
