/*
 * Checks the quick date-range chooser and the helpers that write a range into a begin edit and an
 * end edit. The fixture sets a fixed server time, and every range is computed from it, so the
 * expected texts are exact. The chooser is one shared instance whose panels nest, with larger
 * ranges holding smaller ones.
 */
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/dates/DateEditRange.h"
#include "client/windows/dates/TfrmQuickSelectDate.h"
#include "core/util/DateFormat.h"
#include "core/util/DateRangeRegistry.h"

#include "WindowTestSupport.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro::test {
namespace {

class QuickSelectDateTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The registry is shared between tests, so standard ranges are registered only while it is
        // empty; repeated setups never register them twice.
        if (DateRangeRegistry::instance().ranges().isEmpty())
            DateRangeRegistry::instance().registerStandardRanges();
        // Wednesday 15 May 2024, 10:20:30 on the server's clock.
        loginState().ServerDateTime = makeDateTime(QDate(2024, 5, 15), QTime(10, 20, 30));
    }
};

TEST_F(QuickSelectDateTest, PanelsFillTheEditsForTheReferenceDate)
{
    QLineEdit begin;
    QLineEdit end;
    // Weeks run Monday to Sunday, so Wednesday the 15th gives 13 to 19 May. Named ranges start at
    // midnight, while past-day ranges start at the current time N days back. Going 365 days back
    // crosses 29 February 2024 and lands on 16 May 2023.
    const struct
    {
        const char *code;  // empty: past days
        int days;
        const char *begin;
        const char *end;
    } cases[] = {
        {"Today", 0, "2024-05-15 00:00:00", "2024-05-15 23:59:59"},
        {"Yesterday", 0, "2024-05-14 00:00:00", "2024-05-14 23:59:59"},
        {"ThisWeek", 0, "2024-05-13 00:00:00", "2024-05-19 23:59:59"},
        {"LastWeek", 0, "2024-05-06 00:00:00", "2024-05-12 23:59:59"},
        {"ThisMonth", 0, "2024-05-01 00:00:00", "2024-05-31 23:59:59"},
        {"LastMonth", 0, "2024-04-01 00:00:00", "2024-04-30 23:59:59"},
        {"ThisQuarter", 0, "2024-04-01 00:00:00", "2024-06-30 23:59:59"},
        {"LastQuarter", 0, "2024-01-01 00:00:00", "2024-03-31 23:59:59"},
        {"ThisYear", 0, "2024-01-01 00:00:00", "2024-12-31 23:59:59"},
        {"LastYear", 0, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
        {"", 1, "2024-05-14 10:20:30", "2024-05-15 23:59:59"},
        {"", 7, "2024-05-08 10:20:30", "2024-05-15 23:59:59"},
        {"", 365, "2023-05-16 10:20:30", "2024-05-15 23:59:59"},
    };
    TfrmQuickSelectDate &chooser = TfrmQuickSelectDate::instance();
    // The chooser is reopened on freshly cleared edits for each case. One click picks the panel,
    // closes the chooser and fills both edits.
    for (const auto &c : cases) {
        begin.clear();
        end.clear();
        chooser.openFor(&begin, &end);
        ASSERT_TRUE(chooser.isVisible());
        TQuickDatePanel *panel = c.days > 0 ? chooser.panelOfPastDays(c.days)
                                            : chooser.panelOfRange(QString::fromLatin1(c.code));
        ASSERT_TRUE(panel) << c.code << c.days;
        // A click near the panel's left edge hits the panel itself, not a panel inside it.
        clickAt(panel, QPoint(4, panel->height() / 2));
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(begin.text(), QString::fromLatin1(c.begin)) << c.code << c.days;
        EXPECT_EQ(end.text(), QString::fromLatin1(c.end)) << c.code << c.days;
    }
    EXPECT_EQ(chooser.windowTitle(), "时间段");
    EXPECT_EQ(chooser.panels().size(), 18);
}

TEST_F(QuickSelectDateTest, NestingAndClosing)
{
    TfrmQuickSelectDate &chooser = TfrmQuickSelectDate::instance();
    // This year holds this quarter, which holds this month ... down to today.
    const char *chain[] = {"ThisYear", "ThisQuarter", "ThisMonth", "ThisWeek", "Today"};
    // Each range in the chain is the parent widget of the next one, and each outer panel reports
    // that it holds others.
    for (int i = 1; i < int(std::size(chain)); ++i) {
        TQuickDatePanel *outer = chooser.panelOfRange(QString::fromLatin1(chain[i - 1]));
        TQuickDatePanel *inner = chooser.panelOfRange(QString::fromLatin1(chain[i]));
        EXPECT_EQ(inner->parentWidget(), outer) << chain[i];
        EXPECT_TRUE(outer->containsOthers());
    }
    // Yesterday, 14 May, falls inside this week, so its panel sits in ThisWeek. LastYear sits
    // directly on the chooser, and past 1 day sits inside past 2 days.
    EXPECT_EQ(chooser.panelOfRange(QStringLiteral("Yesterday"))->parentWidget(),
              chooser.panelOfRange(QStringLiteral("ThisWeek")));
    EXPECT_EQ(chooser.panelOfRange(QStringLiteral("LastYear"))->parentWidget(), &chooser);
    EXPECT_EQ(chooser.panelOfPastDays(1)->parentWidget(), chooser.panelOfPastDays(2));
    EXPECT_EQ(chooser.panelOfPastDays(365)->caption(), "过去【365】天");
    EXPECT_FALSE(chooser.panelOfRange(QStringLiteral("Today"))->containsOthers());
    EXPECT_EQ(chooser.panelOfRange(QStringLiteral("Today"))->size(),
              QSize(TfrmQuickSelectDate::PanelWidth, TfrmQuickSelectDate::PanelHeight));

    QLineEdit begin;
    QLineEdit end;
    end.setText(QStringLiteral("unchanged"));
    chooser.openFor(&begin, &end);
    // A background click, like the close label below, hides the chooser without writing to either
    // edit.
    clickAt(&chooser, QPoint(2, 2));  // the background
    EXPECT_FALSE(chooser.isVisible());
    chooser.openFor(&begin, &end);
    static_cast<TClickLabel *>(chooser.closeLabel())->click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(end.text(), "unchanged");
}

TEST_F(QuickSelectDateTest, RangeGoesToTheEditTwoPlacesBefore)
{
    TfrmBase form;
    auto *layout = new QHBoxLayout(&form);
    auto *begin = new QLineEdit(&form);
    begin->setProperty("DateFormat", QStringLiteral("YYYY-MM-DD"));
    auto *tilde = new QLabel(QStringLiteral("~"), &form);
    auto *end = new QDateTimeEdit(&form);
    // The widgets are added to the form in this order, so BeginEditOf finds the begin edit two
    // components before the end edit, past the "~" label.
    for (QWidget *w : {static_cast<QWidget *>(begin), static_cast<QWidget *>(tilde), static_cast<QWidget *>(end)}) {
        layout->addWidget(w);
        form.addComponent(w);
    }
    // Ranges are looked up by position, so index 7 is first confirmed to be LastQuarter.
    const int lastQuarter = 7;
    ASSERT_EQ(DateRangeRegistry::instance().ranges().at(lastQuarter).Code, "LastQuarter");
    EXPECT_EQ(BeginEditOf(end), begin);
    // The DateFormat property limits the begin text to a date. The QDateTimeEdit end gets the last
    // second of 31 March.
    EXPECT_TRUE(ApplyDateRangeToEdit(end, lastQuarter));
    EXPECT_EQ(begin->text(), "2024-01-01");
    EXPECT_EQ(end->dateTime().date(), QDate(2024, 3, 31));
    EXPECT_EQ(end->dateTime().time(), QTime(23, 59, 59));
    // Three past days back from 15 May give a begin of 12 May.
    EXPECT_TRUE(ApplyPastDaysToEdit(end, 3));
    EXPECT_EQ(begin->text(), "2024-05-12");

    // Without a begin edit the error is shown and nothing changes.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    EXPECT_FALSE(ApplyDateRangeToEdit(begin, 0));
    EXPECT_FALSE(ApplyDateRangeToEdit(end, 99));
    EXPECT_EQ(shownMessages, (QStringList{"[Proc Datetime Range] Error", "[Proc Datetime Range] Error"}));
    EXPECT_EQ(begin->text(), "2024-05-12");
}

}
}
