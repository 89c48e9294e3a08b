#include "core/data/PackData.h"

#include "core/data/Packet.h"

#include <QtEndian>

#include <atomic>
#include <limits>

#include <zlib.h>

namespace tessaro {

namespace {

std::atomic<qsizetype> g_maxUnpacked{DefaultMaxUnpackedSize};

// Deflate never shrinks data by more than about 1032:1.
constexpr std::uint64_t MaxInflateRatio = 1032;

// zlib counts in uInt; feed it in slices below that.
constexpr std::size_t ZlibSlice = std::size_t(1) << 30;

}

qsizetype maxUnpackedSize()
{
    return g_maxUnpacked.load(std::memory_order_relaxed);
}

void setMaxUnpackedSize(qsizetype bytes)
{
    g_maxUnpacked.store(bytes > 0 ? bytes : DefaultMaxUnpackedSize, std::memory_order_relaxed);
}

QByteArray PackData(QByteArrayView packet)
{
    if (packet.isEmpty())
        return QByteArray();
    if (std::uint64_t(packet.size()) > std::numeric_limits<std::uint32_t>::max())
        return QByteArray();
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    const std::size_t bound = deflateBound(&zs, uLong(packet.size()));
    QByteArray out(qsizetype(4 + bound), Qt::Uninitialized);
    qToLittleEndian<std::uint32_t>(std::uint32_t(packet.size()), out.data());
    const char *in = packet.data();
    std::size_t inLeft = std::size_t(packet.size());
    char *dst = out.data() + 4;
    std::size_t outLeft = bound;
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (zs.avail_in == 0 && inLeft) {
            const std::size_t slice = std::min(inLeft, ZlibSlice);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = uInt(slice);
            in += slice;
            inLeft -= slice;
        }
        if (zs.avail_out == 0 && outLeft) {
            const std::size_t slice = std::min(outLeft, ZlibSlice);
            zs.next_out = reinterpret_cast<Bytef *>(dst);
            zs.avail_out = uInt(slice);
            dst += slice;
            outLeft -= slice;
        }
        if (rc == Z_BUF_ERROR && zs.avail_out == 0)
            break;  // cannot happen within deflateBound
        rc = deflate(&zs, inLeft ? Z_NO_FLUSH : Z_FINISH);
    }
    const std::size_t produced = std::size_t(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return QByteArray();
    out.resize(qsizetype(4 + produced));
    return out;
}

UnpackResult UnpackData(QByteArrayView packed)
{
    return UnpackData(packed, maxUnpackedSize());
}

UnpackResult UnpackData(QByteArrayView packed, qsizetype maxUnpacked)
{
    UnpackResult result;
    if (packed.isEmpty())
        return result;
    if (packed.size() < 5) {
        result.error = QStringLiteral("packed packet of %1 bytes is too short").arg(packed.size());
        return result;
    }
    const std::uint32_t declared = qFromLittleEndian<std::uint32_t>(packed.data());
    const std::uint64_t compressed = std::uint64_t(packed.size() - 4);
    if (qint64(declared) > qint64(maxUnpacked)) {
        result.error = QStringLiteral("packed packet declares %1 bytes, more than the limit of %2")
                           .arg(declared)
                           .arg(maxUnpacked);
        return result;
    }
    if (std::uint64_t(declared) > compressed * MaxInflateRatio + 64) {
        result.error = QStringLiteral("packed packet declares %1 bytes, more than %2 compressed bytes can hold")
                           .arg(declared)
                           .arg(compressed);
        return result;
    }
    // One byte more than declared: a stream that goes on past the length is caught there.
    QByteArray out(qsizetype(declared) + 1, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        result.error = QStringLiteral("inflate could not start");
        return result;
    }
    const char *in = packed.data() + 4;
    std::size_t inLeft = std::size_t(compressed);
    char *dst = out.data();
    std::size_t outLeft = std::size_t(declared) + 1;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.avail_in == 0 && inLeft) {
            const std::size_t slice = std::min(inLeft, ZlibSlice);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = uInt(slice);
            in += slice;
            inLeft -= slice;
        }
        if (zs.avail_out == 0 && outLeft) {
            const std::size_t slice = std::min(outLeft, ZlibSlice);
            zs.next_out = reinterpret_cast<Bytef *>(dst);
            zs.avail_out = uInt(slice);
            dst += slice;
            outLeft -= slice;
        }
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0)
            break;  // input ended inside the stream
        if (rc == Z_BUF_ERROR && zs.avail_out == 0 && outLeft == 0)
            break;  // more than declared + 1
    }
    const std::uint64_t produced = zs.total_out;
    const std::size_t unread = zs.avail_in + inLeft;
    const QString zlibMessage = QString::fromLatin1(zs.msg ? zs.msg : "zlib error");
    inflateEnd(&zs);
    if (produced > declared) {
        result.error = QStringLiteral("packed packet inflates to more than the declared %1 bytes").arg(declared);
    } else if (rc == Z_STREAM_END) {
        if (produced != declared)
            result.error = QStringLiteral("packed packet inflates to %1 bytes, not the declared %2")
                               .arg(produced)
                               .arg(declared);
        else if (unread)
            result.error = QStringLiteral("%1 bytes after the end of the packed packet").arg(unread);
    } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        result.error = QStringLiteral("packed packet is truncated after %1 of %2 bytes").arg(produced).arg(declared);
    } else {
        result.error = QStringLiteral("packed packet is damaged: %1").arg(zlibMessage);
    }
    if (!result.ok())
        return result;
    out.resize(qsizetype(declared));
    result.data = std::move(out);
    return result;
}

QString unpackDataSet(QByteArrayView packed, DataSet &out, bool *isNull)
{
    if (isNull)
        *isNull = packed.isEmpty();
    if (packed.isEmpty()) {
        out = DataSet();
        return QString();
    }
    UnpackResult unpacked = UnpackData(packed);
    if (!unpacked.ok()) {
        out = DataSet();
        return unpacked.error;
    }
    return decodePacket(unpacked.data, out);
}

QByteArray packDataSet(const DataSet &dataSet)
{
    return PackData(encodePacket(dataSet));
}

QByteArray packChangeLog(const DataSet &dataSet)
{
    return PackData(encodeChangeLog(dataSet));
}

}
