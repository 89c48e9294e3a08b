#pragma once

#include "client/remote/HintTable.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/RemoteTexts.h"
#include "client/remote/ServerConnection.h"
#include "client/app/LoginState.h"

#include <QStringList>

#include <ostream>

// Readable test output for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::test {

// Captures what the wrappers show.
class CapturedMessages : public remote::RemoteMessages
{
public:
    void showError(const QString &text) override { errors.append(text); }
    void showHint(const QString &text) override { hints.append(text); }
    void requestTermination() override { ++terminations; }
    void clear()
    {
        errors.clear();
        hints.clear();
        terminations = 0;
    }

    QStringList errors;
    QStringList hints;
    int terminations = 0;
};

// A small hint table as the system data will hold it.
inline constexpr int TestNetworkErrorCode = 90;
inline constexpr int TestEditByOthersCode = 7;

inline QList<remote::HintRow> testHintRows()
{
    return {
        {TestNetworkErrorCode, QStringLiteral("NetworkConnectionError"), QStringLiteral("网络连接失败，数据没有保存。")},
        {TestEditByOthersCode, QStringLiteral("SaveHint_EditByOthers"), QStringLiteral("数据已被其他人修改，请刷新后再保存。")},
        {12, QStringLiteral("SaveHint_UseByAnotherRecord"), QStringLiteral("数据已被其他记录使用。")},
    };
}

// Puts the process-wide connection, login state, hint table and translation back to the start
// of a run, with the messages captured and the own server at host:port.
inline void resetRemoteState(CapturedMessages &messages, const QString &host, int port)
{
    remote::clientDataConnection().reset();
    remote::clientDataConnection().setMessages(&messages);
    remote::setTranslateHook({});
    loginState() = LoginState{};
    loginState().ServerHostName = host;
    loginState().ServerPortNo = port;
    remote::clientDataConnection().setServer(host, port);
    remote::hintTable().fill(testHintRows(), QStringLiteral("界面提示"));
}

}
