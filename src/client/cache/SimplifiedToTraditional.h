#pragma once

#include <QString>

namespace tessaro::cache {

// The text with every Simplified Chinese character replaced by its Traditional form, one
// character at a time (no phrase rules); every other character stays as it is.
QString toTraditionalChinese(const QString &text);
// Size of the mapping (for tests).
int simplifiedToTraditionalPairCount();

}
