/*
 * Holds one process-wide translator function in a function-local static; setDateTextTranslator
 * replaces it, and translateDateText applies it or returns the text unchanged while it is empty.
 */
#include "core/util/DateTranslation.h"

namespace tessaro {

namespace {

DateTextTranslator &translatorSlot()
{
    static DateTextTranslator translator;
    return translator;
}

}

void setDateTextTranslator(DateTextTranslator translator)
{
    translatorSlot() = std::move(translator);
}

QString translateDateText(const QString &text)
{
    const DateTextTranslator &translator = translatorSlot();
    return translator ? translator(text) : text;
}

}
