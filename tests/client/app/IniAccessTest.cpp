/*
 * Tests ReadIniText, ReadIniBool and WriteIniText against real files in a temporary folder. Files
 * are set up as raw bytes by writeBytes, and after writes the whole file is compared by readBytes.
 * This pins down the exact layout: byte order mark, CRLF endings, comments, where new keys and
 * sections go, case-insensitive names, and which writes are refused.
 */
#include "client/app/IniAccess.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// A failed ASSERT here returns only from this helper, not from the calling test.
void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives a marker text rather than empty bytes, so a test expecting empty
    // content still fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}

TEST(IniAccess, ReadIniBoolTable)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    // Only yes, 1 and true read as true here. "False " with a trailing space, an empty value and a
    // missing key read as false.
    writeBytes(ini, "[Server]\nA=否\nB=FALSE\nC=0\nD=\nE=yes\nF=1\nG=true\nH=False \n");
    const struct { const char *key; bool expected; } cases[] = {
        {"A", false}, {"B", false}, {"C", false}, {"D", false}, {"Missing", false},
        {"E", true}, {"F", true}, {"G", true}, {"H", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadIniBool(ini, "Server", c.key), c.expected) << c.key;
    EXPECT_FALSE(ReadIniBool(dir.file("none.ini"), "Server", "E"));
}

TEST(IniAccess, MissingFileSectionOrKeyReadsEmpty)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    EXPECT_EQ(ReadIniText(ini, "Server", "PortNo"), "");
    writeBytes(ini, "[Server]\nPortNo=605\n");
    EXPECT_EQ(ReadIniText(ini, "Database", "PortNo"), "");
    EXPECT_EQ(ReadIniText(ini, "Server", "Port"), "");
    // Section and key names match regardless of case.
    EXPECT_EQ(ReadIniText(ini, "server", "PORTNO"), "605");
    EXPECT_EQ(ReadIniText(dir.path(), "Server", "PortNo"), "");  // a folder, not a file
}

TEST(IniAccess, ReadsCrlfFilesWithByteOrderMark)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    // A file with a UTF-8 byte order mark and CRLF endings still reads. Spaces around the '=' and
    // after the value are trimmed.
    writeBytes(ini, "\xEF\xBB\xBF; remembered login choices\r\n[Server]\r\nServerAddress = 192.168.1.5 \r\n"
                    "\r\n[Language]\r\nLanguageFlag=2\r\n");
    EXPECT_EQ(ReadIniText(ini, "Server", "ServerAddress"), "192.168.1.5");
    EXPECT_EQ(ReadIniText(ini, "Language", "LanguageFlag"), "2");
}

TEST(IniAccess, ValuesKeepEqualsSignsSemicolonsQuotesAndChinese)
{
    test::TempDir dir;
    const QString ini = dir.file("RecentLog_ModuleValue.ini");
    // The value holds '=', ';', quotes and Chinese text, and it must come back unchanged: a ';'
    // inside a value does not start a comment.
    const QString value = QStringLiteral("a.Name='x;y' and b=2 ; 备注 \"q\"");
    ASSERT_TRUE(WriteIniText(ini, "1001", "Where", value));
    EXPECT_EQ(ReadIniText(ini, "1001", "Where"), value);
    ASSERT_TRUE(WriteIniText(ini, "RecentModule", "ModuleNoList", "1001,1002,2001"));
    EXPECT_EQ(ReadIniText(ini, "RecentModule", "ModuleNoList"), "1001,1002,2001");
    // A new file is written as UTF-8 with LF endings and no byte order mark, and sections are
    // appended in the order they were first written.
    EXPECT_EQ(readBytes(ini), QStringLiteral("[1001]\nWhere=%1\n[RecentModule]\nModuleNoList=1001,1002,2001\n")
                                  .arg(value).toUtf8());
}

