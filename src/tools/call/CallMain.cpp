/*
 * Runs one server method from the command line and maps the outcome to an exit code. callMain
 * parses the options, finds the method in the catalogue and converts its arguments before any
 * connection is made. For session methods, login opens a session with ServerCheckDatabase,
 * optionally logs an employee in, and yields the session code. withLeading prepends the version
 * and code to the own values, and perform makes the call and checks the reply. The session is then
 * logged out and the reply is printed as text or JSON.
 */
#include "tools/call/CallMain.h"

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "core/util/PasswordInput.h"
#include "tessaro/version.h"
#include "tools/call/Arguments.h"
#include "tools/call/Output.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace tessaro::call {

using protocol::CallOutcome;
using protocol::MethodInfo;
using protocol::Value;

namespace {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;       // refused by the server, connection failed, login refused
constexpr int ExitUsage = 2;        // bad command line
constexpr int ExitResultFailed = 3; // the call ran but its result reports a failure

// Function-local statics: each stream is created on first use and shared by every later write.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Builds the full parameter list in wire order: the client version number when the method takes
// one, then the session code when it takes one, then the own values moved in.
std::vector<Value> withLeading(const MethodInfo &m, std::int64_t code, std::vector<Value> own)
{
    std::vector<Value> params;
    if (m.hasVersion())
        params.push_back(Value::fromInteger(ClientVersionNo));
    if (m.hasCode())
        params.push_back(Value::fromInt64(code));
    for (auto &v : own)
        params.push_back(std::move(v));
    return params;
}

// One call; prints the failure and returns false when it did not come back with a reply of our
// interface version.
bool perform(protocol::RpcTransport &rpc, const MethodInfo &m, const std::vector<Value> &params, CallOutcome &outcome)
{
    // Refusal and connection failure are reported separately; the message names the server address
    // only when the server could not be reached.
    outcome = rpc.call(m, params);
    if (outcome.kind == CallOutcome::Kind::Refused) {
        err() << "tessaro-call: " << m.name << " refused: " << outcome.message << "\n";
        return false;
    }
    if (outcome.kind == CallOutcome::Kind::ConnectionFailed) {
        err() << "tessaro-call: cannot reach the server " << rpc.host() << ":" << rpc.port() << " (" << outcome.message << ")\n";
        return false;
    }
    // For a versioned method the first in/out parameter carries the server's interface version. A
    // mismatch counts as a failed call even though a reply came back.
    if (m.hasVersion() && outcome.reply.params[0].toInteger() != ClientVersionNo) {
        err() << "tessaro-call: the server speaks interface version " << outcome.reply.params[0].toInteger()
              << ", this program " << ClientVersionNo << "\n";
        return false;
    }
    return true;
}

std::optional<QString> password(const QCommandLineParser &p, const char *option, const char *prompt)
{
    QString error;
    // On failure the reason readPassword gives is printed and nullopt is passed on.
    auto pw = readPassword(p.value(QString::fromLatin1(option)), QString::fromLatin1(prompt), false, &error);
    if (!pw)
        err() << "tessaro-call: " << error << "\n";
    return pw;
}

// Opens a session (and logs an employee in when asked); 0 on failure, after printing why.
std::int64_t login(protocol::RpcTransport &rpc, const QCommandLineParser &p)
{
    // Session methods cannot run without an account set, so a missing one is reported before any
    // password is read.
    if (!p.isSet(QStringLiteral("account-set"))) {
        err() << "tessaro-call: this method needs a session: give --account-set NAME and --password-file FILE\n";
        return 0;
    }
    auto pw = password(p, "password-file", "Account-set password: ");
    if (!pw)
        return 0;
    const MethodInfo &check = *protocol::findMethod(u"ServerCheckDatabase");
    CallOutcome o;
    // ServerCheckDatabase gets the account-set name and password, then fixed zero, empty and false
    // values for its remaining own parameters. Its leading code is 0 because no session exists
    // yet.
    if (!perform(rpc, check,
                 withLeading(check, 0,
                             {Value::fromString(p.value(QStringLiteral("account-set"))), Value::fromString(*pw),
                              Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()),
                              Value::fromBoolean(false), Value::fromBoolean(false), Value::fromBoolean(false)}),
                 o))
        return 0;
    // A non-empty result text is the server's reason for refusing the account set.
    if (!o.reply.result.toString().isEmpty()) {
        err() << "tessaro-call: " << o.reply.result.toString() << "\n";
        return 0;
    }
    // The session code is read from the reply's parameters by name, not by position.
    const std::int64_t code = o.reply.params[size_t(check.indexOf(u"intUserDatabaseCode"))].toInt64();
    // The employee login is optional and uses the code just obtained; a non-zero hint code in its
    // result means the login was refused.
    if (p.isSet(QStringLiteral("employee"))) {
        bool ok = false;
        const int employeeNo = p.value(QStringLiteral("employee")).toInt(&ok);
        if (!ok) {
            err() << "tessaro-call: --employee takes the employee number\n";
            return 0;
        }
        auto epw = password(p, "employee-password-file", "Employee password: ");
        if (!epw)
            return 0;
        const MethodInfo &emp = *protocol::findMethod(u"InterfaceEmployeeLogin");
        if (!perform(rpc, emp, withLeading(emp, code, {Value::fromInteger(employeeNo), Value::fromString(*epw)}), o))
            return 0;
        if (o.reply.result.toInteger() != 0) {
            err() << "tessaro-call: employee login refused (hint code " << o.reply.result.toInteger() << ")\n";
            return 0;
        }
    }
    // 0 also serves as the failure value, so callMain treats a zero code as a failed login.
    return code;
}

