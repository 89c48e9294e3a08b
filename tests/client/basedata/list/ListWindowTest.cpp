// The base-data list window against a real server: rows from the library, local filtering,
// the type tree, deletion with the usage check and the recycle bin, another client's changes
// after a search, and the buttons of system modules.
#include "client/basedata/BaseDataServerFixture.h"

#include "client/basedata/list/BaseDataTypeTree.h"
#include "client/basedata/list/RefreshAgeText.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/recyclebin/RecycleBin.h"
#include "client/recyclebin/RecycleBinFile.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace tessaro;
using namespace tessaro::test;

namespace {

QString lastFloatMessage()
{
    QString text;
    for (TfrmFloatMessage *m : floatMessagePool()) {
        if (m->isVisible())
            text = m->text();
    }
    return text;
}

// The cases hold zero parts in different places. 3725 = 3600 + 120 + 5 gives hours, minutes and
// seconds. 60 has no seconds. 86400 + 7 skips both hours and minutes between days and seconds. A
// duration of zero still yields "0 秒", so the text is never empty.
TEST(RefreshAgeText, PartsThatAreZeroAreLeftOut)
{
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{3725, "1 小时 2 分钟 5 秒"}, {0, "0 秒"}, {60, "1 分钟"}, {86400 + 7, "1 天 7 秒"}};
    // The streamed seconds value names the failing case, because all four cases share one
    // assertion line.
    for (const auto &c : cases)
        EXPECT_EQ(ElapsedTimeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    // The caption wraps the elapsed text from ElapsedTimeText, so 5 seconds becomes the "5 秒" part
    // here.
    EXPECT_EQ(LastRefreshCaption(5), QStringLiteral("最后【刷新】：5 秒 以前"));
}

// Only two screen widths are pinned, 1920 to 104 and 800 to 80. Widths between or beyond these are
// not checked by this test.
TEST(ListButtons, StandardWidthFollowsTheScreen)
{
    EXPECT_EQ(TfrmBaseData::StandardButtonWidth(1920), 104);
    EXPECT_EQ(TfrmBaseData::StandardButtonWidth(800), 80);
}

// The rows are appended out of code order, with 0101 before 01, so the result shows that nesting
// follows code prefixes, not insertion order. The nodes come back in code order: 01, 0101, 010101,
// 02.
TEST(TypeTree, CodesNestUnderTheirPrefixes)
{
    // Columns are later addressed by index. Index 0 is the key, 1 the code and 2 the name,
    // matching the field names passed to BuildTypeTreeNodes.
    DataSet types({FieldDef::make(QStringLiteral("GoodsTypeNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("GoodsTypeCode"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("GoodsTypeName"), FieldKind::Text)});
    const char *rows[][3] = {{"3", "0101", "衬衫"}, {"1", "01", "上装"}, {"2", "02", "下装"}, {"4", "010101", "长袖衬衫"}};
    for (const auto &r : rows) {
        const int i = types.appendRow();
        types.setInt32(i, 0, QString::fromLatin1(r[0]).toInt());
        types.setText(i, 1, QString::fromLatin1(r[1]));
        types.setText(i, 2, QString::fromUtf8(r[2]));
    }
    // Counts are keyed by the type key as text (GoodsTypeNo), not by code. Types with no entry,
    // keys 1 and 2, get no count suffix, as the text of node 02 shows.
    const QHash<QString, int> counts{{QStringLiteral("3"), 2}, {QStringLiteral("4"), 1}};
    const QList<TypeTreeNode> nodes = BuildTypeTreeNodes(types, QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeCode"),
                                                         QStringLiteral("GoodsTypeName"), true, counts);
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_EQ(nodes[0].code, QStringLiteral("01"));
    EXPECT_EQ(nodes[0].parent, -1);
    // Each parent is an index into nodes, and -1 marks a top-level node.
    EXPECT_EQ(nodes[1].parent, 0);  // 0101 under 01
    EXPECT_EQ(nodes[2].parent, 1);  // 010101 under 0101
    EXPECT_EQ(nodes[3].parent, -1); // 02
    EXPECT_EQ(nodes[1].text(), QStringLiteral("0101 | 衬衫 (2)"));
    EXPECT_EQ(nodes[3].text(), QStringLiteral("02 | 下装"));
    // The total adds the per-type counts, 2 for key 3 and 1 for key 4, giving 3.
    EXPECT_EQ(TypeTreeTotal(nodes), 3);
    // Node 0 (code 01) covers its own key 1, key 3 one level down and key 4 two levels down. A
    // type therefore stands for all of its descendants.
    EXPECT_EQ(TypeKeysUnder(nodes, 0), (QSet<QString>{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
    // Without nesting every type hangs under the root.
    for (const TypeTreeNode &n : BuildTypeTreeNodes(types, QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeCode"),
                                                    QStringLiteral("GoodsTypeName"), false, counts))
        EXPECT_EQ(n.parent, -1);
}

// Each test logs in as "lists" and registers the list window class before any list opens. TearDown
// clears the restore hook before the base teardown, so a hook set during a test does not outlive
// it.
class ListWindowTest : public BaseDataServerTest
{
protected:
    void SetUp() override
    {
        startAndLogIn(QStringLiteral("lists"));
        RegisterBaseDataListClass();
    }

    void TearDown() override
    {
        setAfterRecycleRestoreHook({});
        BaseDataServerTest::TearDown();
    }

    // Returns null when the module form cannot be created or is not a TfrmBaseData. The fixed size
    // and processEvents let the shown window handle its pending events before a test reads the
    // grid.
    TfrmBaseData *openList(const QString &code)
    {
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, code))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (!list)
            return nullptr;
        list->resize(1200, 700);
        list->show();
        QApplication::processEvents();
        return list;
    }

    // Saves a new record of a module as the edit window sends it; the new key.
    QString add(const char *moduleCode, const QList<QPair<QString, QString>> &values)
    {
        // If a field name appears twice, the later pair overwrites the earlier one in the map.
        std::map<QString, QString> map;
        for (const auto &v : values)
            map[v.first] = v.second;
        return addRecord(moduleCode, map);
    }

    QString addCustomer(const QString &code, const QString &name)
    {
        return add("frmCustomer", {{QStringLiteral("CustomerCode"), code}, {QStringLiteral("CustomerName"), name}});
    }

    // Reads one field of every row the grid currently shows, in display order. visibleRows yields
    // row indices into rows(), so the result reflects both the grid's filtering and its sorting.
    static QStringList shownTexts(TfrmBaseData *list, const char *field)
    {
        QStringList out;
        const int column = list->rows()->fieldIndex(QString::fromLatin1(field));
        for (const int r : list->dbgDetail->visibleRows())
            out << list->rows()->text(r, column);
        return out;
    }

    // Returns null when the search panel has no control for the field, or when its input is not a
    // line edit.
    static QLineEdit *searchEdit(TfrmBaseData *list, const char *field)
    {
        TFieldControl *control = FindControlOfField(list->pnlSearch, QString::fromLatin1(field));
        return control ? qobject_cast<QLineEdit *>(control->input()) : nullptr;
    }
};

}

// Two of the three customer names contain 华, which gives the name filter something to exclude.
TEST_F(ListWindowTest, RowsComeFromTheLibraryAndFilterLocally)
{
    addCustomer(QStringLiteral("C001"), QStringLiteral("华联商场"));
    addCustomer(QStringLiteral("C002"), QStringLiteral("百货大楼"));
    addCustomer(QStringLiteral("C003"), QStringLiteral("华润超市"));
    TfrmBaseData *list = openList(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->UseRecycleBin);
    EXPECT_EQ(list->EditModuleCode, QStringLiteral("frmCustomerEdit"));
    EXPECT_EQ(list->dbgDetail->visibleRows().size(), 3u);
    EXPECT_TRUE(list->btnAdd->isVisible());
    EXPECT_TRUE(list->findChild<QPushButton *>(QStringLiteral("btnPublicCustomer")));
    ASSERT_TRUE(list->btnDelete->menu());

    QLineEdit *name = searchEdit(list, "CustomerName");
    ASSERT_TRUE(name);
    // No search is run here, so the filter applies as soon as the text changes. Only C001 and C003
    // match.
    name->setText(QStringLiteral("华"));
    EXPECT_EQ(shownTexts(list, "CustomerCode"), (QStringList{QStringLiteral("C001"), QStringLiteral("C003")}));

    // A fixed condition stays in every local search and survives a reload.
    list->setFixedSQLCondition(QStringLiteral(" and CustomerCode <> 'C003'"));
    // The reload is what brings the fixed condition into effect. Together with the still-active
    // name filter, it leaves only C001.
    list->procSearch();
    EXPECT_EQ(shownTexts(list, "CustomerCode"), QStringList{QStringLiteral("C001")});
    // Clearing the name filter keeps the fixed condition, so C002 returns while C003 stays hidden.
    name->clear();
    EXPECT_EQ(shownTexts(list, "CustomerCode"), (QStringList{QStringLiteral("C001"), QStringLiteral("C002")}));
    EXPECT_TRUE(list->lblLastRefresh->text().startsWith(QStringLiteral("最后【刷新】：")));
}

TEST_F(ListWindowTest, AnotherClientsChangeShowsAfterTheNextSearch)
{
    const QString key = addCustomer(QStringLiteral("C001"), QStringLiteral("旧名称"));
    TfrmBaseData *list = openList(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(list);
    EXPECT_EQ(shownTexts(list, "CustomerName"), QStringList{QStringLiteral("旧名称")});

    // A second client with its own session renames the customer and adds one.
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    const qint64 session = openSession(rpc, QStringLiteral("lists"), QStringLiteral("pw"));
    ASSERT_GT(session, 0);
    const qint64 mine = loginState().UserDatabaseCode;
    loginState().UserDatabaseCode = session;
    ASSERT_EQ(remote::InterfaceEmployeeLogin(1, QStringLiteral("pw")), 0);
    DataSet loaded;
    // Loads exactly the one customer by its key. decodePacket returns an empty string when
    // decoding succeeds.
    ASSERT_EQ(decodePacket(remote::InterfaceGetModuleSqlData(list->module()->ModuleNo, 1, QStringLiteral(" and a.CustomerNo=") + key,
                                                             QString()),
                           loaded),
              QString());
    ASSERT_EQ(loaded.rowCount(), 1);
    DataSet edited = loaded;
    edited.setText(0, edited.fieldIndex(u"CustomerName"), QStringLiteral("新名称"));
    QString saved, another;
    // The save sends both the packet before the edit and the packet after it.
    ASSERT_EQ(remote::SaveBaseData(list->module()->ModuleNo, encodePacket(loaded), encodePacket(edited), saved, another), 0);
    // This add still runs under the second session, so the new customer also comes from the other
    // client.
    addCustomer(QStringLiteral("C002"), QStringLiteral("第二个客户"));
    loginState().UserDatabaseCode = mine;

    // The open list still shows the old name, because it does not change until it searches.
    EXPECT_EQ(shownTexts(list, "CustomerName"), QStringList{QStringLiteral("旧名称")});
    list->procSearch();
    EXPECT_EQ(shownTexts(list, "CustomerName"), (QStringList{QStringLiteral("新名称"), QStringLiteral("第二个客户")}));

    // The other session deletes the first customer; when any window synchronises the library, the
    // open list follows at once and keeps standing on its record.
    const QString second = list->keyOfRow(list->dbgDetail->visibleRows().back());
    ASSERT_TRUE(list->locateKey(second));
    loginState().UserDatabaseCode = session;
    int usingModule = 0;
    QString usingKey;
    ASSERT_EQ(remote::InterfaceDeleteBaseData(list->module()->ModuleNo, key, usingModule, usingKey), 0);
    loginState().UserDatabaseCode = mine;
    // The library is synchronised directly, not through the list, yet the list updates without
    // procSearch.
    ASSERT_TRUE(cache::baseDataLibrary().syncTable(list->module()->ModuleNo));
    EXPECT_EQ(shownTexts(list, "CustomerName"), QStringList{QStringLiteral("第二个客户")});
    EXPECT_EQ(list->keyOfRow(list->dbgDetail->currentSourceRow()), second);
    // Painting after the removal makes sure the cell rendering copes with the shorter row set.
    list->grab();  // paints every visible cell of the rows as they are now
}

// A title clicked sorts the list; the order stays when the list searches again (as after a save).
TEST_F(ListWindowTest, TheChosenOrderSurvivesTheNextSearch)
{
    addCustomer(QStringLiteral("C001"), QStringLiteral("华联商场"));
    addCustomer(QStringLiteral("C002"), QStringLiteral("百货大楼"));
    addCustomer(QStringLiteral("C003"), QStringLiteral("华润超市"));
    TfrmBaseData *list = openList(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(list);
    // The window has to be active for the header click below to reach it.
    ASSERT_TRUE(activate(list));
    const int column = list->dbgDetail->gridColumn(QStringLiteral("CustomerName"));
    ASSERT_GE(column, 0);
    QHeaderView *header = list->dbgDetail->horizontalHeader();
    // Clicks the middle of the CustomerName title section, in viewport coordinates.
    clickThroughWindow(header->viewport(), QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                                  header->height() / 2));
    const QStringList byName{QStringLiteral("C003"), QStringLiteral("C001"), QStringLiteral("C002")};
    // Sorting happens through events, so the test polls instead of checking once. The stream
    // prints the order actually shown if polling gives up.
    ASSERT_TRUE(waitFor([&] { return shownTexts(list, "CustomerCode") == byName; }))
        << shownTexts(list, "CustomerCode").join(u',').toStdString();
    // A search reloads the rows, and the expected order must still hold afterwards.
    list->procSearch();
    EXPECT_EQ(shownTexts(list, "CustomerCode"), byName);
}

// With the server gone, a search keeps the rows shown, says so once, and counts as no refresh.
TEST_F(ListWindowTest, ASearchWithoutTheServerSaysSoOnceAndRefreshesNothing)
{
    addCustomer(QStringLiteral("C001"), QStringLiteral("华联商场"));
    TfrmBaseData *list = openList(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(list);
    // This is the time of the search done while opening, and it must be valid before the server is
    // cut off.
    const QDateTime refreshed = list->LastSearchTime;
    const QString searchCaption = list->btnSearch->text();
    ASSERT_TRUE(refreshed.isValid());
    messages.errors.clear();
    // Stopping the proxy cuts the client off from the server, so the next search fails.
    proxy->stop();
    list->procSearch();
    // Exactly one error is expected, so a failure reported twice would also make the test fail.
    EXPECT_EQ(messages.errors.size(), 1) << messages.errors.join(u'\n').toStdString();
    EXPECT_EQ(list->LastSearchTime, refreshed);
    EXPECT_EQ(list->btnSearch->text(), searchCaption);
    EXPECT_EQ(shownTexts(list, "CustomerCode"), QStringList{QStringLiteral("C001")});
    // The expected error is cleared so it is not left in the shared message collector.
    messages.errors.clear();
}

TEST_F(ListWindowTest, ThreeDeletedRowsGoToTheRecycleBinAndOneComesBack)
{
    // Adds customers C001 to C004, named 客户1 to 客户4.
    for (int i = 1; i <= 4; ++i)
        addCustomer(QStringLiteral("C00%1").arg(i), QStringLiteral("客户%1").arg(i));
    TfrmBaseData *list = openList(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->dbgDetail->visibleRows().size(), 4u);
    list->dbgDetail->selectionModel()->clearSelection();
    // Grid rows 0, 1 and 3 are C001, C002 and C004, so only C003 should remain.
    for (int row : {0, 1, 3})
        list->dbgDetail->selectionModel()->select(list->dbgDetail->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The confirmation dialog is answered with OK, so the deletion goes ahead.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    list->DeleteBaseDataRecords();
    ASSERT_EQ(shownMessages.size(), 1);
    // The confirmation text starts with the number of selected rows, here 3.
    EXPECT_TRUE(shownMessages.first().startsWith(QStringLiteral("删除 3 个 ... "))) << shownMessages.first().toStdString();
    EXPECT_EQ(lastFloatMessage(), QStringLiteral(" [3]个：\n移到【回收站】"));
    EXPECT_EQ(shownTexts(list, "CustomerCode"), QStringList{QStringLiteral("C003")});
    DataSet bin;
    // The bin file must load and must hold one row for each deleted customer.
    ASSERT_EQ(RecycleBinFile(QStringLiteral("frmCustomer"), 1).load(bin), RecycleBinFile::LoadState::Loaded);
    ASSERT_EQ(bin.rowCount(), 3);

    // Restoring the newest copy brings the customer back into the open list.
    setAfterRecycleRestoreHook({});
    RegisterBaseDataListClass();
    // Row 2 of the bin is the newest copy and brings back C004, so the list shows C003 and C004.
    ASSERT_TRUE(RestoreRecycledRow(*list->module(), bin, 2));
    EXPECT_EQ(shownTexts(list, "CustomerCode").size(), 2);
    EXPECT_TRUE(shownTexts(list, "CustomerCode").contains(QStringLiteral("C004")));
}

// The supplier is referenced by goods G100, so the deletion's usage check has to refuse it.
TEST_F(ListWindowTest, ASupplierUsedByGoodsIsNotDeleted)
{
    const QString supplier = add("frmSupplier", {{QStringLiteral("SupplierCode"), QStringLiteral("S01")},
                                                 {QStringLiteral("SupplierName"), QStringLiteral("华丰纺织")}});
    const QString type = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                              {QStringLiteral("GoodsTypeName"), QStringLiteral("上装")}});
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G100")},
                     {QStringLiteral("GoodsName"), QStringLiteral("棉质衬衫")},
                     {QStringLiteral("GoodsTypeNo"), type},
                     {QStringLiteral("SupplierNo"), supplier}});
    TfrmBaseData *list = openList(QStringLiteral("frmSupplier"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->locateKey(supplier));
    int questions = 0;
    // The first dialog is the delete confirmation and gets OK. Any later dialog is the usage
    // report, which is closed, and each dialog's text is recorded.
    setMessageDialogObserver([&](TfrmMessageDialog *dialog) {
        shownMessages.append(dialog->titleMemo()->toPlainText());
        if (questions++ == 0)
            dialog->okButton()->click();
        else
            dialog->close();
    });
    list->DeleteBaseDataRecords();
    ASSERT_EQ(shownMessages.size(), 2);
    // The usage report names the referring module and the code and name of the record that uses
    // the supplier.
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("商品"))) << shownMessages[1].toStdString();
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("G100 棉质衬衫"))) << shownMessages[1].toStdString();
    // The supplier is still listed, so nothing was deleted.
    EXPECT_EQ(shownTexts(list, "SupplierCode"), QStringList{QStringLiteral("S01")});
    // One message only: the wrapper's own hint is held back.
    EXPECT_TRUE(messages.errors.isEmpty() && messages.hints.isEmpty()) << (messages.errors + messages.hints).join(u'\n').toStdString();
}

// Types 01 and 02 sit at the top, with 0101 under 01. G1 and G2 belong to 0101 and G3 to 02.
TEST_F(ListWindowTest, TheTypeTreeCountsAndFiltersGoods)
{
    const QString top = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                             {QStringLiteral("GoodsTypeName"), QStringLiteral("上装")}});
    const QString shirts = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("0101")},
                                                {QStringLiteral("GoodsTypeName"), QStringLiteral("衬衫")},
                                                {QStringLiteral("ParentNo"), top}});
    const QString trousers = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("02")},
                                                  {QStringLiteral("GoodsTypeName"), QStringLiteral("下装")}});
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G1")}, {QStringLiteral("GoodsName"), QStringLiteral("衬衫一")},
                     {QStringLiteral("GoodsTypeNo"), shirts}});
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G2")}, {QStringLiteral("GoodsName"), QStringLiteral("衬衫二")},
                     {QStringLiteral("GoodsTypeNo"), shirts}});
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G3")}, {QStringLiteral("GoodsName"), QStringLiteral("长裤")},
                     {QStringLiteral("GoodsTypeNo"), trousers}});
    TfrmBaseData *list = openList(QStringLiteral("frmGoods"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->TreeViewType);
    QTreeWidgetItem *root = list->TreeViewType->topLevelItem(0);
    ASSERT_TRUE(root);
    // The root shows the count of all goods, 2 + 1 = 3.
    EXPECT_EQ(root->text(0), QStringLiteral("全部【商品类别】(3)"));
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *upper = root->child(0);
    // Type 01 has no goods of its own, so it carries no count suffix even though its child has
    // two.
    EXPECT_EQ(upper->text(0), QStringLiteral("01 | 上装"));
    ASSERT_EQ(upper->childCount(), 1);
    EXPECT_EQ(upper->child(0)->text(0), QStringLiteral("0101 | 衬衫 (2)"));

    // A type stands for itself and its sub-types.
    list->TreeViewType->setCurrentItem(upper);
    EXPECT_EQ(shownTexts(list, "GoodsCode"), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    // The names of referenced records are filled in from the library.
    EXPECT_EQ(shownTexts(list, "GoodsTypeName"), (QStringList{QStringLiteral("衬衫"), QStringLiteral("衬衫")}));
    list->TreeViewType->setCurrentItem(root->child(1));
    EXPECT_EQ(shownTexts(list, "GoodsCode"), QStringList{QStringLiteral("G3")});
    // Selecting the root lifts the type filter, and all 3 goods come back.
    list->TreeViewType->setCurrentItem(root);
    EXPECT_EQ(shownTexts(list, "GoodsCode").size(), 3);
}

TEST_F(ListWindowTest, SystemModulesOfferNoOperations)
{
    const TModuleClass *system = nullptr;
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        // Picks the first registered module numbered 9999 or lower that is a base-data module with
        // a primary key. Which module is chosen depends on the registry's order.
        if (m->ModuleNo <= 9999 && m->ModuleTypeCode == QLatin1String("BaseData") && !m->PrimaryKeyField.isEmpty()) {
            system = m;
            break;
        }
    }
    ASSERT_TRUE(system);
    TfrmBaseData *list = openList(system->ModuleCode);
    ASSERT_TRUE(list);
    // None of the six operation buttons may be visible. The object name in the stream identifies
    // the button that fails.
    for (QWidget *button : {static_cast<QWidget *>(list->btnAdd), static_cast<QWidget *>(list->btnEdit),
                            static_cast<QWidget *>(list->btnDelete), static_cast<QWidget *>(list->btnImport),
                            static_cast<QWidget *>(list->btnExport), static_cast<QWidget *>(list->btnPrint)})
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
    EXPECT_FALSE(list->UseRecycleBin);
    // The list still loads rows, so hiding the operations does not also hide the data.
    EXPECT_GT(list->dbgDetail->visibleRows().size(), 0u);
}

