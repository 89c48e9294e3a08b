/*
 * Renders the selection pop-ups into PNG files without a server. RunPopupScreenshots first fixes
 * the login clock and points the local folders at a temporary folder. It then builds each window
 * over generated rows, shows it, lets pending events run and grabs it through the save lambda,
 * which collects the written paths and counts failures. The windows are taken one after another
 * and each is hidden after its grab. Whether every grab succeeded decides both the exit code and
 * whether the list of files is printed.
 */
#include "client/selection/PopupGallery.h"

#include "client/recyclebin/RecycleBin.h"
#include "client/recyclebin/TfrmDataRecycleBin.h"
#include "client/selection/SelectionGridView.h"
#include "client/selection/SelectionSource.h"
#include "client/selection/TSelectMultiItemObject.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/selection/TfrmSelectItem.h"
#include "client/selection/TfrmTreeView.h"
#include "client/windows/gallery/Screenshot.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/util/DateFormat.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

namespace tessaro {

namespace {

// Builds `count` goods rows numbered 1..count, with GoodsNo (column 0) as the key. Each name
// combines the three word tables, which change at different periods (every row, every 8 rows and
// every 48 rows), so one filter matches rows spread across the list. For example, i = 50 gives
// colours[2], materials[0], kinds[1] and the suffix 50.
DataSet sampleGoods(int count)
{
    static const char *const colours[] = {"红色", "白色", "黑色", "藏青", "灰色", "卡其色", "米白", "酒红"};
    static const char *const materials[] = {"纯棉", "亚麻", "羊毛", "真丝", "牛仔", "灯芯绒"};
    static const char *const kinds[] = {"衬衫", "T恤", "休闲裤", "外套", "连衣裙", "夹克", "针织衫"};
    static const char *const units[] = {"件", "条", "套"};
    DataSet d({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32, FieldKey),
               FieldDef::make(QStringLiteral("GoodsCode"), FieldKind::Text),
               FieldDef::make(QStringLiteral("GoodsName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("Unit"), FieldKind::Text),
               *FieldDef::fromSqlType(QStringLiteral("RetailPrice"), QStringLiteral("numeric(18,2)"))});
    d.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const int r = d.appendRow();
        d.setInt32(r, 0, i);
        // The code is zero-padded to six digits, so i = 50 gives G000050.
        d.setText(r, 1, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')));
        d.setText(r, 2, QString::fromUtf8(colours[i % 8]) + QString::fromUtf8(materials[(i / 8) % 6])
                            + QString::fromUtf8(kinds[(i / 48) % 7]) + QStringLiteral(" 款") + QString::number(i % 97));
        d.setText(r, 3, QString::fromUtf8(units[i % 3]));
        // The raw value is (59 + i % 400) × 10000, so i = 50 stores 1,090,000 raw, and the prices
        // repeat every 400 rows.
        d.setCurrency(r, 4, Currency::fromRaw(qint64(59 + i % 400) * 10000));
    }
    d.setKeyColumns({0});
    return d;
}

// The source keeps `rows` by pointer, so the dataset must outlive the source and every list that
// uses it.
SelectionSource goodsSource(const DataSet &rows)
{
    SelectionSource s;
    s.moduleCode = QStringLiteral("frmGoods");
    s.moduleName = QStringLiteral("商品");
    s.keyFields = QStringLiteral("GoodsNo");
    s.codeField = QStringLiteral("GoodsCode");
    s.nameField = QStringLiteral("GoodsName");
    s.rows = &rows;
    s.version = 1;
    s.columns = {{1, QStringLiteral("商品编码"), 96}, {2, QStringLiteral("商品名称"), 220}, {3, QStringLiteral("单位"), 48},
                 {4, QStringLiteral("零售价"), 80}};
    s.searchColumns = {1, 2};
    return s;
}

// A visible grid column for the two-list chooser. The field name is read as Latin-1 and the
// caption as UTF-8, because the captions are Chinese.
TModuleFieldClass column(const char *name, const char *caption, int width)
{
    TModuleFieldClass f;
    f.FieldName = QString::fromLatin1(name);
    f.FieldCaption = QString::fromUtf8(caption);
    f.ColumnWidth = width;
    f.VisibleFlag = true;
    return f;
}

}

int RunPopupScreenshots(const QString &fileName)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    // A fixed server clock, which selectionTime-style readers prefer to the local clock, so times
    // shown or stamped do not depend on when the run happens.
    loginState().ServerDateTime = makeDateTime(QDate(2024, 5, 26), QTime(10, 0));
    // Local files written during the run, such as the recent-selection and recycle-bin data, go
    // into this folder. QTemporaryDir removes it when `local` goes out of scope at the end of the
    // function.
    QTemporaryDir local;
    LocalFolders::setInstanceBaseFolder(local.path());
    QTextStream err(stderr);
    QStringList written;
    int failures = 0;
    // A failed grab does not stop the run. It is reported on stderr and counted, and only
    // successful files are listed.
    const auto save = [&](QWidget *w, const QString &file) {
        if (grabWidgetToPng(w, file))
            written << file;
        else {
            err << "tessaro: cannot write " << file << '\n';
            ++failures;
        }
    };

