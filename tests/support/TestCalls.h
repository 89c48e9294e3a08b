#pragma once

#include "core/protocol/RpcTransport.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro::test {

// Calls `method` with the interface version and (for session methods) `code` filled in front of
// `args`, which are the method's own parameters in catalogue order.
protocol::CallOutcome callMethod(protocol::RpcTransport &transport, const char *method,
                                 std::vector<protocol::Value> args = {}, std::int64_t code = 0,
                                 int version = 653);

// The value of a parameter of a reply by name.
protocol::Value replyParam(const char *method, const protocol::CallOutcome &outcome, const char *param);

// Opens a session: ServerCheckDatabase with name and password; returns the code (0 on refusal).
std::int64_t openSession(protocol::RpcTransport &transport, const QString &name, const QString &password,
                         QString *refusal = nullptr);

// Creates an account set through ServerCreateUserDatabase; returns the server's text.
QString createAccountSet(protocol::RpcTransport &transport, const QString &name, const QString &password,
                         const QString &company = QStringLiteral("测试公司"));

}
