#pragma once

#include <QString>

#include <functional>

namespace tessaro::remote {

// Every message of the server-call layer is put together from Chinese pieces, each translated
// on its own through this hook; names are set in corner brackets. The hook is the identity
// until the program installs the translation of the phrase table.
using TranslateHook = std::function<QString(const QString &)>;

void setTranslateHook(TranslateHook hook);
// The piece in the current language.
QString translated(const QString &chinese);

// The line break joining the lines of a message ("\r\n").
QString lineBreak();

// The prepared connection-failure text, three translated lines.
QString composeConnectionErrorText();
// The error after two failed attempts: the prepared text, a line break and the technical reason.
// Before the prepared text exists (it is built after the employee login) the reason alone.
QString composeConnectionFailure(const QString &connectionErrorText, const QString &reason);
// The error of a server that runs another interface version.
QString composeVersionMismatch(int serverVersion, int clientVersion);
// The error of a partner server that cannot be reached.
QString composePartnerUnreachable(const QString &host, int port);
// "无法连接到服务器。", the first line of the connection texts.
QString cannotConnectText();

}
