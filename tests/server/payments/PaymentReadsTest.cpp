// What the payment panel and the salary document read from a real server: the partner's audited
// documents with the columns in the order asked for, and the month's salary amounts.
#include "PaymentFixture.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

class PaymentReadsTest : public PaymentFixture
{
protected:
    // The read's columns, then one "a|b|…" line per row (amounts as exact decimals).
    QStringList read(int moduleNo, const QString &where, const QString &fields)
    {
        auto out = callMethod(*rpc, "InterfaceGetModuleSqlFieldData",
                              {Value::fromInteger(moduleNo), Value::fromInteger(1), Value::fromString(where), Value::fromString(QString()),
                               Value::fromString(fields), Value::fromString(QString())},
                              admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        DataSet rows;
        if (!out.ok() || !unpackDataSet(out.reply.result.toPacket(), rows).isEmpty())
            return {};
        QStringList names;
        for (int c = 0; c < rows.fieldCount(); ++c)
            names << rows.field(c).name;
        QStringList lines{names.join(u',')};
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.fieldCount(); ++c) {
                const auto v = Currency::parse(rows.keyText(r, c));
                cells << (rows.isNull(r, c) ? QStringLiteral("null") : c == 1 ? QStringLiteral("date") : v ? v->toString() : rows.keyText(r, c));
            }
            lines << cells.join(u'|');
        }
        return lines;
    }

    qint64 savedAndAudited(int moduleNo, const Document &doc, bool auditIt = true)
    {
        const qint64 orderNo = saved(moduleNo, doc);
        if (auditIt)
            EXPECT_EQ(audit(moduleNo, orderNo), 0);
        return orderNo;
    }

    // GetEmployeeSalaryAmount as "employee:basic:sale:piece:hourly:insurance:fund:subsidy:rate".
    QStringList salaries(int year, int month, int *status = nullptr)
    {
        auto out = callMethod(*rpc, "GetEmployeeSalaryAmount", {Value::fromInteger(year), Value::fromInteger(month)}, admin);
        if (status)
            *status = out.httpStatus;
        DataSet rows;
        if (!out.ok() || !unpackDataSet(out.reply.result.toPacket(), rows).isEmpty())
            return {};
        QStringList lines;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (const char *c : {"EmployeeNo", "BasicSalaryAmount", "SaleWageAmount", "PieceWageAmount", "HourlyWageAmount",
                                  "SocialInsuranceAmount", "PublicAccumulationFundAmount", "SubsidyAmount", "TaxRate"}) {
                const int col = rows.fieldIndex(QString::fromLatin1(c));
                EXPECT_GE(col, 0) << c;
                cells << (col < 0 || rows.isNull(r, col) ? QStringLiteral("-") : Currency::parse(rows.keyText(r, col))->toString());
            }
            lines << cells.join(u':');
        }
        return lines;
    }
};

// The panel's reads for customer 1: audited sales 500 and 400, an audited return of 100 (its
// module names its columns with its own prefix), a payment of 300 audited and one of 200 not.
// Each read keeps the columns in the order asked for (the panel reads them by position), and
// the partner key column, unqualified, is found.
TEST_F(PaymentReadsTest, PartnerDocumentsKeepTheAskedColumnOrder)
{
    ASSERT_EQ(audit(PurchaseOrderModule, save(PurchaseOrderModule, fresh(PurchaseOrderModule, {200})).orderNo), 0);
    savedAndAudited(SaleOrderModule, fresh(SaleOrderModule, {50}));
    savedAndAudited(SaleOrderModule, fresh(SaleOrderModule, {40}));
    savedAndAudited(SaleOrderModule, fresh(SaleOrderModule, {7}), false);
    savedAndAudited(SaleReturnOrderModule, saleReturn(10));
    savedAndAudited(CustomerPayOrderModule, payment(300));
    savedAndAudited(CustomerPayOrderModule, payment(200), false);

    EXPECT_EQ(read(SaleOrderModule, QStringLiteral("a.AuditFlag=1 and CustomerNo=1"),
                   QStringLiteral("OrderNo,OrderDate,SumQuantity,TotalAmount,Remark")),
              (QStringList{QStringLiteral("OrderNo,OrderDate,SumQuantity,TotalAmount,Remark"), QStringLiteral("1|date|50|500|新单据"),
                           QStringLiteral("2|date|40|400|新单据")}));
    EXPECT_EQ(read(SaleReturnOrderModule, QStringLiteral("a.SaleReturnAuditFlag=1 and CustomerNo=1"),
                   QStringLiteral("OrderNo,OrderDate,SumSaleReturnQuantity,SaleReturnTotalAmount,SaleReturnRemark")),
              (QStringList{QStringLiteral("OrderNo,OrderDate,SumSaleReturnQuantity,SaleReturnTotalAmount,SaleReturnRemark"),
                           QStringLiteral("1|date|10|100|null")}));
    EXPECT_EQ(read(CustomerPayOrderModule, QStringLiteral("a.AuditFlag=1 and CustomerNo=1"), QStringLiteral("OrderNo,OrderDate,SumAmount,Remark")),
              (QStringList{QStringLiteral("OrderNo,OrderDate,SumAmount,Remark"), QStringLiteral("1|date|300|收款")}));
    // Another partner has nothing.
    EXPECT_EQ(read(SaleOrderModule, QStringLiteral("a.AuditFlag=1 and CustomerNo=2"), QStringLiteral("OrderNo,TotalAmount")),
              QStringList{QStringLiteral("OrderNo,TotalAmount")});
}

