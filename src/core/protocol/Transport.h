#pragma once

#include <QLatin1StringView>

#include <cstdint>

namespace tessaro::protocol {

// The HTTP side of a server call (see docs/protocol.md):
//   POST /rpc/<MethodName>   Content-Type: application/cbor   body: encodeRequest()
// 200 carries encodeReply(); a refusal carries encodeError() with one of the statuses below.

inline constexpr QLatin1StringView RpcPathPrefix("/rpc/");
inline constexpr QLatin1StringView CborContentType("application/cbor");
// Names one call of a client: a retry of the call sends the same id, and the server answers it
// with the first attempt's answer. 1 to 64 characters of [A-Za-z0-9_-].
inline constexpr const char *RequestIdHeader = "Tessaro-Request-Id";

namespace HttpStatus {
inline constexpr int Ok = 200;                  // reply: params and result
inline constexpr int BadRequest = 400;          // malformed body or arguments that do not fit
inline constexpr int Unauthorized = 401;        // intCode names no live session
inline constexpr int Forbidden = 403;           // the session's employee lacks the right
inline constexpr int NotFound = 404;            // no method of that name
inline constexpr int PayloadTooLarge = 413;     // body over the request limit
inline constexpr int UnsupportedMediaType = 415;  // Content-Type is not application/cbor
inline constexpr int UnprocessableContent = 422;  // refused condition, field list or ordering text
inline constexpr int NotImplemented = 501;      // catalogued but not served by this server
}

// How a client treats the answer to a call.
enum class StatusKind : std::uint8_t {
    Reply,              // 200: decode the reply
    Refused,            // 4xx and 501: show the error text once, no retry, failure value
    ConnectionFailure,  // broken connection, time-out, any other status: retry once, then the
                        // connection error and the failure value
};

constexpr StatusKind kindOfStatus(int status)
{
    if (status == HttpStatus::Ok)
        return StatusKind::Reply;
    if ((status >= 400 && status <= 499) || status == HttpStatus::NotImplemented)
        return StatusKind::Refused;
    return StatusKind::ConnectionFailure;
}

}
