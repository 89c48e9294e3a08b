#pragma once

#include "core/data/Currency.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro {

// Conversions between texts and numbers or Booleans. Reading never fails: a text that holds
// no number gives 0. Numbers are read independent of the locale.

// The integer the text holds: optional blanks around it, an optional "+" or "-", then ASCII
// digits only, inside the int64 range. nullopt otherwise.
std::optional<std::int64_t> ParseInt64Text(QStringView text);

// The 32-bit integer the text holds (same form as above), 0 when it holds none or the value
// does not fit.
int TextToInt(QStringView text);
// The 64-bit integer the text holds, 0 when it holds none or the value does not fit.
std::int64_t TextToInt64(QStringView text);
// The amount the text holds, "." as the decimal separator, no thousands separators, more than
// four places rounded half to even; 0 when it holds none or the value does not fit.
Currency TextToCurrency(QStringView text);

// "1" or "0".
QString BoolToBitText(bool value);
// "1" or the empty text.
QString BoolToFlagText(bool value);
// False for the empty text, "0", "false" in any letter case and "否"; true for every other text.
bool TextToBool(QStringView text);

}
