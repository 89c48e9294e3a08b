/*
 * Computes the pre-tax, tax and payable amounts of a salary row from its components with
 * range-checked currency arithmetic, and lists the component column names.
 */
#include "client/payments/SalarySum.h"

namespace tessaro {

const QStringList &SalaryComponentFields()
{
    static const QStringList fields{QStringLiteral("BasicSalaryAmount"), QStringLiteral("SaleWageAmount"),
                                    QStringLiteral("PieceWageAmount"), QStringLiteral("HourlyWageAmount"),
                                    QStringLiteral("SocialInsuranceAmount"), QStringLiteral("PublicAccumulationFundAmount"),
                                    QStringLiteral("SubsidyAmount"), QStringLiteral("BonusAmount"), QStringLiteral("OtherAmount"),
                                    QStringLiteral("DeductionAmount")};
    return fields;
}

std::optional<SalaryFigures> SumEmployeeSalaryAmount(const SalaryComponents &c)
{
    std::optional<Currency> preTax = Currency();
    // Adds or subtracts one component. An empty component is skipped. Once a step overflows,
    // preTax stays empty and every later step does nothing.
    auto add = [&](const std::optional<Currency> &v, bool minus) {
        if (preTax && v)
            preTax = minus ? preTax->checkedSub(*v) : preTax->checkedAdd(*v);
    };
    add(c.basic, false);
    add(c.saleWage, false);
    add(c.pieceWage, false);
    add(c.hourlyWage, false);
    add(c.socialInsurance, true);
    add(c.accumulationFund, true);
    add(c.subsidy, false);
    add(c.bonus, false);
    add(c.other, false);
    add(c.deduction, true);
    if (!preTax)
        return std::nullopt;
    // Example: pre-tax 5000 at rate 3 gives 15000 ÷ 100 = 150 tax and 4850 payable. An empty rate
    // gives tax 0 and payable equal to pre-tax.
    const auto share = preTax->checkedMul(c.taxRate.value_or(Currency()));
    const auto tax = share ? share->checkedDiv(*Currency::fromUnits(100)) : std::nullopt;
    const auto rounded = tax ? tax->checkedRounded(4) : std::nullopt;
    const auto payable = rounded ? preTax->checkedSub(*rounded) : std::nullopt;
    if (!payable)
        return std::nullopt;
    return SalaryFigures{*preTax, *rounded, *payable};
}

}
