// The system-data cache against a real server: cold and warm starts, a raised edit count, a load
// that breaks off, an unreachable server, a damaged file and names that must not become paths.
#include "CacheTestSupport.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/LoadProgress.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/HintTable.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "client/app/IniAccess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace tessaro;
using namespace tessaro::cache;

namespace {

// The server method that returns one system-data entry by position; the proxy counts requests
// under this name.
const char *const ByIndex = "InterfaceGetSystemDataByIndex";

// Counts steps; runs an action at a chosen step.
class StepCounter : public LoadProgress
{
public:
    void begin(const QString &t, int maximum, int position) override
    {
        title = t;
        this->maximum = maximum;
        this->position = position;
    }
    // Runs inside the load, once per entry. When the step count reaches actionAt, the action fires
    // mid-load. Steps start at 1, so the default actionAt of -1 never fires.
    void step(const QString &text) override
    {
        ++position;
        ++steps;
        texts << text;
        if (steps == actionAt && action)
            action();
    }
    void end() override { ended = true; }

    QString title;
    int maximum = 0, position = 0, steps = 0;
    QStringList texts;
    bool ended = false;
    int actionAt = -1;
    std::function<void()> action;
};

// Each test gets its own server, system-data copy, proxy and local folder, and the base's
// destructor resets the process-wide client state afterwards.
class SystemDataCacheTest : public ::testing::Test, public test::CacheFixtureBase
{
protected:
    void SetUp() override { ASSERT_TRUE(startServer()) << server.output().toStdString(); }

    // The hint file inside the test's private copy of the system data, which raiseEditCount edits.
    QString hintFile() const { return systemData + QStringLiteral("/modules/0000-system/frmInterfaceHint.sd"); }

    // Changes a hint text and restarts the server, which raises its edit count.
    void raiseEditCount(const QString &newHint)
    {
        // The server is stopped before its file changes and started again so that it reads the new
        // text. A failing ASSERT here only ends this helper, not the calling test.
        const int before = serverEditCount();
        server.stop();
        ASSERT_TRUE(test::replaceInFile(hintFile(), QStringLiteral("网络连接错误，数据未能保存。"), newHint));
        ASSERT_TRUE(startServer()) << server.output().toStdString();
        ASSERT_GT(serverEditCount(), before);
    }

    // The EditCount the cache keeps in its folder's ini file; empty when the cache never wrote
    // one.
    QString storedCount() const
    {
        return ReadIniText(cacheFolder() + QStringLiteral("SystemDataConfig.ini"), QStringLiteral("SystemData"),
                           QStringLiteral("EditCount"));
    }
};

TEST_F(SystemDataCacheTest, ColdStartFillsTheCacheAndAWarmStartReadsNoTable)
{
    // The local folder is empty, so this is a cold start.
    SystemDataCache cold(cacheFolder());
    StepCounter progress;
    const SystemDataLoadReport first = cold.LoadSystemData(&progress);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.localEditCount, 0);  // no SystemDataConfig.ini
    EXPECT_TRUE(first.complete);
    EXPECT_TRUE(first.cacheWritten);
    EXPECT_GT(first.entries, 20);
    // Every entry is fetched from the server, and there is one progress step per entry, with the
    // maximum set to the entry count.
    EXPECT_EQ(first.fetched, first.entries);
    EXPECT_EQ(first.editCount, serverEditCount());
    EXPECT_EQ(storedCount(), QString::number(first.editCount));
    EXPECT_EQ(progress.steps, first.entries);
    EXPECT_EQ(progress.maximum, first.entries);
    EXPECT_TRUE(progress.ended);
    EXPECT_EQ(progress.title, QStringLiteral("加载【系统数据】"));
    for (int i = 0; i < cold.entryCount(); ++i)
        EXPECT_TRUE(QFileInfo::exists(cold.cacheFilePath(cold.entry(i).name))) << cold.entry(i).name.toStdString();
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();

