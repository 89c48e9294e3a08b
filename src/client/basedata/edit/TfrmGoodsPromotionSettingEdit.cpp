/*
 * Drives the promotion-settings edit window from the values written into its detail record. The
 * constructor sends each written column to onWritten, which fills empty promotion dates, keeps the
 * discount rate and the price percentage summing to 100, and re-applies the input enabling when
 * the type or flag changes. applyPromotionType also runs after the form is shown and after each
 * record opens, so the inputs always match the loaded record.
 */
#include "client/basedata/edit/TfrmGoodsPromotionSettingEdit.h"

#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "core/data/Currency.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

namespace tessaro {

namespace {

const QString RateField = QStringLiteral("PromotionDiscountRate");
const QString PercentageField = QStringLiteral("PricePercentage");

}

TfrmGoodsPromotionSettingEdit::TfrmGoodsPromotionSettingEdit(QWidget *parent)
    : TfrmBaseDataEdit(parent)
{
    connect(dsDetail, &TDataSource::valueWritten, this, [this](int column) { onWritten(column); });
}

void TfrmGoodsPromotionSettingEdit::AfterFormShow()
{
    TfrmBaseDataEdit::AfterFormShow();
    applyPromotionType();
}

void TfrmGoodsPromotionSettingEdit::AfterRecordOpened()
{
    TfrmBaseDataEdit::AfterRecordOpened();
    applyPromotionType();
}

void TfrmGoodsPromotionSettingEdit::applyPromotionType()
{
    if (dtsDetail.rowCount() == 0)
        return;
    const int type = fieldText(QStringLiteral("PromotionTypeNo")).toInt();
    const bool flag = TextToBool(fieldText(QStringLiteral("PromotionFlag")));
    // Enables every widget of a field's control except its caption, and only while "PromotionFlag"
    // is ticked, so an unticked flag disables all three price inputs whatever the type.
    auto enable = [this, flag](const QString &field, bool on) {
        if (TFieldControl *c = FindControlOfField(pnlMain, field)) {
            for (QWidget *w : c->widgets()) {
                if (w != c->captionLabel())
                    w->setEnabled(on && flag);
            }
        }
    };
    // Type 10 enables the rate and the percentage; "PromotionPrice" is enabled for any type other
    // than 0 and 10.
    enable(RateField, type == 10);
    enable(PercentageField, type == 10);
    enable(QStringLiteral("PromotionPrice"), type != 0 && type != 10);
}

void TfrmGoodsPromotionSettingEdit::onWritten(int changed)
{
    if (m_syncing || dtsDetail.rowCount() == 0)
        return;
    // Set while this method writes fields itself, so its own writes are not handled again as user
    // edits.
    m_syncing = true;
    if (changed == column(QStringLiteral("PromotionFlag")) && TextToBool(fieldText(QStringLiteral("PromotionFlag")))) {
        // Uses the server clock when it is known and the local clock otherwise; the dates are only
        // filled when the flag becomes ticked and the field is empty.
        const QDateTime now = loginState().ServerDateTime.isValid() ? loginState().ServerDateTime : QDateTime::currentDateTime();
        const QDate today = now.date();
        if (fieldText(QStringLiteral("PromotionBeginDate")).isEmpty())
            setFieldText(QStringLiteral("PromotionBeginDate"), today.toString(QStringLiteral("yyyy-MM-dd")));
        if (fieldText(QStringLiteral("PromotionEndDate")).isEmpty())
            setFieldText(QStringLiteral("PromotionEndDate"), today.addDays(30).toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The two percentages add up to 100.
    const bool rate = changed == column(RateField);
    const bool percentage = changed == column(PercentageField);
    if (rate || percentage) {
        const QString from = rate ? RateField : PercentageField;
        const QString to = rate ? PercentageField : RateField;
        const std::optional<Currency> value = Currency::parse(fieldText(from));
        std::optional<Currency> other;
        if (value)
            other = Currency::fromRaw(100 * 10000).checkedSub(*value);
        setFieldText(to, other ? other->toString() : QString());
    }
    if (changed == column(QStringLiteral("PromotionTypeNo")) || changed == column(QStringLiteral("PromotionTypeName"))
        || changed == column(QStringLiteral("PromotionFlag")))
        applyPromotionType();
    m_syncing = false;
}

}
