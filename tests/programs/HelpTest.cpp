// The three programs start and describe themselves.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// One program under test: its name labels the test instance, path is the executable, and
// mustMention is text its help must contain.
struct ProgramCase
{
    const char *name;
    const char *path;
    const char *mustMention;
};

class HelpTest : public ::testing::TestWithParam<ProgramCase>
{
};

// The offscreen Qt platform lets the program start without a display.
TEST_P(HelpTest, PrintsHelpAndSucceeds)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(GetParam().path), {QStringLiteral("--help")});
    // The process gets 30 seconds, so a hang fails the test.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QString::fromUtf8(GetParam().mustMention))) << out.toStdString();
}

// The lambda names each instance after its program, for example
// Programs/HelpTest.PrintsHelpAndSucceeds/server.
INSTANTIATE_TEST_SUITE_P(Programs, HelpTest,
                         ::testing::Values(ProgramCase{"server", TESSARO_SERVER_BIN, "--port"},
                                           ProgramCase{"call", TESSARO_CALL_BIN, "method"},
                                           ProgramCase{"client", TESSARO_CLIENT_BIN, "--server"}),
                         [](const auto &info) { return std::string(info.param.name); });

}
