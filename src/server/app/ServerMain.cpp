/*
 * Runs the server executable: parses the command line, lays the options over the settings file,
 * chooses the storage engine, prepares the shared context and then dispatches to one command. Each
 * command helper returns the process exit code. 0 means success and 1 means a failure. 2 means
 * wrong usage or an unknown account set, and verify also returns 1 when it finds differences.
 * serve locks the data folder and keeps the stop signals for one watcher thread. It then runs the
 * HTTP server until a signal arrives or the server stops by itself.
 */
#include "server/app/ServerMain.h"

#include "server/app/Log.h"
#include "core/util/PasswordInput.h"
#include "server/app/MoveAccountSet.h"
#include "server/app/ServerContext.h"
#include "server/audit/AuditVerifier.h"
#include "server/demo/DemoCommand.h"
#include "server/rpc/HttpServer.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/Database.h"
#include "tessaro/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tessaro::server {

namespace {

// One stderr stream, created on first use and shared by every command.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// One server per data folder: a second one would split the sessions' throttles and caches.
// The lock lives as long as the process.
bool lockDataFolder(const QString &dataDir)
{
    // The descriptor is never closed, so the flock holds until the process exits. LOCK_NB makes a
    // second server fail at once instead of waiting. A file that cannot be opened also gives false
    // and is reported as another running server.
    const QByteArray path = QDir(dataDir).filePath(QStringLiteral("server.lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

int serve(ServerContext &context)
{
    // The lock is taken before anything is bound, so a second server leaves without touching the
    // port.
    if (!lockDataFolder(context.settings().dataDir)) {
        err() << "tessaro-server: another server is running on the data folder " << context.settings().dataDir << "\n";
        return 1;
    }
    // SIGTERM and SIGINT are taken by one watcher thread; every other thread (the workers
    // inherit the mask) keeps them blocked, so a stop is always a clean shutdown.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This must come before any thread exists so that the HTTP workers and the watcher inherit the
    // mask. Otherwise a stop signal could land on a worker and end the process with the default
    // action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket the client already closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    const MethodTable methods = buildMethodTable();
    HttpServer http(context, methods);
    const QString bindError = http.bind();
    if (!bindError.isEmpty()) {
        err() << "tessaro-server: " << bindError << "\n";
        return 1;
    }
    // The bound port is printed rather than the setting, because port 0 lets the system pick one.
    std::printf("listening on %s:%d\n", context.settings().listenAddress.toUtf8().constData(), http.port());
    std::fflush(stdout);

    // The watcher captures a copy of the signal set; sigwait takes the blocked signal from the
    // pending set instead of it being delivered.
    std::thread watcher([&http, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        logEvent(LogLevel::Info, "server.stopping", {{"signal", QString::number(sig)}});
        http.stop();
    });
    // Blocks until http.stop() is called or the server ends on its own.
    http.run();
    // The watcher may still wait when the server stopped on its own: wake it.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    logEvent(LogLevel::Info, "server.stopped");
    return 0;
}

// Exits with 1 for an unreadable password, a missing administrator password or a refusal from
// AccountSets::create.
int createAccountSet(ServerContext &context, const QCommandLineParser &p, const QString &name)
{
    QString error;
    auto password = readPassword(p.value(QStringLiteral("password-file")), QStringLiteral("Password of the new account set: "), true, &error);
    if (!password) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }
    // The administrator (employee 1) gets a password at once: from its own file, asked on a
    // terminal, or else the account set's.
    std::optional<QString> administrator;
    // The administrator password comes from the first source that applies: the option's file, then
    // a terminal prompt when stdin is a terminal, else a copy of the account set's password.
    if (p.isSet(QStringLiteral("administrator-password-file")))
        administrator = readPassword(p.value(QStringLiteral("administrator-password-file")), QString(), false, &error);
    else if (::isatty(STDIN_FILENO))
        administrator = readPassword(QString(), QStringLiteral("Password of the administrator (employee 1): "), true, &error);
    else
        administrator = *password;
    // An empty optional means reading failed, and error holds why; a read that succeeded but is
    // empty gets its own message.
    if (!administrator || administrator->isEmpty()) {
        err() << "tessaro-server: " << (administrator ? QStringLiteral("the administrator needs a password") : error) << "\n";
        return 1;
    }
    NewAccountSet set;
    set.name = name;
    set.password = *password;
    set.administratorPassword = *administrator;
    set.userName = p.value(QStringLiteral("company"));
    set.options.goodsColorEnabled = p.isSet(QStringLiteral("colors"));
    set.options.goodsSizeEnabled = p.isSet(QStringLiteral("sizes"));
    set.options.shelfLifeEnabled = p.isSet(QStringLiteral("shelf-life"));
    // The refusal text is empty on success; any other text is printed and gives exit code 1.
    const QString refusal = context.accountSets().create(set);
    if (!refusal.isEmpty()) {
        err() << "tessaro-server: " << refusal << "\n";
        return 1;
    }
    return 0;
}

int createDemo(ServerContext &context, const QCommandLineParser &p)
{
    // An option that is not given keeps the default of DemoCommandOptions; an unreadable number
    // becomes a value outside the allowed range, so "--goods abc" gives 0.
    demo::DemoCommandOptions options;
    if (p.isSet(QStringLiteral("goods"))) {
        bool ok = false;
        options.goodsCount = p.value(QStringLiteral("goods")).toInt(&ok);
        if (!ok)
            options.goodsCount = 0; // refused with the range
    }
    options.replace = p.isSet(QStringLiteral("replace"));
    if (p.isSet(QStringLiteral("months"))) {
        bool ok = false;
        options.months = p.value(QStringLiteral("months")).toInt(&ok);
        if (!ok)
            options.months = -1; // refused with the range
    }
    QTextStream out(stdout);
    return demo::runDemoCommand(context, options, out, err());
}

// Proves the account set's stock and balances from its audited documents; 1 when a value differs.
int verify(ServerContext &context, const QString &name)
{
    QTextStream out(stdout);
    // Unknown names and verification errors give 2, which keeps them apart from 1 for found
    // differences.
    if (!context.accountSets().names().contains(name)) {
        err() << "tessaro-server: no account set " << name << "\n";
        return 2;
    }
    const AuditVerification v = verifyAccountSet(context, context.folder().accountSetPath(name));
    if (!v.error.isEmpty()) {
        err() << "tessaro-server: " << v.error << "\n";
        return 2;
    }
    // With a field, a note goes in parentheses; without one, it follows a colon. For example,
    // table T, key K, field F, stored "" and derived "5" print "T [K] F: stored (empty), from the
    // documents 5".
    for (const AuditDifference &d : v.differences) {
        out << d.table;
        if (!d.key.isEmpty())
            out << " [" << d.key << "]";
        if (!d.field.isEmpty())
            out << " " << d.field << ": stored " << (d.stored.isEmpty() ? QStringLiteral("(empty)") : d.stored)
                << ", from the documents " << (d.derived.isEmpty() ? QStringLiteral("(empty)") : d.derived);
        if (!d.note.isEmpty())
            out << (d.field.isEmpty() ? ": " : " (") << d.note << (d.field.isEmpty() ? "" : ")");
        out << "\n";
    }
    // The summary line is always printed, with "difference" in the singular only for exactly one.
    out << "account set " << name << ": " << v.documents << " audited documents, " << v.differences.size()
        << (v.differences.size() == 1 ? " difference" : " differences") << "\n";
    return v.differences.isEmpty() ? 0 : 1;
}

// Exits with 1 when the password cannot be read or when resetPassword returns a refusal text.
int setPassword(ServerContext &context, const QCommandLineParser &p, const QString &name)
{
    QString error;
    auto password = readPassword(p.value(QStringLiteral("password-file")), QStringLiteral("New password: "), true, &error);
    if (!password) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }
    error = context.accountSets().resetPassword(name, *password);
    if (!error.isEmpty()) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }
    return 0;
}

}

