// Payments and salaries: the month's salary amounts per employee. (The credit check of sale
// orders runs inside the document save and audit, see server/payments/CreditCheck.h.)
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/methods/MethodHelpers.h"
#include "server/methods/Methods.h"
#include "server/payments/SalaryAmounts.h"
#include "server/reads/ReadAccess.h"
#include "server/rpc/MethodTable.h"

namespace tessaro::server {

using protocol::Value;

namespace {

constexpr int EmployeeSalaryOrderModuleNo = 18105;

}

void registerPaymentMethods(MethodTable &t)
{
    // One row per working employee: "EmployeeNo", "DepartmentNo" and the salary components named
    // like the salary document's detail columns (docs/payments.md). The amounts are finance
    // values: an employee without the finance right gets them empty.
    t.add(QLatin1StringView("GetEmployeeSalaryAmount"), [](CallContext &c) {
        authorizeRead(c, EmployeeSalaryOrderModuleNo);
        const bool finance = employeeCanViewFinance(c);
        const QList<SalaryAmounts> rows =
            employeeSalaryAmounts(c.server(), accountDb(c), c.integer(u"intBusinessYear"), c.integer(u"intBusinessMonth"));
        auto money = [](const char *name) { return FieldDef::make(QString::fromLatin1(name), FieldKind::Currency); };
        PacketWriter w({FieldDef::make(QStringLiteral("EmployeeNo"), FieldKind::Int64),
                        FieldDef::make(QStringLiteral("DepartmentNo"), FieldKind::Int64), money("BasicSalaryAmount"),
                        money("SaleWageAmount"), money("PieceWageAmount"), money("HourlyWageAmount"), money("SocialInsuranceAmount"),
                        money("PublicAccumulationFundAmount"), money("SubsidyAmount"), money("TaxRate")});
        for (const SalaryAmounts &a : rows) {
            w.beginRow();
            w.addInt64(a.employeeNo);
            if (a.departmentNo)
                w.addInt64(*a.departmentNo);
            else
                w.addNull();
            for (const std::optional<Currency> &v : {a.basic, a.saleWage, a.pieceWage, a.hourlyWage, a.socialInsurance,
                                                     a.accumulationFund, a.subsidy, a.taxRate}) {
                if (v && finance)
                    w.addCurrency(*v);
                else
                    w.addNull();
            }
            w.endRow();
        }
        return Value::fromPacket(c.server().pack(w.finish()));
    });
}

}
