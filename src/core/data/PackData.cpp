/*
 * Converts packets to and from their packed wire form, a 4-byte little-endian unpacked length
 * followed by one zlib stream. PackData deflates a whole buffer in one call. UnpackData and
 * unpackDataSet both go through InflateSource, which inflates in pieces and enforces the declared
 * length, the process-wide size limit in g_maxUnpacked and the absence of trailing bytes.
 * unpackDataSet hands that source straight to decodePacket, so a dataset is decoded while
 * inflating and the unpacked packet is never built whole.
 */
#include "core/data/PackData.h"

#include "core/data/Packet.h"

#include <QtEndian>

#include <atomic>
#include <limits>

#include <zlib.h>

namespace tessaro {

namespace {

// A relaxed atomic is enough: the limit is one independent value read once at the start of each
// unpack, with no ordering against other memory.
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
    // Zero or a negative value restores the default of 1 GiB; the limit cannot be switched off.
    g_maxUnpacked.store(bytes > 0 ? bytes : DefaultMaxUnpackedSize, std::memory_order_relaxed);
}

QByteArray PackData(QByteArrayView packet, int level)
{
    if (level < 1 || level > 9)
        level = BestPackLevel;
    if (packet.isEmpty())
        return QByteArray();
    // The length prefix is 32 bits, so an input of 4 GiB or more cannot be described and gives
    // null.
    if (std::uint64_t(packet.size()) > std::numeric_limits<std::uint32_t>::max())
        return QByteArray();
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        return QByteArray();
    // deflateBound is the worst case for the whole input at this level, so out holds the prefix
    // plus every compressed byte and the output slices never need to grow.
    const std::size_t bound = deflateBound(&zs, uLong(packet.size()));
    QByteArray out(qsizetype(4 + bound), Qt::Uninitialized);
    qToLittleEndian<std::uint32_t>(std::uint32_t(packet.size()), out.data());
    const char *in = packet.data();
    std::size_t inLeft = std::size_t(packet.size());
    char *dst = out.data() + 4;
    std::size_t outLeft = bound;
    int rc = Z_OK;
    // Input and output are handed to zlib in slices of at most 1 GiB because avail_in and
    // avail_out are uInt; a new slice is given only when zlib has used up the previous one.
    // Z_FINISH is passed once the last input slice is handed over, and the loop ends on
    // Z_STREAM_END or on any other error code.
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
    // total_out counts across all slices, so it is the whole compressed length even though output
    // was given in pieces.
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

namespace {

// Inflates a packed packet piece by piece, checking it as UnpackData promises: never more than
// the declared length + 1 byte is produced, and the end is accepted only when the zlib stream
// ended exactly at the declared length with nothing after it.
class InflateSource final : public PacketSource
{
public:
    InflateSource(QByteArrayView packed, qsizetype maxUnpacked)
    {
        // Five bytes is the minimum: the length prefix plus at least one byte of stream.
        if (packed.size() < 5) {
            m_error = QStringLiteral("packed packet of %1 bytes is too short").arg(packed.size());
            return;
        }
        m_declared = qFromLittleEndian<std::uint32_t>(packed.data());
        const std::uint64_t compressed = std::uint64_t(packed.size() - 4);
        if (qint64(m_declared) > qint64(maxUnpacked)) {
            m_error = QStringLiteral("packed packet declares %1 bytes, more than the limit of %2")
                          .arg(m_declared)
                          .arg(maxUnpacked);
            return;
        }
        // Deflate's maximum expansion bounds what a stream can produce, so a larger claim is
        // refused before any buffer is sized for it; 100 compressed bytes may declare at most 100
        // * 1032 + 64 = 103264 bytes.
        if (m_declared > compressed * MaxInflateRatio + 64) {
            m_error = QStringLiteral("packed packet declares %1 bytes, more than %2 compressed bytes can hold")
                          .arg(m_declared)
                          .arg(compressed);
            return;
        }
        if (inflateInit(&m_zs) != Z_OK) {
            m_error = QStringLiteral("inflate could not start");
            return;
        }
        m_started = true;
        m_in = packed.data() + 4;
        m_inLeft = std::size_t(compressed);
    }
    ~InflateSource() override
    {
        if (m_started)
            inflateEnd(&m_zs);
    }

    bool failed() const { return !m_error.isEmpty(); }
    std::uint64_t size() const override { return m_declared; }
    // True only after the stream ended cleanly; after an error it stays false and read keeps
    // returning -1.
    bool atEnd() const override { return m_ended && m_error.isEmpty(); }
    QString error() const override { return m_error; }

    qsizetype read(char *dst, qsizetype max) override
    {
        if (!m_error.isEmpty())
            return -1;
        if (m_ended || max <= 0)
            return 0;
        // At most one byte past the declared length, and zlib counts in uInt.
        std::uint64_t room = std::min<std::uint64_t>(std::uint64_t(max), m_declared + 1 - m_produced);
        room = std::min<std::uint64_t>(room, ZlibSlice);
        m_zs.next_out = reinterpret_cast<Bytef *>(dst);
        m_zs.avail_out = uInt(room);
        int rc = Z_OK;
        for (;;) {
            if (m_zs.avail_in == 0 && m_inLeft) {
                const std::size_t slice = std::min(m_inLeft, ZlibSlice);
                m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_in));
                m_zs.avail_in = uInt(slice);
                m_in += slice;
                m_inLeft -= slice;
            }
            rc = inflate(&m_zs, Z_NO_FLUSH);
            // The loop runs until the output slice is full or the stream ends; Z_OK with room left
            // means zlib can go on with more input or another call. Z_BUF_ERROR with all input
            // handed over means the stream stopped before its end marker.
            if (rc == Z_STREAM_END || m_zs.avail_out == 0)
                break;
            if (rc == Z_OK)
                continue;
            if (rc == Z_BUF_ERROR && m_zs.avail_in == 0 && m_inLeft == 0) {
                m_error = QStringLiteral("packed packet is truncated after %1 of %2 bytes")
                              .arg(m_produced + (room - m_zs.avail_out))
                              .arg(m_declared);
                return -1;
            }
            m_error = QStringLiteral("packed packet is damaged: %1")
                          .arg(QString::fromLatin1(m_zs.msg ? m_zs.msg : "zlib error"));
            return -1;
        }
        // Crossing the declared length is possible only because room allows one extra byte, so an
        // overlong stream is caught after at most one surplus byte.
        const std::uint64_t got = room - m_zs.avail_out;
        m_produced += got;
        if (m_produced > m_declared) {
            m_error = QStringLiteral("packed packet inflates to more than the declared %1 bytes").arg(m_declared);
            return -1;
        }
        if (rc == Z_STREAM_END) {
            m_ended = true;
            if (m_produced != m_declared) {
                m_error = QStringLiteral("packed packet inflates to %1 bytes, not the declared %2")
                              .arg(m_produced)
                              .arg(m_declared);
                return -1;
            }
            // Leftover input, whether still in zlib's current slice or not yet handed over, means
            // bytes follow the stream.
            if (m_zs.avail_in + m_inLeft) {
                m_error = QStringLiteral("%1 bytes after the end of the packed packet").arg(m_zs.avail_in + m_inLeft);
                return -1;
            }
        }
        return qsizetype(got);
    }

private:
    z_stream m_zs{};
    bool m_started = false;
    const char *m_in = nullptr;
    std::size_t m_inLeft = 0;
    std::uint64_t m_declared = 0;
    std::uint64_t m_produced = 0;
    bool m_ended = false;
    QString m_error;
};

}