    // The client's list has exactly the server's positions: the last is served, the next is not.
    {
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        // Positions run from 0 to entries - 1, so asking for position entries must come back null.
        auto last = test::callMethod(rpc, ByIndex, {protocol::Value::fromInteger(first.entries - 1), protocol::Value::fromInteger(0)});
        auto past = test::callMethod(rpc, ByIndex, {protocol::Value::fromInteger(first.entries), protocol::Value::fromInteger(0)});
        EXPECT_FALSE(last.reply.result.isNull());
        EXPECT_TRUE(past.reply.result.isNull());
    }
    // Metadata, hint table and number=code lists are built from what was loaded.
    ASSERT_TRUE(GetModuleByCode(u"frmCustomer"));
    // Loading also fills the hint table and the module registry, not only the cache files.
    EXPECT_EQ(remote::HintCodeOf(QStringLiteral("NetworkConnectionError")), 1);
    EXPECT_EQ(remote::HintTextOf(1), QStringLiteral("网络连接错误，数据未能保存。"));
    EXPECT_EQ(cold.numberOf(u"frmControlType", u"PopUpBox") > 0, true);
    EXPECT_EQ(cold.codeOf(u"frmControlType", cold.numberOf(u"frmControlType", u"PopUpBox")), QStringLiteral("PopUpBox"));
    EXPECT_FALSE(cold.GetSystemData(QStringLiteral("frmModuleField")).isNull());

    // The library's system tables come from the loaded system data, one progress step each.
    BaseDataLibrary library;
    // The library reads its system tables from this cache rather than from the server, with one
    // progress step per table named after its module.
    library.create(*CurrentModuleRegistry(), &cold);
    StepCounter libraryProgress;
    library.loadSystemTables(&libraryProgress);
    EXPECT_EQ(libraryProgress.title, QStringLiteral("加载【系统数据】"));
    EXPECT_GT(libraryProgress.steps, 10);
    const TModuleClass *controlTypes = GetModuleByCode(u"frmControlType");
    ASSERT_TRUE(controlTypes);
    EXPECT_TRUE(libraryProgress.texts.contains(controlTypes->ModuleName));
    const BaseDataTable *table = library.entryOf(controlTypes->ModuleNo);
    ASSERT_TRUE(table && table->isOpen());
    const int popUp = cold.numberOf(u"frmControlType", u"PopUpBox");
    // Records are found by their number key written as text.
    const int row = table->findRecord(QString::number(popUp));
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->dataSet().text(row, table->dataSet().fieldIndex(u"ControlTypeCode")), QStringLiteral("PopUpBox"));
    const TModuleClass *customers = GetModuleByCode(u"frmCustomer");
    EXPECT_FALSE(library.entryOf(customers->ModuleNo)->isOpen());  // user tables wait for their first use

    // Warm start: every entry is asked, no table travels, no file is rewritten.
    QHash<QString, QDateTime> written;
    for (int i = 0; i < cold.entryCount(); ++i)
        written.insert(cold.entry(i).name, QFileInfo(cold.cacheFilePath(cold.entry(i).name)).lastModified());
    // Request counts are cleared so that only the warm load's calls are counted.
    proxy->clearRequests();
    SystemDataCache warm(cacheFolder());
    const SystemDataLoadReport second = warm.LoadSystemData();
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(second.localEditCount, first.editCount);
    EXPECT_EQ(second.fetched, 0);
    EXPECT_EQ(second.fromCache, first.entries);
    EXPECT_FALSE(second.cacheWritten);
    // The warm load still asks once per entry, but every table comes from the cache (fetched 0),
    // and the unchanged file times show nothing was rewritten.
    EXPECT_EQ(requestsOf(ByIndex), first.entries);
    for (int i = 0; i < warm.entryCount(); ++i)
        EXPECT_EQ(QFileInfo(warm.cacheFilePath(warm.entry(i).name)).lastModified(), written.value(warm.entry(i).name));
    EXPECT_EQ(warm.GetSystemData(QStringLiteral("frmModule")), cold.GetSystemData(QStringLiteral("frmModule")));
    ASSERT_TRUE(GetModuleByCode(u"frmCustomer"));
}

TEST_F(SystemDataCacheTest, ARaisedEditCountRefetchesEverything)
{
    SystemDataCache cache(cacheFolder());
    const int firstCount = cache.LoadSystemData().editCount;
    raiseEditCount(QStringLiteral("网络断了，没有保存。"));

    // A new cache object reads the old local count, which now differs from the server's, so every
    // entry is fetched again and the hint shows the new text.
    const SystemDataLoadReport report = SystemDataCache(cacheFolder()).LoadSystemData();
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.localEditCount, firstCount);
    EXPECT_EQ(report.fetched, report.entries);
    EXPECT_TRUE(report.cacheWritten);
    EXPECT_EQ(storedCount(), QString::number(serverEditCount()));
    EXPECT_EQ(remote::HintTextOf(1), QStringLiteral("网络断了，没有保存。"));
}

