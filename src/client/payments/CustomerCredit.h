#pragma once

#include "core/data/Currency.h"

#include <QDate>
#include <QString>

namespace tessaro {

class TfrmBaseOrder;

// The customer credit check of "frmSaleOrder" before the order is sent (the server repeats it,
// docs/payments.md). The figures with the captions the message names them by.
struct CustomerCreditFigures
{
    QString customerCaption, customerName;
    QString outstandingCaption, creditCaption, unpaidDateCaption, creditDaysCaption;
    Currency orderTotal;
    Currency outstanding;   // the customer's outstanding amount
    Currency creditAmount;  // "CreditAmount"; 0 or less: no limit
    qint64 creditDays = 0;  // "CreditDays"; 0 or less: no limit
    QDate unpaidSince;      // "UnPaidOrderDate"; invalid: none
    QDate today;
};

// The message that stops the save, empty when the order passes: nothing owed passes; then the
// amount limit ("<total> + <outstanding> = <sum> > <credit>"), then the age of the oldest unpaid
// document in whole days against the credit days.
QString CustomerCreditFinding(const CustomerCreditFigures &f);

// The check of a sale order's window: the customer's record from the base-data library, brought
// up to date first (one synchronisation of the customer list); empty
// for other modules and for orders without a customer.
QString CheckSaleOrderCredit(TfrmBaseOrder *form);

}