UnpackResult UnpackData(QByteArrayView packed, qsizetype maxUnpacked)
{
    UnpackResult result;
    // Empty input gives null data and no error.
    if (packed.isEmpty())
        return result;
    InflateSource source(packed, maxUnpacked);
    if (source.failed()) {
        result.error = source.error();
        return result;
    }
    // One byte more than declared: a stream that goes on past the length is caught there.
    QByteArray out(qsizetype(source.size()) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (!source.atEnd()) {
        const qsizetype n = source.read(out.data() + filled, out.size() - filled);
        if (n < 0) {
            result.error = source.error();
            return result;
        }
        // Guards the loop against a read that gives nothing without ending, which would otherwise
        // repeat forever.
        if (n == 0 && !source.atEnd()) {
            result.error = QStringLiteral("packed packet ended early");
            return result;
        }
        filled += n;
    }
    // The buffer had one spare byte; trimming to filled leaves exactly the declared length.
    out.resize(filled);
    result.data = std::move(out);
    return result;
}

QString unpackDataSet(QByteArrayView packed, DataSet &out, bool *isNull)
{
    // isNull reports only whether the input was empty; a failed decode of non-empty input leaves
    // it false.
    if (isNull)
        *isNull = packed.isEmpty();
    out = DataSet();
    if (packed.isEmpty())
        return QString();
    // The limit is read once here, so a later setMaxUnpackedSize does not affect a packet already
    // being decoded.
    InflateSource source(packed, maxUnpackedSize());
    if (source.failed())
        return source.error();
    return decodePacket(source, out);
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
