#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessaro::server {

class MethodTable;
class ServerContext;

struct RpcResponse
{
    int status = 200;
    QByteArray body; // CBOR: a reply map on 200, {"error": text} otherwise
};

// Runs one call: finds the method in the catalogue, decodes and checks the body, applies the
// version rule and the session check, runs the implementation and encodes the reply. Never
// throws; every failure becomes a status and an error text.
//
// Version rule: the server writes its own interface version into intVersionNo. When the client
// sent another version the method is not run: the reply carries the server's version and a zero
// result so that the client shows its version message.
//
// A request with a request id (header "Tessaro-Request-Id") on a session is answered once: a
// repeat of it gets the first answer (see ReplyCache).
RpcResponse dispatchCall(ServerContext &server, const MethodTable &methods, QStringView methodName,
                         QByteArrayView body, const QString &peer, QByteArrayView requestId = {});

}
