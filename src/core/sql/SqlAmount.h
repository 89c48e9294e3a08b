#pragma once

#include "core/data/Currency.h"
#include "core/sql/SqlParameter.h"

#include <optional>

namespace tessaro::sql {

// The exact amount a Decimal or Integer parameter names, as the server binds it: a decimal text
// with at most four places within Currency's range. nullopt for anything else (a text, a date,
// a decimal with more places or too large to be an amount), which keeps its own binding.
std::optional<Currency> exactAmount(const SqlParameter &parameter);

}
