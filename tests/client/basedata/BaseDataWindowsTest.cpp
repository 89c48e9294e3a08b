// Base data kept through the windows as a user does it, against a real server: a customer and a
// goods record with colours and sizes are added from their lists through the edit windows,
// changed and deleted; the recycle bin gets the deleted customer.
#include "BaseDataServerFixture.h"

#include "client/basedata/BaseDataEditor.h"
#include "client/basedata/UserCaptionEditing.h"
#include "client/cache/EditionFields.h"
#include "client/cache/UserCaptions.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/basedata/DataUsageText.h"
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/edit/TfrmGoodsEdit.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/recyclebin/RecycleBinFile.h"
#include "client/selection/SelectBaseData.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/edit/TTextFieldControl.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>

#include <map>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture on a new, empty account set named "windows". The colour, size and either-of-them
// switches are set on the login state after startAndLogIn has logged in. The list and edit window
// classes are registered and the base-data editor is installed, so the list's add and edit buttons
// open the edit windows modally.
class BaseDataWindowsTest : public BaseDataServerTest
{
protected:
    // startAndLogIn must come first: it runs WindowTest::SetUp, starts the server and loads the
    // system data and the library, which the registrations below work on.
    void SetUp() override
    {
        startAndLogIn(QStringLiteral("windows"));
        loginState().GoodsColorEnabled = true;
        loginState().GoodsSizeEnabled = true;
        loginState().GoodsColorOrSizeEnabled = true;
        RegisterBaseDataListClass();
        RegisterBaseDataEditClasses();
        InstallBaseDataEditor();
        // Questions (delete) are confirmed.
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }

    // Returns null when the module form cannot be created or is not a base-data list. The list is
    // shown at a fixed size, and pending events are handled, so that the grid has its rows and
    // layout before the caller reads visible rows or the current row.
    TfrmBaseData *openList(const char *code)
    {
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, QString::fromLatin1(code)))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list) {
            list->resize(1200, 700);
            list->show();
            QApplication::processEvents();
        }
        return list;
    }

    // Runs `fill` on the edit window the next button opens, then presses its save button.
    static void whenEditShows(std::function<void(TfrmBaseDataEdit *)> fill)
    {
        // The modal window runs its own event loop, so the callback is armed before the click that
        // opens it. A failed ASSERT returns from the callback before fill and save. `fill` runs
        // before btnSave so that the save sees the typed values.
        whenModalShows([fill](QWidget *w) {
            auto *edit = qobject_cast<TfrmBaseDataEdit *>(w);
            ASSERT_TRUE(edit) << w->objectName().toStdString();
            fill(edit);
            edit->btnSave->click();
        });
    }

    // Only text field controls are accepted: a field shown with another kind of control, or with
    // no control, fails the assertion. Text goes into the control's line edit as a user would type
    // it.
    static void type(TfrmBaseDataEdit *w, const char *field, const QString &text)
    {
        auto *control = qobject_cast<TTextFieldControl *>(w->controlOfField(QString::fromLatin1(field)));
        ASSERT_TRUE(control) << field;
        control->edit()->setText(text);
    }

    // currentSourceRow maps the grid's current row to the row of the list's data set, so sorting
    // in the grid does not change the result. With no current row (-1) the text is empty.
    static QString currentText(TfrmBaseData *list, const char *field)
    {
        const int row = list->dbgDetail->currentSourceRow();
        return row < 0 ? QString() : list->rows()->text(row, list->rows()->fieldIndex(QString::fromLatin1(field)));
    }

    // Texts of one field for the rows the grid shows, in the order visibleRows gives them.
    static QStringList shownTexts(TfrmBaseData *list, const char *field)
    {
        QStringList out;
        const int column = list->rows()->fieldIndex(QString::fromLatin1(field));
        for (const int r : list->dbgDetail->visibleRows())
            out << list->rows()->text(r, column);
        return out;
    }

};

}