    // The goods list, filtered as typed, two rows ticked.
    const DataSet goods = sampleGoods(100000);
    // `goods` stays alive until the function returns, because the list's source points at it.
    TfrmSelectBaseData list;
    list.setObjectName(QStringLiteral("frmGoods_63"));
    list.setSource(goodsSource(goods));
    list.setCanMultiSelect(true);
    // The rows are prepared before the window is shown and filtered, so the search runs over the
    // full 100,000 rows.
    list.prepareRows();
    list.resize(1000, 640);
    list.showFree();
    list.setSearchText(QStringLiteral("红色 衬衫"));
    list.applySearchNow();
    const RowList &shown = list.listModel()->rows();
    // Ticking needs more than three filtered rows. Then shown[0] and shown[2] exist, and the third
    // one also becomes the current row.
    if (shown.size() > 3) {
        list.listModel()->setTicked(shown[0], true);
        list.listModel()->setTicked(shown[2], true);
        list.locateSourceRow(shown[2]);
    }
    // Lets pending layout and paint events run, so the grab sees the filtered, ticked state.
    QCoreApplication::processEvents();
    save(&list, fileName);
    list.hide();

    // The two-list chooser.
    DataSet source = sampleGoods(12);
    // `chosen` gets the field layout of `source` and then rows 1, 4 and 7. Because row r holds
    // GoodsNo r + 1, these are GoodsNo 2, 5 and 8.
    DataSet chosen(source.fields());
    for (int r : {1, 4, 7})
        chosen.appendRowFrom(source, r);
    const TModuleFieldClass code = column("GoodsCode", "商品编码", 90);
    const TModuleFieldClass name = column("GoodsName", "商品名称", 180);
    const TModuleFieldClass unit = column("Unit", "单位", 48);
    TSelectMultiItemObject chooser(QStringLiteral("选择商品"), source, chosen, nullptr,
                                   {{QStringLiteral("粘贴"), 68, {}}}, false, {&code, &name, &unit}, true);
    chooser.show();
    QCoreApplication::processEvents();
    save(&chooser, siblingFileName(fileName, QStringLiteral("multi")));
    chooser.hide();

    // The item chooser, as Ctrl+Tab shows the recent modules.
    TfrmSelectItem &items = TfrmSelectItem::instance();
    items.FormTitle = QStringLiteral("最近使用的模块");
    items.ItemList = {QStringLiteral("110=商品"), QStringLiteral("130=客户"), QStringLiteral("131=供应商"),
                      QStringLiteral("140=采购订单")};
    items.prepare(true);
    items.show();
    QCoreApplication::processEvents();
    save(&items, siblingFileName(fileName, QStringLiteral("items")));
    items.hide();