int serverMain(int argc, char *argv[])
{
    // Every file and folder the server makes is its user's alone.
    ::umask(077);
    // The order that follows matters: logging, settings, command-line overrides, the engine, the
    // context, and only then the command.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaro-server"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tessaro application server: owns the account sets and the system data and answers the "
        "client's server methods over HTTP.\n\n"
        "Commands:\n"
        "  serve (default)                 run the server\n"
        "  create-account-set NAME         create an account set (password from the terminal or --password-file)\n"
        "  set-account-set-password NAME   set the password of an account set\n"
        "  list-account-sets               print the names of the account sets\n"
        "  verify NAME                     prove stock and balances from the audited documents\n"
        "  move-account-set NAME --to postgresql\n"
        "                                  copy an account set into the PostgreSQL database of storage/connection\n"
        "  demo                            create the demo account set \"demo\" (--goods N, --months N, --replace)"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("data"), QStringLiteral("Data folder (system.db and one database per account set)."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("settings"),
                      QStringLiteral("Settings file (ini); default: tessaro-server.ini in the data folder."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("system-data"), QStringLiteral("Folder of the authored system data."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                      QStringLiteral("address")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port (default 605; 0 picks a free port)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("log-level"), QStringLiteral("debug, info, warning or error."),
                      QStringLiteral("level"), QStringLiteral("info")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("Read the password from the first line of this file (- for standard input)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("administrator-password-file"),
                      QStringLiteral("create-account-set: file with the administrator's first password (- for standard input); "
                                     "without it the password is asked on a terminal, or else the account set's is taken."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("Company name of a new account set."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("colors"), QStringLiteral("New account set: goods have colours.")});
    parser.addOption({QStringLiteral("sizes"), QStringLiteral("New account set: goods have sizes.")});
    parser.addOption({QStringLiteral("shelf-life"), QStringLiteral("New account set: goods have a shelf life.")});
    parser.addOption({QStringLiteral("goods"), QStringLiteral("demo: number of goods (default 300)."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("months"), QStringLiteral("demo: months of audited documents up to today (default 3)."),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("replace"), QStringLiteral("demo: rebuild the demo account set when it exists.")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("move-account-set: the engine to move to (postgresql)."), QStringLiteral("engine")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve (default) or an administrator command."),
                                 QStringLiteral("[command] [args...]"));
    parser.process(app);

    const QString level = parser.value(QStringLiteral("log-level"));
    // Any value outside the three named levels, "info" included, falls back to Info.
    setLogThreshold(level == QLatin1String("debug") ? LogLevel::Debug
                    : level == QLatin1String("warning") ? LogLevel::Warning
                    : level == QLatin1String("error") ? LogLevel::Error
                                                      : LogLevel::Info);

    // The settings file is looked up in the folder named by --data, or "data" below the working
    // directory, not in the server/data folder that the file itself may name.
    const QString dataDir = parser.isSet(QStringLiteral("data")) ? parser.value(QStringLiteral("data")) : QStringLiteral("data");
    const QString settingsFile = parser.isSet(QStringLiteral("settings"))
        ? parser.value(QStringLiteral("settings"))
        : QDir(dataDir).filePath(QStringLiteral("tessaro-server.ini"));
    QString error;
    // A missing settings file gives the defaults and no error.
    ServerSettings settings = ServerSettings::load(settingsFile, &error);
    if (!error.isEmpty()) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }
    // Without --data, settings.dataDir keeps what the ini or the defaults gave.
    if (parser.isSet(QStringLiteral("data")))
        settings.dataDir = dataDir;
    if (parser.isSet(QStringLiteral("system-data")))
        settings.systemDataFolder = parser.value(QStringLiteral("system-data"));
    if (parser.isSet(QStringLiteral("listen")))
        settings.listenAddress = parser.value(QStringLiteral("listen"));
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        settings.port = parser.value(QStringLiteral("port")).toInt(&ok);
        // Unlike server/port in the ini, which must be from 1, the command line also accepts 0 so
        // a free port can be picked.
        if (!ok || settings.port < 0 || settings.port > 65535) {
            err() << "tessaro-server: --port must be a number from 0 to 65535\n";
            return 1;
        }
    }

    // The engine must be chosen before the context is prepared, because prepare() asks Database
    // for the engine kind and the dialect.
    EngineChoice engine;
    error = storageChoice(settings, &engine);
    if (error.isEmpty())
        error = Database::chooseEngine(engine);
    if (!error.isEmpty()) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }

    // The context is prepared for every command, even list-account-sets, so the schema upgrades
    // run before any command does its work.
    ServerContext context(settings);
    error = context.prepare();
    if (!error.isEmpty()) {
        err() << "tessaro-server: " << error << "\n";
        return 1;
    }

    const QStringList args = parser.positionalArguments();
    // With no positional argument the command is serve. Each command checks its exact argument
    // count, so extra arguments fall through to exit code 2.
    const QString command = args.value(0, QStringLiteral("serve"));
    try {
        if (command == QLatin1String("serve") && args.size() <= 1)
            return serve(context);
        if (command == QLatin1String("create-account-set") && args.size() == 2)
            return createAccountSet(context, parser, args[1]);
        if (command == QLatin1String("set-account-set-password") && args.size() == 2)
            return setPassword(context, parser, args[1]);
        if (command == QLatin1String("verify") && args.size() == 2)
            return verify(context, args[1]);
        if (command == QLatin1String("move-account-set") && args.size() == 2) {
            // A missing --to reads as an empty value and is refused just like any other engine
            // name.
            if (parser.value(QStringLiteral("to")) != QLatin1String("postgresql")) {
                err() << "tessaro-server: move-account-set needs --to postgresql\n";
                return 2;
            }
            QTextStream out(stdout);
            // The settings file path is passed along because the move can switch storage/engine in
            // that file.
            return moveAccountSet(context, settingsFile, args[1], out, err());
        }
        if (command == QLatin1String("demo") && args.size() == 1)
            return createDemo(context, parser);
        if (command == QLatin1String("list-account-sets") && args.size() == 1) {
            QTextStream out(stdout);
            for (const QString &n : context.accountSets().names())
                out << n << "\n";
            return 0;
        }
    } catch (const std::exception &e) {
        err() << "tessaro-server: " << e.what() << "\n";
        return 1;
    }
    err() << "tessaro-server: unknown command or wrong arguments; see --help\n";
    return 2;
}

}
