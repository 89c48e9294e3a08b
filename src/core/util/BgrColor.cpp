/*
 * Parses stored colour text: after trimming, every character must be an ASCII digit, so a sign or
 * inner blank is rejected before fromValue checks the range.
 */
#include "core/util/BgrColor.h"

namespace tessaro {

std::optional<BgrColor> BgrColor::parse(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? fromValue(value) : std::nullopt;
}

}
