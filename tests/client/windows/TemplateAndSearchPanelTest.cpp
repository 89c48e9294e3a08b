/*
 * Tests two helpers that module windows share: the template menu that designs, resets and opens
 * spreadsheet templates named after the window, and the box that hides empty search inputs when
 * the pointer leaves a search panel. TfrmTemplateProbe stands in for the window. It counts
 * template writes and panel rearrangements and can be told to fail writes, so each test can assert
 * how often the helpers called back into the window. The fixture clears the URL opener on
 * tear-down because the test's opener captures a local list by reference.
 */
#include "client/windows/base/HideEmptyInputs.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/windows/base/TfrmBase.h"

#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace tessaro::test {
namespace {

// Counts calls instead of doing real template or layout work, and can make every template write
// fail.
class TfrmTemplateProbe : public TfrmBase
{
public:
    // Counts every call, including ones that fail. With failWrites set it returns false before
    // touching the disk. Otherwise it succeeds only if the file opens for writing and at least one
    // byte of the placeholder text lands in it.
    bool CreateDefaultTemplate(const QString &path) override
    {
        ++writes;
        if (failWrites)
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("template") > 0;
    }
    void RearrangeSearchPanel(QWidget *) override { ++rearranged; }

    int writes = 0;
    int rearranged = 0;
    bool failWrites = false;
};

class TemplateAndSearchPanelTest : public WindowTest
{
protected:
    void TearDown() override
    {
        // The opener installed by a test captures a stack list by reference, so it must not
        // survive into later tests.
        setUrlOpener({});
        WindowTest::TearDown();
    }
};

// The leading "frm" is dropped and a suffix is chosen from the two flags: (Color-Size), (Size),
// (Color) or none, then ".xlsx" is added. A name without the prefix, such as GoodsList, is kept
// whole.
TEST(TemplateNames, ColourAndSizeWords)
{
    EXPECT_EQ(TemplateBaseName(QStringLiteral("frmGoods"), false, false), "Goods.xlsx");
    EXPECT_EQ(TemplateBaseName(QStringLiteral("frmGoods"), true, true), "Goods(Color-Size).xlsx");
    EXPECT_EQ(TemplateBaseName(QStringLiteral("frmGoods"), false, true), "Goods(Size).xlsx");
    EXPECT_EQ(TemplateBaseName(QStringLiteral("frmGoods"), true, false), "Goods(Color).xlsx");
    EXPECT_EQ(TemplateBaseName(QStringLiteral("GoodsList"), false, false), "GoodsList.xlsx");
}

TEST_F(TemplateAndSearchPanelTest, TemplateMenuDesignsResetsAndOpens)
{
    QList<QUrl> opened;
    setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Both flags on make the expected file Goods(Color-Size).xlsx, as the path built below shows.
    loginState().GoodsColorEnabled = true;
    loginState().GoodsSizeEnabled = true;
    TfrmTemplateProbe form;
    form.setObjectName(QStringLiteral("frmGoods"));
    auto *print = new QToolButton(&form);
    QMenu *menu = CreateTemplateMenu(&form, print, TemplateKind::Printing);
    ASSERT_TRUE(menu);
    // The three actions are design, reset and open folder, in that order.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), "设计【打印模板】");
    EXPECT_EQ(menu->actions().at(2)->text(), "打开【打印模板】路径");

    const QString path = LocalFolders::instance().printingTemplateFolder() + QStringLiteral("Goods(Color-Size).xlsx");
    EXPECT_EQ(TemplateFileName(QStringLiteral("frmGoods"), TemplateKind::Printing), path);
    menu->actions().at(0)->trigger();  // design: created because it was missing, then opened
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(form.writes, 1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    menu->actions().at(0)->trigger();  // exists now: only opened
    EXPECT_EQ(form.writes, 1);
    menu->actions().at(1)->trigger();  // reset: always written
    EXPECT_EQ(form.writes, 2);
    menu->actions().at(2)->trigger();
    // The folder action opens the template's directory, not the file. Reset opened nothing, since
    // the list holds three URLs only after this action.
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));