TEST_F(ListWindowTest, ARenamedParentShowsInTheRowsNamingIt)
{
    const QString top = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                             {QStringLiteral("GoodsTypeName"), QStringLiteral("服装")}});
    add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("0101")},
                         {QStringLiteral("GoodsTypeName"), QStringLiteral("衬衫")},
                         {QStringLiteral("ParentNo"), top}});
    TfrmBaseData *list = openList(QStringLiteral("frmGoodsType"));
    ASSERT_TRUE(list);
    ASSERT_EQ(shownTexts(list, "GoodsTypeCode"), (QStringList{QStringLiteral("01"), QStringLiteral("0101")}));
    // value(1) returns an empty string if the row is missing, so a short list fails on the
    // comparison instead of crashing.
    EXPECT_EQ(shownTexts(list, "ParentName").value(1), QStringLiteral("服装"));

    // The parent is renamed (as another window would save it); the child's row names the new name
    // after the next search, although the child itself did not change.
    DataSet loaded = serverRows("frmGoodsType", QStringLiteral(" and a.GoodsTypeNo=") + top);
    ASSERT_EQ(loaded.rowCount(), 1);
    DataSet edited = loaded;
    edited.setText(0, edited.fieldIndex(u"GoodsTypeName"), QStringLiteral("成衣"));
    QString key, another;
    // The rename is saved under this list's own module, the goods types.
    ASSERT_EQ(remote::SaveBaseData(list->module()->ModuleNo, encodePacket(loaded), encodePacket(edited), key, another), 0);
    list->procSearch();
    EXPECT_EQ(shownTexts(list, "GoodsTypeName").value(0), QStringLiteral("成衣"));
    // The child row was never saved again, yet its parent name follows the rename after the
    // search.
    EXPECT_EQ(shownTexts(list, "ParentName").value(1), QStringLiteral("成衣"));
}

