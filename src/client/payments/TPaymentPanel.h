#pragma once

#include "client/payments/PaymentPanelData.h"

#include <QWidget>

class QLabel;

namespace tessaro {

class TDBGrid;
class TModuleClass;

// The payment overview of "frmPayToSupplierOrder" and "frmCustomerPayOrder"
// ("PaymentComponentNameHead_Panel", 200 pixels high): the partner's audited goods documents
// and audited payments, and "商品金额 = / ≠ 已支付金额 + 本单据支付金额" with the difference.
class TPaymentPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *NameHead = "PaymentComponentNameHead";

    TPaymentPanel(const TModuleClass &module, QWidget *parent = nullptr);

    // Reads the partner's documents again (a key of 0 or less empties the panel), then the
    // difference part with this document's payment.
    void Refresh(qint64 partnerKey, qint64 thisOrderNo, Currency thisPayment);
    // This document's payment changed: the difference and the sign.
    void RefreshDifference(Currency thisPayment);

    // The amount still to pay before this document (goods − other payments).
    Currency UnpaidAmount() const { return m_data.unpaid; }
    Currency Difference() const { return m_difference; }
    const PaymentPanelData &data() const { return m_data; }
    // Opens the goods document of a grid row (module "ModuleNo", number "OrderNo").
    void OpenGoodsDocument(int row);

    TDBGrid *GoodsGrid = nullptr;
    TDBGrid *OtherPaymentGrid = nullptr;
    QLabel *LabelValueGoodsAmount = nullptr;
    QLabel *LabelCaptionEqualTo = nullptr;
    QLabel *LabelValueUnPaidAmount = nullptr;
    QLabel *LabelValueOtherPaymentAmount = nullptr;
    QLabel *LabelCaptionPlus = nullptr;
    QLabel *LabelValueThisOrderPaymentAmount = nullptr;
    QLabel *LabelValueDiffAmount = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLabels();
    // The rows into the grids, with their two-level titles.
    void showData();

    const TModuleClass &m_module;
    PaymentPanelData m_data;
    Currency m_difference;
};

// "<caption> (0)" → "<caption> (<amount>)": the part from the last "(" on is replaced.
QString PaymentLabelText(const QString &current, Currency amount);

}
