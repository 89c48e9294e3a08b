// The base-data edit window against a real server: customers added, edited and viewed, the save
// checks, two windows on one record, goods with colours and sizes and their SKUs, the promotion
// percentages and the unsaved-change question.
#include "client/basedata/BaseDataServerFixture.h"
#include "client/selection/TfrmSelectBaseData.h"

#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/edit/TfrmGoodsEdit.h"
#include "client/basedata/edit/TfrmGoodsPromotionSettingEdit.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/controls/edit/TImageFieldControl.h"
#include "client/windows/controls/edit/TTextFieldControl.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "client/app/Modules.h"
#include "core/util/TextConversions.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <map>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Copies the six module descriptor fields into the ModuleInfo that an edit window reads from MP.
// The list window gives its edit window the same identity, so the windows built here match what a
// user would open.
ModuleInfo infoOf(const TModuleClass &m)
{
    return ModuleInfo{m.ModuleNo, m.ModuleCode, m.ModuleName, m.ModuleTypeCode, m.ImageIndex, m.RightControlEnabled};
}

// Each test logs in to a real server and registers the edit window classes. Message dialogs are
// answered automatically, so no test stops on a modal question unless it installs its own answers
// with answerDialogs.
class BaseDataEditTest : public BaseDataServerTest
{
protected:
    void SetUp() override
    {
        // The login name passed here is this fixture's own.
        startAndLogIn(QStringLiteral("edit"));
        // Registered before any test asks CreateModuleForm for an edit window by its code.
        RegisterBaseDataEditClasses();
        // Questions are answered "no", other messages confirmed.
        answerDialogs([](TfrmMessageDialog *dialog) {
            // Question and YesNoCancel dialogs get the cancel button; every other type gets OK.
            // Tests that need a "yes" call answerDialogs again with an OK-only answer, as the
            // close and mapping tests do.
            if (dialog->DialogType == TfrmMessageDialog::Question || dialog->DialogType == TfrmMessageDialog::YesNoCancel)
                dialog->cancelButton()->click();
            else
                dialog->okButton()->click();
        });
    }

    // An edit window of a list module, as the list opens it, shown (not modal).
    TfrmBaseDataEdit *open(const char *listCode, const QString &key, int editType)
    {
        // The edit form's code is the list code plus "Edit". For example, "frmCustomer" opens
        // "frmCustomerEdit".
        const TModuleClass *m = GetModuleByCode(QString::fromLatin1(listCode));
        // These are EXPECT rather than ASSERT checks, because gtest's ASSERT macros return from
        // the function and only compile in functions returning void. A failure is recorded, and
        // the caller gets nullptr when no window was made.
        EXPECT_TRUE(m);
        TfrmBase *form = nullptr;
        EXPECT_TRUE(CreateModuleForm(form, QString::fromLatin1(listCode) + QStringLiteral("Edit")));
        auto *window = qobject_cast<TfrmBaseDataEdit *>(form);
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        // The module identity, the key and the edit type are all set before show(), in the order
        // the list uses. An empty key with type 1 makes a new record; 2 edits and 3 views a stored
        // one, as the window titles in the tests show.
        window->MP = infoOf(*m);
        window->setKeyFieldValue(key);
        window->EditTypeFlag = editType;
        window->show();
        // One round of events lets the work queued by show() run before the test reads the inputs.
        QApplication::processEvents();
        return window;
    }

    // Writes straight into the line edit of the field's text control, without committing it to the
    // field. The ASSERT only leaves this helper, so the calling test goes on after a failure. The
    // field must be shown by a TTextFieldControl.
    static void type(TfrmBaseDataEdit *w, const char *field, const QString &text)
    {
        auto *control = qobject_cast<TTextFieldControl *>(w->controlOfField(QString::fromLatin1(field)));
        ASSERT_TRUE(control) << field;
        control->edit()->setText(text);
    }

    // Returns a marker text when the field has no text control. A comparison then fails with a
    // readable value instead of dereferencing null.
    static QString shown(TfrmBaseDataEdit *w, const char *field)
    {
        auto *control = qobject_cast<TTextFieldControl *>(w->controlOfField(QString::fromLatin1(field)));
        return control ? control->edit()->text() : QStringLiteral("<no input>");
    }

    // Gives an empty string for a missing column, a row past the end or a null value. A missing
    // field and a null field therefore both compare equal to QString().
    static QString cell(const DataSet &rows, int row, const char *field)
    {
        const int c = rows.fieldIndex(QString::fromLatin1(field));
        return c >= 0 && row < rows.rowCount() && !rows.isNull(row, c) ? rows.keyText(row, c) : QString();
    }

};

}

