#pragma once

#include "core/data/Currency.h"

#include <QString>

namespace tessaro {

// The amount written in Chinese capital-amount text, as on invoices and vouchers:
// 105 gives "壹佰零伍元整", 1.05 "壹元零角伍分", 0.5 "伍角整". Places beyond the cent are cut
// off, not rounded. An amount below one cent gives the empty text. A negative amount gives the
// text of its absolute value preceded by "负" (-105 gives "负壹佰零伍元整").
QString AmountToCapitalText(Currency amount);

}
