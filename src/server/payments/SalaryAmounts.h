#pragma once

#include "core/data/Currency.h"

#include <QList>

#include <optional>

namespace tessaro::server {

class ServerContext;
class Database;

// One employee's salary components of a month, each named like the salary document's detail
// column it fills. A component the employee has no source for is empty (null on the wire).
struct SalaryAmounts
{
    qint64 employeeNo = 0;
    std::optional<qint64> departmentNo;
    std::optional<Currency> basic;             // "BasicSalaryAmount": the employee's own
    std::optional<Currency> saleWage;          // "SaleWageAmount": month's audited sales × commission %
    std::optional<Currency> pieceWage;         // "PieceWageAmount": audited piecework lines of the month
    std::optional<Currency> hourlyWage;        // "HourlyWageAmount": audited hourly-work lines of the month
    std::optional<Currency> socialInsurance;   // "SocialInsuranceAmount": the employee's own
    std::optional<Currency> accumulationFund;  // "PublicAccumulationFundAmount": the employee's own
    std::optional<Currency> subsidy;           // "SubsidyAmount": the employee's own
    std::optional<Currency> taxRate;           // "TaxRate": the employee's "SalaryTaxRate"
};

// One row per employee who has not left ("StopFlag" not set), by employee number. Sales are the
// totals of audited documents with a customer that move stock (returns count negatively), dated in
// the month and handled by the employee (the document's employee); the commission is rounded to
// two places. Bonus, other amounts and deductions are entered by hand and not given here.
// Refuses (400) a month outside 1..12 or a year outside 1900..9999.
QList<SalaryAmounts> employeeSalaryAmounts(ServerContext &server, Database &db, int year, int month);

}
