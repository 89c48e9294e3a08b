#pragma once

#include "core/data/Currency.h"
#include "core/data/DataSet.h"

#include <QString>

#include <optional>

namespace tessaro {

class TModuleClass;

// The partner of a document module: the master field named by SupplierNoField, else the one
// named by CustomerNoField (a customer); none without either. Shared with the supply-chain link.
struct OrderPartner
{
    QString keyField;       // the integer key column ("SupplierNo")
    QString displayField;   // the display column ("SupplierName")
    QString caption;
    int partnerModuleNo = 0;
    bool isCustomer = false;
};
std::optional<OrderPartner> PartnerOfModule(const TModuleClass &module);

// What the payment panel of "frmPayToSupplierOrder" and "frmCustomerPayOrder" shows for one
// partner: the partner's audited goods documents and audited payment documents of the module.
struct PaymentPanelData
{
    // "ModuleNo", "ModuleName", "OrderNo", "OrderDate", "Quantity", "Amount", "Remark", by date.
    // Documents of return modules carry their quantity and amount negated: they reduce what the
    // partner owes.
    DataSet goods;
    // "OrderNo", "OrderDate", "PaymentAmount", "Remark" of this module.
    DataSet payments;
    Currency goodsAmount;  // Σ goods "Amount"
    Currency otherPaid;    // Σ payments of the other documents
    Currency unpaid;       // goods − other paid
};

// The goods modules of a payment module: every module that moves stock, is not paid on trade,
// has an order total and the same partner module.
QList<const TModuleClass *> PaymentGoodsModules(const TModuleClass &paymentModule);

// Reads the panel for the partner key (empty for a key of 0 or less); `thisOrderNo` is the open
// payment document, left out of the other payments.
PaymentPanelData LoadPaymentPanelData(const TModuleClass &paymentModule, qint64 partnerKey, qint64 thisOrderNo);

}