TEST(IniAccess, WritingTheSameValueLeavesTheFileUntouched)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    const QByteArray original = "[Server]\r\nAutoLogin = 1\r\n";
    writeBytes(ini, original);
    // The modification time is moved an hour back, so that any rewrite of the file would show up
    // as a changed time.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(WriteIniText(ini, "SERVER", "autologin", "1"));
    // Differently cased names, and " 1 " against the stored 1, count as the same value: the call
    // succeeds and writes nothing.
    EXPECT_TRUE(WriteIniText(ini, "Server", "AutoLogin", " 1 "));
    EXPECT_EQ(readBytes(ini), original);
    EXPECT_EQ(QFileInfo(ini).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}

TEST(IniAccess, WriteChangesOnlyItsOwnLine)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    writeBytes(ini, "\xEF\xBB\xBF; comment\r\n"
                    "[Server]\r\n"
                    "ServerAddress = old.example ; not a comment\r\n"
                    "PortNo=605\r\n"
                    "\r\n"
                    "[Database]\r\n"
                    "DatabaseName=demo\r\n"
                    "\r\n"
                    "; trailing comment\r\n"
                    "[server]\r\n"
                    "PortNo=999\r\n");
    // Only the first section that matches "[Server]" is changed. The key keeps its own spelling
    // and the " = " around it, but everything after it, " ; not a comment" included, is replaced.
    ASSERT_TRUE(WriteIniText(ini, "server", "serveraddress", "127.0.0.1"));
    // A new key goes at the end of its section, before the blank line, using the file's CRLF
    // ending. A new section is appended at the end of the file.
    ASSERT_TRUE(WriteIniText(ini, "Server", "AutoLogin", "1"));
    ASSERT_TRUE(WriteIniText(ini, "Application", "CompressedFile", ""));
    EXPECT_EQ(readBytes(ini), QByteArray("\xEF\xBB\xBF; comment\r\n"
                                         "[Server]\r\n"
                                         "ServerAddress = 127.0.0.1\r\n"
                                         "PortNo=605\r\n"
                                         "AutoLogin=1\r\n"
                                         "\r\n"
                                         "[Database]\r\n"
                                         "DatabaseName=demo\r\n"
                                         "\r\n"
                                         "; trailing comment\r\n"
                                         "[server]\r\n"
                                         "PortNo=999\r\n"
                                         "[Application]\r\n"
                                         "CompressedFile=\r\n"));
    // The later duplicate "[server]" section is ignored: the first matching section wins.
    EXPECT_EQ(ReadIniText(ini, "Server", "PortNo"), "605");
}

TEST(IniAccess, WriteCreatesAMissingFileAndStoresEmptyValues)
{
    test::TempDir dir;
    // Missing parent folders are created along with the file.
    const QString ini = dir.file("SoftwareData/RecentLog/RecentLog_ModuleFieldValue.ini");
    ASSERT_TRUE(WriteIniText(ini, "Database", "Password", ""));
    EXPECT_EQ(readBytes(ini), "[Database]\nPassword=\n");
    ASSERT_TRUE(WriteIniText(ini, "Database", "DatabaseName", "demo"));
    // Writing an empty value keeps the "Key=" line instead of removing the key.
    ASSERT_TRUE(WriteIniText(ini, "Database", "DatabaseName", ""));
    EXPECT_EQ(readBytes(ini), "[Database]\nPassword=\nDatabaseName=\n");
}

TEST(IniAccess, RefusesWhatWouldBreakTheFile)
{
    test::TempDir dir;
    const QString ini = dir.file("Config.ini");
    writeBytes(ini, "[A]\nK=v\n");
    // Each refused write returns false. Refused are a line break in the value, '=' in the key, an
    // empty key, ']' in the section, a key starting with ';', and a folder as the path. The file
    // must still be byte-for-byte unchanged afterwards.
    EXPECT_FALSE(WriteIniText(ini, "A", "K", "two\nlines"));
    EXPECT_FALSE(WriteIniText(ini, "A", "K=2", "v"));
    EXPECT_FALSE(WriteIniText(ini, "A", "", "v"));
    EXPECT_FALSE(WriteIniText(ini, "A]", "K", "v"));
    EXPECT_FALSE(WriteIniText(ini, "A", ";K", "v"));
    EXPECT_FALSE(WriteIniText(dir.path(), "A", "K", "v"));  // a folder, not a file
    EXPECT_EQ(readBytes(ini), "[A]\nK=v\n");
}
