#include "core/data/Packet.h"

#include "core/data/DateTimeValue.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr char Magic[4] = {'T', 'S', 'P', 'K'};
constexpr std::size_t MaxNameBytes = 1024;
// name (varuint + 1 byte) + kind + sqlType (varuint) + size + scale + flags
constexpr std::size_t MinFieldDefBytes = 2 + 1 + 1 + 4 + 1 + 1;
constexpr std::size_t MaxArenaBytes = std::numeric_limits<std::uint32_t>::max();

void writeHeader(detail::RawBuffer &out, PacketForm form, const QList<FieldDef> &fields)
{
    char h[PacketHeaderSize];
    std::memcpy(h, Magic, 4);
    qToLittleEndian<std::uint16_t>(PacketVersion, h + 4);
    h[6] = char(form);
    h[7] = 0;
    qToLittleEndian<std::uint32_t>(std::uint32_t(fields.size()), h + 8);
    qToLittleEndian<std::uint32_t>(0, h + 12);
    out.append(h, sizeof h);
    auto putVar = [&](std::uint32_t v) {
        char b[5];
        int n = 0;
        do {
            b[n++] = char((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
            v >>= 7;
        } while (v);
        out.append(b, std::size_t(n));
    };
    for (const FieldDef &f : fields) {
        const QByteArray name = f.name.toUtf8().left(qsizetype(MaxNameBytes));
        const QByteArray type = f.sqlType.toUtf8().left(qsizetype(MaxNameBytes));
        putVar(std::uint32_t(name.size()));
        out.append(name.constData(), std::size_t(name.size()));
        const char k = char(f.kind);
        out.append(&k, 1);
        putVar(std::uint32_t(type.size()));
        out.append(type.constData(), std::size_t(type.size()));
        char tail[6];
        qToLittleEndian<std::uint32_t>(f.size, tail);
        tail[4] = char(f.scale);
        tail[5] = char(f.flags & AllFieldFlags);
        out.append(tail, sizeof tail);
    }
}

void patchRecordCount(detail::RawBuffer &out, int records)
{
    qToLittleEndian<std::uint32_t>(std::uint32_t(records), out.data() + 12);
}

inline char *putVarUIntAt(char *p, std::uint32_t v)
{
    while (v > 0x7F) {
        *p++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

} // namespace

// Reads and writes the internals of DataSet for the codec.
struct PacketAccess
{
    // Writes one row of `ds` at `p` (room must be there) and returns the end.
    static char *writeRow(const DataSet &ds, int row, char *p)
    {
        const std::uint8_t *bits = ds.nullBits(row);
        std::memcpy(p, bits, ds.m_stride);
        p += ds.m_stride;
        const int n = ds.fieldCount();
        for (int c = 0; c < n; ++c) {
            if ((bits[c >> 3] >> (c & 7)) & 1)
                continue;
            const DataSet::Column &col = ds.m_columns[std::size_t(c)];
            const char *src = col.values.data() + std::size_t(row) * col.width;
            if (col.isVar()) {
                DataSet::VarRef ref;
                std::memcpy(&ref, src, sizeof ref);
                p = putVarUIntAt(p, ref.length);
                if (ref.length)
                    std::memcpy(p, col.arena.data() + ref.offset, ref.length);
                p += ref.length;
            } else {
                std::memcpy(p, src, col.width);  // little-endian hosts only (checked below)
                p += col.width;
            }
        }
        return p;
    }

    // Upper bound of the bytes of the given rows.
    static std::size_t rowBytesBound(const DataSet &ds, std::size_t rows)
    {
        std::size_t perRow = ds.m_stride;
        std::size_t arenas = 0;
        for (const DataSet::Column &c : ds.m_columns) {
            perRow += c.isVar() ? 5 : c.width;
            if (c.isVar())
                arenas += c.arena.size() - c.deadBytes;
        }
        return rows * perRow + arenas;
    }

    static QByteArray encode(const DataSet &ds, PacketForm form)
    {
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the codec copies values in host order");
        detail::RawBuffer out;
        writeHeader(out, form, ds.m_fields);
        int records = 0;
        if (form == PacketForm::Data) {
            out.tryReserve(out.size() + rowBytesBound(ds, std::size_t(ds.m_rowCount)));
            std::size_t bound = out.size() + rowBytesBound(ds, std::size_t(ds.m_rowCount));
            if (!out.tryReserve(bound))
                throw std::bad_alloc();
            char *p = out.data() + out.size();
            for (int r = 0; r < ds.m_rowCount; ++r)
                p = writeRow(ds, r, p);
            out.resize(std::size_t(p - out.data()));
            records = ds.m_rowCount;
        } else {
            auto put = [&](RowState state, const DataSet &src, int row, const DataSet *second, int secondRow) {
                std::size_t bound = 1 + rowBytesBound(src, 1) + (second ? rowBytesBound(*second, 1) : 0);
                if (!out.tryGrow(bound))
                    throw std::bad_alloc();
                char *p = out.data() + out.size();
                *p++ = char(state);
                p = writeRow(src, row, p);
                if (second)
                    p = writeRow(*second, secondRow, p);
                out.resize(std::size_t(p - out.data()));
                ++records;
            };
            if (ds.m_deleted) {
                for (int r = 0; r < ds.m_deleted->rowCount(); ++r)
                    put(RowState::Deleted, *ds.m_deleted, r, nullptr, 0);
            }
            for (int r = 0; r < ds.m_rowCount; ++r) {
                if (ds.rowState(r) == RowState::Modified)
                    put(RowState::Modified, *ds.m_originals, ds.originalRow(r), &ds, r);
            }
            for (int r = 0; r < ds.m_rowCount; ++r) {
                if (ds.rowState(r) == RowState::Inserted)
                    put(RowState::Inserted, ds, r, nullptr, 0);
            }
        }
        patchRecordCount(out, records);
        return QByteArray(out.data(), qsizetype(out.size()));
    }

    // ---------------------------------------------------------------- decoding

    struct Reader
    {
        const char *begin;
        const char *p;
        const char *end;
        QString error;

        std::size_t remaining() const { return std::size_t(end - p); }
        std::size_t offset() const { return std::size_t(p - begin); }
        bool fail(const QString &what)
        {
            if (error.isEmpty())
                error = QStringLiteral("bad packet at byte %1: %2").arg(offset()).arg(what);
            return false;
        }
        bool need(std::size_t n, const char *what)
        {
            if (remaining() < n)
                return fail(QStringLiteral("truncated %1").arg(QLatin1String(what)));
            return true;
        }
        bool varUInt(std::uint32_t &v, const char *what)
        {
            std::uint32_t result = 0;
            for (int i = 0; i < 5; ++i) {
                if (p == end)
                    return fail(QStringLiteral("truncated length of %1").arg(QLatin1String(what)));
                const std::uint8_t b = std::uint8_t(*p++);
                if (i == 4 && b > 0x0F)
                    return fail(QStringLiteral("length of %1 too large").arg(QLatin1String(what)));
                result |= std::uint32_t(b & 0x7F) << (7 * i);
                if (!(b & 0x80)) {
                    v = result;
                    return true;
                }
            }
            return fail(QStringLiteral("length of %1 too large").arg(QLatin1String(what)));
        }
        bool string(QString &out, std::size_t maxBytes, bool allowEmpty, const char *what)
        {
            std::uint32_t n = 0;
            if (!varUInt(n, what))
                return false;
            if (n > maxBytes || (!allowEmpty && n == 0))
                return fail(QStringLiteral("%1 of %2 bytes").arg(QLatin1String(what)).arg(n));
            if (!need(n, what))
                return false;
            out = QString::fromUtf8(p, qsizetype(n));
            p += n;
            return true;
        }
    };

    // Decodes one row into row `row` of `ds` (the row exists; its cells are overwritten).
    static bool readRow(Reader &in, DataSet &ds, int row)
    {
        const std::size_t stride = ds.m_stride;
        const int n = ds.fieldCount();
        if (!in.need(stride, "null bitmap"))
            return false;
        std::uint8_t *bits = ds.nullBits(row);
        std::memcpy(bits, in.p, stride);
        if (n % 8 && (bits[stride - 1] >> (n % 8)))
            return in.fail(QStringLiteral("null bitmap with bits beyond the last field"));
        in.p += stride;
        for (int c = 0; c < n; ++c) {
            DataSet::Column &col = ds.m_columns[std::size_t(c)];
            char *dst = col.values.data() + std::size_t(row) * col.width;
            if ((bits[c >> 3] >> (c & 7)) & 1) {
                std::memset(dst, 0, col.width);
                continue;
            }
            switch (col.kind) {
            case FieldKind::Bool:
                if (in.p == in.end)
                    return in.fail(QStringLiteral("truncated value of field %1").arg(c));
                if (std::uint8_t(*in.p) > 1)
                    return in.fail(QStringLiteral("Bool value %1 in field %2").arg(std::uint8_t(*in.p)).arg(c));
                *dst = *in.p++;
                break;
            case FieldKind::Int32:
                if (in.remaining() < 4)
                    return in.fail(QStringLiteral("truncated value of field %1").arg(c));
                std::memcpy(dst, in.p, 4);
                in.p += 4;
                break;
            case FieldKind::Int64:
            case FieldKind::Currency:
                if (in.remaining() < 8)
                    return in.fail(QStringLiteral("truncated value of field %1").arg(c));
                std::memcpy(dst, in.p, 8);
                in.p += 8;
                break;
            case FieldKind::Float64: {
                if (in.remaining() < 8)
                    return in.fail(QStringLiteral("truncated value of field %1").arg(c));
                double d;
                std::memcpy(&d, in.p, 8);
                if (!std::isfinite(d))
                    return in.fail(QStringLiteral("non-finite number in field %1").arg(c));
                std::memcpy(dst, &d, 8);
                in.p += 8;
                break;
            }
            case FieldKind::DateTime: {
                if (in.remaining() < 8)
                    return in.fail(QStringLiteral("truncated value of field %1").arg(c));
                std::int64_t ms;
                std::memcpy(&ms, in.p, 8);
                if (!DateTimeValue::inRange(ms))
                    return in.fail(QStringLiteral("date-time out of range in field %1").arg(c));
                std::memcpy(dst, &ms, 8);
                in.p += 8;
                break;
            }
            case FieldKind::Text:
            case FieldKind::Blob: {
                std::uint32_t len = 0;
                if (!in.varUInt(len, "text or blob"))
                    return false;
                if (in.remaining() < len)
                    return in.fail(QStringLiteral("text or blob of %1 bytes in field %2 runs past the end")
                                       .arg(len)
                                       .arg(c));
                if (col.arena.size() + len > MaxArenaBytes)
                    return in.fail(QStringLiteral("field %1 holds more than 4 GiB").arg(c));
                if (!col.arena.tryGrow(len))
                    return in.fail(QStringLiteral("out of memory"));
                const DataSet::VarRef ref{std::uint32_t(col.arena.size()), len};
                if (len) {
                    std::memcpy(col.arena.data() + col.arena.size(), in.p, len);
                    col.arena.resize(col.arena.size() + len);
                }
                std::memcpy(dst, &ref, sizeof ref);
                in.p += len;
                break;
            }
            }
        }
        return true;
    }

    static bool appendDecodedRow(Reader &in, DataSet &ds, RowState state)
    {
        ds.growRows(1);
        const int row = ds.m_rowCount - 1;
        if (state != RowState::Unchanged)
            ds.setRowState(row, state);
        return readRow(in, ds, row);
    }

    static QString decode(QByteArrayView bytes, DataSet &out)
    {
        out = DataSet();
        Reader in{bytes.data(), bytes.data(), bytes.data() + bytes.size(), QString()};
        if (bytes.isEmpty())
            return QStringLiteral("bad packet: empty");
        if (!in.need(PacketHeaderSize, "header"))
            return in.error;
        if (std::memcmp(in.p, Magic, 4) != 0)
            return QStringLiteral("bad packet: not a data packet");
        const std::uint16_t version = qFromLittleEndian<std::uint16_t>(in.p + 4);
        if (version != PacketVersion)
            return QStringLiteral("bad packet: version %1 is not supported").arg(version);
        const std::uint8_t form = std::uint8_t(in.p[6]);
        if (form > 1 || in.p[7] != 0)
            return QStringLiteral("bad packet: unknown form %1").arg(form);
        const std::uint32_t fieldCount = qFromLittleEndian<std::uint32_t>(in.p + 8);
        const std::uint32_t recordCount = qFromLittleEndian<std::uint32_t>(in.p + 12);
        in.p += PacketHeaderSize;
        if (fieldCount > in.remaining() / MinFieldDefBytes) {
            in.fail(QStringLiteral("%1 fields cannot fit in %2 bytes").arg(fieldCount).arg(in.remaining()));
            return in.error;
        }
        DataSet ds;
        for (std::uint32_t i = 0; i < fieldCount; ++i) {
            FieldDef f;
            if (!in.string(f.name, MaxNameBytes, false, "field name"))
                return in.error;
            if (!in.need(1, "field kind"))
                return in.error;
            const std::uint8_t kind = std::uint8_t(*in.p++);
            if (!isValidFieldKind(kind)) {
                in.fail(QStringLiteral("unknown kind %1 of field %2").arg(kind).arg(f.name));
                return in.error;
            }
            f.kind = FieldKind(kind);
            if (!in.string(f.sqlType, MaxNameBytes, true, "field data type") || !in.need(6, "field definition"))
                return in.error;
            f.size = qFromLittleEndian<std::uint32_t>(in.p);
            f.scale = std::uint8_t(in.p[4]);
            f.flags = std::uint8_t(in.p[5]);
            in.p += 6;
            if (f.flags & ~AllFieldFlags) {
                in.fail(QStringLiteral("unknown flags of field %1").arg(f.name));
                return in.error;
            }
            if ((f.flags & FieldNested) && f.kind != FieldKind::Blob) {
                in.fail(QStringLiteral("field %1 is nested but not a blob").arg(f.name));
                return in.error;
            }
            if (!ds.addField(f)) {
                in.fail(QStringLiteral("duplicate field name %1").arg(f.name));
                return in.error;
            }
        }
        const std::size_t minRecord = ds.m_stride + (form == 1 ? 1 : 0);
        if (recordCount > 0 && (minRecord == 0 || recordCount > in.remaining() / minRecord)) {
            in.fail(QStringLiteral("%1 rows cannot fit in %2 bytes").arg(recordCount).arg(in.remaining()));
            return in.error;
        }

        if (form == 0) {
            // All rows at once: storage of the exact size, then the cells in place.
            const std::size_t rows = recordCount;
            for (DataSet::Column &c : ds.m_columns) {
                if (!c.values.tryResize(rows * c.width))
                    return QStringLiteral("bad packet: out of memory for %1 rows").arg(rows);
            }
            if (!ds.m_nulls.tryResize(rows * ds.m_stride))
                return QStringLiteral("bad packet: out of memory for %1 rows").arg(rows);
            ds.m_rowCount = int(rows);
            // First guess for the arenas: their share of the rest, refined as rows arrive.
            std::size_t varColumns = 0;
            for (const DataSet::Column &c : ds.m_columns)
                varColumns += c.isVar();
            for (std::uint32_t r = 0; r < recordCount; ++r) {
                if (r == 256 && varColumns) {
                    // Extrapolate the arena sizes from the first rows.
                    for (DataSet::Column &c : ds.m_columns) {
                        if (c.isVar()) {
                            const double perRow = double(c.arena.size()) / 256.0;
                            c.arena.tryReserve(std::min<std::size_t>(in.remaining() + c.arena.size(),
                                                                     std::size_t(perRow * 1.05 * rows) + 64));
                        }
                    }
                }
                if (!readRow(in, ds, int(r)))
                    return in.error;
            }
        } else {
            ds.m_logChanges = true;
            DataSet &originals = ds.originalsStore();
            DataSet &deleted = ds.deletedStore();
            for (std::uint32_t r = 0; r < recordCount; ++r) {
                if (!in.need(1, "record state"))
                    return in.error;
                const std::uint8_t state = std::uint8_t(*in.p++);
                switch (RowState(state)) {
                case RowState::Inserted:
                    if (!appendDecodedRow(in, ds, RowState::Inserted))
                        return in.error;
                    break;
                case RowState::Deleted:
                    if (!appendDecodedRow(in, deleted, RowState::Unchanged))
                        return in.error;
                    break;
                case RowState::Modified: {
                    if (!appendDecodedRow(in, originals, RowState::Unchanged))
                        return in.error;
                    if (!appendDecodedRow(in, ds, RowState::Modified))
                        return in.error;
                    const std::uint32_t index = std::uint32_t(originals.rowCount() - 1);
                    std::memcpy(ds.m_originalIndex.data() + std::size_t(ds.m_rowCount - 1) * 4, &index, 4);
                    break;
                }
                default:
                    in.fail(QStringLiteral("unknown record state %1").arg(state));
                    return in.error;
                }
            }
        }
        if (in.p != in.end) {
            in.fail(QStringLiteral("%1 bytes after the last row").arg(in.remaining()));
            return in.error;
        }
        for (DataSet::Column &c : ds.m_columns)
            c.arena.squeeze();
        ds.m_structureRevision = 1;
        out = std::move(ds);
        return QString();
    }
};

QByteArray encodePacket(const DataSet &dataSet)
{
    return PacketAccess::encode(dataSet, PacketForm::Data);
}

QByteArray encodeChangeLog(const DataSet &dataSet)
{
    return PacketAccess::encode(dataSet, PacketForm::ChangeLog);
}

QString decodePacket(QByteArrayView bytes, DataSet &out)
{
    return PacketAccess::decode(bytes, out);
}

bool looksLikePacket(QByteArrayView bytes)
{
    return bytes.size() >= PacketHeaderSize && std::memcmp(bytes.data(), Magic, 4) == 0;
}

// ---------------------------------------------------------------- PacketWriter

PacketWriter::PacketWriter(const QList<FieldDef> &fields, PacketForm form)
    : m_fields(fields)
    , m_form(form)
{
    writeHeader(m_out, form, fields);
}

PacketWriter::~PacketWriter() = default;

void PacketWriter::reserve(std::size_t bytes)
{
    m_out.tryReserve(bytes);
}

void PacketWriter::put(const void *bytes, std::size_t n)
{
    m_out.append(bytes, n);
}

void PacketWriter::putVarUInt(std::uint32_t v)
{
    char b[5];
    const char *e = putVarUIntAt(b, v);
    put(b, std::size_t(e - b));
}

void PacketWriter::beginRecord(RowState state)
{
    Q_ASSERT(m_form == PacketForm::ChangeLog && m_pendingRows == 0 && m_field < 0);
    Q_ASSERT(state != RowState::Unchanged);
    const char s = char(state);
    put(&s, 1);
    m_pendingRows = state == RowState::Modified ? 2 : 1;
    ++m_records;
}

void PacketWriter::beginRow()
{
    Q_ASSERT(m_field < 0);
    Q_ASSERT(m_form == PacketForm::Data || m_pendingRows > 0);
    m_rowStart = m_out.size();
    const std::size_t stride = std::size_t(m_fields.size() + 7) / 8;
    m_out.resizeZeroed(m_out.size() + stride);
    m_field = 0;
}

FieldKind PacketWriter::nextKind()
{
    Q_ASSERT(m_field >= 0 && m_field < m_fields.size());
    return m_fields[m_field].kind;
}

void PacketWriter::addNull()
{
    nextKind();
    m_out.data()[m_rowStart + std::size_t(m_field >> 3)] |= char(1u << (m_field & 7));
    ++m_field;
}

void PacketWriter::addBool(bool value)
{
    Q_ASSERT(nextKind() == FieldKind::Bool);
    const char b = value ? 1 : 0;
    put(&b, 1);
    ++m_field;
}

void PacketWriter::addInt32(std::int32_t value)
{
    Q_ASSERT(nextKind() == FieldKind::Int32);
    char b[4];
    qToLittleEndian(value, b);
    put(b, 4);
    ++m_field;
}

void PacketWriter::addInt64(std::int64_t value)
{
    Q_ASSERT(nextKind() == FieldKind::Int64);
    char b[8];
    qToLittleEndian(value, b);
    put(b, 8);
    ++m_field;
}

void PacketWriter::addFloat64(double value)
{
    Q_ASSERT(nextKind() == FieldKind::Float64);
    if (!std::isfinite(value)) {
        addNull();
        return;
    }
    char b[8];
    qToLittleEndian(value, b);
    put(b, 8);
    ++m_field;
}

void PacketWriter::addCurrency(Currency value)
{
    Q_ASSERT(nextKind() == FieldKind::Currency);
    char b[8];
    qToLittleEndian(value.raw(), b);
    put(b, 8);
    ++m_field;
}

void PacketWriter::addDateTimeMs(std::int64_t ms)
{
    Q_ASSERT(nextKind() == FieldKind::DateTime);
    if (!DateTimeValue::inRange(ms)) {
        addNull();
        return;
    }
    char b[8];
    qToLittleEndian(ms, b);
    put(b, 8);
    ++m_field;
}

void PacketWriter::addText(QStringView value)
{
    addTextUtf8(value.toUtf8());
}

void PacketWriter::addTextUtf8(QByteArrayView utf8)
{
    Q_ASSERT(nextKind() == FieldKind::Text || nextKind() == FieldKind::Blob);
    putVarUInt(std::uint32_t(utf8.size()));
    put(utf8.data(), std::size_t(utf8.size()));
    ++m_field;
}

void PacketWriter::addBlob(QByteArrayView bytes)
{
    addTextUtf8(bytes);
}

void PacketWriter::endRow()
{
    Q_ASSERT(m_field == m_fields.size());
    m_field = -1;
    if (m_form == PacketForm::Data)
        ++m_records;
    else
        --m_pendingRows;
}

QByteArray PacketWriter::finish()
{
    Q_ASSERT(m_field < 0 && m_pendingRows == 0);
    patchRecordCount(m_out, m_records);
    QByteArray result(m_out.data(), qsizetype(m_out.size()));
    m_out.clear();
    return result;
}

}
