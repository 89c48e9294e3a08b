/*
 * Builds the partner payment panel: two read-only grids over the PaymentPanelData it holds, with a
 * row of coloured amount labels and = / ≠ and + signs beneath them. Refresh reloads the data for a
 * partner and document, fills the grids and the goods and other-paid labels, then calls
 * RefreshDifference. RefreshDifference also runs alone when only this document's payment changes.
 * Label texts are rewritten by replacing their bracketed amount, so the captions built here keep a
 * trailing "(…)".
 */
#include "client/payments/TPaymentPanel.h"

#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/metadata/ModuleClass.h"

#include <QLabel>

namespace tessaro {

namespace {

// An amount label named "<NameHead>_<name>": the translated caption followed by " (0)", in
// 12-point white text on the given background colour.
QLabel *valueLabel(QWidget *parent, const char *name, const char *caption, const char *colour)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(TPaymentPanel::NameHead) + u'_' + QString::fromLatin1(name));
    l->setText(TranslateText(caption) + QStringLiteral(" (0)"));
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; padding: 2px 6px; }").arg(QString::fromLatin1(colour)));
    QFont f = l->font();
    f.setPointSize(12);
    l->setFont(f);
    return l;
}

// A sign label: 16-point, centred, 32 pixels wide, so the = / ≠ swap does not shift the row.
QLabel *signLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(TPaymentPanel::NameHead) + u'_' + QString::fromLatin1(name));
    QFont f = l->font();
    f.setPointSize(16);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedWidth(32);
    return l;
}

}

// Keeps everything before the last "(" and appends the amount in brackets: "Unpaid (0)" with 700
// gives "Unpaid (700)". A text without "(" gets a space first.
QString PaymentLabelText(const QString &current, Currency amount)
{
    const int open = int(current.lastIndexOf(u'('));
    const QString head = open < 0 ? current + u' ' : current.left(open);
    return head + u'(' + amount.toString() + u')';
}

TPaymentPanel::TPaymentPanel(const TModuleClass &module, QWidget *parent) : QWidget(parent), m_module(module)
{
    setObjectName(QString::fromLatin1(NameHead) + QStringLiteral("_Panel"));
    setFixedHeight(200);
    setAutoFillBackground(true);
    // A partner key of 0 returns before any server read, giving the titled columns straight away.
    m_data = LoadPaymentPanelData(m_module, 0, 0); // the columns, no rows

    GoodsGrid = new TDBGrid(this);
    GoodsGrid->setObjectName(QString::fromLatin1(NameHead) + QStringLiteral("_DBGrid1_GoodsDetail"));
    GoodsGrid->setReadOnly(true);
    connect(GoodsGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { OpenGoodsDocument(GoodsGrid->sourceRow(index.row())); });

    OtherPaymentGrid = new TDBGrid(this);
    OtherPaymentGrid->setObjectName(QString::fromLatin1(NameHead) + QStringLiteral("_DBGrid1_OtherPayment"));
    OtherPaymentGrid->setReadOnly(true);
    // Binds both grids to the still-empty data sets, so their titled columns show before the first
    // Refresh.
    showData();

    LabelValueGoodsAmount = valueLabel(this, "LabelValueGoodsAmount", "商品金额", "purple");
    LabelCaptionEqualTo = signLabel(this, "LabelCaption_GoodsAmount_EqualTo", QStringLiteral("="));
    LabelValueUnPaidAmount = valueLabel(this, "LabelValueUnPaidAmount", "未支付金额", "green");
    LabelValueOtherPaymentAmount = valueLabel(this, "LabelValueOtherPaymentAmount", "已支付金额", "maroon");
    LabelCaptionPlus = signLabel(this, "LabelCaption_OtherPayment_Plus", QStringLiteral("+"));
    LabelValueThisOrderPaymentAmount = valueLabel(this, "LabelValueThisOrderPaymentAmount", "本单据支付金额", "green");
    LabelValueDiffAmount = valueLabel(this, "LabelValueDiffAmount", "差额", "red");
    // Other paid, its plus sign and the difference start hidden. Refresh and RefreshDifference
    // show them once they are non-zero.
    LabelValueOtherPaymentAmount->hide();
    LabelCaptionPlus->hide();
    LabelValueDiffAmount->hide();
    layoutLabels();
}

