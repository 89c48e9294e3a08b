// The field-driven tools around generated controls: default date ranges, grouping check boxes,
// the single-field input dialog, highlighting.
#include "ControlsTestSupport.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/DateRangeDefaults.h"
#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/GroupByCheckBoxes.h"
#include "client/windows/controls/TfrmInputModuleFieldValue.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "core/util/DateRangeRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Uses only the shared set-up: the registry, a login with a fixed server date, and dialogs
// recorded into m_messages and then closed.
class ControlTools : public ControlsTest
{
};

}

TEST_F(ControlTools, DefaultDateRangeOfTheOrderDateSearch)
{
    // The standard ranges must be registered before a range code such as "ThisMonth" can be
    // resolved.
    DateRangeRegistry::instance().registerStandardRanges();
    auto form = makeForm("frmPurchaseOrder");
    auto *panel = new QWidget(form.get());
    panel->setGeometry(0, 0, 1100, 300);
    FieldControlsOptions o;
    o.form = form.get();
    o.moduleNo = module("frmPurchaseOrder").ModuleNo;
    CreateSearchControls(panel, o);
    auto *from = panel->findChild<TDateEditBox *>(QStringLiteral("dynamicOrderDate"));
    auto *to = panel->findChild<TDateEditBox *>(QStringLiteral("dynamicOrderDate_2"));
    ASSERT_TRUE(from && to);
    // Ranges are computed from the login's server date in the shared set-up, a day in May 2024, so
    // this month runs from day 1 to day 31.
    EXPECT_TRUE(SetDefaultDateRange(form.get(), o.moduleNo, 1, QStringLiteral("ThisMonth")));
    EXPECT_EQ(from->text(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(to->text(), QStringLiteral("2024-05-31"));
    // Seven past days end on the server day, the 17th: 17 minus 7 gives the 10th as the start.
    EXPECT_TRUE(SetDefaultPastDays(form.get(), o.moduleNo, 1, 7));
    EXPECT_EQ(from->text(), QStringLiteral("2024-05-10"));
    EXPECT_EQ(to->text(), QStringLiteral("2024-05-17"));
    EXPECT_TRUE(m_messages.isEmpty());

    // No such range, or a panel without the order date: the system error.
    EXPECT_FALSE(SetDefaultDateRange(form.get(), o.moduleNo, 1, QStringLiteral("NoSuchRange")));
    EXPECT_FALSE(SetDefaultDateRange(form.get(), module("frmGoods").ModuleNo, 1, QStringLiteral("Today")));
    // Each failure shows one message dialog, which the shared observer records by its title text
    // and closes.
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("[Proc Datetime Range] Error")));
}

TEST_F(ControlTools, GroupingCheckBoxesOfAReport)
{
    auto form = makeForm("frmPurchaseOrder");
    auto *panel = new QWidget(form.get());
    panel->setGeometry(0, 0, 500, 40);
    int clicks = 0;
    QPushButton *button = CreateGroupByCheckBoxes(panel, module("frmPurchaseOrder").ModuleNo, [&clicks] { ++clicks; }, 1,
                                                  form.get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("汇总"));
    EXPECT_EQ(button->size(), QSize(64, 36));
    auto *supplier = panel->findChild<QCheckBox *>(QStringLiteral("ckbGroupBySupplierName"));
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->text(), QStringLiteral("供应商"));
    EXPECT_EQ(supplier->toolTip(), QStringLiteral("SupplierName"));
    const QList<QCheckBox *> boxes = panel->findChildren<QCheckBox *>();
    // The first box starts at x 72, right of the 64-pixel button, and each box is 128 by 24.
    EXPECT_EQ(boxes.first()->geometry(), QRect(72, 0, 128, 24));
    // Three boxes fit in 500 pixels (72 + 3 x 128 = 456); the panel grows by a row of 24 per wrap.
    const int rows = (int(boxes.size()) + 2) / 3;
    EXPECT_EQ(panel->height(), rows * 24 + 28);
    EXPECT_FALSE(panel->isHidden());
    button->click();
    EXPECT_EQ(clicks, 1);

    // A module table without grouping fields: the panel stays hidden.
    auto *none = new QWidget(form.get());
    none->setGeometry(0, 0, 500, 40);
    CreateGroupByCheckBoxes(none, module("frmControlsFixture").ModuleNo, {});
    EXPECT_TRUE(none->isHidden());
}

