// The number pad, the pay-in-full rule, the salary sum and the credit messages: no server needed.
#include "client/payments/CustomerCredit.h"
#include "client/payments/PaymentHooks.h"
#include "client/payments/SalarySum.h"
#include "client/payments/TfrmInputNumber.h"
#include "client/windows/messages/TfrmFloatMessage.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Parses a decimal literal into a Currency and dereferences the result without a check, so every
// literal passed here must be one that Currency::parse accepts.
Currency c(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// One pad serves every case. Each case expects an entry that starts fresh, so the test relies on
// PrepareShow to reset the entry. The cases show the key rules: a second "." or a second "-" is
// ignored, "X" clears the entry, and multi-digit keys append. With a reference the pad starts at
// it, and the difference is the reference minus the entry: 250 − 300 = −50. An empty entry or a
// lone "-" leaves the difference at 250.
TEST(NumberPadTest, KeySequencesAndTheDifference)
{
    TfrmInputNumber pad;
    struct Case
    {
        const char *reference; // nullptr: no reference shown
        QStringList keys;
        const char *input;
        // nullptr here means the difference text is not checked.
        const char *difference;
    } cases[] = {
        {nullptr, {"1", "00", "."}, "100.", nullptr},
        {nullptr, {"1", "00", ".", "."}, "100.", nullptr},
        {nullptr, {"1", ".", "2", ".", "3"}, "1.23", nullptr},
        {nullptr, {"5", "-"}, "-5", nullptr},
        {nullptr, {"5", "-", "-"}, "-5", nullptr},
        {nullptr, {"7", "50", "X"}, "", nullptr},
        {nullptr, {"100", "0"}, "1000", nullptr},
        {"250", {}, "250", "0"},
        {"250", {"X", "2", "00"}, "200", "50"},
        {"250", {"X", "3", "00"}, "300", "-50"},
        {"250", {"X"}, "", "250"},
        {"250", {"X", "-"}, "-", "250"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.keys.join(u' ').toStdString());
        // The reference fields are set before PrepareShow, which decides whether the reference and
        // difference editors are visible.
        pad.ShowReferenceValue = k.reference != nullptr;
        pad.ReferenceValue = k.reference ? c(k.reference) : Currency();
        pad.FieldCaption = QStringLiteral("金额");
        pad.PrepareShow();
        for (const QString &key : k.keys)
            pad.PressKey(key);
        EXPECT_EQ(pad.edtValue->text(), QString::fromLatin1(k.input));
        // isVisibleTo(&pad) is measured against a pad that is never shown, so it tests what
        // PrepareShow hid or revealed rather than what is on screen.
        EXPECT_EQ(pad.edtReferenceValue->isVisibleTo(&pad), k.reference != nullptr);
        EXPECT_EQ(pad.edtDiffValue->isVisibleTo(&pad), k.reference != nullptr);
        if (k.difference)
            EXPECT_EQ(pad.edtDiffValue->text(), QString::fromLatin1(k.difference));
    }
    // Only the last case's FieldCaption matters; the title wraps it in 输入【…】.
    EXPECT_EQ(pad.windowTitle(), QStringLiteral("输入【金额】"));
}

// Expects a 4×4 grid named ButtonKey<row>_<col>, each button 64×64. The font size shrinks with
// label length: a one-character label gets 64 / 2 = 32, and "00" gets 64 / 3 = 21 by integer
// division.
TEST(NumberPadTest, KeysAreLaidOutAndClickable)
{
    TfrmInputNumber pad;
    pad.PrepareShow();
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            QPushButton *b = pad.findChild<QPushButton *>(QStringLiteral("ButtonKey%1_%2").arg(r).arg(col));
            ASSERT_TRUE(b);
            EXPECT_EQ(b->text(), QString::fromLatin1(TfrmInputNumber::Keys[r][col]));
            EXPECT_EQ(b->size(), QSize(64, 64));
            EXPECT_EQ(b->font().pointSize(), 64 / (int(b->text().size()) + 1));
        }
    // A click enters its button's label, so the expected text follows from the Keys entries at
    // these four positions.
    pad.key(0, 0)->click();
    pad.key(1, 3)->click();
    pad.key(3, 2)->click();
    pad.key(2, 2)->click();
    EXPECT_EQ(pad.edtValue->text(), QStringLiteral("100.9"));
}

