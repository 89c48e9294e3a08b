#pragma once

#include "core/data/Currency.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessaro {

class TfrmBaseOrder;
class TPaymentPanel;

// Installs the payment behaviour into every document window (once; RegisterDocumentWindowClass
// calls it):
//  - the payment panel of "frmPayToSupplierOrder" and "frmCustomerPayOrder", refreshed when a
//    document is opened or started, its difference part after every detail change;
//  - the payment-row prompt of documents with payment rows (module use type "Account"): a new
//    or edited document without rows gets a row with the account chosen, then the amount from
//    the number pad (with the panel's unpaid amount as the reference in the partner payment
//    modules);
//  - the payment amount change: a non-zero amount stamps the handler (the logged-in employee)
//    and the date, 0 clears them;
//  - the customer credit check of "frmSaleOrder" and the pay-in-full check of
//    "frmRetailOrderPayment" before their saves.
void InstallPaymentHooks();

// The panel of a document window, none outside the two partner payment modules.
TPaymentPanel *PaymentPanelOf(TfrmBaseOrder *form);

// This document's payment: the master's payment sum plus the deposit used, where the module
// keeps them.
Currency ThisOrderPayment(TfrmBaseOrder *form);

// The pay-in-full rule: paid (payment sum + deposit) must equal the goods total. The message
// that stops the save, empty when they agree or when either value is missing.
QString PayInFullFinding(std::optional<Currency> paymentSum, std::optional<Currency> deposit,
                         std::optional<Currency> goodsTotal);

// The account chooser of the payment-row prompt: the module of the account list, the chosen
// key. Defaults to the selection pop-up; tests and unattended runs may replace it.
using PaymentAccountChooser = std::function<bool(int accountModuleNo, QString &key)>;
void setPaymentAccountChooser(PaymentAccountChooser chooser);

// The month's salary amounts (GetEmployeeSalaryAmount) put into the rows of a salary document:
// each row is matched by "EmployeeNo"; every other column of the answer goes into the detail
// column of the same name (a reference key with its display text), null when the employee is
// not in the answer; then each row's pre-tax, tax and payable amounts follow. False when the
// server gave no answer.
bool ApplyEmployeeSalaryAmounts(TfrmBaseOrder *form, int year, int month);

// The payment-row prompt alone (InstallPaymentHooks runs it on new and edit).
void PaymentRowPrompt(TfrmBaseOrder *form);

}