// Adds a customer through the modal path, then edits it and views it through plain shown windows,
// checking the title, the visible buttons and the server row at each step.
TEST_F(BaseDataEditTest, CustomerIsAddedEditedAndViewed)
{
    // Added through the modal show as the list window does it.
    const TModuleClass *customer = GetModuleByCode(u"frmCustomer");
    // Built by hand rather than through open(), because this window is shown with showModal() as
    // the list shows it. The checks and typing run inside the whenModalShows callback while
    // showModal() blocks.
    TfrmBase *form = nullptr;
    ASSERT_TRUE(CreateModuleForm(form, QStringLiteral("frmCustomerEdit")));
    auto *add = qobject_cast<TfrmBaseDataEdit *>(form);
    ASSERT_TRUE(add);
    add->MP = infoOf(*customer);
    // Type 1 is a new record; no key is set, so the window proposes a code.
    add->EditTypeFlag = 1;
    whenModalShows([add](QWidget *) {
        EXPECT_EQ(add->windowTitle(), QStringLiteral("新增【客户】"));
        // The first automatic code is expected here, because no customer exists yet on this fresh
        // server.
        EXPECT_EQ(shown(add, "CustomerCode"), QStringLiteral("100001"));
        EXPECT_FALSE(add->ckbContinueEdit->isHidden());
        EXPECT_FALSE(add->btnPaste->isHidden());
        type(add, "CustomerName", QStringLiteral("华东贸易公司"));
        type(add, "TelephoneNo", QStringLiteral("021-5550101"));
        // Enter is the save button's hot key.
        pressKey(add, Qt::Key_Return);
    });
    // Returns once the Enter key typed in the callback has saved and closed the window.
    add->showModal();
    ASSERT_TRUE(add->IsOk) << shownMessages.join(u'\n').toStdString();
    // The save filled in the key of the new record. Every later step uses that key.
    const QString key = add->KeyFieldValue();
    ASSERT_FALSE(key.isEmpty());
    // The second argument is appended as a filter to the server query, so only this customer's row
    // comes back.
    DataSet stored = serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + key);
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(cell(stored, 0, "CustomerCode"), QStringLiteral("100001"));
    EXPECT_EQ(cell(stored, 0, "CustomerName"), QStringLiteral("华东贸易公司"));
    // The library knows the record at once.
    EXPECT_GE(cache::baseDataLibrary().findRecord(customer->ModuleNo, key), 0);

    // Edited: the server row changes.
    TfrmBaseDataEdit *edit = open("frmCustomer", key, 2);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("修改【客户】"));
    EXPECT_EQ(shown(edit, "CustomerName"), QStringLiteral("华东贸易公司"));
    // The continue-editing box is hidden for an edited record. It was shown above for a new one.
    EXPECT_TRUE(edit->ckbContinueEdit->isHidden());
    type(edit, "TelephoneNo", QStringLiteral("021-5550199"));
    // BaseDataProcSave returns the error text, or an empty string when the save went through. A
    // saved edit keeps the record's key.
    EXPECT_EQ(edit->BaseDataProcSave(), QString());
    EXPECT_EQ(edit->KeyFieldValue(), key);
    stored = serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + key);
    EXPECT_EQ(cell(stored, 0, "TelephoneNo"), QStringLiteral("021-5550199"));
    edit->close();

    // Viewed: no save, no paste, inputs read-only.
    TfrmBaseDataEdit *view = open("frmCustomer", key, 3);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("查看【客户】"));
    EXPECT_TRUE(view->btnSave->isHidden());
    EXPECT_TRUE(view->btnPaste->isHidden());
    // In view mode the dataset itself is read-only, not only the buttons.
    EXPECT_TRUE(view->dsDetail->isReadOnly());
    view->close();
}

// A record deleted on the server after a window was opened on it must not reopen as an empty
// record or be saved as a new one.
TEST_F(BaseDataEditTest, ARecordDeletedMeanwhileDoesNotOpen)
{
    const QString key = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C01")},
                                                  {QStringLiteral("CustomerName"), QStringLiteral("旧客户")}});
    TfrmBaseDataEdit *first = open("frmCustomer", key, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(shown(first, "CustomerName"), QStringLiteral("旧客户"));
    // The first window is closed before the delete, so only the second open meets the missing
    // record.
    first->close();
    int usingModule = 0;
    QString usingKey;
    // Deletes through the server call directly, not through a window. usingModule and usingKey are
    // out-parameters; the test expects 0 back.
    ASSERT_EQ(remote::InterfaceDeleteBaseData(GetModuleByCode(u"frmCustomer")->ModuleNo, key, usingModule, usingKey), 0);

    // The window neither shows an empty record nor offers to save a new one in its place.
    TfrmBaseDataEdit *again = open("frmCustomer", key, 2);
    // The window closes itself. waitFor polls, because the close and the message come from queued
    // events.
    ASSERT_TRUE(waitFor([&] { return !again->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return shownMessages.contains(QStringLiteral("该数据已经被删除。")); }))
        << shownMessages.join(u'\n').toStdString();
    // No customer rows at all: the reopened window inserted nothing in the deleted record's place.
    EXPECT_EQ(serverRows("frmCustomer", QString()).rowCount(), 0);
}