    // A template that cannot be written.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    form.failWrites = true;
    // A failed write makes reset return false and report the path with native separators.
    EXPECT_FALSE(ResetTemplate(&form, TemplateKind::Printing));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages.at(0),
              "操作失败。\n可能该文件正在使用中。\n文件: " + QDir::toNativeSeparators(path));
    // The exporting template does not exist and cannot be written, so design fails and adds no
    // URL; the count stays at three.
    EXPECT_FALSE(DesignTemplate(&form, TemplateKind::Exporting));  // missing and not writable
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(TemplateAndSearchPanelTest, EmptySearchInputsHideWhenTheMouseLeaves)
{
    TfrmTemplateProbe form;
    form.setObjectName(QStringLiteral("frmGoods"));
    // Settings below are stored under module number 10001, the number the checks read back for
    // this window.
    form.InitForm();
    form.resize(600, 200);
    auto *panel = new QWidget(&form);
    panel->setGeometry(0, 0, 600, 100);
    // Only widgets carrying BoundFieldProperty are candidates for hiding; the unbound edit stays
    // visible throughout.
    auto bound = [&](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty(BoundFieldProperty, true);
        return w;
    };
    auto *name = static_cast<QLineEdit *>(bound(new QLineEdit(panel), "dynamicSearch_GoodsName"));
    auto *nameLabel = new QLabel(QStringLiteral("名称"), panel);
    // A label named "Label_" plus an input's name hides and shows together with that input.
    nameLabel->setObjectName(QStringLiteral("Label_dynamicSearch_GoodsName"));
    auto *date = static_cast<QLineEdit *>(bound(new QLineEdit(panel), "dynamicSearch_OrderDate"));
    date->setProperty("DateFormat", QStringLiteral("YYYY-MM-DD"));
    date->setText(QStringLiteral("2024-05-01"));
    auto *dateEnd = new QLineEdit(panel);
    // The end-date edit is unbound, so it stays visible even though it is empty.
    dateEnd->setObjectName(QStringLiteral("dynamicSearch_OrderDate_2"));
    auto *badDate = static_cast<QLineEdit *>(bound(new QLineEdit(panel), "dynamicSearch_AuditDate"));
    badDate->setProperty("DateFormat", QStringLiteral("YYYY-MM-DD"));
    badDate->setText(QStringLiteral("abc"));
    // An unticked check box counts as empty and is hidden.
    auto *stopped = static_cast<QCheckBox *>(bound(new QCheckBox(QStringLiteral("停用"), panel), "dynamicSearch_StopFlag"));
    auto *unbound = new QLineEdit(panel);
    form.show();

    // A stored "否" makes the box start unticked; ticking it stores "1".
    WriteModuleViewSetting(10001, QStringLiteral("HideEmptyInputControl"), QStringLiteral("否"));
    QCheckBox *box = CreateHideEmptyInputControl(&form, panel, 300, 10, 160, 20);
    ASSERT_EQ(form.ckbHideEmptyInput, box);
    EXPECT_FALSE(box->isChecked());
    // The panel is 100 pixels high, so y = 150 lies below it.
    const QPoint outside = panel->mapToGlobal(QPoint(10, 150));
    EXPECT_FALSE(SearchPanelOnMouseLeave(&form, panel, outside));  // the box is not ticked
    box->click();
    EXPECT_EQ(ReadModuleViewSetting(10001, QStringLiteral("HideEmptyInputControl")), "1");

    EXPECT_FALSE(SearchPanelOnMouseLeave(&form, panel, panel->mapToGlobal(QPoint(10, 10))));  // still inside
    // Returns true only when visibility changed. It hid four widgets: the name, its label, the
    // invalid date and the check box. It then asked the window to rearrange the panel once.
    EXPECT_TRUE(SearchPanelOnMouseLeave(&form, panel, outside));
    EXPECT_TRUE(name->isHidden());
    EXPECT_TRUE(nameLabel->isHidden());
    EXPECT_FALSE(date->isHidden());
    EXPECT_FALSE(dateEnd->isHidden());
    EXPECT_TRUE(badDate->isHidden());  // no valid date
    EXPECT_TRUE(stopped->isHidden());
    EXPECT_FALSE(unbound->isHidden());
    EXPECT_EQ(form.rearranged, 1);
    EXPECT_FALSE(SearchPanelOnMouseLeave(&form, panel, outside));  // nothing changes again
    EXPECT_EQ(form.rearranged, 1);

    // Entering the panel shows every hidden input again and triggers a second rearrangement.
    EXPECT_TRUE(SearchPanelOnMouseEnter(&form, panel));
    EXPECT_FALSE(name->isHidden());
    EXPECT_FALSE(nameLabel->isHidden());
    EXPECT_FALSE(stopped->isHidden());
    EXPECT_EQ(form.rearranged, 2);
}

}
}
