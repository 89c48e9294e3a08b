#pragma once

#include "client/basedata/edit/TfrmBaseDataEdit.h"

namespace tessaro {

// The edit window of a goods' promotion settings (module "frmGoodsPromotionSetting"):
//  - ticking "PromotionFlag" fills an empty begin date with today and an empty end date with
//    today + 30 days;
//  - promotion type 10 enables the discount rate and the price percentage and disables the
//    promotion price, any other type the reverse, no type disables all three;
//  - "PricePercentage" = 100 - "PromotionDiscountRate" and the reverse, on every change.
class TfrmGoodsPromotionSettingEdit : public TfrmBaseDataEdit
{
    Q_OBJECT
public:
    explicit TfrmGoodsPromotionSettingEdit(QWidget *parent = nullptr);

    void AfterFormShow() override;
    // Enables the price inputs by the promotion type.
    void applyPromotionType();

protected:
    void AfterRecordOpened() override;

private:
    void onWritten(int column);

    bool m_syncing = false;
};

}