TEST_F(SystemDataCacheTest, ABrokenOffLoadKeepsTheOldCacheAndTheNextStartRepairsIt)
{
    SystemDataCache cache(cacheFolder());
    const SystemDataLoadReport first = cache.LoadSystemData();
    ASSERT_TRUE(first.cacheWritten);
    // A byte snapshot of every cache file, to prove later that the broken load rewrote none of
    // them.
    QHash<QString, QByteArray> oldFiles;
    for (int i = 0; i < cache.entryCount(); ++i)
        oldFiles.insert(cache.entry(i).name, test::fileBytes(cache.cacheFilePath(cache.entry(i).name)));
    raiseEditCount(QStringLiteral("网络断了，没有保存。"));

    // The connection drops in the middle of the load (the proxy breaks every later call).
    StepCounter progress;
    // About half the entries load normally; from then on the proxy drops every ByIndex call.
    progress.actionAt = first.entries / 2;
    progress.action = [this] { proxy->setMode(test::FaultProxy::Mode::Drop, -1, QString::fromLatin1(ByIndex)); };
    proxy->clearRequests();
    const SystemDataLoadReport broken = SystemDataCache(cacheFolder()).LoadSystemData(&progress);
    EXPECT_TRUE(broken.serverReached);
    EXPECT_FALSE(broken.complete);
    EXPECT_FALSE(broken.cacheWritten);
    EXPECT_GT(broken.fetched, 0);
    // After the first failed call the server is not asked again: one message, not one per entry.
    EXPECT_EQ(messages.errors.size(), 1) << messages.errors.join(u'\n').toStdString();
    EXPECT_EQ(requestsOf(ByIndex), progress.actionAt + 1);  // the failed call went out twice
    // The load did not complete, so the stored count stays at the first load's value.
    EXPECT_EQ(storedCount(), QString::number(first.editCount));
    for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
        EXPECT_EQ(test::fileBytes(cache.cacheFilePath(it.key())), it.value()) << it.key().toStdString();
    // The program still starts: metadata from what the load had.
    EXPECT_TRUE(GetModuleByCode(u"frmCustomer"));

    // With the server away the old cache is a whole start of its own.
    proxy->setMode(test::FaultProxy::Mode::Drop, -1);
    messages.errors.clear();
    // The server cannot be reached, so every entry comes from the old cache, with one error
    // message. The hint is the old text, because the broken load never wrote its files.
    const SystemDataLoadReport offline = SystemDataCache(cacheFolder()).LoadSystemData();
    EXPECT_FALSE(offline.serverReached);
    EXPECT_TRUE(offline.complete);
    EXPECT_EQ(offline.fromCache, first.entries);
    EXPECT_EQ(messages.errors.size(), 1);
    EXPECT_EQ(remote::HintTextOf(1), QStringLiteral("网络连接错误，数据未能保存。"));

    // The next start with the server there repairs the cache.
    proxy->setMode(test::FaultProxy::Mode::PassThrough);
    // The local count is still the first one, so the server's higher count makes the load fetch
    // and rewrite everything.
    const SystemDataLoadReport repaired = SystemDataCache(cacheFolder()).LoadSystemData();
    EXPECT_TRUE(repaired.complete);
    EXPECT_EQ(repaired.fetched, repaired.entries);
    EXPECT_TRUE(repaired.cacheWritten);
    EXPECT_EQ(storedCount(), QString::number(serverEditCount()));
    EXPECT_EQ(remote::HintTextOf(1), QStringLiteral("网络断了，没有保存。"));
}