TEST_F(BaseDataWindowsTest, ACustomerIsAddedChangedAndDeletedThroughTheWindows)
{
    // A new account set has no customers, so the list opens empty.
    TfrmBaseData *list = openList("frmCustomer");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->dbgDetail->visibleRows().empty());

    // "新增" in the title marks the window opened by btnAdd. Only the name is typed; the code is
    // left for the server to fill.
    whenEditShows([](TfrmBaseDataEdit *edit) {
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("新增【客户】"));
        type(edit, "CustomerName", QStringLiteral("华联商场"));
    });
    // click returns only after the modal edit window has saved and closed.
    list->btnAdd->click();
    // The list searched again and stands on the new record, with its automatic code.
    EXPECT_EQ(shownTexts(list, "CustomerName"), QStringList{QStringLiteral("华联商场")});
    // The expected code is the first automatic customer code of a new account set.
    EXPECT_EQ(currentText(list, "CustomerCode"), QStringLiteral("100001"));

    // btnEdit opens the record the list stands on, so the edit window must show the name saved
    // just before.
    whenEditShows([](TfrmBaseDataEdit *edit) {
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("修改【客户】"));
        EXPECT_EQ(edit->fieldText(QStringLiteral("CustomerName")), QStringLiteral("华联商场"));
        type(edit, "CustomerName", QStringLiteral("华联商厦"));
    });
    list->btnEdit->click();
    EXPECT_EQ(shownTexts(list, "CustomerName"), QStringList{QStringLiteral("华联商厦")});
    // An empty condition returns every customer row. Exactly one row proves that the edit changed
    // the record rather than adding a second one.
    const DataSet stored = serverRows("frmCustomer", QString());
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.text(0, stored.fieldIndex(u"CustomerName")), QStringLiteral("华联商厦"));

    // The delete question is confirmed by the dialog answer installed in SetUp.
    list->DeleteBaseDataRecords();
    EXPECT_TRUE(list->dbgDetail->visibleRows().empty());
    EXPECT_EQ(serverRows("frmCustomer", QString()).rowCount(), 0);
    DataSet bin;
    // The deleted row is kept in the module's recycle bin file, which loads back as a data set
    // with the customer's fields.
    ASSERT_EQ(RecycleBinFile(QStringLiteral("frmCustomer"), 1).load(bin), RecycleBinFile::LoadState::Loaded);
    ASSERT_EQ(bin.rowCount(), 1);
    EXPECT_EQ(bin.text(0, bin.fieldIndex(u"CustomerName")), QStringLiteral("华联商厦"));
    // Any error message shown during the whole add, change and delete sequence fails the test.
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
}

