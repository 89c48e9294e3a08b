#include "server/rpc/Dispatcher.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/WireCodec.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/rpc/MethodTable.h"
#include "server/rpc/ReplyCache.h"
#include "server/rpc/StoredReplies.h"
#include "server/rpc/WriteTransaction.h"
#include "server/storage/ThreadConnections.h"
#include "tessaro/version.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tessaro::server {

using protocol::Value;

namespace {

RpcResponse refuse(int status, const QString &text)
{
    return {status, protocol::encodeError(text)};
}

const QString IdUsedText = QStringLiteral("请求编号已用于另一个请求。");

// Parameters that carry a name or a password: bounded before any method sees them.
bool isCredential(QLatin1StringView name)
{
    return name.contains(QLatin1StringView("Password")) || name.contains(QLatin1StringView("DatabaseName"));
}

// The answer a stored first reply gives to a request sent again.
RpcResponse answerStored(const StoredReplies::Entry &stored, const StoredReplies::Entry &request)
{
    if (stored.employeeNo != request.employeeNo || stored.method != request.method || stored.fingerprint != request.fingerprint)
        return refuse(400, IdUsedText);
    return stored.response;
}

// Runs a request that carries an id once per account set: a request whose first reply is stored
// gets that reply; otherwise it runs, and when it wrote, its id and reply are stored in the
// transaction of its writes. A reply other than 200 is not stored and its writes are undone.
RpcResponse runOnce(ServerContext &server, const MethodTable &methods, const protocol::MethodInfo &method,
                    QStringView methodName, QByteArrayView body, const QString &peer, const Session &session,
                    const QByteArray &requestId, std::vector<Value> params)
{
    StoredReplies::Entry request;
    request.requestId = requestId;
    request.employeeNo = session.employeeNo;
    request.method = QString(method.name);
    // The stored fingerprint leaves out the session code (a retry may come from a new session)
    // and passwords (the table is no place for anything derived from them).
    params[1] = Value::fromInt64(0);
    for (size_t i = 2; i < params.size(); ++i)
        if (method.params[i].type == protocol::WireType::String && method.params[i].name.contains(QLatin1StringView("Password")))
            params[i] = Value::fromString(QString());
    request.fingerprint = StoredReplies::fingerprint(methodName, protocol::encodeRequest(method, params));

    Database &db = server.accountSetDb(session.accountSet);
    if (const auto stored = StoredReplies::find(db, requestId))
        return answerStored(*stored, request);
    RequestTransaction tx(db);
    RpcResponse r = dispatchCall(server, methods, methodName, body, peer, {});
    if (!tx.begun())
        return r;
    if (r.status != 200) {
        tx.rollback();
        return r;
    }
    try {
        request.response = r;
        StoredReplies::store(db, request, server.settings().requestReplyRetentionDays);
        tx.commit();
        return r;
    } catch (const std::exception &e) {
        tx.rollback();
        // Another session (or server process) ran the same request meanwhile and stored first.
        if (const auto stored = StoredReplies::find(db, requestId))
            return answerStored(*stored, request);
        logEvent(LogLevel::Error, "rpc.reply_not_stored",
                 {{"method", request.method}, {"peer", peer}, {"reason", QString::fromUtf8(e.what())}});
        return refuse(500, QStringLiteral("服务器内部错误。"));
    }
}

}