TEST_F(BaseDataEditTest, SaveChecksStopBeforeTheServer)
{
    // A customer that takes the first automatic code and a name.
    addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("100001")},
                              {QStringLiteral("CustomerName"), QStringLiteral("张记商行")}});
    // Synced so the client library knows the existing code and name. The duplicate check and the
    // next automatic code depend on it.
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmCustomer")->ModuleNo);
    // The limits are set on the client's metadata for CreditDays, giving the range check a minimum
    // of 0 and a maximum of 365.
    GetModuleField(GetModuleByCode(u"frmCustomer")->ModuleNo, 1, u"CreditDays")->MinValue = QStringLiteral("0");
    GetModuleField(GetModuleByCode(u"frmCustomer")->ModuleNo, 1, u"CreditDays")->MaxValue = QStringLiteral("365");

    // The expected duplicate text uses the server's own hint wording, read from its hint table.
    const QString used = remote::HintTextOfName(QStringLiteral("SaveHint_UseByAnotherRecord"));
    ASSERT_FALSE(used.isEmpty());
    struct Case
    {
        const char *code;
        const char *name;
        const char *creditDays;
        QString error;  // empty: saved
    };
    // Each case breaks one rule, and only the last one saves. The cases are a missing name,
    // CreditDays below or above its limits, codes with a space, non-ASCII text or a comma, and a
    // name already used. An empty error means a save is expected.
    const Case cases[] = {
        {"A-01", "", "", QStringLiteral("【客户名称】: 此项是必填项。")},
        {"A-02", "李记", "-1", QStringLiteral("【信用天数】：-1  ＜  【最小值】：0")},
        {"A-03", "王记", "400", QStringLiteral("【信用天数】：400  ＞  【最大值】：365")},
        {"A 01", "赵记", "", QStringLiteral("客户编号【A 01】:\r\n它包含有无效的字符。")},
        {"编号", "赵记", "", QStringLiteral("客户编号【编号】:\r\n它包含有无效的字符。")},
        {"A,1", "赵记", "", QStringLiteral("客户编号【A,1】:\r\n它包含有无效的字符。")},
        {"A-04", "张记商行", "", QStringLiteral("客户名称【张记商行】:\r\n") + used},
        {"A-05", "孙记", "30", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh new-record window for each case, closed and deleted at the end of the loop, so
        // no state carries over between cases.
        TfrmBaseDataEdit *w = open("frmCustomer", QString(), 1);
        // The first automatic code is taken: the next one has a suffix.
        EXPECT_EQ(shown(w, "CustomerCode"), QStringLiteral("100001-1"));
        type(w, "CustomerCode", QString::fromUtf8(c.code));
        type(w, "CustomerName", QString::fromUtf8(c.name));
        type(w, "CreditDays", QString::fromUtf8(c.creditDays));
        // Counts SaveBaseData requests around the save. A refused case must send none; the passing
        // case sends exactly one.
        const int saves = requestsOf("SaveBaseData");
        EXPECT_EQ(w->BaseDataProcSave(), c.error);
        EXPECT_EQ(requestsOf("SaveBaseData"), saves + (c.error.isEmpty() ? 1 : 0));
        EXPECT_EQ(w->IsOk, c.error.isEmpty());
        w->close();
        delete w;
    }

    // A ticked box needs its dependent fields.
    {
        TfrmBaseDataEdit *w = open("frmCustomer", QString(), 1);
        type(w, "CustomerName", QStringLiteral("伙伴公司"));
        auto *box = qobject_cast<QCheckBox *>(w->controlOfField(QStringLiteral("SendOrderInfoAfterAudited"))->input());
        ASSERT_TRUE(box);
        // Ticking the box turns the dependent address input on. Saving with the address empty is
        // refused; unticking turns the input off again.
        box->click();
        EXPECT_TRUE(w->controlOfField(QStringLiteral("UserIp"))->input()->isEnabled());
        EXPECT_EQ(w->BaseDataProcSave(), QStringLiteral("【审核后发送单据】：已勾选。\r\n请填写【对方服务器地址】"));
        box->click();
        EXPECT_FALSE(w->controlOfField(QStringLiteral("UserIp"))->input()->isEnabled());
        w->close();
        delete w;
    }

    // An empty code takes the automatic one.
    TfrmBaseDataEdit *w = open("frmCustomer", QString(), 1);
    // With the code emptied, the save falls back to the automatic code. For this third new
    // customer that is still 100001-1, because no earlier case saved with it.
    type(w, "CustomerCode", QString());
    type(w, "CustomerName", QStringLiteral("周记"));
    EXPECT_EQ(w->BaseDataProcSave(), QString());
    EXPECT_EQ(cell(serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + w->KeyFieldValue()), 0, "CustomerCode"),
              QStringLiteral("100001-1"));
}

// A goods type cannot be its own parent, and cannot take one of its own children as its parent.
// Both are refused without a SaveBaseData request.
TEST_F(BaseDataEditTest, ParentEqualToItselfIsRefusedWithoutAServerCall)
{
    const QString top = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                                   {QStringLiteral("GoodsTypeName"), QStringLiteral("服装")}});
    TfrmBaseDataEdit *w = open("frmGoodsType", top, 2);
    // setFieldText returns false when the field could not take the value.
    ASSERT_TRUE(w->setFieldText(QStringLiteral("ParentNo"), top));
    const int saves = requestsOf("SaveBaseData");
    EXPECT_EQ(w->BaseDataProcSave(), QStringLiteral("【上级类别】不允许是其本身。"));
    EXPECT_EQ(requestsOf("SaveBaseData"), saves);
    w->close();

    // A child may not become the parent of its own parent.
    const QString child = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("0101")},
                                                     {QStringLiteral("GoodsTypeName"), QStringLiteral("衬衫")},
                                                     {QStringLiteral("ParentNo"), top}});
    TfrmBaseDataEdit *again = open("frmGoodsType", top, 2);
    ASSERT_TRUE(again->setFieldText(QStringLiteral("ParentNo"), child));
    // The cycle from top to child and back to top is found, and the message names the child
    // followed by the server's hint text.
    EXPECT_EQ(again->BaseDataProcSave(),
              QStringLiteral("【衬衫】: ") + remote::HintTextOfName(QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself")));
    EXPECT_EQ(requestsOf("SaveBaseData"), saves + 1);  // only the child's own save above
}

// Two windows on one record: the first save wins, and the second is refused with the stored values
// shown.
TEST_F(BaseDataEditTest, SecondWindowOnTheSameRecordGetsTheConflict)
{
    const QString key = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C001")},
                                                  {QStringLiteral("CustomerName"), QStringLiteral("东方百货")}});
    TfrmBaseDataEdit *first = open("frmCustomer", key, 2);
    TfrmBaseDataEdit *second = nullptr;
    {
        // A second window of the same module (another user's copy).
        const TModuleClass *m = GetModuleByCode(u"frmCustomer");
        // A second window built and shown without open(), so both windows hold the record loaded
        // at the same time.
        TfrmBase *form = nullptr;
        ASSERT_TRUE(CreateModuleForm(form, QStringLiteral("frmCustomerEdit")));
        second = qobject_cast<TfrmBaseDataEdit *>(form);
        second->MP = infoOf(*m);
        second->setKeyFieldValue(key);
        second->EditTypeFlag = 2;
        second->show();
        QApplication::processEvents();
    }
    type(first, "TelephoneNo", QStringLiteral("0571-111"));
    // This save changes the record on the server after the second window loaded it.
    EXPECT_EQ(first->BaseDataProcSave(), QString());

    type(second, "TelephoneNo", QStringLiteral("0571-222"));
    const QString error = second->BaseDataProcSave();
    // The refusal starts with the code and the server's "edited by others" hint. It then lists the
    // stored fields, indented, including the name and the edit time.
    EXPECT_TRUE(error.startsWith(QStringLiteral("客户编号【C001】:\r\n") + remote::HintTextOfName(QStringLiteral("SaveHint_EditByOthers"))))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("    客户名称: 东方百货"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("    编辑时间: "))) << error.toStdString();
    EXPECT_FALSE(second->IsOk);
    // The window's text is the only message: the wrapper's hint is not shown as well.
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
    // The second window keeps the user's typed text; the server keeps the first window's value.
    EXPECT_EQ(shown(second, "TelephoneNo"), QStringLiteral("0571-222"));
    EXPECT_EQ(cell(serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + key), 0, "TelephoneNo"),
              QStringLiteral("0571-111"));
}

