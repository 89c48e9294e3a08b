// The start of the program: the folder tree, the seed cache files from the authored system data
// (and that they match what the server serves), the edition, and a shut-down after a failed
// login that leaves the files of the last run alone.
#include "../login/LoginTestSupport.h"

#include "client/app/ApplicationType.h"
#include "client/app/SeedCacheFiles.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tessaro::test {
namespace {

// Builds a one-row edition table with the columns the edition lookup reads: code Apparel, colour
// on, size and shelf life off, and demo as the test database.
DataSet editions()
{
    DataSet rows({FieldDef::make(QStringLiteral("ApplicationTypeCode"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("ApplicationTypeName"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("GoodsColorEnabled"), FieldKind::Bool),
                  FieldDef::make(QStringLiteral("GoodsSizeEnabled"), FieldKind::Bool),
                  FieldDef::make(QStringLiteral("ShelfLifeEnabled"), FieldKind::Bool),
                  FieldDef::make(QStringLiteral("ExeFileName"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("TestDatabase"), FieldKind::Text)});
    const int r = rows.appendRow();
    rows.setText(r, 0, QStringLiteral("Apparel"));
    rows.setText(r, 1, QStringLiteral("服装鞋帽版"));
    rows.setBool(r, 2, true);
    rows.setBool(r, 3, false);
    rows.setBool(r, 4, false);
    rows.setText(r, 5, QStringLiteral("tessaro"));
    rows.setText(r, 6, QStringLiteral("demo"));
    return rows;
}

TEST(ApplicationTypeTest, TheBuildsRowFillsTheLoginState)
{
    LoginState state;
    // The code is matched without regard to case, so APPAREL finds the row coded Apparel, and the
    // state takes the row's own spelling.
    ASSERT_TRUE(InitApplicationTypeFrom(editions(), QStringLiteral("APPAREL"), state));
    EXPECT_EQ(state.BuildApplicationTypeCode, QStringLiteral("Apparel"));
    EXPECT_EQ(state.ApplicationTypeName, QStringLiteral("服装鞋帽版"));
    EXPECT_TRUE(state.GoodsColorEnabled);
    EXPECT_FALSE(state.GoodsSizeEnabled);
    // Colour-or-size is on when either flag is on; here colour is on by itself.
    EXPECT_TRUE(state.GoodsColorOrSizeEnabled);
    EXPECT_EQ(state.DemoUserDatabaseName, QStringLiteral("demo"));
    LoginState untouched;
    // With no row for the code, the call fails and leaves the state as it was.
    EXPECT_FALSE(InitApplicationTypeFrom(editions(), QStringLiteral("Standard"), untouched));
    EXPECT_TRUE(untouched.ApplicationTypeName.isEmpty());
    EXPECT_TRUE(IsStandaloneToolApplicationType(QStringLiteral("financetool")));
    EXPECT_FALSE(IsStandaloneToolApplicationType(QStringLiteral("Standard")));
}

// The program copied into a folder outside the checkout (a build folder elsewhere) finds the
// system data of the checkout it was built from and goes on to the login; the folders it searches
// start with the environment's and end with the installed places.
TEST(StartUpFolders, AProgramOutsideTheCheckoutFindsItsSystemData)
{
    // The program is copied into a temporary folder outside the checkout, so its own folder holds
    // no system data.
    TempDir outside;
    const QString program = outside.path() + QStringLiteral("/bin/tessaro");
    ASSERT_TRUE(QDir().mkpath(outside.path() + QStringLiteral("/bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARO_CLIENT_BIN), program));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the override variable the program has to search its fallback folders. Offscreen lets
    // it run without a display, and HOME and XDG_CONFIG_HOME keep its settings inside the
    // temporary folder.
    env.remove(QStringLiteral("TESSARO_SYSTEMDATA_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), outside.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), outside.path() + QStringLiteral("/config"));
    client.setProcessEnvironment(env);
    // No server listens on port 1: the login that follows a good start fails with a message.
    client.start(program, {QStringLiteral("--local-data"), outside.path() + QStringLiteral("/local"), QStringLiteral("--screenshot"),
                           outside.path() + QStringLiteral("/shot.png"), QStringLiteral("--server"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"), QStringLiteral("1")});
    ASSERT_TRUE(client.waitForStarted(10000));
    QByteArray err;
    // Standard error is collected on each poll. The wait ends when the program exits, prints a
    // message line or reports that it could not initialise.
    waitFor([&] {
        err += client.readAllStandardError();
        return client.state() == QProcess::NotRunning || err.contains("tessaro: message:") || err.contains("Can not Init");
    }, 60000);
    err += client.readAllStandardError();
    // The program may still be showing the failed login, so it is killed before its output is
    // checked.
    client.kill();
    client.waitForFinished(5000);
    // A start that found no system data prints Can not Init. A good start reaches the login and
    // reports the failed connection as a message.
    EXPECT_FALSE(err.contains("Can not Init")) << err.toStdString();
    EXPECT_TRUE(err.contains("tessaro: message:")) << err.toStdString();

    // The override is set only around the call, so the list is read with it and later tests run
    // without it.
    qputenv("TESSARO_SYSTEMDATA_DIR", "/nowhere/systemdata");
    const QStringList searched = SystemDataSearchFolders();
    qunsetenv("TESSARO_SYSTEMDATA_DIR");
    // The override comes first, the checkout's systemdata is among the entries, and the installed
    // share folder comes last.
    ASSERT_GE(searched.size(), 4);
    EXPECT_EQ(searched.first(), QStringLiteral("/nowhere/systemdata"));
    EXPECT_TRUE(searched.contains(QDir::cleanPath(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"))));
    EXPECT_EQ(searched.last(), QStringLiteral("/usr/share/tessaro/systemdata"));
}

TEST(StartUpFolders, AFirstStartCreatesTheTreeAndTheSeedsButNoConfigIni)
{
    TempDir base;
    // System data comes from the checkout, the local folders live in a temporary folder and the
    // login state is reset, so start-up behaves as on a first run.
    qputenv("TESSARO_SYSTEMDATA_DIR", QByteArray(TESSARO_SOURCE_DIR "/systemdata"));
    LocalFolders::setInstanceBaseFolder(base.path());
    loginState() = LoginState{};
    const LocalFolders &folders = LocalFolders::instance();
    // The start-up creates the folder tree, writes the two seed cache files and fills the edition
    // into the process-wide login state.
    ASSERT_TRUE(PrepareStartUp(true));
    for (const QString &folder : {folders.systemDataFolder(), folders.softwareDataFolder(), folders.backupFolder(),
                                  folders.printingTemplateFolder(), folders.exportingTemplateFolder()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // The configuration file is not written by the start-up.
    EXPECT_FALSE(QFileInfo::exists(folders.configIni()));
    EXPECT_TRUE(QFileInfo::exists(folders.systemDataFolder() + QStringLiteral("frmApplicationType.dataset")));
    EXPECT_TRUE(QFileInfo::exists(folders.systemDataFolder() + QStringLiteral("frmSystemLanguage.dataset")));
    EXPECT_EQ(loginState().BuildApplicationTypeCode, QString::fromLatin1(BuildApplicationTypeCode));
    EXPECT_EQ(loginState().ApplicationTypeName, QStringLiteral("标准版"));

    // A seed file that exists is left alone.
    QStringList written;
    // Both seed files already exist, so nothing is rewritten; an empty error text means success.
    EXPECT_TRUE(InstallSeedCacheFiles(folders.systemDataFolder(), QString(), &written).isEmpty());
    EXPECT_TRUE(written.isEmpty());
    // An edition table without the build's row stops the start.
    cache::SystemDataCache files(folders.systemDataFolder());
    // The edition cache is overwritten with the Apparel-only table, which lacks the build's row,
    // so both the edition lookup and the whole start-up fail.
    ASSERT_TRUE(files.writeCacheFile(u"frmApplicationType", encodePacket(editions())).isEmpty());
    EXPECT_FALSE(InitApplicationType());
    EXPECT_FALSE(PrepareStartUp(true));
    // Without a readable file and without system data to make it from, the start stops too.
    QFile::remove(folders.systemDataFolder() + QStringLiteral("frmApplicationType.dataset"));
    // With the file removed and empty text given as the source of system data, the seed cannot be
    // made and an error text comes back.
    EXPECT_FALSE(InstallSeedCacheFiles(folders.systemDataFolder(), QString()).isEmpty());
    EXPECT_FALSE(InitApplicationType());
}

// Runs against the client fixture, whose port, messages, exitCode and main members are used below.
class SeedTest : public ClientFixture
{
};

TEST_F(SeedTest, SeedTablesHoldWhatTheServerServes)
{
    // After a login, every seed table read from the authored system data must equal the server's
    // copy. The row counts must match, every seed column must be present, and each cell must show
    // the same text, with nulls compared as empty.
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    for (const QString &name : SeedCacheTableNames()) {
        DataSet seed;
        ASSERT_TRUE(ReadAuthoredSystemTable(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), name, seed).isEmpty());
        const DataSet *served = cache::systemDataCache().systemDataSet(name);
        ASSERT_NE(served, nullptr) << name.toStdString();
        ASSERT_EQ(seed.rowCount(), served->rowCount()) << name.toStdString();
        for (int c = 0; c < seed.fieldCount(); ++c) {
            // Columns are looked up by name, so the served table only needs to contain the seed's
            // columns, in any order.
            const int sc = served->fieldIndex(seed.field(c).name);
            ASSERT_GE(sc, 0) << seed.field(c).name.toStdString();
            for (int r = 0; r < seed.rowCount(); ++r) {
                const QString a = seed.isNull(r, c) ? QString() : seed.displayText(r, c);
                const QString b = served->isNull(r, sc) ? QString() : served->displayText(r, sc);
                ASSERT_EQ(a, b) << name.toStdString() << " row " << r << " " << seed.field(c).name.toStdString();
            }
        }
    }
}

TEST_F(SeedTest, AFailedLoginKeepsTheTabsOfTheLastRun)
{
    const QString ini = LocalFolders::instance().recentLogModuleValueIni();
    // The recent-module file is given a known value before a login with a wrong account-set
    // password.
    WriteIniText(ini, QStringLiteral("RecentModule"), QStringLiteral("LastVisibleModuleNoList"), QStringLiteral("10002"));
    loginPresets().serverAddress = QStringLiteral("127.0.0.1");
    loginPresets().portNo = port;
    loginPresets().accountSet = QStringLiteral("demo");
    loginPresets().accountSetPassword = QStringLiteral("wrong");
    // StartStep fails, the exit code becomes 1 and the last message is the login-failed text.
    EXPECT_FALSE(newMainWindow()->StartStep());
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(messages.last(), QStringLiteral("登陆失败，系统将退出。"));
    main->close();
    delete main.data();
    // The shut-down after the failed login leaves the last run's list of visible modules as it
    // was.
    EXPECT_EQ(ReadIniText(ini, QStringLiteral("RecentModule"), QStringLiteral("LastVisibleModuleNoList")), QStringLiteral("10002"));
}

}
}
