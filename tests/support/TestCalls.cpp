/*
 * Builds calls the way the catalogue lays them out, so tests pass only a method's own arguments.
 * callMethod() puts the interface version first and the session code second when the method
 * declares them. replyParam() turns a parameter name into its catalogue index in the reply.
 * openSession() and createAccountSet() add fixed extra arguments for two account methods.
 */
#include "support/TestCalls.h"

#include <stdexcept>

namespace tessaro::test {

using protocol::Value;

protocol::CallOutcome callMethod(protocol::RpcTransport &transport, const char *name, std::vector<Value> args,
                                 std::int64_t code, int version)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
    // An unknown name throws std::invalid_argument, and nothing is sent.
    if (!m)
        throw std::invalid_argument(std::string("no such method ") + name);
    std::vector<Value> params;
    if (m->hasVersion())
        params.push_back(Value::fromInteger(version));
    if (m->hasCode())
        params.push_back(Value::fromInt64(code));
    for (auto &a : args)
        params.push_back(std::move(a));
    return transport.call(*m, params);
}

Value replyParam(const char *method, const protocol::CallOutcome &outcome, const char *param)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(method));
    const int i = m ? m->indexOf(QString::fromLatin1(param)) : -1;
    // An unknown method, an unknown parameter name or a reply too short for the index gives a
    // default-constructed Value instead of failing.
    if (i < 0 || size_t(i) >= outcome.reply.params.size())
        return Value();
    return outcome.reply.params[size_t(i)];
}

std::int64_t openSession(protocol::RpcTransport &transport, const QString &name, const QString &password,
                         QString *refusal)
{
    auto out = callMethod(transport, "ServerCheckDatabase",
                          {Value::fromString(name), Value::fromString(password), Value::fromInt64(0),
                           Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                           Value::fromBoolean(false), Value::fromBoolean(false)});
    // A transport failure returns 0 and its message. Otherwise `refusal` gets the server's result
    // text, which the call-tool test shows empty for an accepted login.
    if (!out.ok()) {
        if (refusal)
            *refusal = out.message;
        return 0;
    }
    if (refusal)
        *refusal = out.reply.result.toString();
    return replyParam("ServerCheckDatabase", out, "intUserDatabaseCode").toInt64();
}

QString createAccountSet(protocol::RpcTransport &transport, const QString &name, const QString &password,
                         const QString &company)
{
    auto out = callMethod(transport, "ServerCreateUserDatabase",
                          {Value::fromString(name), Value::fromString(password), Value::fromString(company),
                           Value::fromString(QStringLiteral("13800000000")), Value::fromString(QStringLiteral("朋友介绍")),
                           Value::fromBoolean(true), Value::fromBoolean(true), Value::fromBoolean(false)});
    if (!out.ok())
        return QStringLiteral("call failed: ") + out.message;
    return out.reply.result.toString();
}

}