// March 2026: employee 2 sells 1000 and 500 (audited), gets 100 back, and sells 700 in April and
// 900 unaudited; commission 5 % of 1400. Piecework and hourly lines of audited documents count,
// an unaudited one does not. Employee 4 has left.
TEST_F(PaymentReadsTest, SalaryAmountsOfTheMonth)
{
    exec(QStringLiteral(
        "INSERT INTO Employee(EmployeeNo, EmployeeCode, EmployeeName, BasicSalaryAmount, SocialInsuranceAmount, "
        "PublicAccumulationFundAmount, SubsidyAmount, SalaryTaxRate, SaleCommissionRate, StopFlag) VALUES "
        "(2, 'E2', '张三', 5000, 500, 300, 200, 10, 5, 0), (3, 'E3', '李四', 4000, NULL, NULL, NULL, NULL, NULL, NULL), "
        "(4, 'E4', '王五', 3000, 0, 0, 0, 0, 0, 1);"
        "INSERT INTO SaleOrder(OrderNo, OrderDate, AuditFlag, EmployeeNo, CustomerNo, TotalAmount) VALUES "
        "(101, '2026-03-01 00:00:00', 1, 2, 1, 1000), (102, '2026-03-31 23:59:59', 1, 2, 1, 500), "
        "(103, '2026-04-01 00:00:00', 1, 2, 1, 700), (104, '2026-03-10 00:00:00', 0, 2, 1, 900);"
        "INSERT INTO SaleReturnOrder(OrderNo, OrderDate, SaleReturnAuditFlag, SaleReturnEmployeeNo, CustomerNo, SaleReturnTotalAmount) "
        "VALUES (201, '2026-03-15 00:00:00', 1, 2, 1, 100);"
        "INSERT INTO GoodsManufactureOrderProcess(OrderNo, OrderDate, ProcessAuditFlag) VALUES "
        "(301, '2026-03-02 00:00:00', 1), (302, '2026-03-03 00:00:00', 0);"
        "INSERT INTO GoodsManufactureOrderProcessDetail(OrderNo, SerialNo, ManufactureProcessEmployeeNo, ProcessAmount) VALUES "
        "(301, 1, 2, 120.5), (301, 2, 3, 80), (301, 3, 2, 9.5), (302, 1, 3, 999);"
        "INSERT INTO GoodsManufactureOrderDuration(OrderNo, OrderDate, DurationAuditFlag) VALUES (401, '2026-03-04 00:00:00', 1);"
        "INSERT INTO GoodsManufactureOrderDurationDetail(OrderNo, SerialNo, ManufactureEmployeeNo, DurationAmount) VALUES "
        "(401, 1, 3, 64);"));
    const QStringList march = salaries(2026, 3);
    ASSERT_EQ(march.size(), 3) << march.join(u'\n').toStdString(); // the administrator, 2 and 3
    EXPECT_EQ(march[1], QStringLiteral("2:5000:70:130:-:500:300:200:10"));
    EXPECT_EQ(march[2], QStringLiteral("3:4000:-:80:64:-:-:-:-"));
    // April: only the sale of 700.
    EXPECT_EQ(salaries(2026, 4).value(1), QStringLiteral("2:5000:35:-:-:500:300:200:10"));

    int status = 0;
    EXPECT_TRUE(salaries(2026, 13, &status).isEmpty());
    EXPECT_EQ(status, 400);
}

}
