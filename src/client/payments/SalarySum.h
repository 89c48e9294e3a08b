#pragma once

#include "core/data/Currency.h"

#include <QStringList>

#include <optional>

namespace tessaro {

// The salary sum of a row of "frmEmployeeSalaryOrder" (TEmployeeSalaryClass.SumEmployeeSalaryAmount):
// pre-tax := basic + sale wage + piece wage + hourly wage − social insurance − accumulation fund
// + subsidy + bonus + other − deduction; tax := pre-tax × rate ÷ 100, four places, halves to even;
// payable := pre-tax − tax. Empty components count as 0.
struct SalaryComponents
{
    std::optional<Currency> basic, saleWage, pieceWage, hourlyWage, socialInsurance, accumulationFund, subsidy, bonus, other,
        deduction, taxRate;
};
struct SalaryFigures
{
    Currency preTax, tax, payable;
};
// nullopt when a figure leaves the currency range.
std::optional<SalaryFigures> SumEmployeeSalaryAmount(const SalaryComponents &c);

// The ten component columns, in the order of SalaryComponents.
const QStringList &SalaryComponentFields();

}
