// The data recycle bin: copies kept in the backup folder, damaged files kept aside, module codes
// that cannot name a file, the window, deleting for good, and a restore through a real server.
#include "client/cache/CacheTestSupport.h"
#include "client/windows/WindowTestSupport.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/recyclebin/RecycleBin.h"
#include "client/recyclebin/RecycleBinFile.h"
#include "client/recyclebin/TfrmDataRecycleBin.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"
#include "core/util/DateFormat.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Builds a base-data module numbered 52001 with key field CustomerNo and edit-date field EditDate.
// The window test registers and looks up that number. The code parameter lets a test pass a module
// code that must be refused as a file name.
TModuleClass customerModule(const QString &code = QStringLiteral("frmCustomerX"))
{
    TModuleClass m;
    m.ModuleNo = 52001;
    m.ModuleCode = code;
    m.ModuleName = QStringLiteral("客户");
    m.ModuleTypeCode = QStringLiteral("BaseData");
    m.PrimaryKeyField = QStringLiteral("CustomerNo");
    m.EditDateField = QStringLiteral("EditDate");
    return m;
}

// Column order is key, code, name, EditDate, and the assertions below index by these positions.
// Keys run 1 to 3 and codes C1 to C3. EditDate is left unset, so any date found in a bin copy was
// stamped by KeepDeletedRow.
DataSet customerRows()
{
    DataSet d({FieldDef::make(QStringLiteral("CustomerNo"), FieldKind::Int32, FieldKey | FieldReadOnly),
               FieldDef::make(QStringLiteral("CustomerCode"), FieldKind::Text),
               FieldDef::make(QStringLiteral("CustomerName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("EditDate"), FieldKind::DateTime)});
    const char *names[] = {"甲公司", "乙公司", "丙公司"};
    for (int i = 0; i < 3; ++i) {
        const int r = d.appendRow();
        d.setInt32(r, 0, i + 1);
        d.setText(r, 1, QStringLiteral("C%1").arg(i + 1));
        d.setText(r, 2, QString::fromUtf8(names[i]));
    }
    return d;
}

// Reads the bin file for a module code and table straight from disk, so tests check what was
// written rather than what the window shows. The table defaults to 1, like every KeepDeletedRow
// call here.
DataSet readBin(const QString &code, int table = 1)
{
    DataSet rows;
    RecycleBinFile(code, table).load(rows);
    return rows;
}

// Keeps the text of the last visible message in pool order, or an empty string when none is
// visible.
QString lastFloatMessage()
{
    QString text;
    for (TfrmFloatMessage *m : floatMessagePool()) {
        if (m->isVisible())
            text = m->text();
    }
    return text;
}

class RecycleBinTest : public WindowTest
{
protected:
    // File names are appended to this path with no separator, so the existence checks below rely
    // on it ending in one.
    QString backup() const { return LocalFolders::instance().backupFolder(); }
};

}

// Row 1 (乙公司) is kept first and row 0 (甲公司) second, and the bin lists them in that order. Each
// copy is therefore appended after the earlier ones.
TEST_F(RecycleBinTest, DeletedRowsAreKeptNewestLast)
{
    const TModuleClass module = customerModule();
    const DataSet rows = customerRows();
    // An empty return means the row was kept. A refused module code gives a non-empty return, as
    // the traversal test shows.
    EXPECT_EQ(KeepDeletedRow(module, 1, rows, 1), QString());
    EXPECT_EQ(KeepDeletedRow(module, 1, rows, 0), QString());
    // The file name is the module code, an underscore, the table number and ".dataset", the same
    // form recycleBinFileName returns.
    EXPECT_TRUE(QFile::exists(backup() + QStringLiteral("frmCustomerX_1.dataset")));

    const DataSet bin = readBin(module.ModuleCode);
    ASSERT_EQ(bin.rowCount(), 2);
    EXPECT_EQ(bin.text(0, 2), QStringLiteral("乙公司"));
    EXPECT_EQ(bin.text(1, 2), QStringLiteral("甲公司"));
    EXPECT_EQ(bin.field(0).flags, 0);  // copies are plain data
    // The edit date is the time of the delete, to the second.
    const QDateTime stamped = bin.dateTimeValue(1, 3);
    // The stamp is compared after converting the current time to wall-clock time, with five
    // seconds of slack for a slow run. The zero milliseconds show the stamp is cut to whole
    // seconds.
    EXPECT_LE(std::abs(stamped.secsTo(toWallClock(QDateTime::currentDateTime()))), 5);
    EXPECT_EQ(stamped.time().msec(), 0);

    // A copy of a module that gained a field since: both rows stay, the old one without it.
    DataSet wider = customerRows();
    // Region becomes column 4 and is set only on row 2 (丙公司), which is the row kept next.
    wider.addField(FieldDef::make(QStringLiteral("Region"), FieldKind::Text));
    wider.setText(2, 4, QStringLiteral("华东"));
    EXPECT_EQ(KeepDeletedRow(module, 1, wider, 2), QString());
    const DataSet three = readBin(module.ModuleCode);
    ASSERT_EQ(three.rowCount(), 3);
    // Region is looked up by name because the merged layout decides its position. The copy kept
    // before the field existed (row 0, 乙公司) reads null, and the new copy reads its value.
    const int region = three.fieldIndex(u"Region");
    ASSERT_GE(region, 0);
    EXPECT_TRUE(three.isNull(0, region));
    EXPECT_EQ(three.text(2, region), QStringLiteral("华东"));
    // The oldest copy still has its name in column 2, so adding the field did not shift the
    // columns already there.
    EXPECT_EQ(three.text(0, 2), QStringLiteral("乙公司"));
}

TEST_F(RecycleBinTest, ADamagedFileIsKeptAsideAndReported)
{
    // Dialogs are closed as soon as they appear, so reporting the damaged file cannot block the
    // run. Their texts are collected in shownMessages.
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->close(); });
    const TModuleClass module = customerModule();
    QDir().mkpath(backup());
    const QString file = backup() + QStringLiteral("frmCustomerX_1.dataset");
    DataSet earlier = customerRows();
    QByteArray bytes = encodePacket(earlier);
    // A valid packet with its last three bytes removed gives a file that exists but cannot be
    // loaded.
    bytes.chop(3);  // cut short
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The keep still succeeds. The damaged file is moved aside, and a fresh bin holding only the
    // row just kept takes its place.
    EXPECT_EQ(KeepDeletedRow(module, 1, customerRows(), 2), QString());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages.first().startsWith(QStringLiteral("回收站文件已损坏，已改名保存为："))) << shownMessages.first().toStdString();

    // The damaged bytes are where the message says, untouched; the bin starts again.
    const QStringList aside = QDir(backup()).entryList({QStringLiteral("frmCustomerX_1.dataset.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(shownMessages.first().contains(aside.first()));
    QFile kept(backup() + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The bytes are identical to what was written, so the file was renamed rather than rewritten
    // or repaired.
    EXPECT_EQ(kept.readAll(), bytes);
    const DataSet bin = readBin(module.ModuleCode);
    ASSERT_EQ(bin.rowCount(), 1);
    EXPECT_EQ(bin.text(0, 2), QStringLiteral("丙公司"));

    // Opening a bin whose file is damaged: reported, kept aside, shown as empty.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a packet");
    }
    shownMessages.clear();
    TModuleClass registered = module;
    // The second damaged file makes ShowModule return false and report it once. It is moved aside
    // as well, giving two aside files, and the bin then shows the same "no data" float message as
    // an empty one.
    EXPECT_FALSE(dataRecycleBinWindow().ShowModule(registered));
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(lastFloatMessage(), QStringLiteral("没有数据。"));
    EXPECT_EQ(QDir(backup()).entryList({QStringLiteral("frmCustomerX_1.dataset.damaged-*")}).size(), 2);
}

TEST_F(RecycleBinTest, ModuleCodesNeverLeaveTheBackupFolder)
{
    answerDialogs([](TfrmMessageDialog *dialog) { dialog->close(); });
    // Any code containing a separator, a parent reference, a space, or an absolute path gets no
    // file name, and neither does an empty code. Table 3 is refused as well, even with a valid
    // code.
    EXPECT_EQ(recycleBinFileName(QStringLiteral("frmGoods"), 1), QStringLiteral("frmGoods_1.dataset"));
    for (const char *code : {"../frmGoods", "..", "a/b", "a\\b", "frm Goods", "", "/etc/x"})
        EXPECT_EQ(recycleBinFileName(QString::fromLatin1(code), 1), QString()) << code;
    EXPECT_EQ(recycleBinFileName(QStringLiteral("frmGoods"), 3), QString());

    const TModuleClass evil = customerModule(QStringLiteral("../../escaped"));
    // For a refused code, KeepDeletedRow returns an error and shows one message naming the code
    // instead of writing anything.
    EXPECT_FALSE(KeepDeletedRow(evil, 1, customerRows(), 0).isEmpty());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("../../escaped")));
    // Nothing was written anywhere under the local folder or next to it.
    QDir base(LocalFolders::instance().baseFolder());
    EXPECT_FALSE(QFile::exists(base.filePath(QStringLiteral("escaped_1.dataset"))));
    EXPECT_FALSE(QFile::exists(backup() + QStringLiteral("../../escaped_1.dataset")));
    EXPECT_FALSE(QFile::exists(backup() + QStringLiteral("../escaped_1.dataset")));
    EXPECT_TRUE(QDir(backup()).entryList(QDir::Files).isEmpty());
}

TEST_F(RecycleBinTest, TheWindowOpensOnTheNewestAndDeletesForGood)
{
    // The window looks the module up in the registry.
    auto registry = std::make_unique<ModuleRegistry>();
    auto m = std::make_unique<TModuleClass>(customerModule());
    registry->AddModule(std::move(m));
    // The registry is handed over here, and from then on GetModuleByNo and ShowDataRecycleBin find
    // module 52001 through it.
    InstallModuleRegistry(std::move(registry));

    TfrmDataRecycleBin &bin = dataRecycleBinWindow();
    // With no bin file yet, ShowDataRecycleBin returns false, shows the "no data" float message
    // and leaves the window hidden.
    EXPECT_FALSE(ShowDataRecycleBin(52001));
    EXPECT_EQ(lastFloatMessage(), QStringLiteral("没有数据。"));
    EXPECT_FALSE(bin.isVisible());

    const DataSet rows = customerRows();
    // Rows 0 and then 2 are kept, so the bin holds 甲公司 at row 0 and 丙公司 at row 1.
    KeepDeletedRow(*GetModuleByNo(52001), 1, rows, 0);
    KeepDeletedRow(*GetModuleByNo(52001), 1, rows, 2);
    ASSERT_TRUE(ShowDataRecycleBin(52001));
    EXPECT_TRUE(bin.isVisible());
    EXPECT_EQ(bin.windowTitle(), QStringLiteral("回收站"));
    EXPECT_EQ(bin.property("Tag").toInt(), 52001);
    EXPECT_EQ(bin.masterGrid()->objectName(), QStringLiteral("DataRecycleBin_MasterGrid"));
    EXPECT_FALSE(bin.detailGrid()->isVisible());
    // Source row 1 is the copy kept last, so the window opens on the newest one. The Tag property
    // carries the module number it was opened for.
    EXPECT_EQ(bin.masterGrid()->currentSourceRow(), 1);
    EXPECT_TRUE(bin.restoreButton()->isEnabled());

    // Declining keeps the copy, OK removes the current one for good.
    QString question;
    // The observer records the dialog's title and memo joined by '|' and then cancels.
    // DeleteForGood therefore returns false, and the file still holds both copies.
    setMessageDialogObserver([&question](TfrmMessageDialog *dialog) {
        question = dialog->windowTitle() + u'|' + dialog->titleMemo()->toPlainText();
        dialog->cancelButton()->click();
    });
    EXPECT_FALSE(bin.DeleteForGood());
    EXPECT_EQ(question, QStringLiteral("删除|删除  ... \n确定要删除该资料吗？"));
    EXPECT_EQ(readBin(QStringLiteral("frmCustomerX")).rowCount(), 2);
    setMessageDialogObserver([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    // Confirming removes the current row, 丙公司, from the file, leaving only 甲公司.
    EXPECT_TRUE(bin.DeleteForGood());
    const DataSet left = readBin(QStringLiteral("frmCustomerX"));
    ASSERT_EQ(left.rowCount(), 1);
    EXPECT_EQ(left.text(0, 2), QStringLiteral("甲公司"));
    bin.close();
}

// Restoring through a real server: a customer saved, deleted, kept in the bin and re-created.
class RecycleRestoreTest : public WindowTest, public CacheFixtureBase
{
protected:
    // Each step uses what the one before set up: the server and its "bin" account set, then the
    // client pointed at it and logged in as employee 1, then the system cache. The library is
    // built from the current module registry and that cache, which is where frmCustomer is found.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(startServer()) << server.output().toStdString();
        ASSERT_TRUE(openAccountSet(QStringLiteral("bin")));
        pointClient();
        ASSERT_EQ(remote::InterfaceEmployeeLogin(1, QStringLiteral("pw")), 0);
        loginState().EmployeeNo = 1;
        loginState().EmployeeSystemFlag = true;
        cache = std::make_unique<cache::SystemDataCache>(cacheFolder());
        ASSERT_TRUE(cache->LoadSystemData().error.isEmpty());
        library.create(*CurrentModuleRegistry(), cache.get());
        customers = GetModuleByCode(u"frmCustomer");
        ASSERT_TRUE(customers);
    }

    void TearDown() override
    {
        // Clears the restore hook so that the lambda in the test, which captures a local variable,
        // is not called after the test has ended.
        setAfterRecycleRestoreHook({});
        WindowTest::TearDown();
    }

    // Adds a customer through SaveBaseData as the edit window sends it; the new key.
    QString addCustomer(const QString &code, const QString &name)
    {
        // Field types come from SQL type names. CustomerNo is left null in the single row, and the
        // key returned by SaveBaseData is the one handed back.
        DataSet record({*FieldDef::fromSqlType(QStringLiteral("CustomerNo"), QStringLiteral("int")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerCode"), QStringLiteral("varchar(255)")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerName"), QStringLiteral("nvarchar(3072)"))});
        record.appendRow();
        record.setText(0, 1, code);
        record.setText(0, 2, name);
        QString key;
        QString another;
        EXPECT_EQ(remote::SaveBaseData(customers->ModuleNo, QByteArray(), encodePacket(record), key, another), 0);
        return key;
    }

    // Row of a customer code in the library (synchronised first); -1 when none.
    int rowOfCode(const QString &code)
    {
        // Returns -1 when the library has no table for the module. Otherwise it scans the
        // CustomerCode column and returns the first matching row.
        const cache::BaseDataTable *table = library.GetModuleTable(customers->ModuleNo, true);
        if (!table)
            return -1;
        const int column = table->dataSet().fieldIndex(u"CustomerCode");
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->dataSet().text(r, column) == code)
                return r;
        }
        return -1;
    }

    std::unique_ptr<cache::SystemDataCache> cache;
    cache::BaseDataLibrary library;
    const TModuleClass *customers = nullptr;
};

