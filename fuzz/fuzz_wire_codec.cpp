// The CBOR bodies of server calls: requests as the server reads them, replies and refusals as
// the client reads them. Whatever decodes must encode again, and that encoding must decode to the
// same values (compared through a second encoding, so that NaN date-times compare equal).

#include "FuzzCommon.h"

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/WireCodec.h"

using namespace tessaro;
using namespace tessaro::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto &methods = allMethods();
    const MethodInfo &method = methods[data[0] % methods.size()];
    const QByteArrayView body = fuzz::bytes(data + 1, size - 1);

    const Decoded<std::vector<Value>> request = decodeRequest(method, body);
    if (request.ok()) {
        QString error;
        const QByteArray once = encodeRequest(method, request.value, &error);
        fuzz::require(!once.isEmpty(), "a decoded request encodes");
        const Decoded<std::vector<Value>> again = decodeRequest(method, once);
        fuzz::require(again.ok(), "an encoded request decodes");
        fuzz::require(encodeRequest(method, again.value) == once, "request round trip is stable");
    }

    const Decoded<Reply> reply = decodeReply(method, body);
    if (reply.ok()) {
        const QByteArray once = encodeReply(method, reply.value.params, reply.value.result);
        fuzz::require(!once.isEmpty(), "a decoded reply encodes");
        const Decoded<Reply> again = decodeReply(method, once);
        fuzz::require(again.ok(), "an encoded reply decodes");
        fuzz::require(encodeReply(method, again.value.params, again.value.result) == once,
                      "reply round trip is stable");
    }

    const Decoded<QString> refusal = decodeError(body);
    if (refusal.ok())
        fuzz::require(decodeError(encodeError(refusal.value)).value == refusal.value, "refusal round trip");
    return 0;
}
