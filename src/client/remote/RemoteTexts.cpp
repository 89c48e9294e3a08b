/*
 * Builds the user-facing messages of the server-call layer. Each Chinese piece is translated on
 * its own through a replaceable hook, and lines are joined with the line break configured at
 * login, or CRLF when none is set.
 */
#include "client/remote/RemoteTexts.h"

#include "client/app/LoginState.h"

namespace tessaro::remote {

namespace {

// A function-local static, so the hook exists before any caller sets one; it starts empty, and
// translated() treats an empty hook as the identity.
TranslateHook &hookStorage()
{
    static TranslateHook hook;
    return hook;
}

QString t(const char *chinese)
{
    return translated(QString::fromUtf8(chinese));
}

}

void setTranslateHook(TranslateHook hook)
{
    hookStorage() = std::move(hook);
}

QString translated(const QString &chinese)
{
    const TranslateHook &hook = hookStorage();
    return hook ? hook(chinese) : chinese;
}

QString lineBreak()
{
    // An empty configured line break, as before the login fills it in, falls back to CRLF.
    const QString &configured = loginState().LineBreak;
    return configured.isEmpty() ? QStringLiteral("\r\n") : configured;
}

QString cannotConnectText()
{
    return t("无法连接到服务器。");
}

QString composeConnectionErrorText()
{
    return cannotConnectText() + lineBreak() + t("如果您的设备无法连接网络，请向网络管理员寻求帮助。") + lineBreak()
        + t("如果您的设备可以正常连接网络，则可能是服务器出现了异常，请与软件提供商联系。");
}

QString composeConnectionFailure(const QString &connectionErrorText, const QString &reason)
{
    // With no prepared text the reason is returned alone, so the message does not start with a
    // stray line break.
    if (connectionErrorText.isEmpty())
        return reason;
    return connectionErrorText + lineBreak() + reason;
}

QString composeVersionMismatch(int serverVersion, int clientVersion)
{
    const QString br = lineBreak();
    return t("服务器已经升级。") + br + t("服务器") + u'[' + t("版本号") + QStringLiteral("]: ")
        + QString::number(serverVersion) + br + t("您的") + u'[' + t("版本号") + QStringLiteral("]: ")
        + QString::number(clientVersion) + br + t("请重新登陆。");
}

QString composePartnerUnreachable(const QString &host, int port)
{
    return cannotConnectText() + lineBreak() + t("服务器地址") + t("：") + host + t("端口号") + t("：")
        + QString::number(port);
}

}
