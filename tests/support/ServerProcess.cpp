/*
 * Runs the server binary as a child process on a temporary data folder and lets tests reach and
 * inspect it. start() patches the settings file and launches with port 0 the first time. It then
 * reads standard output until a "listening on" line reveals the port, which later starts pass back
 * so restarts keep it. Standard error goes to a file in a second temporary folder; stop() and
 * failed starts copy it into output(). With TESSARO_TEST_ENGINE=postgresql, the constructor
 * creates a database, each settings write points at it, and the destructor drops it.
 */
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <atomic>
#include <utility>

namespace tessaro::test {

namespace {

// Returns -1 when the tool does not start within 10 s, does not finish within 60 s, or crashes.
// Otherwise it returns the exit code and puts stdout and stderr, merged, into `output`.
int runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Points a settings file at this server's PostgreSQL database, unless it names a store itself.
void useDatabase(const QString &settingsFile, const QString &database)
{
    // Empty means SQLite or a failed createdb, and the file is left alone.
    if (database.isEmpty())
        return;
    QSettings s(settingsFile, QSettings::IniFormat);
    // An existing storage/engine key wins, so a store named in a test's own settings is not
    // overwritten.
    if (!s.contains(QStringLiteral("storage/engine"))) {
        s.setValue(QStringLiteral("storage/engine"), QStringLiteral("postgresql"));
        s.setValue(QStringLiteral("storage/connection"), QStringLiteral("dbname=%1").arg(database));
    }
    s.sync();
}

}

bool ServerProcess::usesPostgresql()
{
    return qEnvironmentVariable("TESSARO_TEST_ENGINE") == QLatin1String("postgresql");
}

ServerProcess::ServerProcess()
{
    m_data.setAutoRemove(true);
    if (usesPostgresql()) {
        // The name joins the process id, a counter for servers in this process and a random number
        // below 1000000, for example tessaro_test_4242_0_123456.
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("tessaro_test_%1_%2_%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(counter++)
                                 .arg(QRandomGenerator::global()->generate() % 1000000);
        QString output;
        // On failure m_database stays empty, so useDatabase() writes nothing, and output() carries
        // the tool's message.
        if (runTool(QStringLiteral("createdb"), {QStringLiteral("--encoding=UTF8"), QStringLiteral("--template=template0"), name},
                    &output) == 0)
            m_database = name;
        else
            m_output = QStringLiteral("createdb failed: ") + output;
        useDatabase(m_data.path() + QStringLiteral("/tessaro-server.ini"), m_database);
    }
}

ServerProcess::~ServerProcess()
{
    if (isRunning())
        stop();
    // --force drops the database even if connections remain, and --if-exists avoids an error when
    // it is already gone.
    if (!m_database.isEmpty())
        runTool(QStringLiteral("dropdb"), {QStringLiteral("--force"), QStringLiteral("--if-exists"), m_database});
}

namespace {

// Test servers let clients create account sets (off by default), without the creation limits,
// unless the test's own settings say otherwise.
void allowClientCreation(const QString &settingsFile)
{
    QSettings s(settingsFile, QSettings::IniFormat);
    // Each key is written only when missing, so values a test wrote before start() stay.
    for (const auto &[key, value] : {std::pair{"accounts/allow_client_create", "true"},
                                     std::pair{"accounts/create_per_address_per_hour", "1000000"},
                                     std::pair{"accounts/create_per_day", "1000000"}})
        if (!s.contains(QLatin1String(key)))
            s.setValue(QLatin1String(key), QLatin1String(value));
    s.sync();
}

}

bool ServerProcess::start(const QStringList &extraArgs)
{
    // A --settings value in extraArgs names the file the server will read. A trailing --settings
    // with no value falls back to the default file.
    const qsizetype settingsAt = extraArgs.indexOf(QStringLiteral("--settings"));
    const QString settingsFile = settingsAt >= 0 && settingsAt + 1 < extraArgs.size()
        ? extraArgs[settingsAt + 1]
        : m_data.path() + QStringLiteral("/tessaro-server.ini");
    allowClientCreation(settingsFile);
    useDatabase(settingsFile, m_database);
    // The default file also gets the database, since runCommand passes no --settings.
    useDatabase(m_data.path() + QStringLiteral("/tessaro-server.ini"), m_database);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error goes to a file (outside the data folder): nobody reads the pipe while the server runs, and a chatty
    // server must never block on a full one.
    m_process->setStandardErrorFile(m_logs.path() + QStringLiteral("/server-stderr.log"), QIODevice::Append);
    // m_port is 0 on the first start, so the server picks a port; the port parsed below is stored
    // and passed on later starts.
    QStringList args{QStringLiteral("--data"), m_data.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--log-level"),
                     QStringLiteral("warning")};
    args += extraArgs;
    m_process->start(QStringLiteral(TESSARO_SERVER_BIN), args);
    if (!m_process->waitForStarted(10000))
        return false;
    static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
    QDeadlineTimer deadline(20000);
    QByteArray stdoutText;
    // Polls in 200 ms steps for up to 20 s and stops early once the process has exited. Output is
    // accumulated because the listening line may arrive in pieces.
    while (!deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(200) && m_process->state() != QProcess::Running)
            break;
        stdoutText += m_process->readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(stdoutText));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
    }
    // On failure output() holds everything the server printed, and the process is killed so it
    // does not linger.
    m_output = QString::fromUtf8(stdoutText) + standardError();
    m_process->kill();
    m_process->waitForFinished(5000);
    return false;
}

int ServerProcess::stop()
{
    if (!m_process)
        return -1;
    m_process->terminate();
    // Waits 15 s for a clean exit, then kills. A killed server did not exit normally, so this
    // returns -1.
    if (!m_process->waitForFinished(15000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // The stderr file is opened for appending, so it holds every run of this object, not only the
    // last.
    m_output += standardError();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void ServerProcess::kill()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString ServerProcess::standardError() const
{
    QFile file(m_logs.path() + QStringLiteral("/server-stderr.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool ServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

int ServerProcess::runCommand(const QStringList &args, const QByteArray &stdinText, QString *out, QString *err) const
{
    // Written again before each command, so the command uses the same store as the server.
    useDatabase(m_data.path() + QStringLiteral("/tessaro-server.ini"), m_database);
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(TESSARO_SERVER_BIN), QStringList{QStringLiteral("--data"), m_data.path()} + args);
    p.waitForStarted(10000);
    p.write(stdinText);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}