bool resultReportsFailure(const MethodInfo &m, const Value &result)
{
    // A method flagged ResultIsHintCode fails on any non-zero integer result, and a method whose
    // failure value is a text fails on a non-empty string. Any other method's result never counts
    // as a failure.
    if (m.has(protocol::MethodFlag::ResultIsHintCode))
        return result.toInteger() != 0;
    if (m.failure == protocol::FailureValue::FailureText)
        return !result.toString().isEmpty();
    return false;
}

void listMethods()
{
    // group starts at 0, and a heading is printed whenever a method's group differs from the
    // previous method's.
    int group = 0;
    for (const MethodInfo &m : protocol::allMethods()) {
        if (m.group != group) {
            group = m.group;
            out() << "\n" << group << ". " << protocol::groupHeading(group) << "\n";
        }
        // [session] marks methods that need --account-set.
        out() << "  " << m.name << (m.hasCode() ? "  [session]" : "") << "\n      " << describeParameters(m)
              << "  -> " << protocol::wireTypeName(m.result) << "\n";
    }
}

}

int callMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaro-call"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Calls one method of a Tessaro server by name with typed arguments and prints the in/out values, "
        "the result and any data packets.\n"
        "Arguments are the method's own parameters in catalogue order (see --list); trailing in/out "
        "parameters may be left out. Packets are \"null\" or \"@FILE\".\n"
        "Exit codes: 0 success, 1 refused or failed call, 2 bad command line, 3 the result reports a failure."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Server host (default 127.0.0.1)."), QStringLiteral("host"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Server port (default 605)."), QStringLiteral("port"),
                      QStringLiteral("605")});
    parser.addOption({QStringLiteral("tls"), QStringLiteral("Use https.")});
    parser.addOption({QStringLiteral("account-set"), QStringLiteral("Account set to open for session methods."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("Account-set password: first line of FILE, - for standard input; asked on the terminal otherwise."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("employee"), QStringLiteral("Log this employee number in after opening the session."),
                      QStringLiteral("number")});
    parser.addOption({QStringLiteral("employee-password-file"), QStringLiteral("Employee password file (- for standard input)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the reply as JSON.")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List every method with its parameters.")});
    parser.addPositionalArgument(QStringLiteral("method"), QStringLiteral("Server method name."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("Arguments in catalogue order."),
                                 QStringLiteral("[args...]"));
    parser.process(app);

    // --list is answered before the method name is looked at, so it works without one.
    if (parser.isSet(QStringLiteral("list"))) {
        listMethods();
        return ExitOk;
    }
    // The first positional argument is the method; takeFirst leaves only its arguments in args.
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err() << "tessaro-call: name a method (see --list)\n";
        return ExitUsage;
    }
    const MethodInfo *method = protocol::findMethod(args.takeFirst());
    if (!method) {
        err() << "tessaro-call: no method of that name (see --list)\n";
        return ExitUsage;
    }
    QString error;
    // Arguments are checked before connecting, so a bad command line exits with 2 without
    // contacting the server.
    auto own = parseArguments(*method, args, &error);
    if (!own) {
        err() << "tessaro-call: " << error << "\n";
        return ExitUsage;
    }
    bool portOk = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&portOk);
    // The port must parse as a whole number from 1 to 65535; anything else is a usage error.
    if (!portOk || port <= 0 || port > 65535) {
        err() << "tessaro-call: --port must be a number from 1 to 65535\n";
        return ExitUsage;
    }
    protocol::TransportOptions options;
    options.tls = parser.isSet(QStringLiteral("tls"));
    protocol::RpcTransport rpc(parser.value(QStringLiteral("host")), port, options);

    std::int64_t code = 0;
    // Only methods that take a session code log in; all others run with code 0.
    if (method->hasCode()) {
        code = login(rpc, parser);
        if (code == 0)
            return ExitFailed;
    }
    CallOutcome outcome;
    const bool performed = perform(rpc, *method, withLeading(*method, code, std::move(*own)), outcome);
    // The session opened for this one call ends with it.
    if (code != 0 && method->name != QLatin1StringView("InterfaceLogout")) {
        const MethodInfo &logout = *protocol::findMethod(u"InterfaceLogout");
        rpc.call(logout, withLeading(logout, code, {}));
    }
    if (!performed)
        return ExitFailed;
    if (parser.isSet(QStringLiteral("json")))
        out() << formatReplyJson(*method, outcome.reply);
    else
        out() << formatReplyText(*method, outcome.reply);
    out().flush();
    // The reply is printed before the exit code is chosen, so a call whose result reports a
    // failure still shows its values and then exits with 3.
    return resultReportsFailure(*method, outcome.reply.result) ? ExitResultFailed : ExitOk;
}

}