TEST_F(SystemDataCacheTest, AMissingOrDamagedFileIsFetchedAgain)
{
    SystemDataCache cache(cacheFolder());
    ASSERT_TRUE(cache.LoadSystemData().cacheWritten);
    // One file is deleted and another is cut to half its size, while the edit count stays the
    // same.
    const QString removed = cache.cacheFilePath(u"frmFieldDataType");
    const QString damaged = cache.cacheFilePath(u"frmModuleSQL");
    const QByteArray good = test::fileBytes(damaged);
    ASSERT_TRUE(QFile::remove(removed));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(good.left(good.size() / 2));
    }
    // Only the two bad files are fetched again and counted as repaired; the damaged one comes back
    // byte for byte.
    const SystemDataLoadReport report = SystemDataCache(cacheFolder()).LoadSystemData();
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.repaired, 2);
    EXPECT_EQ(report.fetched, 2);
    EXPECT_TRUE(report.cacheWritten);
    EXPECT_TRUE(QFileInfo::exists(removed));
    EXPECT_EQ(test::fileBytes(damaged), good);
}

TEST_F(SystemDataCacheTest, AServerOfAnotherVersionEndsTheLoad)
{
    // Every reply now looks like another version: the load stops after the first ByIndex request,
    // asks once for termination, and leaves no entries, files or ini count.
    proxy->setMode(test::FaultProxy::Mode::Version654, -1);
    SystemDataCache cache(cacheFolder());
    const SystemDataLoadReport report = cache.LoadSystemData();
    EXPECT_TRUE(report.versionMismatch);
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_EQ(messages.terminations, 1);
    EXPECT_EQ(requestsOf(ByIndex), 1);
    EXPECT_EQ(cache.entryCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(cacheFolder() + QStringLiteral("frmModule.dataset")));
    EXPECT_TRUE(storedCount().isEmpty());
}

// Runs without a server and without a load, so the entry list is empty.
TEST(SystemDataCacheNamesTest, OnlyPlainNamesBecomeFiles)
{
    test::TempDir dir;
    SystemDataCache cache(dir.path() + QStringLiteral("/SystemData"));
    // Rejected forms include empty, path separators of both kinds, a dot, a trailing space,
    // non-ASCII, a drive prefix and a newline; 129 characters is also too long.
    for (const char *bad : {"", "../frmModule", "..\\frmModule", "frm/Module", "frm.Module", "frmModule ", "模块",
                            "C:frm", "frmModule\n"})
        EXPECT_TRUE(cache.cacheFilePath(QString::fromUtf8(bad)).isEmpty()) << bad;
    EXPECT_TRUE(cache.cacheFilePath(QString(129, u'a')).isEmpty());
    // A count that is not a number counts as 0.
    ASSERT_TRUE(WriteIniText(cache.configIniFile(), QStringLiteral("SystemData"), QStringLiteral("EditCount"), QStringLiteral("7x")));
    EXPECT_EQ(cache.readLocalEditCount(), 0);
    ASSERT_TRUE(WriteIniText(cache.configIniFile(), QStringLiteral("SystemData"), QStringLiteral("EditCount"), QStringLiteral("12")));
    EXPECT_EQ(cache.readLocalEditCount(), 12);
    // A name of letters, digits and underscore maps to the folder, the name and ".dataset".
    EXPECT_EQ(cache.cacheFilePath(u"frmColor_2"), dir.path() + QStringLiteral("/SystemData/frmColor_2.dataset"));
    // The bad name is refused with an error, and no file appears outside the folder.
    EXPECT_FALSE(cache.writeCacheFile(u"../escape", QByteArray("x")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/escape.dataset")));

    // A name outside the list is read from its file; a bad name or a missing file is reported.
    QStringList shown;
    // Errors go to this sink. Names outside the empty entry list are read straight from their
    // files.
    cache.setErrorSink([&](const QString &text) { shown << text; });
    EXPECT_TRUE(cache.GetSystemData(QStringLiteral("..\\frmModule")).isNull());
    EXPECT_TRUE(cache.GetSystemData(QStringLiteral("frmMissing")).isNull());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("安装包不正确。\r\n")));
    // The folder is made first so the write has a place to go.
    QDir().mkpath(cache.folder());
    DataSet one({FieldDef::make(QStringLiteral("A"), FieldKind::Int32)});
    one.appendRow();
    ASSERT_EQ(cache.writeCacheFile(u"frmExtra", encodePacket(one)), QString());
    // Reading back returns exactly the packet bytes that were written.
    EXPECT_EQ(cache.GetSystemData(QStringLiteral("frmExtra")), encodePacket(one));
}

}