// Closing asks to save only when the record changed. "No" closes without saving; "yes" saves, and
// a failed save keeps the window open.
TEST_F(BaseDataEditTest, ClosingAsksOnlyWhenTheRecordChanged)
{
    const QString key = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C002")},
                                                  {QStringLiteral("CustomerName"), QStringLiteral("西城商店")}});
    TfrmBaseDataEdit *w = open("frmCustomer", key, 2);
    // close() returns true when the window actually closed. An unchanged edited record and an
    // untouched new one close without any message.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // An untouched new record does not ask either.
    TfrmBaseDataEdit *added = open("frmCustomer", QString(), 1);
    EXPECT_TRUE(added->close());
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // A changed one asks; "no" closes without saving.
    w->show();
    QApplication::processEvents();
    type(w, "CustomerName", QStringLiteral("西城商店二部"));
    EXPECT_TRUE(w->close());
    ASSERT_EQ(shownMessages.size(), 1);
    // Exactly one question was shown, and the default "no" left the server row unchanged.
    EXPECT_EQ(shownMessages.first(), QStringLiteral("【客户】：数据未保存。\n是否要保存？"));
    EXPECT_EQ(cell(serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + key), 0, "CustomerName"),
              QStringLiteral("西城商店"));

    // "Save" from the question saves; a save that fails keeps the window open.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    w->show();
    QApplication::processEvents();
    // An empty name fails the required check during the save the question starts. close() returns
    // false and the window stays visible.
    type(w, "CustomerName", QString());
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    type(w, "CustomerName", QStringLiteral("西城商店二部"));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(cell(serverRows("frmCustomer", QStringLiteral(" and a.CustomerNo=") + key), 0, "CustomerName"),
              QStringLiteral("西城商店二部"));
}

