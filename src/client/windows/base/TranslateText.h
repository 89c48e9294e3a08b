#pragma once

#include <QString>

#include <functional>

namespace tessaro {

// Every text the program displays passes through TranslateText: captions, hints, menu items,
// grid titles and the pieces of messages. Messages are composed from separately translated
// Chinese pieces, so each piece goes through on its own ("【" + name + "】" + sentence).
//
// The process keeps one hook. Until the phrase table installs its translation the hook is the
// identity (language 0, Chinese, also leaves every text unchanged). Installing a hook also points
// the hooks of the server-call texts and of the date captions at it, so one function translates
// the whole client.
using TranslateTextHook = std::function<QString(const QString &)>;

void setTranslateTextHook(TranslateTextHook hook);
QString TranslateText(const QString &text);
inline QString TranslateText(const char *utf8) { return TranslateText(QString::fromUtf8(utf8)); }

}