// A caption renamed through the "修改" of a grid title is stored for the account set and takes
// effect at the next login: the list's title, the edit window's caption and the search panel's
// caption all show it; a module renamed through the map item's "修改" gets its new name too.
TEST_F(BaseDataWindowsTest, ACaptionChangedThroughItsMenuShowsEverywhereAfterTheNextLogin)
{
    TfrmBaseData *list = openList("frmCustomer");
    ASSERT_TRUE(list);
    // The field's present caption, translated as the grid shows it. It is compared with the edit
    // window's preset value and with the grid title, which must not change before the next login.
    const QString before = TranslateText(GetModuleField(GetModuleByCode(u"frmCustomer")->ModuleNo, 1, u"CustomerName")->FieldCaption);
    QHeaderView *titles = list->dbgDetail->horizontalHeader();
    // gridColumn gives -1 for a field without a column, hence the check.
    const int column = list->dbgDetail->gridColumn(QStringLiteral("CustomerName"));
    ASSERT_GE(column, 0);
    // The title's menu offers "修改"; it is chosen with the keyboard.
    QTimer::singleShot(50, [] {
        QWidget *menu = QApplication::activePopupWidget();
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The menu entry opens a caption edit window keyed by the field name. Its caption field starts
    // with the current caption.
    whenEditShows([before](TfrmBaseDataEdit *edit) {
        EXPECT_EQ(edit->fieldText(QStringLiteral("FieldName")), QStringLiteral("CustomerName"));
        EXPECT_EQ(edit->fieldText(QStringLiteral("UserFieldCaption")), before);
        type(edit, "UserFieldCaption", QStringLiteral("买家名称"));
    });
    // The signal is emitted directly with a point 4 pixels inside the column's section, standing
    // in for a right click on that title.
    emit titles->customContextMenuRequested(QPoint(titles->sectionViewportPosition(column) + 4, 4));
    // The map item's "修改" edits the module's name the same way.
    whenEditShows([](TfrmBaseDataEdit *edit) {
        EXPECT_EQ(edit->fieldText(QStringLiteral("UserModuleName")), QStringLiteral("客户"));
        type(edit, "UserModuleName", QStringLiteral("买家"));
    });
    // EditUserModuleName opens the same kind of edit window for the module's name; the armed
    // callback types the new name and saves.
    ASSERT_TRUE(EditUserModuleName(GetModuleByCode(u"frmCustomer")->ModuleNo));
    // Nothing changes before the next login.
    EXPECT_EQ(list->dbgDetail->columnTitle(column), before);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();

    // The next login: the metadata and the library are built again and the names applied.
    for (TfrmBase *form : ModuleWindows())
        delete form;
    cache::baseDataLibrary().clear();
    ASSERT_TRUE(cache->LoadSystemData().error.isEmpty());
    cache::baseDataLibrary().create(*CurrentModuleRegistry(), cache.get());
    // Two stored names are applied: the field caption and the module name.
    EXPECT_EQ(cache::ApplyUserCaptions(*CurrentModuleRegistry(), cache::baseDataLibrary()), 2);
    EXPECT_EQ(GetModuleByCode(u"frmCustomer")->ModuleName, QStringLiteral("买家"));

    // A list opened after the new login must take every caption from the renamed metadata.
    list = openList("frmCustomer");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dbgDetail->columnTitle(list->dbgDetail->gridColumn(QStringLiteral("CustomerName"))), QStringLiteral("买家名称"));
    TFieldControl *search = FindControlOfField(list->pnlSearch, QStringLiteral("CustomerName"));
    ASSERT_TRUE(search && search->captionLabel());
    // startsWith, since the label may carry more text after the caption.
    EXPECT_TRUE(search->captionLabel()->text().startsWith(QStringLiteral("买家名称"))) << search->captionLabel()->text().toStdString();
    // Opening the add window only checks its captions; it is cancelled, so nothing is saved.
    whenModalShows([](QWidget *w) {
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(w);
        ASSERT_TRUE(edit);
        TFieldControl *name = edit->controlOfField(QStringLiteral("CustomerName"));
        ASSERT_TRUE(name && name->captionLabel());
        EXPECT_TRUE(name->captionLabel()->text().startsWith(QStringLiteral("买家名称"))) << name->captionLabel()->text().toStdString();
        EXPECT_TRUE(edit->windowTitle().contains(QStringLiteral("买家"))) << edit->windowTitle().toStdString();
        edit->btnCancel->click();
    });
    list->btnAdd->click();
}

// An edition without colours, sizes and shelf life shows none of their fields: not in the goods
// list, its search panel or its edit window, nor in a document's detail; other fields stay.
TEST_F(BaseDataWindowsTest, FieldsOfFeaturesTheEditionLacksAreSwitchedOff)
{
    // Switching edition fields off changes the shared registry, whose field flags the windows
    // opened later read.
    ModuleRegistry &registry = *CurrentModuleRegistry();
    const int goods = GetModuleByCode(u"frmGoods")->ModuleNo;
    ASSERT_TRUE(GetModuleField(goods, 1, u"ShelfLifeDays") && GetModuleField(goods, 1, u"SizeTypeNo"));
    // With every feature present nothing is switched off (0). With every feature absent at least
    // one field changes.
    EXPECT_EQ(cache::SwitchOffEditionFields(registry, {true, true, true}), 0);
    EXPECT_GT(cache::SwitchOffEditionFields(registry, {false, false, false}), 0);
    // Table 1 is a module's main table; the purchase order cases use its table 2, the document's
    // detail.
    const struct
    {
        const char *module;
        int table;
        const char *field;
        bool visible;
    } cases[] = {
        {"frmGoods", 1, "ShelfLifeDays", false}, {"frmGoods", 1, "ShelfLifeEnabled", false},
        {"frmGoods", 1, "SizeTypeNo", false},    {"frmGoods", 1, "GoodsName", true},
        {"frmPurchaseOrder", 2, "ColorName", false}, {"frmPurchaseOrder", 2, "SizeName", false},
        {"frmPurchaseOrder", 2, "ExpirationDate", false}, {"frmPurchaseOrder", 2, "Quantity", true},
    };
    for (const auto &c : cases) {
        const TModuleClass *m = GetModuleByCode(QString::fromLatin1(c.module));
        ASSERT_TRUE(m) << c.module;
        const TModuleFieldClass *f = GetModuleField(m->ModuleNo, c.table, QString::fromLatin1(c.field));
        // A field that a module does not have is skipped rather than failed.
        if (!f)
            continue;  // a document kind without that field
        EXPECT_EQ(f->VisibleFlag, c.visible) << c.module << '.' << c.field;
        // A hidden field must not stay a search field. Visible fields may be either.
        EXPECT_EQ(f->SearchFlag && !c.visible, false) << c.module << '.' << c.field;
    }

    TfrmBaseData *list = openList("frmGoods");
    ASSERT_TRUE(list);
    // A switched-off field gets no control in the search panel. In the grid it may have no column
    // at all or a hidden one.
    EXPECT_FALSE(FindControlOfField(list->pnlSearch, QStringLiteral("ShelfLifeDays")));
    const int column = list->dbgDetail->gridColumn(QStringLiteral("ShelfLifeDays"));
    EXPECT_TRUE(column < 0 || list->dbgDetail->isColumnHidden(column));
    // The goods add window must leave out the switched-off fields but keep the goods name; it is
    // cancelled unsaved.
    whenModalShows([](QWidget *w) {
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(w);
        ASSERT_TRUE(edit);
        EXPECT_FALSE(edit->controlOfField(QStringLiteral("ShelfLifeDays")));
        EXPECT_FALSE(edit->controlOfField(QStringLiteral("SizeTypeNo")));
        EXPECT_TRUE(edit->controlOfField(QStringLiteral("GoodsName")));
        edit->btnCancel->click();
    });
    list->btnAdd->click();
}

// Of the name fields of the other languages only the login language's is visible.
TEST_F(BaseDataWindowsTest, OnlyTheLoginLanguagesNameFieldIsVisible)
{
    ModuleRegistry &registry = *CurrentModuleRegistry();
    // Index 0 is never checked as a name-field language. English must be found at an index above
    // 0, and the loop starts at 1.
    const QStringList languages = registry.languageColumns();
    const int english = int(languages.indexOf(QStringLiteral("English")));
    ASSERT_GT(english, 0) << languages.join(u',').toStdString();
    const int goods = GetModuleByCode(u"frmGoods")->ModuleNo;
    ASSERT_TRUE(GetModuleField(goods, 1, u"GoodsName_English"));
    // Returns how many fields it changed; with English as the login language at least one changes.
    EXPECT_GT(cache::ShowCurrentLanguageNameFields(registry, english), 0);
    for (int i = 1; i < languages.size(); ++i) {
        if (const TModuleFieldClass *f = GetModuleField(goods, 1, QStringLiteral("GoodsName_") + languages[i]))
            EXPECT_EQ(f->VisibleFlag, i == english) << languages[i].toStdString();
    }
    // The customer's English name is visible as well, so the switch is not limited to goods.
    EXPECT_TRUE(GetModuleField(GetModuleByCode(u"frmCustomer")->ModuleNo, 1, u"CustomerName_English")->VisibleFlag);
    // With index 0 no other-language name field is shown, so the count is 0, while the English
    // goods name that was shown before is hidden again.
    EXPECT_EQ(cache::ShowCurrentLanguageNameFields(registry, 0), 0);
    EXPECT_FALSE(GetModuleField(goods, 1, u"GoodsName_English")->VisibleFlag);
}

TEST_F(BaseDataWindowsTest, GoodsWithColoursAndSizesAreKeptThroughTheWindows)
{
    // Keys of the goods type, sizes and colours come back as text; the colours are passed to
    // addColor as numbers.
    const GoodsBasics basics = addGoodsBasics();
    const QString &goodsType = basics.goodsType;
    const QString &red = basics.red;
    const QString &blue = basics.blue;

    TfrmBaseData *list = openList("frmGoods");
    ASSERT_TRUE(list);
    whenEditShows([&](TfrmBaseDataEdit *edit) {
        auto *goods = qobject_cast<TfrmGoodsEdit *>(edit);
        ASSERT_TRUE(goods);
        // The SKU grid is shown because SetUp switched colours and sizes on.
        ASSERT_TRUE(goods->dbgGoodsSKU && goods->dbgGoodsSKU->isVisible());
        ASSERT_TRUE(goods->addColor(red.toInt()));
        ASSERT_TRUE(goods->addColor(blue.toInt()));
        // The goods type is set by its key; the list shows its name through GoodsTypeName.
        ASSERT_TRUE(goods->setFieldText(QStringLiteral("GoodsTypeNo"), goodsType));
        type(goods, "GoodsCode", QStringLiteral("CS01"));
        type(goods, "GoodsName", QStringLiteral("纯棉衬衫"));
    });
    list->btnAdd->click();
    ASSERT_EQ(shownTexts(list, "GoodsCode"), QStringList{QStringLiteral("CS01")});
    EXPECT_EQ(currentText(list, "GoodsTypeName"), QStringLiteral("男装"));
    const QString goodsNo = list->keyOfRow(list->dbgDetail->currentSourceRow());
    // Two colours, each with the three sizes S, M and L, give 2 × 3 = 6 SKU rows on the server.
    EXPECT_EQ(serverRows("frmGoodsSKU", QStringLiteral(" and a.GoodsNo=") + goodsNo).rowCount(), 6);

    // One colour less: its three SKUs go.
    whenEditShows([&](TfrmBaseDataEdit *edit) {
        auto *goods = qobject_cast<TfrmGoodsEdit *>(edit);
        ASSERT_TRUE(goods);
        EXPECT_EQ(goods->GoodsColor.rowCount(), 2);
        // Removing blue leaves red; its three sizes must remain.
        ASSERT_TRUE(goods->deleteColor(blue.toInt()));
    });
    list->btnEdit->click();
    const DataSet skus = serverRows("frmGoodsSKU", QStringLiteral(" and a.GoodsNo=") + goodsNo);
    QStringList stored;
    for (int r = 0; r < skus.rowCount(); ++r)
        stored << skus.text(r, skus.fieldIndex(u"SKU"));
    // Sorted, since the server's row order is not relied on. The SKU text joins goods code, colour
    // code and size code, as in CS01-R-L.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"CS01-R-L", "CS01-R-M", "CS01-R-S"}));
    EXPECT_EQ(currentText(list, "GoodsCode"), QStringLiteral("CS01"));

    // Deleting the goods takes its SKUs with it.
    list->DeleteBaseDataRecords();
    EXPECT_TRUE(list->dbgDetail->visibleRows().empty());
    EXPECT_EQ(serverRows("frmGoodsSKU", QStringLiteral(" and a.GoodsNo=") + goodsNo).rowCount(), 0);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
}

// The edit window is kept between records: the colours of the goods shown before are offered
// again for the next one.
TEST_F(BaseDataWindowsTest, TheColourLibraryOffersEveryColourAfterAnotherGoodsWasShown)
{
    const GoodsBasics basics = addGoodsBasics();
    TfrmBaseData *list = openList("frmGoods");
    ASSERT_TRUE(list);
    whenEditShows([&](TfrmBaseDataEdit *edit) {
        auto *goods = qobject_cast<TfrmGoodsEdit *>(edit);
        ASSERT_TRUE(goods);
        ASSERT_TRUE(goods->addColor(basics.red.toInt()));
        ASSERT_TRUE(goods->addColor(basics.blue.toInt()));
        ASSERT_TRUE(goods->setFieldText(QStringLiteral("GoodsTypeNo"), basics.goodsType));
        type(goods, "GoodsCode", QStringLiteral("CS02"));
        type(goods, "GoodsName", QStringLiteral("条纹衬衫"));
    });
    list->btnAdd->click();
    ASSERT_EQ(shownTexts(list, "GoodsCode"), QStringList{QStringLiteral("CS02")});

    // ColorBase holds the colours still offered for adding. Colours the goods already has are left
    // out of it, as the empty list for a goods with both colours shows.
    auto offered = [](TfrmGoodsEdit *edit) {
        QStringList codes;
        for (int r = 0; r < edit->ColorBase.rowCount(); ++r)
            codes << edit->ColorBase.text(r, edit->ColorBase.fieldIndex(u"ColorCode"));
        codes.sort();
        return codes;
    };
    // The goods with both colours, left with "cancel".
    whenModalShows([&](QWidget *w) {
        auto *edit = qobject_cast<TfrmGoodsEdit *>(w);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->GoodsColor.rowCount(), 2);
        // The saved goods has both colours, so none is left to offer.
        EXPECT_TRUE(offered(edit).isEmpty());
        edit->btnCancel->click();
    });
    list->btnEdit->click();
    // A new goods in the same window: both colours are offered.
    QStringList shownForNew;
    // The same edit window opens for a new goods. Its colour list is empty, and the offer must
    // hold every colour again, not what was left from the goods shown before.
    whenModalShows([&](QWidget *w) {
        auto *edit = qobject_cast<TfrmGoodsEdit *>(w);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->GoodsColor.rowCount(), 0);
        shownForNew = offered(edit);
        edit->btnCancel->click();
    });
    list->btnAdd->click();
    EXPECT_EQ(shownForNew, (QStringList{QStringLiteral("B"), QStringLiteral("R")}));
}