TEST_F(BaseDataEditTest, GoodsSavesItsSKUsAndRefusesDuplicates)
{
    // Colours and sizes are turned on in the login state before the window opens, so the goods
    // window comes with its colour, size and SKU parts.
    loginState().GoodsColorEnabled = true;
    loginState().GoodsSizeEnabled = true;
    const GoodsBasics basics = addGoodsBasics();
    const QString &goodsType = basics.goodsType;
    const QStringList &sizes = basics.sizes;
    const QString &red = basics.red;
    const QString &blue = basics.blue;

    auto *goods = qobject_cast<TfrmGoodsEdit *>(open("frmGoods", QString(), 1));
    ASSERT_TRUE(goods);
    // A new goods record starts on size type 1, whose three sizes and two base colours come from
    // addGoodsBasics.
    EXPECT_EQ(goods->fieldText(QStringLiteral("SizeTypeNo")), QStringLiteral("1"));
    EXPECT_EQ(goods->Sizes.rowCount(), 3);
    EXPECT_EQ(goods->ColorBase.rowCount(), 2);
    // Colours are added by their numeric keys. Each added colour joins the SKU matrix.
    ASSERT_TRUE(goods->addColor(red.toInt()));
    ASSERT_TRUE(goods->addColor(blue.toInt()));
    ASSERT_TRUE(goods->setFieldText(QStringLiteral("GoodsTypeNo"), goodsType));
    type(goods, "GoodsName", QStringLiteral("纯棉衬衫"));
    ASSERT_EQ(goods->BaseDataProcSave(), QString());
    const QString goodsNo = goods->KeyFieldValue();
    const DataSet skus = serverRows("frmGoodsSKU", QStringLiteral(" and a.GoodsNo=") + goodsNo);
    QStringList stored;
    for (int r = 0; r < skus.rowCount(); ++r)
        stored << cell(skus, r, "SKU");
    stored.sort();
    // Two colours times three sizes gives six SKUs. Each SKU is the goods code followed by a
    // colour part and a size part.
    EXPECT_EQ(stored, (QStringList{"100001-B-L", "100001-B-M", "100001-B-S", "100001-R-L", "100001-R-M", "100001-R-S"}));
    const DataSet stock = serverRows("frmGoods", QStringLiteral(" and a.GoodsNo=") + goodsNo);
    // The goods row stores the counts of colours and sizes in use.
    EXPECT_EQ(cell(stock, 0, "ColorCount"), QStringLiteral("2"));
    EXPECT_EQ(cell(stock, 0, "SizeCount"), QStringLiteral("3"));
    delete goods;

    // Two pairs with one SKU (letter case ignored) are refused before the server sees them.
    auto *second = qobject_cast<TfrmGoodsEdit *>(open("frmGoods", QString(), 1));
    ASSERT_TRUE(second->addColor(red.toInt()));
    ASSERT_TRUE(second->setFieldText(QStringLiteral("GoodsTypeNo"), goodsType));
    type(second, "GoodsName", QStringLiteral("亚麻衬衫"));
    // The SKU grid: one row per colour, one column per size; typing a cell sets that pair's SKU.
    ASSERT_TRUE(second->dbgGoodsSKU);
    EXPECT_EQ(second->SKUMatrix.rowCount(), 1);
    // One row for the single colour. The columns are 4 fixed ones plus one per size, named "S_"
    // followed by the size key.
    EXPECT_EQ(second->SKUMatrix.fieldCount(), 4 + 3);
    auto typeSku = [second](const QString &sizeNo, const QString &text) {
        TDBGrid *grid = second->dbgGoodsSKU;
        // The dataset row and column are mapped to the grid's own row and column before writing.
        // Setting the model data is what typing in the cell does.
        const QModelIndex index = grid->model()->index(grid->gridRowOf(0), grid->gridColumn(second->SKUMatrix.fieldIndex(QStringLiteral("S_") + sizeNo)));
        EXPECT_TRUE(grid->model()->setData(index, text));
    };
    typeSku(sizes[0], QStringLiteral("X-1"));
    // "x-1" differs from "X-1" only in letter case. The duplicate check ignores case, so the two
    // count as one SKU.
    typeSku(sizes[1], QStringLiteral("x-1"));
    const int skuColumn = second->GoodsSKU.fieldIndex(u"SKU");
    // The grid edit reached the pair's row in GoodsSKU, found by colour key and size key.
    EXPECT_EQ(second->GoodsSKU.text(second->skuRow(red.toInt(), sizes[0].toInt()), skuColumn), QStringLiteral("X-1"));
    const int saves = requestsOf("SaveBaseData");
    // Both colour and size pairs that share the SKU are listed, then the duplicate message with
    // the later spelling.
    EXPECT_EQ(second->BaseDataProcSave(), QStringLiteral("【红色】+【S码】 -> 【X-1】\r\n【红色】+【M码】 -> 【x-1】\r\n\r\nSKU【x-1】: 该项已经存在了。"));

    // An SKU of other goods is refused by the server's check.
    second->GoodsSKU.setText(second->skuRow(red.toInt(), sizes[1].toInt()), skuColumn, QStringLiteral("100001-r-m"));
    const QString used = second->BaseDataProcSave();
    EXPECT_TRUE(used.startsWith(QStringLiteral("它已经被另一个数据使用。\r\n模块: 商品\r\n商品编号: 100001\r\nSKU: ")))
        << used.toStdString();
    // Neither refusal sent a SaveBaseData request; the second came from the server's separate
    // check.
    EXPECT_EQ(requestsOf("SaveBaseData"), saves);
}

TEST_F(BaseDataEditTest, PromotionRateAndPercentageAddUpToHundred)
{
    const QString goodsType = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                                    {QStringLiteral("GoodsTypeName"), QStringLiteral("男装")}});
    const QString goodsNo = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("P01")},
                                                   {QStringLiteral("GoodsName"), QStringLiteral("促销衬衫")},
                                                   {QStringLiteral("GoodsTypeNo"), goodsType}});
    TfrmBaseDataEdit *w = open("frmGoodsPromotionSetting", goodsNo, 2);
    ASSERT_TRUE(qobject_cast<TfrmGoodsPromotionSettingEdit *>(w));
    type(w, "PromotionDiscountRate", QStringLiteral("15"));
    auto *rate = qobject_cast<TTextFieldControl *>(w->controlOfField(QStringLiteral("PromotionDiscountRate")));
    // commit() moves the typed rate into the field, which recomputes the percentage: 100 - 15 =
    // 85. Both the field and its input show 85.
    ASSERT_TRUE(rate->commit());
    EXPECT_EQ(Currency::parse(w->fieldText(QStringLiteral("PricePercentage"))), Currency::parse(u"85"));
    EXPECT_EQ(Currency::parse(shown(w, "PricePercentage")), Currency::parse(u"85"));

    // Ticking the promotion fills the dates and enables the promotion inputs.
    loginState().ServerDateTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    EXPECT_FALSE(w->controlOfField(QStringLiteral("PromotionBeginDate"))->input()->isEnabled());
    qobject_cast<QCheckBox *>(w->controlOfField(QStringLiteral("PromotionFlag"))->input())->click();
    EXPECT_EQ(w->fieldText(QStringLiteral("PromotionBeginDate")).left(10), QStringLiteral("2026-03-01"));
    EXPECT_EQ(w->fieldText(QStringLiteral("PromotionEndDate")).left(10), QStringLiteral("2026-03-31"));
    EXPECT_TRUE(w->controlOfField(QStringLiteral("PromotionBeginDate"))->input()->isEnabled());
    // Without a promotion type the price inputs stay off; type 10 is a discount.
    EXPECT_FALSE(w->controlOfField(QStringLiteral("PromotionDiscountRate"))->input()->isEnabled());
    ASSERT_TRUE(w->setFieldText(QStringLiteral("PromotionTypeNo"), QStringLiteral("10")));
    // Called after setFieldText so the inputs follow type 10. The discount rate turns on and the
    // fixed promotion price stays off.
    qobject_cast<TfrmGoodsPromotionSettingEdit *>(w)->applyPromotionType();
    EXPECT_TRUE(w->controlOfField(QStringLiteral("PromotionDiscountRate"))->input()->isEnabled());
    EXPECT_FALSE(w->controlOfField(QStringLiteral("PromotionPrice"))->input()->isEnabled());
    EXPECT_EQ(w->BaseDataProcSave(), QString());
    const DataSet stored = serverRows("frmGoods", QStringLiteral(" and a.GoodsNo=") + goodsNo);
    EXPECT_EQ(Currency::parse(cell(stored, 0, "PricePercentage")), Currency::parse(u"85"));
    EXPECT_EQ(Currency::parse(cell(stored, 0, "PromotionDiscountRate")), Currency::parse(u"15"));
}

