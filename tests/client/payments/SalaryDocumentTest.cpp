// The salary document: the month's amounts from a real server put into its rows, and the salary
// sum following every component and the tax rate.
#include "client/documents/DocumentTestSupport.h"

#include "client/payments/PaymentHooks.h"

namespace tessaro::test {

namespace {

// The fixture adds nothing to DocumentTest; the test below builds its own employee.
class SalaryDocumentTest : public DocumentTest
{
};

TEST_F(SalaryDocumentTest, MonthAmountsFillTheRowsAndTheSumFollows)
{
    // The employee record holds basic salary 5000, social insurance 500 and a 10 % tax rate, but
    // no subsidy.
    const QString employee = addRecord("frmEmployee", {{QStringLiteral("EmployeeCode"), QStringLiteral("E2")},
                                                       {QStringLiteral("EmployeeName"), QStringLiteral("张三")},
                                                       {QStringLiteral("BasicSalaryAmount"), QStringLiteral("5000")},
                                                       {QStringLiteral("SocialInsuranceAmount"), QStringLiteral("500")},
                                                       {QStringLiteral("SalaryTaxRate"), QStringLiteral("10")}});
    ASSERT_FALSE(employee.isEmpty());
    TfrmBaseOrder *w = openWindow("frmEmployeeSalaryOrder");
    ASSERT_TRUE(w);
    w->btnAddClick();
    OrderDocument *doc = w->document();
    const int paid = w->AddDetailRow({{QStringLiteral("EmployeeNo"), employee.toInt()}, {QStringLiteral("BonusAmount"), 1000},
                                      {QStringLiteral("SubsidyAmount"), 77}});
    // This row points to employee 999, which was never added, so the month's amounts have nothing
    // to fill it with.
    const int gone = w->AddDetailRow({{QStringLiteral("EmployeeNo"), 999}, {QStringLiteral("BasicSalaryAmount"), 123}});

    const QDate today = QDate::currentDate();
    // Fills each row from its employee for the current month. The employee's own values replace
    // typed ones, even with nothing, as the cleared subsidy of 77 shows. Components the employee
    // lacks, such as the bonus, keep what was typed. The sum is then 5000 − 500 + 1000 = 5500, the
    // tax is 550, and the payable amount is 4950.
    ASSERT_TRUE(ApplyEmployeeSalaryAmounts(w, today.year(), today.month()));
    EXPECT_EQ(money(doc->detail, "BasicSalaryAmount", paid), *Currency::fromUnits(5000));
    EXPECT_EQ(cell(doc->detail, "SubsidyAmount", paid), QString()) << "the employee's own value, none, replaces what was typed";
    EXPECT_EQ(money(doc->detail, "BonusAmount", paid), *Currency::fromUnits(1000)) << "hand-entered components stay";
    EXPECT_EQ(money(doc->detail, "PreTaxAmount", paid), *Currency::fromUnits(5500));
    EXPECT_EQ(money(doc->detail, "TaxAmount", paid), *Currency::fromUnits(550));
    EXPECT_EQ(money(doc->detail, "PayableAmount", paid), *Currency::fromUnits(4950));
    EXPECT_EQ(cell(doc->detail, "BasicSalaryAmount", gone), QString()) << "an employee without amounts is emptied";
    // The master total equals the first row alone, because the second row was emptied.
    EXPECT_EQ(money(doc->master, "SumPayableAmount"), *Currency::fromUnits(4950));

    // A new tax rate typed into the grid: the tax and the payable amount follow.
    DataSetModel *model = w->dbgOrderDetail->dataSetModel();
    // The edit goes through the grid model, mapping the document row and the column name to a grid
    // index, so the recalculation triggered by typing runs. At 20 % the tax is 5500 × 0.2 = 1100,
    // and the payable amount is 4400.
    const QModelIndex rate = model->index(w->dbgOrderDetail->gridRowOf(paid), w->dbgOrderDetail->gridColumn(QStringLiteral("TaxRate")));
    ASSERT_TRUE(rate.isValid());
    ASSERT_TRUE(model->setData(rate, QStringLiteral("20")));
    EXPECT_EQ(money(doc->detail, "TaxAmount", paid), *Currency::fromUnits(1100));
    EXPECT_EQ(money(doc->detail, "PayableAmount", paid), *Currency::fromUnits(4400));
}

}

}
