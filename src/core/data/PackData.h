#pragma once

#include "core/data/DataSet.h"
#include "core/data/Packet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessaro {

// The packed form of a data packet on the wire: a 4-byte little-endian unpacked length,
// then the packet as one zlib stream at the best compression level.

constexpr qsizetype DefaultMaxUnpackedSize = qsizetype(1) << 30;  // 1 GiB

// Process-wide limit of what UnpackData inflates (a setting of the client and the server).
qsizetype maxUnpackedSize();
void setMaxUnpackedSize(qsizetype bytes);

// The zlib level of the packed form: the best compression unless a caller asks for another.
constexpr int BestPackLevel = 9;

// Null or empty packet -> null. A packet of 4 GiB or more cannot be sent and gives null too.
// `level` 1 (fastest) .. 9 (best); other values mean 9. Readers accept every level.
QByteArray PackData(QByteArrayView packet, int level = BestPackLevel);

struct UnpackResult
{
    QByteArray data;  // null for a null input
    QString error;    // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Null or empty input -> null output. Anything that does not inflate to exactly the declared
// length, declares more than `maxUnpacked`, or has bytes after the zlib stream is refused with
// a message; inflation stops one byte past the declared length.
UnpackResult UnpackData(QByteArrayView packed);
UnpackResult UnpackData(QByteArrayView packed, qsizetype maxUnpacked);

// UnpackData followed by decodePacket. A null input gives an empty dataset with no fields
// and `isNull` set when asked for.
QString unpackDataSet(QByteArrayView packed, DataSet &out, bool *isNull = nullptr);
// decodePacket/encodePacket wrapped in PackData.
QByteArray packDataSet(const DataSet &dataSet);
QByteArray packChangeLog(const DataSet &dataSet);

}