TEST_F(BaseDataWindowsTest, EveryBaseDataModuleOpensItsListAndItsEditWindow)
{
    int lists = 0;
    int editors = 0;
    QStringList failures;
    // Only base-data modules with a primary key are tried; others have no list window here.
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        if (m->ModuleTypeCode != QLatin1String("BaseData") || m->PrimaryKeyField.isEmpty())
            continue;
        // Messages are cleared per module so that each failure names the module that caused it.
        shownMessages.clear();
        messages.errors.clear();
        TfrmBaseData *list = openList(m->ModuleCode.toLatin1().constData());
        if (!list) {
            failures << m->ModuleCode + QStringLiteral(": no list window");
            continue;
        }
        ++lists;
        if (!shownMessages.isEmpty() || !messages.errors.isEmpty())
            failures << m->ModuleCode + QStringLiteral(": ") + (shownMessages + messages.errors).join(u' ');
        list->close();
        delete list;
        // A new record in the edit window of every business module that may be added to (two-key
        // lists are edited per first key in the two-list chooser instead).
        const QStringList keys = m->PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
        // A two-field key whose second field is SerialNo is still edited in an edit window. Any
        // other two-field key is not.
        const bool twoKey = keys.size() == 2 && keys[1].trimmed() != QLatin1String("SerialNo");
        // Edit windows are tried only for modules numbered above 9999 that allow adding and have
        // no two-field key.
        if (m->ModuleNo <= 9999 || !m->CanAdd || twoKey)
            continue;
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, m->ModuleCode + QStringLiteral("Edit"))) {
            failures << m->ModuleCode + QStringLiteral("Edit: no edit window");
            continue;
        }
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(form);
        if (!edit) {
            failures << m->ModuleCode + QStringLiteral("Edit: not an edit window");
            delete form;
            continue;
        }
        // Opened without its list, so the module data and mode that the list would pass are set by
        // hand. Mode 1 must produce one new, empty record on show.
        edit->MP = ModuleInfo{m->ModuleNo, m->ModuleCode, m->ModuleName, m->ModuleTypeCode, m->ImageIndex, m->RightControlEnabled};
        edit->EditTypeFlag = 1;
        edit->show();
        QApplication::processEvents();
        ++editors;
        if (!edit->isVisible() || edit->dtsDetail.rowCount() != 1)
            failures << m->ModuleCode + QStringLiteral("Edit: no new record");
        if (!shownMessages.isEmpty() || !messages.errors.isEmpty())
            failures << m->ModuleCode + QStringLiteral("Edit: ") + (shownMessages + messages.errors).join(u' ');
        edit->close();
        delete edit;
    }
    // Lower bounds on the number of modules reached, so that a registry that loads too few modules
    // also fails.
    EXPECT_GE(lists, 80);
    EXPECT_GE(editors, 25);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

