#pragma once

#include <QString>

namespace tessaro::server {

class ServerContext;
class Database;
struct DocumentTarget;

// The customer credit check of sale orders, repeated by the server whenever a sale order is saved
// or audited, so that a client that skips its own check cannot sell beyond a customer's limits.
// The rule is the client's:
//  - outstanding := the customer's "UnFinishAmount" (audited sales less returns and payments, kept
//    by the audit engine); a customer whose outstanding amount is not above 0 passes;
//  - "CreditAmount" (whole units) above 0 and order total + outstanding above it refuses with
//    "PaymentHint_CreditAmountExceeded";
//  - otherwise "CreditDays" above 0 and more whole days from "UnPaidOrderDate" (the oldest unpaid
//    document) to today than it allows refuses with "PaymentHint_CreditDaysExceeded".
// Other kinds of document and orders without a customer pass.
struct CreditRefusal
{
    int code = 0;       // 0 or the hint code
    QString column;     // the customer column the refusal is about, for the server's log
};

// Checks the stored document `orderNo` (inside the caller's transaction).
CreditRefusal checkCustomerCredit(ServerContext &server, Database &db, const DocumentTarget &target, qint64 orderNo);

}