TEST_F(BaseDataEditTest, ContinueEditingAddsARecordOnEveryShow)
{
    const TModuleClass *customer = GetModuleByCode(u"frmCustomer");
    // The setting is stored per module, so the window opens with continue-editing already ticked.
    WriteModuleViewSetting(customer->ModuleNo, QStringLiteral("ContinueEdit"), QStringLiteral("1"));
    TfrmBase *form = nullptr;
    ASSERT_TRUE(CreateModuleForm(form, QStringLiteral("frmCustomerEdit")));
    auto *w = qobject_cast<TfrmBaseDataEdit *>(form);
    w->MP = infoOf(*customer);
    QStringList keys;
    for (int i = 1; i <= 3; ++i) {
        // The opener shows the window again with an empty key while the box stays ticked.
        w->setKeyFieldValue(QString());
        w->EditTypeFlag = 1;
        whenModalShows([w, i](QWidget *) {
            EXPECT_TRUE(w->continueEditChecked());
            type(w, "CustomerName", QStringLiteral("连续客户") + QString::number(i));
            // Clicking save inside the callback saves; showModal then returns, and the box is
            // still ticked.
            w->btnSave->click();
        });
        w->showModal();
        ASSERT_TRUE(w->IsOk) << i;
        EXPECT_TRUE(w->continueEditChecked());
        keys << w->KeyFieldValue();
    }
    // Three different keys and three server rows: every round inserted its own record.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
    DataSet stored = serverRows("frmCustomer", QString());
    EXPECT_EQ(stored.rowCount(), 3);
    EXPECT_EQ(ReadModuleViewSetting(customer->ModuleNo, QStringLiteral("ContinueEdit")), QStringLiteral("1"));
}

TEST_F(BaseDataEditTest, PresetsResolveReferencesAndReportWhatIsInvalid)
{
    const QString goodsType = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                                         {QStringLiteral("GoodsTypeName"), QStringLiteral("男装")}});
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmGoodsType")->ModuleNo);
    const TModuleClass *goods = GetModuleByCode(u"frmGoods");
    TfrmBase *form = nullptr;
    ASSERT_TRUE(CreateModuleForm(form, QStringLiteral("frmGoodsEdit")));
    auto *w = qobject_cast<TfrmBaseDataEdit *>(form);
    w->MP = infoOf(*goods);
    w->EditTypeFlag = 1;
    // The window saves as soon as it is shown, from the presets, without user input.
    w->AutoSaveAfterShow = true;

    // A silent save with presets: the reference name becomes its key.
    w->FieldValueList = {QStringLiteral("GoodsCode="), QStringLiteral("GoodsName=导入衬衫"),
                         QStringLiteral("GoodsTypeName=男装"), QStringLiteral("RetailPrice=99.5")};
    w->showModal();
    EXPECT_TRUE(w->IsOk) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(w->FieldValueList_Error, QString());
    const DataSet stored = serverRows("frmGoods", QStringLiteral(" and a.GoodsNo=") + w->KeyFieldValue());
    EXPECT_EQ(cell(stored, 0, "GoodsTypeNo"), goodsType);
    EXPECT_EQ(cell(stored, 0, "GoodsCode"), QStringLiteral("100001"));
    EXPECT_EQ(Currency::parse(cell(stored, 0, "RetailPrice")), Currency::parse(u"99.5"));

    // An unknown name of a required reference and a value a field refuses are reported.
    w->setKeyFieldValue(QString());
    w->FieldValueList = {QStringLiteral("GoodsName=另一件"), QStringLiteral("GoodsTypeName=女装"),
                         QStringLiteral("RetailPrice=abc")};
    // The silent save fails (the error dialog is answered); the user then closes the window.
    const qsizetype before = shownMessages.size();
    // Polls until a new message has been shown and no message dialog is left open, then closes the
    // window. This ends showModal, which a failed silent save leaves open.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, w, [&] {
        if (shownMessages.size() > before && OpenMessageDialogCount() == 0 && w->isVisible()) {
            closer.stop();
            w->close();
        }
    });
    closer.start();
    w->showModal();
    closer.stop();
    EXPECT_FALSE(w->IsOk);
    // Each invalid preset gets its own line, with the field caption and the refused text.
    EXPECT_EQ(w->FieldValueList_Error, QStringLiteral("商品类别【女装】：该数据是无效的。\n零售价【abc】：该数据是无效的。"));
    // After a preset save, the paste button and the continue-editing box are hidden.
    EXPECT_TRUE(w->btnPaste->isHidden());
    EXPECT_TRUE(w->ckbContinueEdit->isHidden());
}

