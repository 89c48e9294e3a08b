/*
 * Keeps the process-wide translation hook in a function-local static. Installing a hook points the
 * remote-call text hook and the date caption translator at TranslateText, and clearing it clears
 * both of them.
 */
#include "client/windows/base/TranslateText.h"

#include "client/remote/RemoteTexts.h"
#include "core/util/DateTranslation.h"

namespace tessaro {

namespace {

TranslateTextHook &hookStorage()
{
    static TranslateTextHook hook;
    return hook;
}

}

void setTranslateTextHook(TranslateTextHook hook)
{
    hookStorage() = std::move(hook);
    if (hookStorage()) {
        remote::setTranslateHook([](const QString &text) { return TranslateText(text); });
        setDateTextTranslator([](const QString &text) { return TranslateText(text); });
    } else {
        remote::setTranslateHook({});
        setDateTextTranslator({});
    }
}

QString TranslateText(const QString &text)
{
    const TranslateTextHook &hook = hookStorage();
    // Empty texts are returned unchanged without calling the hook.
    return hook && !text.isEmpty() ? hook(text) : text;
}

}