TEST_F(RecycleRestoreTest, ADeletedCustomerComesBack)
{
    EXPECT_TRUE(UsesRecycleBin(*customers));
    const QString key = addCustomer(QStringLiteral("C001"), QStringLiteral("回收客户"));
    ASSERT_FALSE(key.isEmpty());
    const int row = rowOfCode(QStringLiteral("C001"));
    ASSERT_GE(row, 0);
    // This is a reference into the library's data set. It is used for KeepDeletedRow while row
    // still points at C001, before rowOfCode synchronises the library again.
    const DataSet &rows = library.entryOf(customers->ModuleNo)->dataSet();

    // The list window keeps the row once the server accepted the delete.
    int useModule = 0;
    QString usedKey;
    // The server deletes the record first, and KeepDeletedRow then only writes the local copy. The
    // next synchronised lookup no longer finds C001.
    ASSERT_EQ(remote::InterfaceDeleteBaseData(customers->ModuleNo, key, useModule, usedKey), 0);
    EXPECT_EQ(KeepDeletedRow(*customers, 1, rows, row), QString());
    EXPECT_LT(rowOfCode(QStringLiteral("C001")), 0);

    // A newer customer took the code: the server refuses the restore and the copy stays.
    const QString other = addCustomer(QStringLiteral("C001"), QStringLiteral("新客户"));
    TfrmDataRecycleBin &bin = dataRecycleBinWindow();
    ASSERT_TRUE(ShowDataRecycleBin(customers->ModuleNo));
    // Messages are cleared so that only what Restore shows is compared.
    messages.hints.clear();
    messages.errors.clear();
    // The server refuses the duplicate code. Restore returns false, the window stays open and the
    // copy stays in the bin.
    EXPECT_FALSE(bin.Restore());
    EXPECT_EQ(messages.errors, QStringList{QStringLiteral("编号已经存在。")});
    messages.errors.clear();
    EXPECT_TRUE(bin.isVisible());
    EXPECT_EQ(readBin(customers->ModuleCode).rowCount(), 1);

    // With the code free again the copy is re-created under a new key and leaves the bin.
    ASSERT_EQ(remote::InterfaceDeleteBaseData(customers->ModuleNo, other, useModule, usedKey), 0);
    int restoredModule = 0;
    // The hook receives the module number of the restored copy. It is cleared again in TearDown.
    setAfterRecycleRestoreHook([&restoredModule](int moduleNo) { restoredModule = moduleNo; });
    EXPECT_TRUE(bin.Restore());
    EXPECT_TRUE(lastFloatMessage().contains(QStringLiteral("已从【回收站】恢复。"))) << lastFloatMessage().toStdString();
    EXPECT_EQ(restoredModule, customers->ModuleNo);
    EXPECT_FALSE(bin.isVisible());
    EXPECT_EQ(readBin(customers->ModuleCode).rowCount(), 0);
    const int restored = rowOfCode(QStringLiteral("C001"));
    ASSERT_GE(restored, 0);
    const DataSet &now = library.entryOf(customers->ModuleNo)->dataSet();
    EXPECT_EQ(now.text(restored, now.fieldIndex(u"CustomerName")), QStringLiteral("回收客户"));
    // The name is the same but the key differs, because the copy is created as a new record rather
    // than undeleted.
    EXPECT_NE(now.keyText(restored, now.fieldIndex(u"CustomerNo")), key);
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
}
