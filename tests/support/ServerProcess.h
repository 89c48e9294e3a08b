#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tessaro::test {

// A real tessaro-server on a loopback port with a temporary data folder. The folder lives as
// long as this object, so the server can be stopped and started again on the same data and port.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();

    // Starts the server (port 0 the first time: a free port is chosen; later starts reuse it).
    // Returns false and records the output when it does not come up.
    bool start(const QStringList &extraArgs = {});
    // SIGTERM and wait; returns the exit code.
    int stop();
    void kill();
    bool isRunning() const;

    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString dataDir() const { return m_data.path(); }
    QString output() const { return m_output; }
    // What the server wrote to standard error so far (kept in a file beside the data folder).
    QString standardError() const;

    // The database system the server keeps its data in: PostgreSQL when the environment says
    // TESSARO_TEST_ENGINE=postgresql (a fresh database per ServerProcess, dropped with it), else
    // SQLite files in the data folder.
    static bool usesPostgresql();
    // The PostgreSQL database of this server; empty on SQLite.
    QString postgresqlDatabase() const { return m_database; }

    // Runs an administrator command of the server on the same data folder, feeding `stdinText`.
    // Returns the exit code; `out` receives standard output, `err` standard error.
    int runCommand(const QStringList &args, const QByteArray &stdinText = {}, QString *out = nullptr,
                   QString *err = nullptr) const;

private:
    QTemporaryDir m_data;
    QTemporaryDir m_logs;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_output;
    QString m_database;
};

}