TEST_F(ControlTools, InputDialogForOneField)
{
    const TModuleFieldClass *code = controlsRegistry().GetModuleField(module("frmControlsFixture").ModuleNo, 1, u"ExactCode");
    ASSERT_TRUE(code);
    // InputFieldValue shows a modal dialog and blocks; the zero-delay timer runs this lambda
    // inside the dialog's event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmInputModuleFieldValue *>(QApplication::activeModalWidget());
        // A failed ASSERT here only returns from the lambda, not from the test.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请输入"));
        auto *edit = qobject_cast<QLineEdit *>(dialog->control()->input());
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->height(), 48);
        edit->setText(QStringLiteral("A-01 纯棉"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    QString value;
    // Returns true on OK and puts the edit's text into value.
    EXPECT_TRUE(InputFieldValue(*code, value));
    EXPECT_EQ(value, QStringLiteral("A-01 纯棉"));

    // A check-box field answers with the key of its list; Esc cancels.
    const TModuleFieldClass *flag = controlsRegistry().GetModuleField(module("frmControlsFixture").ModuleNo, 1, u"ActiveFlag");
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmInputModuleFieldValue *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The check-box field appears as a key list in the dialog; picking the displayed entry
        // gives its key "1".
        qobject_cast<TKeyComboBox *>(dialog->control()->input())->setCurrentDisplayText(QStringLiteral("是"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_TRUE(InputFieldValue(*flag, value));
    EXPECT_EQ(value, QStringLiteral("1"));
    // The null check lets the lambda do nothing if no modal dialog is up yet.
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            pressKey(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(InputFieldValue(*code, value));
    // A cancelled dialog returns false and leaves value as the previous call set it.
    EXPECT_EQ(value, QStringLiteral("1"));
}

TEST_F(ControlTools, HighlightedControls)
{
    QLineEdit edit;
    QLabel label;
    HighlightControl(&edit, true);
    HighlightControl(&label, true);
    // An edit is tinted through the Base role and a label through Window with auto-fill switched
    // on, both in 100,200,100.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(100, 200, 100));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(100, 200, 100));
    EXPECT_TRUE(label.autoFillBackground());
    HighlightControl(&edit, false);
    HighlightControl(&label, false);
    // Switching off restores the application palette's Base colour for the edit and turns the
    // label's auto-fill off.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette(&edit).color(QPalette::Base));
    EXPECT_FALSE(label.autoFillBackground());
}

TEST_F(ControlTools, DisplayedTextsPassTheTranslation)
{
    // The hook prefixes each text it is given, so a translated string is easy to tell from the
    // source text.
    setTranslateTextHook([](const QString &text) { return QStringLiteral("EN:") + text; });
    auto form = makeForm("frmPurchaseOrder");
    auto *panel = new QWidget(form.get());
    panel->setGeometry(0, 0, 1100, 300);
    FieldControlsOptions o;
    o.form = form.get();
    o.moduleNo = module("frmPurchaseOrder").ModuleNo;
    QPushButton *button = CreateSearchControls(panel, o);
    const QString caption = panel->findChild<QLabel *>(QStringLiteral("Label_dynamicSupplierName"))->text();
    const QString search = button->text();
    const QString hint = panel->findChild<QLineEdit *>(QStringLiteral("dynamicUserOrderNo"))->toolTip();
    // The texts are read before the hook is removed, so later tests see texts without the prefix.
    setTranslateTextHook({});
    // Label captions, the search button text and tool tips all pass through the hook.
    EXPECT_EQ(caption, QStringLiteral("EN:供应商"));
    EXPECT_EQ(search, QStringLiteral("EN:搜索 (Ctrl+F)"));
    EXPECT_EQ(hint, QStringLiteral("EN:手工单号"));
}
