#pragma once

#include <QString>

#include <functional>

namespace tessaro {

// Captions and unit words of the date utilities are written in Chinese and pass through this
// hook before they are shown. The user-interface translation installs itself here once the
// phrase table is loaded; until then (and after setting an empty function) texts pass unchanged.
using DateTextTranslator = std::function<QString(const QString &)>;

void setDateTextTranslator(DateTextTranslator translator);
QString translateDateText(const QString &text);

}