TEST_F(BaseDataEditTest, PasteCopiesAnotherRecordButNotItsCodeOrKey)
{
    const QString source = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("S01")},
                                                     {QStringLiteral("CustomerName"), QStringLiteral("样板客户")},
                                                     {QStringLiteral("TelephoneNo"), QStringLiteral("010-888")},
                                                     {QStringLiteral("Region"), QStringLiteral("华北")}});
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmCustomer")->ModuleNo);
    TfrmBaseDataEdit *w = open("frmCustomer", QString(), 1);
    const QString code = shown(w, "CustomerCode");
    // The handler locates the source record in the selection pop-up and chooses it. This is what a
    // user does after F5.
    whenModalShows([source](QWidget *modal) {
        auto *selector = qobject_cast<TfrmSelectBaseData *>(modal);
        ASSERT_TRUE(selector);
        EXPECT_TRUE(selector->locateKey(source));
        selector->choose();
    }, w);
    // F5 is the paste key. It opens the pop-up, and the chosen record's values fill the inputs.
    pressKey(w, Qt::Key_F5);
    EXPECT_EQ(shown(w, "TelephoneNo"), QStringLiteral("010-888"));
    EXPECT_EQ(shown(w, "Region"), QStringLiteral("华北"));
    // The pasted copy keeps this window's own proposed code, not the source's code.
    EXPECT_EQ(shown(w, "CustomerCode"), code);
    // The name is unique: the pasted copy needs its own before it saves.
    EXPECT_TRUE(w->BaseDataProcSave().contains(QStringLiteral("样板客户")));
    type(w, "CustomerName", QStringLiteral("新客户"));
    EXPECT_EQ(w->BaseDataProcSave(), QString());
    // The saved copy is a new record under its own key.
    EXPECT_NE(w->KeyFieldValue(), source);
}

TEST_F(BaseDataEditTest, CompanyLogoPictureIsSavedAndBecomesTheIcon)
{
    // A 4x4 red picture written to the test's local directory, for the image control to load.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = local.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(picture.save(file));
    TfrmBaseDataEdit *w = open("frmCompany", QString(), 1);
    type(w, "CompanyName", QStringLiteral("新华制衣有限公司"));
    auto *logo = qobject_cast<TImageFieldControl *>(w->controlOfField(QStringLiteral("CompanyLogo")));
    ASSERT_TRUE(logo);
    ASSERT_TRUE(logo->loadPictureFile(file));
    EXPECT_EQ(w->BaseDataProcSave(), QString());
    const DataSet stored = serverRows("frmCompany", QStringLiteral(" and a.CompanyNo=") + w->KeyFieldValue());
    // The logo is stored as base64 text on the server. Decoded, it is byte for byte the file that
    // was loaded.
    EXPECT_EQ(QByteArray::fromBase64(cell(stored, 0, "CompanyLogo").toLatin1()), fileBytes(file));
    // Saving the company updates the login state's company name and sets the application icon.
    EXPECT_EQ(loginState().CompanyName, QStringLiteral("新华制衣有限公司"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(BaseDataEditTest, ComponentListMayNotContainItsOwnItem)
{
    // Makes a self-made material with the given code; its name is a fixed prefix plus that code.
    auto material = [](const char *code) {
        return addRecord("frmSelfMadeMaterial", {{QStringLiteral("MaterialCode"), QString::fromLatin1(code)},
                                                 {QStringLiteral("MaterialName"), QStringLiteral("半成品") + QString::fromLatin1(code)},
                                                 {QStringLiteral("MaterialSourceTypeNo"), QStringLiteral("2")}});
    };
    const QString a = material("A01");
    const QString b = material("B01");
    // A already lists B as a component, and the library is synced so the client sees this.
    addRecord("frmSelfMadeMaterialComponent", {{QStringLiteral("SelfMadeMaterialNo"), a},
                                               {QStringLiteral("MaterialNo"), b},
                                               {QStringLiteral("Quantity"), QStringLiteral("1")}});
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmSelfMadeMaterialComponent")->ModuleNo);

    // B gets A as a component while A holds B: refused, and the structure is shown.
    TfrmBaseDataEdit *w = open("frmSelfMadeMaterialComponent", QString(), 1);
    // Making A a component of B would close the loop from A to B and back to A.
    ASSERT_TRUE(w->setFieldText(QStringLiteral("SelfMadeMaterialNo"), b));
    ASSERT_TRUE(w->setFieldText(QStringLiteral("MaterialNo"), a));
    ASSERT_TRUE(w->setFieldText(QStringLiteral("Quantity"), QStringLiteral("1")));
    bool structureShown = false;
    // The structure window that the refused save shows is closed at once, so the save call can
    // return.
    whenModalShows([&structureShown](QWidget *modal) {
        structureShown = modal->windowTitle().startsWith(QStringLiteral("结构"));
        modal->close();
    }, w);
    const int saves = requestsOf("SaveBaseData");
    const QString error = w->BaseDataProcSave();
    EXPECT_TRUE(error.endsWith(QStringLiteral("【半成品B01】:\r\n它在自己的组成清单中。"))) << error.toStdString();
    EXPECT_TRUE(structureShown);
    // The loop is found before any SaveBaseData request.
    EXPECT_EQ(requestsOf("SaveBaseData"), saves);
}

TEST_F(BaseDataEditTest, ExistingMappingIsOverwrittenOnlyWhenTheUserAgrees)
{
    const QString customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C9")},
                                                       {QStringLiteral("CustomerName"), QStringLiteral("映射客户")}});
    const QString goodsType = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                                         {QStringLiteral("GoodsTypeName"), QStringLiteral("男装")}});
    const QString goods = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G9")},
                                                 {QStringLiteral("GoodsName"), QStringLiteral("映射商品")},
                                                 {QStringLiteral("GoodsTypeNo"), goodsType}});
    // An existing mapping for the same customer and goods pair.
    addRecord("frmCustomerGoodsMapping", {{QStringLiteral("CustomerNo"), customer},
                                          {QStringLiteral("GoodsNo"), goods},
                                          {QStringLiteral("CustomerGoodsCode"), QStringLiteral("KH-1")}});
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmCustomerGoodsMapping")->ModuleNo);

    // A new mapping for that same pair, with a different customer code.
    TfrmBaseDataEdit *w = open("frmCustomerGoodsMapping", QString(), 1);
    ASSERT_TRUE(w->setFieldText(QStringLiteral("CustomerNo"), customer));
    ASSERT_TRUE(w->setFieldText(QStringLiteral("GoodsNo"), goods));
    type(w, "CustomerGoodsCode", QStringLiteral("KH-2"));
    // "No": refused.
    EXPECT_EQ(w->BaseDataProcSave(), QStringLiteral("该项已经存在于另一个记录中了。"));
    // Exactly one message was shown, and it names the overwrite about to happen.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("即将执行以下操作：【覆盖】")));
    // "Overwrite": the existing record takes the entered code.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    EXPECT_EQ(w->BaseDataProcSave(), QString());
    const DataSet stored = serverRows("frmCustomerGoodsMapping", QStringLiteral(" and a.CustomerNo=") + customer);
    // Still one row for the customer: the existing record took the new code, and no second row was
    // added.
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(cell(stored, 0, "CustomerGoodsCode"), QStringLiteral("KH-2"));
}