namespace {

// The same setup as BaseDataWindowsTest, but on the demo company made by the server, whose lists
// hold rows.
class DemoWindowsTest : public BaseDataServerTest
{
protected:
    void SetUp() override
    {
        startAndLogIn(QString(), true);
        loginState().GoodsColorEnabled = true;
        loginState().GoodsSizeEnabled = true;
        loginState().GoodsColorOrSizeEnabled = true;
        RegisterBaseDataListClass();
        RegisterBaseDataEditClasses();
        InstallBaseDataEditor();
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }
};

}

// Every list of the demo company painted with its rows, and the first record of every business
// module in its edit window: no error, no crash on any kind of column.
TEST_F(DemoWindowsTest, EveryListAndEditWindowShowsTheDemoRows)
{
    QStringList failures;
    int painted = 0;
    // For each list with rows, the record it stands on is opened in the edit window. Lists are
    // counted when painted with at least one row.
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        if (m->ModuleTypeCode != QLatin1String("BaseData") || m->PrimaryKeyField.isEmpty())
            continue;
        shownMessages.clear();
        messages.errors.clear();
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, m->ModuleCode)) {
            failures << m->ModuleCode + QStringLiteral(": no list window");
            continue;
        }
        auto *list = qobject_cast<TfrmBaseData *>(form);
        list->resize(1400, 900);
        list->show();
        QApplication::processEvents();
        // grab renders the whole window, so every visible cell's painting code runs on the demo
        // values.
        list->grab();  // paints every visible cell
        if (list->rows() && list->rows()->rowCount() > 0)
            ++painted;
        QString key;
        // A key is taken only for modules numbered above 9999 whose list has rows; otherwise no
        // edit window is opened.
        if (m->ModuleNo > 9999 && list->rows() && list->rows()->rowCount() > 0)
            key = list->keyOfRow(list->dbgDetail->currentSourceRow());
        if (!shownMessages.isEmpty() || !messages.errors.isEmpty())
            failures << m->ModuleCode + QStringLiteral(": ") + (shownMessages + messages.errors).join(u' ');
        list->close();
        delete list;
        const QStringList keys = m->PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
        if (key.isEmpty() || (keys.size() == 2 && keys[1].trimmed() != QLatin1String("SerialNo")))
            continue;
        if (!CreateModuleForm(form, m->ModuleCode + QStringLiteral("Edit")))
            continue;
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(form);
        if (!edit) {
            delete form;
            continue;
        }
        // The key is set before show with mode 2, so the window loads that record. After show the
        // key must still be the same, or the record was not found.
        edit->MP = ModuleInfo{m->ModuleNo, m->ModuleCode, m->ModuleName, m->ModuleTypeCode, m->ImageIndex, m->RightControlEnabled};
        edit->setKeyFieldValue(key);
        edit->EditTypeFlag = 2;
        edit->show();
        QApplication::processEvents();
        edit->grab();
        if (edit->KeyFieldValue() != key)
            failures << m->ModuleCode + QStringLiteral("Edit: record ") + key + QStringLiteral(" not shown");
        if (!shownMessages.isEmpty() || !messages.errors.isEmpty())
            failures << m->ModuleCode + QStringLiteral("Edit: ") + (shownMessages + messages.errors).join(u' ');
        edit->close();
        delete edit;
    }
    // At least 30 demo lists must have had rows painted.
    EXPECT_GE(painted, 30);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Goods in stock are not deleted; the refusal names the stock row by its warehouse, goods, colour
