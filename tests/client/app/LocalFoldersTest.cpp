/*
 * Tests LocalFolders: the TessaroSystem layout under a base folder, the folders each start
 * creates, the fixed file paths, and how the base folder is chosen. Folder paths end in '/', file
 * paths do not.
 */
#include "client/app/LocalFolders.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessaro;

TEST(LocalFolders, FirstStartOnAnEmptyFolder)
{
    test::TempDir dir;
    const LocalFolders folders(dir.path());
    const QString root = dir.path() + "/TessaroSystem/";

    QStringList created;
    // Each folder actually made is reported, root first. Neither Config.ini nor the RecentLog
    // folder exists after the first start.
    ASSERT_TRUE(folders.createStartFolders(&created));
    EXPECT_EQ(created, QStringList({root, root + "SystemData/", root + "SoftwareData/", root + "DataBackup/",
                                    root + "PrintingTemplate/", root + "ExportingTemplate/"}));
    EXPECT_FALSE(QFileInfo::exists(root + "SoftwareData/RecentLog"));
    EXPECT_FALSE(QFileInfo::exists(folders.configIni()));
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 5);

    // At login; a second start creates nothing.
    created.clear();
    ASSERT_TRUE(folders.createRecentLogFolders(&created));
    EXPECT_EQ(created, QStringList({root + "SoftwareData/RecentLog/", root + "SoftwareData/RecentLog/RecentSelectedTime/"}));
    created.clear();
    ASSERT_TRUE(folders.createStartFolders(&created));
    EXPECT_TRUE(created.isEmpty());
}

TEST(LocalFolders, FixedFileNames)
{
    // The base path is cleaned before use: "/opt/tessaro/../tessaro" becomes "/opt/tessaro".
    const LocalFolders folders("/opt/tessaro/../tessaro");
    const QString root = "/opt/tessaro/TessaroSystem/";
    EXPECT_EQ(folders.dataRoot(), root);
    EXPECT_EQ(folders.configIni(), root + "SoftwareData/Config.ini");
    EXPECT_EQ(folders.userParametersIni(), root + "SoftwareData/UserParameters.ini");
    EXPECT_EQ(folders.userDefinedParameterFile(), root + "SoftwareData/frmModuleField.UserDefinedParameter");
    EXPECT_EQ(folders.systemDataConfigIni(), root + "SystemData/SystemDataConfig.ini");
    EXPECT_EQ(folders.recentLogModuleValueIni(), root + "SoftwareData/RecentLog/RecentLog_ModuleValue.ini");
    EXPECT_EQ(folders.recentLogModuleFieldValueIni(), root + "SoftwareData/RecentLog/RecentLog_ModuleFieldValue.ini");
    EXPECT_EQ(folders.recentSelectedTimeFolder(), root + "SoftwareData/RecentLog/RecentSelectedTime/");
}

TEST(LocalFolders, BaseFolderFallsBackWhenTheApplicationFolderIsUnusable)
{
    test::TempDir dir;
    // An existing folder is kept as the base, and a missing one gives way to the fallback.
    EXPECT_EQ(LocalFolders::chooseBaseFolder(dir.path(), "/fallback"), dir.path());
    EXPECT_EQ(LocalFolders::chooseBaseFolder(dir.file("missing"), "/fallback"), "/fallback");
    // A file named like the data root makes the folder unusable too.
    QFile blocker(dir.file("TessaroSystem"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(LocalFolders::chooseBaseFolder(dir.path(), "/fallback"), "/fallback");

    // The instance is shared by the whole process, so it is set back to the default base for later
    // tests.
    LocalFolders::setInstanceBaseFolder(dir.path());
    EXPECT_EQ(LocalFolders::instance().dataRoot(), dir.path() + "/TessaroSystem/");
    LocalFolders::setInstanceBaseFolder(LocalFolders::defaultBaseFolder());
}
