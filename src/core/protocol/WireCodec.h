#pragma once

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace tessaro::protocol {

// The bodies of a server call, in CBOR (see docs/protocol.md):
//   request          [p0, p1, ...]                       every parameter in catalogue order
//   reply (200)      {"params": [p0, p1, ...], "result": r}
//   refusal (4xx)    {"error": "text"}
// Type mapping: Integer and Int64 -> integer; Boolean -> true/false; String -> text string;
// DateTime -> float64; Currency -> tag 4 [-4, mantissa]; Packet -> byte string or null.
//
// Decoding is strict and never trusts a declared size: any body that is not exactly the shape
// the catalogue gives for the method is refused with a text that names the position, the
// parameter and the problem. Callers cap the body size before decoding.

// A decoded body, or the reason it was refused.
template <typename T>
struct Decoded
{
    T value{};
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

struct Reply
{
    // Every position of the method. In/out positions hold their values after the call; in-only
    // positions are null (a server does not send them back).
    std::vector<Value> params;
    Value result;
};

// Empty when `params` fit the method: one value per position, each of its declared type (null
// only for Packet). Otherwise the reason, naming the position.
QString checkParams(const MethodInfo &method, const std::vector<Value> &params);

// Request body for a call. Empty when the values do not fit the method (`error` says why).
QByteArray encodeRequest(const MethodInfo &method, const std::vector<Value> &params,
                         QString *error = nullptr);
Decoded<std::vector<Value>> decodeRequest(const MethodInfo &method, QByteArrayView body);

// Reply body. `params` holds every position (as decoded from the request and changed by the
// call); only in/out positions are sent, in-only positions go out as null so that passwords and
// large packets are never echoed. Empty when an in/out value or the result does not fit.
QByteArray encodeReply(const MethodInfo &method, const std::vector<Value> &params,
                       const Value &result, QString *error = nullptr);
// Checks every in/out position and the result against the method. An in-only position may be
// null or a value of its type.
Decoded<Reply> decodeReply(const MethodInfo &method, QByteArrayView body);

// Body of a refusal.
QByteArray encodeError(const QString &text);
Decoded<QString> decodeError(QByteArrayView body);

}