// and size as the user knows them, not by internal numbers.
TEST_F(DemoWindowsTest, TheRefusalOfGoodsInStockNamesTheStockRow)
{
    const TModuleClass *goods = GetModuleByCode(u"frmGoods");
    ASSERT_TRUE(goods);
    // A demo goods that has stock; its key is read from the server by its code.
    const DataSet rows = serverRows("frmGoods", QStringLiteral(" and a.GoodsCode='JX000002'"));
    ASSERT_EQ(rows.rowCount(), 1);
    const QString key = rows.keyText(0, rows.fieldIndex(u"GoodsNo"));
    int usingModule = 0;
    QString usingKey;
    // A non-zero result refuses the delete, with usingModule and usingKey naming the record that
    // uses the goods.
    const int refused = remote::InterfaceDeleteBaseData(goods->ModuleNo, key, usingModule, usingKey);
    ASSERT_NE(refused, 0);
    const TModuleClass *user = GetModuleByNo(usingModule);
    ASSERT_TRUE(user);
    // The refusal text must name the using module in 【】, and the goods by code and name.
    const QString message = DataUsageMessage(refused, usingModule, usingKey);
    EXPECT_TRUE(message.contains(QStringLiteral("【") + user->ModuleName + QStringLiteral("】"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("JX000002"))) << message.toStdString();
    EXPECT_TRUE(message.contains(rows.text(0, rows.fieldIndex(u"GoodsName")))) << message.toStdString();
    // A key with commas joins several internal numbers; it must not appear raw in the message.
    if (usingKey.contains(u',')) {
        EXPECT_FALSE(message.contains(usingKey)) << message.toStdString();
    }
    // The collected messages are cleared before the test ends.
    messages.errors.clear();
    messages.hints.clear();
}

// The selection list of every base-data module of the demo company, painted with its rows.
TEST_F(DemoWindowsTest, EverySelectionListShowsTheDemoRows)
{
    QStringList failures;
    int modules = 0;
    int shown = 0;
    bool opened = false;
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        if (m->ModuleTypeCode != QLatin1String("BaseData") || m->PrimaryKeyField.isEmpty())
            continue;
        ++modules;
        shownMessages.clear();
        messages.errors.clear();
        // Reset for each module, so a list that fails to open is not counted as shown.
        opened = false;
        whenModalShows([&opened](QWidget *w) {
            opened = true;
            w->grab();
            w->close();
        });
        QString key;
        // SelectBaseData returns only after the modal selection list is closed by the armed
        // callback, which paints it first.
        SelectBaseData(m->ModuleCode, key);
        if (!opened) {
            failures << m->ModuleCode + QStringLiteral(": no selection list");
            break;  // the waiting timer would close the next module's list
        }
        ++shown;
        if (!shownMessages.isEmpty() || !messages.errors.isEmpty())
            failures << m->ModuleCode + QStringLiteral(": ") + (shownMessages + messages.errors).join(u' ');
    }
    // Every module must have opened its selection list, with no failures recorded.
    EXPECT_EQ(shown, modules);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}
