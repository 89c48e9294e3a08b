// tessaro-call against a real server, and its argument parsing.
#include "core/data/Currency.h"
#include "core/protocol/MethodCatalogue.h"
#include "support/RequiredModuleCodes.h"
#include "support/ServerProcess.h"
#include "tools/call/Arguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace tessaro;
using protocol::WireType;

namespace {

// Exit code and both output streams of one tessaro-call run; exitCode is -1 when the process
// crashed.
struct CallRun
{
    int exitCode;
    QString out;
    QString err;
};

// stdin is written and closed at once, so a tool reading its password from `-` sees end of input
// after it. Waits at most 10 s to start and 60 s to finish.
CallRun runCall(const QStringList &args, const QByteArray &stdinText = {})
{
    QProcess p;
    p.start(QStringLiteral(TESSARO_CALL_BIN), args);
    p.waitForStarted(10000);
    p.write(stdinText);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(CallArgumentsTest, ValuesAreReadByTheirCatalogueType)
{
    struct Case
    {
        WireType type;
        const char *text;
        bool ok;
    };
    // 2147483648 is one past the 32-bit maximum and 9223372036854775807 is the 64-bit maximum.
    // 2024-02-29 exists and 2024-02-30 does not, and a currency with a thousands separator is
    // rejected.
    const Case cases[] = {
        {WireType::Integer, "42", true},         {WireType::Integer, "-7", true},
        {WireType::Integer, "2147483648", false}, {WireType::Integer, "12x", false},
        {WireType::Int64, "9223372036854775807", true}, {WireType::Int64, "", false},
        {WireType::Boolean, "TRUE", true},       {WireType::Boolean, "0", true},
        {WireType::Boolean, "maybe", false},     {WireType::String, "红色 T恤", true},
        {WireType::DateTime, "2024-02-29", true}, {WireType::DateTime, "2024-02-30", false},
        {WireType::DateTime, "2024-02-29 13:05:00", true}, {WireType::DateTime, "45000.5", true},
        {WireType::Currency, "-12.3456", true},  {WireType::Currency, "1,000", false},
        {WireType::Packet, "null", true},        {WireType::Packet, "raw", false},
        {WireType::Packet, "@/no/such/file", false},
    };
    for (const Case &c : cases) {
        QString error;
        auto v = call::parseArgument(c.type, QString::fromUtf8(c.text), &error);
        // A value and an error message never come together: exactly one of the two is set.
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text;
    }
    QString error;
    // -12.3456 is kept as the raw integer -123456, that is four decimal places scaled by 10000.
    EXPECT_EQ(call::parseArgument(WireType::Currency, QStringLiteral("-12.3456"), &error)->toCurrency(),
              Currency::fromRaw(-123456));
}

TEST(CallArgumentsTest, CountsAreCheckedAndTrailingInOutMayBeLeftOut)
{
    const auto *sync = protocol::findMethod(u"InterfaceSyncModuleTable");
    ASSERT_NE(sync, nullptr);
    QString error;
    auto all = call::parseArguments(*sync, {QStringLiteral("12"), QStringLiteral("20240101 00:00:00"), QStringLiteral("0")}, &error);
    ASSERT_TRUE(all) << error.toStdString();
    // Leaving out the last argument still gives a full-length list, so that trailing parameter is
    // filled in.
    auto fewer = call::parseArguments(*sync, {QStringLiteral("12"), QStringLiteral("20240101 00:00:00")}, &error);
    ASSERT_TRUE(fewer) << error.toStdString();
    EXPECT_EQ(fewer->size(), all->size());
    // Only the trailing argument may be left out; with just one argument the error names
    // strEditDate.
    EXPECT_FALSE(call::parseArguments(*sync, {QStringLiteral("12")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("strEditDate")));
    // A bad value is reported under its parameter's name, here the first one.
    EXPECT_FALSE(call::parseArguments(*sync, {QStringLiteral("x"), QStringLiteral("d")}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("intModuleNo")));
}

TEST(CallToolTest, CallsARealServer)
{
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // Prefix for each run, so the tool talks to this server's port.
    const QStringList at{QStringLiteral("--port"), QString::number(server.port())};

    CallRun r = runCall(at + QStringList{QStringLiteral("GetVersionNo")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The server reports the same interface version that callMethod sends by default.
    EXPECT_TRUE(r.out.contains(QStringLiteral("result = 653"))) << r.out.toStdString();

    // The empty strings in the fourth and fifth positions show that empty text is accepted as a
    // value.
    const QStringList create{QStringLiteral("ServerCreateUserDatabase"), QStringLiteral("calltest"), QStringLiteral("pw"),
                             QStringLiteral("乙公司"), QString(), QString(), QStringLiteral("true"), QStringLiteral("false"),
                             QStringLiteral("false")};
    r = runCall(at + create);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    r = runCall(at + create);
    EXPECT_EQ(r.exitCode, 3) << "a second creation reports the refusal text";
    EXPECT_TRUE(r.out.contains(QStringLiteral("已经存在")));

    // --json prints the reply as an object with a result and a params map keyed by parameter name.
    // An empty result means the login was accepted, and strDataAccountUserName echoes the company
    // given at creation.
    r = runCall(at + QStringList{QStringLiteral("--json"), QStringLiteral("ServerCheckDatabase"), QStringLiteral("calltest"),
                                 QStringLiteral("pw")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("result")).toString(), QString());
    EXPECT_EQ(json.value(QStringLiteral("params")).toObject().value(QStringLiteral("strDataAccountUserName")).toString(),
              QStringLiteral("乙公司"));

    // Session methods log in first; without an account set they do not run at all.
    r = runCall(at + QStringList{QStringLiteral("InterfaceGetStatementOfFinancialPosition"), QStringLiteral("2024-01-01"),
                                 QStringLiteral("2024-12-31")});
    EXPECT_EQ(r.exitCode, 1);
    // --password-file - reads the password from stdin, here a wrong one.
    r = runCall(at + QStringList{QStringLiteral("--account-set"), QStringLiteral("calltest"), QStringLiteral("--password-file"),
                                 QStringLiteral("-"), QStringLiteral("InterfaceGetStatementOfFinancialPosition"),
                                 QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")},
                "wrong\n");
    // Exit code 1 covers a missing login, a wrong password, a refusal and an unreachable server;
    // only the stderr text tells them apart.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("错误"))) << r.err.toStdString();
    r = runCall(at + QStringList{QStringLiteral("--account-set"), QStringLiteral("calltest"), QStringLiteral("--password-file"),
                                 QStringLiteral("-"), QStringLiteral("InterfaceGetStatementOfFinancialPosition"),
                                 QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")},
                "pw\n");
    EXPECT_EQ(r.exitCode, 1) << "not implemented yet is a refusal, never a success";
    EXPECT_TRUE(r.err.contains(QStringLiteral("refused"))) << r.err.toStdString();

    // Usage errors and an unreachable server.
    EXPECT_EQ(runCall(at + QStringList{QStringLiteral("NoSuchMethod")}).exitCode, 2);
    // Exit code 2 marks usage errors: an unknown method, or more arguments than the method takes.
    EXPECT_EQ(runCall(at + QStringList{QStringLiteral("GetVersionNo"), QStringLiteral("extra")}).exitCode, 2);
    // With the server stopped, the next run fails to connect to the known port.
    EXPECT_EQ(server.stop(), 0);
    r = runCall(at + QStringList{QStringLiteral("GetVersionNo")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot reach")));
}

}

namespace {

TEST(CallToolTest, FreshServerListsEveryModule)
{
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // Index 0 with code 0 is asked without logging in, and the result comes back as a table of
    // fields and rows.
    CallRun r = runCall({QStringLiteral("--port"), QString::number(server.port()), QStringLiteral("--json"),
                         QStringLiteral("InterfaceGetSystemDataByIndex"), QStringLiteral("0"), QStringLiteral("0")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("result")).toObject();
    int codeColumn = -1;
    const QJsonArray fields = result.value(QStringLiteral("fields")).toArray();
    // If several fields are named ModuleCode the last one is used; if none is, codeColumn stays -1
    // and the assert fails.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].toObject().value(QStringLiteral("name")).toString() == QLatin1String("ModuleCode"))
            codeColumn = i;
    ASSERT_GE(codeColumn, 0);
    QSet<QString> codes;
    for (const QJsonValue &row : result.value(QStringLiteral("rows")).toArray())
        codes.insert(row.toArray().at(codeColumn).toString());
    // Each code is checked on its own, so a failure names every missing module, not just the
    // first.
    for (const char *code : test::RequiredModuleCodes)
        EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code;
    EXPECT_EQ(server.stop(), 0);
}

}
