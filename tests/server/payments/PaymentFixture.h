/*
 * Shared base for the payment tests. It extends DocumentFixture with module numbers, the two
 * credit hint codes and helpers for customer 1. payment and saleReturn only fill in documents;
 * saved stores them and returns the order number, and audit then takes that number.
 */
#pragma once

// The document fixture with what the payment tests share: audits, customer payments and sale
// returns of customer 1.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

#include <QDateTime>

namespace tessaro::test {

constexpr int SaleOrderModule = 14002;
constexpr int SaleReturnOrderModule = 14003;
constexpr int CustomerPayOrderModule = 14005;
// Result codes a save or audit gives back when customer credit refuses it.
constexpr int HintCreditAmountExceeded = 301;
constexpr int HintCreditDaysExceeded = 306;

class PaymentFixture : public DocumentFixture
{
protected:
    // The audit's result code (-1 when refused outright).
    int audit(int moduleNo, qint64 orderNo)
    {
        using protocol::Value;
        const Reply r = call("InterfaceAuditOrder", {Value::fromInteger(moduleNo), Value::fromInt64(orderNo), Value::fromInteger(1),
                                                     Value::fromBoolean(true), Value::fromInteger(0), Value::fromString(QString()),
                                                     Value::fromString(QString()), Value()});
        // A non-200 reply fails the test but its result is still returned, so callers can compare
        // codes.
        EXPECT_EQ(r.status, 200) << r.message.toStdString();
        return int(r.result);
    }

    // A payment of customer 1 into account 1.
    Document payment(int amount)
    {
        Document pay = open(CustomerPayOrderModule, 0);
        // The loaded master rows are cleared before the single new master row is appended.
        pay.masterLoaded.clearRows();
        pay.master.appendRow();
        set(pay.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
        set(pay.master, QStringLiteral("CustomerNo"), 1);
        set(pay.master, QStringLiteral("Remark"), QStringLiteral("收款"));
        pay.detail.appendRow();
        set(pay.detail, QStringLiteral("SerialNo"), 1);
        set(pay.detail, QStringLiteral("AccountNo"), 1);
        set(pay.detail, QStringLiteral("Amount"), QString::number(amount));
        recomputeTotals(pay);
        return pay;
    }

    // A return of `quantity` goods 1 at 10 by customer 1 (the kind names its columns with its prefix).
    Document saleReturn(int quantity)
    {
        Document back = fresh(SaleReturnOrderModule, {quantity});
        set(back.detail, QStringLiteral("SaleReturnQuantity"), quantity);
        set(back.detail, QStringLiteral("SaleReturnPrice"), QStringLiteral("10"));
        set(back.detail, QStringLiteral("SaleReturnAmount"), QString::number(quantity * 10));
        recomputeTotals(back);
        set(back.master, QStringLiteral("SaleReturnTotalAmount"), QString::number(quantity * 10));
        return back;
    }

    qint64 saved(int moduleNo, const Document &doc)
    {
        const Reply r = save(moduleNo, doc);
        // A failed save marks the test failed, but its order number is still returned.
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        return r.orderNo;
    }
};

}