// A search of a list whose tables are held is one combined read: the list's own changes and those
// of the tables it refers to come together, each applied to its own table.
TEST_F(ListWindowTest, ASearchIsOneServerCallThatBringsReferencedChanges)
{
    const QString type = add("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                              {QStringLiteral("GoodsTypeName"), QStringLiteral("上装")}});
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G1")}, {QStringLiteral("GoodsName"), QStringLiteral("衬衫一")},
                     {QStringLiteral("GoodsTypeNo"), type}});
    TfrmBaseData *list = openList(QStringLiteral("frmGoods"));
    ASSERT_TRUE(list);
    ASSERT_EQ(shownTexts(list, "GoodsTypeName"), QStringList{QStringLiteral("上装")});

    // Renames the referenced type while the goods list stays open and unsearched.
    DataSet loaded = serverRows("frmGoodsType", QStringLiteral(" and a.GoodsTypeNo=") + type);
    ASSERT_EQ(loaded.rowCount(), 1);
    DataSet edited = loaded;
    edited.setText(0, edited.fieldIndex(u"GoodsTypeName"), QStringLiteral("成衣"));
    QString key, another;
    // The save goes through the goods type module, not the open list's module.
    ASSERT_EQ(remote::SaveBaseData(GetModuleByCode(u"frmGoodsType")->ModuleNo, encodePacket(loaded), encodePacket(edited), key,
                                   another),
              0);
    // A new goods row is added as well, so the search must bring back both the list's own change
    // and the referenced one.
    add("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G2")}, {QStringLiteral("GoodsName"), QStringLiteral("长裤")},
                     {QStringLiteral("GoodsTypeNo"), type}});

    // Clears the earlier requests so that only the requests made by this search are counted.
    proxy->clearRequests();
    list->procSearch();
    // Exactly one request, named InterfaceGetModuleDataAndRefData, carries both kinds of change.
    EXPECT_EQ(proxy->requests(), QStringList{QStringLiteral("InterfaceGetModuleDataAndRefData")});
    EXPECT_EQ(shownTexts(list, "GoodsCode"), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    // Both rows, including the untouched G1, show the new type name.
    EXPECT_EQ(shownTexts(list, "GoodsTypeName"), (QStringList{QStringLiteral("成衣"), QStringLiteral("成衣")}));
}
