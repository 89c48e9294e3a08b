// Data packets as the server and the client read them: the unpacked form (with the nested
// packets of combined reads) and the packed form. Properties checked on every input:
// - a packet that decodes encodes again, and that encoding decodes and encodes to itself;
// - the streaming decoder (through UnpackData's window) agrees with the in-memory decoder;
// - every nested value that looks like a packet is decoded the same way, a few levels down.

#include "FuzzCommon.h"

#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"

using namespace tessaro;

namespace {

QByteArray reencode(const DataSet &data, bool changeLog)
{
    return changeLog ? encodeChangeLog(data) : encodePacket(data);
}

void checkPacket(QByteArrayView packet, int depth)
{
    DataSet data;
    const QString error = decodePacket(packet, data);

    // The same bytes through the packed form and the streaming decoder (an empty packet packs
    // to null, which unpacks to the null dataset).
    if (depth == 0 && !packet.isEmpty()) {
        DataSet streamed;
        const QString streamError = unpackDataSet(PackData(packet, 1), streamed);
        fuzz::require(error.isEmpty() == streamError.isEmpty(), "streaming and in-memory decoders agree");
        if (error.isEmpty()) {
            const bool changeLog = packet.size() > 6 && packet[6] == 1;
            fuzz::require(reencode(streamed, changeLog) == reencode(data, changeLog),
                          "streaming decoder gives the same rows");
        }
    }
    if (!error.isEmpty())
        return;
    fuzz::require(data.rowCount() >= 0, "row count");

    const bool changeLog = packet[6] == 1;
    const QByteArray once = reencode(data, changeLog);
    DataSet again;
    fuzz::require(decodePacket(once, again).isEmpty(), "an encoded packet decodes");
    fuzz::require(reencode(again, changeLog) == once, "packet round trip is stable");

    if (depth >= 3)
        return;
    for (int c = 0; c < data.fieldCount(); ++c) {
        if (data.kind(c) != FieldKind::Blob)
            continue;
        for (int row = 0; row < data.rowCount() && row < 8; ++row) {
            if (data.isNull(row, c))
                continue;
            const QByteArray inner = data.blob(row, c);
            if (data.field(c).isNested() || looksLikePacket(inner))
                checkPacket(inner, depth + 1);
        }
    }
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setMaxUnpackedSize(qsizetype(16) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView body = fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1) {
        // The packed form as it arrives in a call.
        const UnpackResult unpacked = UnpackData(body, 1 << 20);
        if (unpacked.ok() && !unpacked.data.isNull())
            checkPacket(unpacked.data, 1);
        DataSet streamed;
        const QString streamError = unpackDataSet(body, streamed);
        if (unpacked.ok() && !unpacked.data.isNull()) {
            DataSet direct;
            const QString directError = decodePacket(unpacked.data, direct);
            fuzz::require(directError.isEmpty() == streamError.isEmpty(), "packed and unpacked decode agree");
        }
    } else {
        checkPacket(body, 0);
    }
    return 0;
}