    // A goods type tree.
    DataSet types({FieldDef::make(QStringLiteral("GoodsTypeNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("GoodsTypeCode"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("GoodsTypeName"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("ParentNo"), FieldKind::Int32)});
    const struct
    {
        int no;
        const char *code;
        const char *name;
        int parent;
    } typeRows[] = {{1, "01", "上装", 0},  {2, "0101", "衬衫", 1},  {3, "0102", "T恤", 1},   {4, "0103", "外套", 1},
                    {5, "02", "下装", 0},  {6, "0201", "休闲裤", 5}, {7, "0202", "牛仔裤", 5}, {8, "03", "童装", 0},
                    {9, "0301", "童装上衣", 8}};
    for (const auto &t : typeRows) {
        const int r = types.appendRow();
        types.setInt32(r, 0, t.no);
        types.setText(r, 1, QString::fromLatin1(t.code));
        types.setText(r, 2, QString::fromUtf8(t.name));
        types.setInt32(r, 3, t.parent);
    }
    // Also a shared instance; the type rows are loaded into its tree widget through fillTypeTree.
    TfrmTreeView &tree = TfrmTreeView::instance();
    fillTypeTree(tree.TreeViewBase(), types, QStringLiteral("GoodsTypeNo"), QStringLiteral("GoodsTypeCode"),
                 QStringLiteral("GoodsTypeName"));
    tree.setWindowTitle(QStringLiteral("选择【商品类别】"));
    tree.TreeViewBase()->expandAll();
    tree.TreeViewBase()->setCurrentItem(tree.TreeViewBase()->topLevelItem(0)->child(1));
    tree.show();
    QCoreApplication::processEvents();
    save(&tree, siblingFileName(fileName, QStringLiteral("tree")));
    tree.hide();

    // The recycle bin of customers after two deletes.
    TModuleClass customers;
    customers.ModuleNo = 12001;
    customers.ModuleCode = QStringLiteral("frmCustomer");
    customers.ModuleName = QStringLiteral("客户");
    customers.ModuleTypeCode = QStringLiteral("BaseData");
    customers.PrimaryKeyField = QStringLiteral("CustomerNo");
    customers.EditDateField = QStringLiteral("EditDate");
    DataSet rows({FieldDef::make(QStringLiteral("CustomerNo"), FieldKind::Int32),
                  FieldDef::make(QStringLiteral("CustomerCode"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("CustomerName"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("ContactName"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("EditDate"), FieldKind::DateTime)});
    const char *const customerNames[][2] = {{"杭州华丰服饰有限公司", "王芳"}, {"宁波利民商贸", "李强"}};
    for (int i = 0; i < 2; ++i) {
        const int r = rows.appendRow();
        rows.setInt32(r, 0, 31 + i);
        rows.setText(r, 1, QStringLiteral("C%1").arg(31 + i, 4, 10, QLatin1Char('0')));
        rows.setText(r, 2, QString::fromUtf8(customerNames[i][0]));
        rows.setText(r, 3, QString::fromUtf8(customerNames[i][1]));
        // Each customer row is passed to KeepDeletedRow as soon as its fields are set. EditDate is
        // never set and stays null.
        KeepDeletedRow(customers, 1, rows, r);
    }
    TfrmDataRecycleBin &bin = dataRecycleBinWindow();
    // The bin window failing to show a module counts as a failure, the same as a failed grab.
    if (bin.ShowModule(customers)) {
        bin.resize(900, 400);
        QCoreApplication::processEvents();
        save(&bin, siblingFileName(fileName, QStringLiteral("recyclebin")));
        bin.hide();
    } else {
        err << "tessaro: the recycle bin did not open\n";
        ++failures;
    }

    // The file list goes to stdout only when all five files were written. Otherwise the function
    // returns 1.
    if (failures == 0)
        QTextStream(stdout) << written.join(u'\n') << '\n';
    return failures == 0 ? 0 : 1;
}

}
