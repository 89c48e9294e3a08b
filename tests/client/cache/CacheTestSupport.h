#pragma once

// A real server behind a fault proxy, a local data folder and the process-wide client state
// pointed at them, for the cache and library tests.

#include "client/remote/HintTable.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/RemoteTexts.h"
#include "client/remote/ServerConnection.h"
#include "client/windows/base/TranslateText.h"
#include "core/protocol/RpcTransport.h"
#include "client/app/LoginState.h"
#include "support/FaultProxy.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace tessaro::test {

class CapturedCacheMessages : public remote::RemoteMessages
{
public:
    void showError(const QString &text) override { errors.append(text); }
    void showHint(const QString &text) override { hints.append(text); }
    void requestTermination() override { ++terminations; }
    QStringList errors;
    QStringList hints;
    int terminations = 0;
};

// A copy of the authored system data that a test may change; returns its folder.
inline QString copySystemData(const QTemporaryDir &dir)
{
    const QString source = QStringLiteral(TESSARO_SOURCE_DIR "/systemdata");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = dir.filePath(QStringLiteral("sd/") + QDir(source).relativeFilePath(f));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
    return dir.filePath(QStringLiteral("sd"));
}

// Replaces a text in a file; false when it was not there.
inline bool replaceInFile(const QString &file, const QString &from, const QString &to)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    if (!text.contains(from))
        return false;
    text.replace(from, to);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

inline QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CacheFixtureBase
{
public:
    ~CacheFixtureBase()
    {
        remote::clientDataConnection().reset();
        setTranslateTextHook({});
        remote::hintTable().clear();
        loginState() = LoginState{};
    }

    // Starts the server (again) with the system-data copy and settings; the proxy in front.
    bool startServer(const QStringList &extra = {})
    {
        QStringList args{QStringLiteral("--system-data"), systemData};
        args << extra;
        if (!server.start(args))
            return false;
        if (!proxy) {
            proxy = std::make_unique<FaultProxy>(QStringLiteral("127.0.0.1"), server.port());
            if (!proxy->start())
                return false;
        }
        pointClient();
        return true;
    }

    void pointClient()
    {
        remote::clientDataConnection().reset();
        remote::clientDataConnection().setMessages(&messages);
        remote::setTranslateHook({});
        remote::hintTable().clear();
        const qint64 code = loginState().UserDatabaseCode;
        loginState() = LoginState{};
        loginState().UserDatabaseCode = code;
        loginState().ServerHostName = QStringLiteral("127.0.0.1");
        loginState().ServerPortNo = proxy->port();
        remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), proxy->port());
    }

    // Creates an account set and opens a session for the client's calls. The account set's
    // password "pw" is also its administrator's (employee 1) first password.
    bool openAccountSet(const QString &name)
    {
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        if (!createAccountSet(rpc, name, QStringLiteral("pw")).isEmpty())
            return false;
        const qint64 code = openSession(rpc, name, QStringLiteral("pw"));
        loginState().UserDatabaseCode = code;
        // Reads need an employee on the session: the administrator logs in as the login dialog does.
        return code > 0
            && callMethod(rpc, "InterfaceEmployeeLogin", {protocol::Value::fromInteger(1), protocol::Value::fromString(QStringLiteral("pw"))}, code)
                       .reply.result.toInteger()
                   == 0;
    }

    int serverEditCount()
    {
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        return callMethod(rpc, "InterfaceGetSystemDataEditCount").reply.result.toInteger();
    }

    int requestsOf(const char *method) const
    {
        return int(proxy->requests().count(QString::fromLatin1(method)));
    }

    QString cacheFolder() const { return local.path() + QStringLiteral("/SystemData/"); }

    QTemporaryDir sdCopy;
    QString systemData = copySystemData(sdCopy);
    ServerProcess server;
    std::unique_ptr<FaultProxy> proxy;
    TempDir local;
    CapturedCacheMessages messages;
};

}