TEST_F(BaseDataEditTest, EmployeeLoginNeedsAPasswordAndTheSystemEmployeeAlwaysLogsIn)
{
    TfrmBaseDataEdit *w = open("frmEmployee", QString(), 1);
    // Both buttons exist on a new employee. The rights button stays hidden until the employee is
    // saved.
    ASSERT_TRUE(w->btnFinanceFieldList);
    ASSERT_TRUE(w->btnGoto_frmEmployeeModuleOperationRight);
    EXPECT_TRUE(w->btnGoto_frmEmployeeModuleOperationRight->isHidden());
    auto *login = qobject_cast<QCheckBox *>(w->controlOfField(QStringLiteral("CanLoginSystem"))->input());
    ASSERT_TRUE(login);
    // Ticked only if it is not ticked yet; a second click would untick it.
    if (!login->isChecked())
        login->click();
    EXPECT_TRUE(w->controlOfField(QStringLiteral("Password"))->input()->isEnabled());
    type(w, "EmployeeName", QStringLiteral("新员工"));
    // With login allowed, an empty password is refused by name.
    type(w, "Password", QString());
    const QString error = w->BaseDataProcSave();
    EXPECT_EQ(error, QStringLiteral("【允许登录系统】：已勾选。\r\n请填写【密码】")) << error.toStdString();
    w->close();

    // The administrator (employee 1) can always log in: the box is ticked and locked; the rights
    // button is offered for a saved employee.
    TfrmBaseDataEdit *admin = open("frmEmployee", QStringLiteral("1"), 2);
    // Polls, because the box is locked only after the record's load has run.
    ASSERT_TRUE(waitFor([admin] { return !admin->controlOfField(QStringLiteral("CanLoginSystem"))->input()->isEnabled(); }));
    // The stored flag is text, read as a boolean.
    EXPECT_TRUE(TextToBool(admin->fieldText(QStringLiteral("CanLoginSystem"))));
    EXPECT_FALSE(admin->btnGoto_frmEmployeeModuleOperationRight->isHidden());
}

TEST_F(BaseDataEditTest, AFieldMarkedToRepeatStartsWithTheLastSavedValue)
{
    const QString customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C01")},
                                                       {QStringLiteral("CustomerName"), QStringLiteral("华联商场")}});
    TfrmBaseDataEdit *first = open("frmCustomerContact", QString(), 1);
    ASSERT_TRUE(first);
    // The first new contact starts with no employee.
    EXPECT_EQ(first->fieldText(QStringLiteral("EmployeeNo")), QString());
    ASSERT_TRUE(first->setFieldText(QStringLiteral("CustomerNo"), customer));
    ASSERT_TRUE(first->setFieldText(QStringLiteral("EmployeeNo"), QStringLiteral("1")));
    // The name field is taken from the module's metadata rather than written out.
    ASSERT_TRUE(first->setFieldText(GetModuleByCode(u"frmCustomerContact")->PrimaryNameField, QStringLiteral("首次拜访")));
    ASSERT_EQ(first->BaseDataProcSave(), QString());
    // Deleted before the next window opens, so only the saved value can carry over.
    delete first;

    // The next new contact starts with the same employee, shown by name.
    TfrmBaseDataEdit *next = open("frmCustomerContact", QString(), 1);
    ASSERT_TRUE(next);
    // The repeated field starts with employee 1, its name is filled in beside it, and CustomerNo,
    // which is not repeated, starts empty.
    EXPECT_EQ(next->fieldText(QStringLiteral("EmployeeNo")), QStringLiteral("1"));
    EXPECT_FALSE(next->fieldText(QStringLiteral("EmployeeName")).isEmpty());
    EXPECT_EQ(next->fieldText(QStringLiteral("CustomerNo")), QString());
}