void TPaymentPanel::showData()
{
    // Titles every column as "group|title", a two-level header. The title arrays follow the column
    // order of LoadPaymentPanelData: seven goods columns and four payment columns.
    GoodsGrid->setDataSet(&m_data.goods);
    const QString goodsGroup = TranslateText("商品金额") + u'|';
    const char *goodsTitles[] = {"模块编号", "单据类型", "单据编号", "单据日期", "数量", "金额", "备注"};
    for (int c = 0; c < m_data.goods.fieldCount(); ++c)
        GoodsGrid->setColumnTitle(c, goodsGroup + TranslateText(goodsTitles[c]));
    // The module number column is hidden but kept, because OpenGoodsDocument reads it.
    GoodsGrid->setColumnHidden(GoodsGrid->gridColumn(0), true);
    OtherPaymentGrid->setDataSet(&m_data.payments);
    const QString paidGroup = QStringLiteral("【") + TranslateText(m_module.ModuleName) + QStringLiteral("】") + TranslateText("已支付金额") + u'|';
    const char *paidTitles[] = {"单据编号", "单据日期", "支付金额", "备注"};
    for (int c = 0; c < m_data.payments.fieldCount(); ++c)
        OtherPaymentGrid->setColumnTitle(c, paidGroup + TranslateText(paidTitles[c]));
}

void TPaymentPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLabels();
}

void TPaymentPanel::layoutLabels()
{
    // The grids take the height minus 44 pixels, leaving room for the label row. The goods grid
    // gets half the width up to 720 pixels; the payment grid gets the rest after a 16-pixel gap.
    // Example: width 1000 gives goods 500 and payments 484, starting at x 516.
    const int gridHeight = height() - 44;
    const int goodsWidth = std::min(width() / 2, 720);
    GoodsGrid->setGeometry(0, 0, goodsWidth, gridHeight);
    OtherPaymentGrid->setGeometry(goodsWidth + 16, 0, std::max(0, width() - goodsWidth - 16), gridHeight);
    int x = 8;
    const int y = gridHeight + 8;
    for (QLabel *l : {LabelValueGoodsAmount, LabelCaptionEqualTo, LabelValueOtherPaymentAmount, LabelCaptionPlus,
                      LabelValueThisOrderPaymentAmount, LabelValueDiffAmount}) {
        l->adjustSize();
        l->move(x, y);
        // Hidden labels are still moved but take no space, so the visible ones close up. With
        // other paid hidden, the row reads goods = this payment.
        if (!l->isHidden())
            x += l->width() + 16;
    }
    // It holds the value only, out of sight.
    LabelValueUnPaidAmount->move(-1000, y);
}

void TPaymentPanel::Refresh(qint64 partnerKey, qint64 thisOrderNo, Currency thisPayment)
{
    // Reloads everything from the server for this partner, then makes the last row of each grid
    // current.
    m_data = LoadPaymentPanelData(m_module, partnerKey, thisOrderNo);
    showData();
    if (m_data.goods.rowCount() > 0)
        GoodsGrid->locateSourceRow(m_data.goods.rowCount() - 1);
    if (m_data.payments.rowCount() > 0)
        OtherPaymentGrid->locateSourceRow(m_data.payments.rowCount() - 1);
    LabelValueGoodsAmount->setText(PaymentLabelText(LabelValueGoodsAmount->text(), m_data.goodsAmount));
    LabelValueOtherPaymentAmount->setText(PaymentLabelText(LabelValueOtherPaymentAmount->text(), m_data.otherPaid));
    // Other paid and its plus sign show only when it is non-zero.
    LabelValueOtherPaymentAmount->setVisible(!m_data.otherPaid.isZero());
    LabelCaptionPlus->setVisible(!m_data.otherPaid.isZero());
    // The unpaid label holds the bare number without a caption; layoutLabels keeps it off-screen.
    LabelValueUnPaidAmount->setText(m_data.unpaid.toString());
    RefreshDifference(thisPayment);
}

void TPaymentPanel::RefreshDifference(Currency thisPayment)
{
    // Example: unpaid 700 and this payment 500 give difference 200, shown with a red ≠. A payment
    // of 700 hides the difference and shows a green =. An out-of-range result counts as 0, which
    // reads as equal.
    m_difference = m_data.unpaid.checkedSub(thisPayment).value_or(Currency());
    LabelValueThisOrderPaymentAmount->setText(PaymentLabelText(LabelValueThisOrderPaymentAmount->text(), thisPayment));
    LabelValueDiffAmount->setText(PaymentLabelText(LabelValueDiffAmount->text(), m_difference));
    LabelValueDiffAmount->setVisible(!m_difference.isZero());
    const bool equal = m_difference.isZero();
    LabelCaptionEqualTo->setText(equal ? QStringLiteral("=") : QStringLiteral("≠"));
    LabelCaptionEqualTo->setStyleSheet(equal ? QStringLiteral("QLabel { color: green; }") : QStringLiteral("QLabel { color: red; }"));
    // Label widths change with their texts and visibility, so the row is laid out again.
    layoutLabels();
}

void TPaymentPanel::OpenGoodsDocument(int row)
{
    // Rows outside the goods data are ignored.
    if (row < 0 || row >= m_data.goods.rowCount())
        return;
    TfrmBase *form = nullptr;
    // Column 0 holds the module number and column 2 the order number as text. The opened form is
    // not used further here.
    OpenModuleForm(int(m_data.goods.integerValue(row, 0)), m_data.goods.keyText(row, 2), form);
}

}
