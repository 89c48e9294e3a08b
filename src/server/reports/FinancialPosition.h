#pragma once

#include "core/data/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessaro::server {

class ServerContext;
class Database;

// One coded line of the statement of financial position: its balance at the start of the period
// and at its end (both exclusive: what the audited documents dated before that moment made).
struct PositionLine
{
    QString code;
    bool isAsset = true;
    Currency beginning;
    Currency ending;
};

// The statement's coded lines for the period [begin, end), computed from the stored balances and
// the audit journal (a balance at a moment is the stored balance less every change the audited
// documents dated at or after it made), the audited salary documents and the fixed assets:
//   AccountAmount                  accounts' "BalanceAmount"
//   ReceivableAmount               customers' "UnFinishAmount"
//   PayableAmount                  suppliers' "UnFinishAmount"
//   PayableSalaryAmount            "PayableAmount" of the audited salary documents dated before
//   FixedAssetsOriginalAmount      "OriginalAmount" of the assets obtained before
//   FixedAssetsDepreciationAmount  minus what the assets lost: Original x HoldDays x Rate / 36525
//                                  (rate in percent a year), never more than the original
// Amounts are exact and rounded to cents. docs/financial-position.md has the rules.
QList<PositionLine> financialPosition(ServerContext &server, Database &db, const QDateTime &begin, const QDateTime &end);


}