// TryAccept succeeds only when the text parses as one amount. "100." is accepted as 100, while "",
// "-", "abc" and "1.2.3" are refused. On success it sets IsOK and ReturnValue and hides the pad;
// on refusal the pad stays open and shows a floating message.
TEST(NumberPadTest, OkTakesOnlyAnAmount)
{
    TfrmInputNumber pad;
    struct Case
    {
        const char *text;
        std::optional<const char *> value;
    } cases[] = {
        {"100.", "100"}, {"-5", "-5"}, {"0.25", "0.25"}, {"", std::nullopt}, {"-", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        pad.PrepareShow();
        // The pad must be shown here, otherwise isVisible would be false whether or not TryAccept
        // hid it.
        pad.show();
        pad.edtValue->setText(QString::fromLatin1(k.text));
        const bool accepted = pad.TryAccept();
        EXPECT_EQ(accepted, k.value.has_value());
        EXPECT_EQ(pad.IsOK, k.value.has_value());
        if (k.value) {
            EXPECT_EQ(pad.ReturnValue, c(*k.value));
            EXPECT_FALSE(pad.isVisible());
        } else {
            EXPECT_TRUE(pad.isVisible()) << "the pad stays open";
            // Any visible message in the pool with the invalid-data text counts, whichever pooled
            // instance was used.
            bool shown = false;
            for (TfrmFloatMessage *m : floatMessagePool())
                shown = shown || (m->isVisible() && m->text() == QStringLiteral("该数据是无效的。"));
            EXPECT_TRUE(shown);
        }
        pad.hide();
    }
}

// An empty result means accepted. Paid plus deposit must equal the goods total exactly: 99.99 +
// 0.01 passes. A missing deposit gives the same refusal as 0. A missing paid sum or goods total
// skips the check.
TEST(PayInFullTest, PaidMustEqualTheGoods)
{
    const QString refused = QStringLiteral("支付金额：【99.99】\r\n商品金额：【100】\r\n\r\n支付金额 <> 商品金额");
    EXPECT_EQ(PayInFullFinding(c("99.99"), std::nullopt, c("100")), refused);
    EXPECT_EQ(PayInFullFinding(c("99.99"), c("0"), c("100")), refused);
    EXPECT_EQ(PayInFullFinding(c("99.99"), c("0.01"), c("100")), QString()) << "the deposit makes up the rest";
    EXPECT_EQ(PayInFullFinding(c("100"), std::nullopt, c("100")), QString());
    EXPECT_FALSE(PayInFullFinding(c("100.01"), std::nullopt, c("100")).isEmpty()) << "paying more is no full payment either";
    EXPECT_EQ(PayInFullFinding(std::nullopt, c("5"), c("100")), QString()) << "a module without a payment sum is not checked";
    EXPECT_EQ(PayInFullFinding(c("5"), std::nullopt, std::nullopt), QString()) << "nor one without the goods total";
}

// SalaryComponents takes eleven positional values, with the tax rate in percent last. In the first
// case the pre-tax sum is 5000 − 500 + 1000 = 5500, the tax is 10 % = 550, and the payable amount
// is 5500 − 550 = 4950. The powers of two make each component's sign readable from the single
// total −97.
TEST(SalarySumTest, PreTaxTaxAndPayable)
{
    struct Case
    {
        SalaryComponents in;
        const char *preTax, *tax, *payable;
    } cases[] = {
        // basic 5000 + bonus 1000 − insurance 500 at 10 %.
        {{c("5000"), {}, {}, {}, c("500"), {}, {}, c("1000"), {}, {}, c("10")}, "5500", "550", "4950"},
        // the same at 20 %: the tax follows the rate
        {{c("5000"), {}, {}, {}, c("500"), {}, {}, c("1000"), {}, {}, c("20")}, "5500", "1100", "4400"},
        // every component with its sign
        {{c("1"), c("2"), c("4"), c("8"), c("16"), c("32"), c("64"), c("128"), c("256"), c("512"), {}},
         "-97", "0", "-97"},
        // four places, halves to even: 0.33335 → 0.3334, 0.33345 → 0.3334
        {{c("3.3335"), {}, {}, {}, {}, {}, {}, {}, {}, {}, c("10")}, "3.3335", "0.3334", "3.0001"},
        {{c("3.3345"), {}, {}, {}, {}, {}, {}, {}, {}, {}, c("10")}, "3.3345", "0.3334", "3.0011"},
        {{}, "0", "0", "0"},
    };
    for (const Case &k : cases) {
        const auto f = SumEmployeeSalaryAmount(k.in);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->preTax, c(k.preTax));
        EXPECT_EQ(f->tax, c(k.tax));
        EXPECT_EQ(f->payable, c(k.payable));
    }
}

}

namespace {

// In the lambda, a negative unpaidDaysAgo gives a null date, meaning no unpaid document.
TEST(CustomerCreditTest, LimitsAndMessages)
{
    const QDate today(2026, 3, 31);
    // The arguments are taken as outstanding, total, credit, but the struct is filled as total,
    // outstanding, credit.
    auto figures = [&](const char *outstanding, const char *total, const char *credit, int days, int unpaidDaysAgo) {
        CustomerCreditFigures f{QStringLiteral("客户"), QStringLiteral("甲客户"), QStringLiteral("未付金额"), QStringLiteral("信用额度"),
                                QStringLiteral("最早未付单据日期"), QStringLiteral("信用天数"), c(total), c(outstanding), c(credit), days,
                                unpaidDaysAgo < 0 ? QDate() : today.addDays(-unpaidDaysAgo), today};
        return CustomerCreditFinding(f);
    };
    // The cases show the rules: nothing outstanding always passes. Total plus outstanding must not
    // exceed the credit, so 500 + 500 = 1000 passes, and a credit of 0 means no amount limit. The
    // age of the oldest unpaid document must not exceed the credit days, so 31 > 30 is refused and
    // 30 passes.
    EXPECT_EQ(figures("0", "5000", "1000", 30, 400), QString()) << "nothing owed passes whatever the total and age";
    EXPECT_EQ(figures("-10", "5000", "1000", 0, -1), QString());
    EXPECT_EQ(figures("500", "600", "1000", 0, -1),
              QStringLiteral("客户【甲客户】：\r\n【商品金额】：600\r\n【未付金额】：500\r\n600 + 500 = 1100 > 信用额度【1000】。"));
    EXPECT_EQ(figures("500", "500", "1000", 0, -1), QString()) << "at the limit";
    EXPECT_EQ(figures("500", "9000", "0", 0, -1), QString()) << "no amount limit";
    EXPECT_EQ(figures("500", "100", "0", 30, 31), QStringLiteral("客户【甲客户】：\r\n最早未付单据日期【31 天】 > 信用天数【30 天】。"));
    EXPECT_EQ(figures("500", "100", "0", 30, 30), QString());
    EXPECT_EQ(figures("500", "100", "0", 30, -1), QString()) << "no unpaid document";
}

}