RpcResponse dispatchCall(ServerContext &server, const MethodTable &methods, QStringView methodName,
                         QByteArrayView body, const QString &peer, QByteArrayView requestId)
{
    const RequestConnections connections; // given back when the request ends, after everything below
    if (!requestId.isEmpty() && !isValidRequestId(requestId))
        return refuse(400, QStringLiteral("请求编号无效。"));
    const protocol::MethodInfo *method = protocol::findMethod(methodName);
    if (!method)
        return refuse(404, QStringLiteral("unknown method: ") + methodName.left(64).toString());

    auto decoded = protocol::decodeRequest(*method, body);
    if (!decoded.ok()) {
        logEvent(LogLevel::Info, "rpc.bad_request", {{"method", QString(method->name)}, {"peer", peer}, {"reason", decoded.error}});
        return refuse(400, decoded.error);
    }
    std::vector<Value> &params = decoded.value;
    for (size_t i = 0; i < params.size(); ++i) {
        const protocol::ParamInfo &p = method->params[i];
        if (p.type == protocol::WireType::String && isCredential(p.name)
            && params[i].toString().size() > server.settings().maxCredentialChars)
            return refuse(400, QStringLiteral("参数过长：") + QString(p.name));
    }

    QElapsedTimer timer;
    timer.start();
    try {
        Value result;
        bool run = true;
        if (method->hasVersion()) {
            const int clientVersion = params[0].toInteger();
            params[0] = Value::fromInteger(ClientVersionNo);
            if (clientVersion != ClientVersionNo) {
                run = false;
                result = Value::zeroOf(method->result);
            }
        }
        if (run) {
            CallContext ctx(*method, params, server, peer);
            if (method->hasCode()) {
                auto session = server.sessions().find(params[1].toInt64());
                if (!session)
                    return refuse(401, QStringLiteral("会话已失效，请重新登录。"));
                ctx.setSession(*session);
                // A request sent again gets the first attempt's answer.
                if (!requestId.isEmpty()) {
                    const QByteArray id = requestId.toByteArray();
                    ReplyCache::Claim claim = server.replies().claim(session->code, id, methodName, body);
                    if (claim.kind != ReplyCache::Claim::Run)
                        return claim.response;
                    RpcResponse r;
                    try {
                        r = runOnce(server, methods, *method, methodName, body, peer, *session, id, params);
                    } catch (const std::exception &e) {
                        logEvent(LogLevel::Error, "rpc.failed",
                                 {{"method", QString(method->name)}, {"peer", peer}, {"reason", QString::fromUtf8(e.what())}});
                        r = refuse(500, QStringLiteral("服务器内部错误。"));
                    }
                    server.replies().finish(session->code, id, r);
                    return r;
                }
            }
            const MethodHandler *handler = methods.find(methodName);
            if (!handler)
                return refuse(501, QStringLiteral("服务器尚未提供此功能：") + QString(method->name));
            // Incoming packets are unpacked and checked once, after the method and the session
            // are known, so that nobody without a session makes the server inflate anything;
            // all packets of the request share one budget.
            std::vector<QByteArray> unpacked(params.size());
            qint64 budget = server.settings().maxUnpackedRequestBytes;
            for (size_t i = 0; i < params.size(); ++i) {
                if (method->params[i].type != protocol::WireType::Packet || params[i].isNull())
                    continue;
                const qint64 limit = std::min(budget, server.settings().maxUnpackedPacketBytes);
                UnpackResult u = UnpackData(params[i].toPacket(), qsizetype(limit));
                if (!u.ok() || (!u.data.isNull() && !looksLikePacket(u.data)))
                    return refuse(400, QStringLiteral("数据包无效：") + QString(method->params[i].name)
                                           + (u.ok() ? QString() : QStringLiteral(": ") + u.error));
                budget -= u.data.size();
                unpacked[i] = std::move(u.data);
            }
            ctx.setUnpacked(std::move(unpacked));
            result = (*handler)(ctx);
        }
        QString error;
        QByteArray reply = protocol::encodeReply(*method, params, result, &error);
        if (reply.isEmpty()) {
            logEvent(LogLevel::Error, "rpc.bad_reply", {{"method", QString(method->name)}, {"reason", error}});
            return refuse(500, QStringLiteral("服务器内部错误。"));
        }
        logEvent(LogLevel::Debug, "rpc.call",
                 {{"method", QString(method->name)}, {"peer", peer}, {"ms", QString::number(timer.elapsed())}});
        return {200, std::move(reply)};
    } catch (const RpcRefusal &r) {
        logEvent(LogLevel::Info, "rpc.refused",
                 {{"method", QString(method->name)}, {"peer", peer}, {"status", QString::number(r.status())}});
        return refuse(r.status(), r.text());
    } catch (const std::exception &e) {
        logEvent(LogLevel::Error, "rpc.failed",
                 {{"method", QString(method->name)}, {"peer", peer}, {"reason", QString::fromUtf8(e.what())}});
        return refuse(500, QStringLiteral("服务器内部错误。"));
    }
}

}
