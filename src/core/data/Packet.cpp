/*
 * Encodes DataSets into the binary packet format and decodes them back, and offers PacketWriter
 * for building packets value by value without a DataSet. A packet is a fixed header (magic,
 * version, form, field count, record count), the field definitions, then rows: a null bitmap
 * followed by each non-null value, fixed-width values little-endian and texts and blobs as a
 * varuint length plus bytes. PacketAccess writes rows straight from DataSet's column storage and
 * reads them straight into it. Decoding goes through a Window that spans the whole packet or is
 * refilled from a PacketSource, retrying a header or row that did not fit. The ChangeLog form
 * prefixes each record with a state byte.
 */
#include "core/data/Packet.h"

#include "core/data/DateTimeValue.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr char Magic[4] = {'T', 'S', 'P', 'K'};
// Names and data type texts are cut to this many bytes on writing and refused above it on reading.
constexpr std::size_t MaxNameBytes = 1024;
// name (varuint + 1 byte) + kind + sqlType (varuint) + size + scale + flags
constexpr std::size_t MinFieldDefBytes = 2 + 1 + 1 + 4 + 1 + 1;
// Text and blob cells hold 32-bit offsets (VarRef), so one column's arena may not grow beyond
// this.
constexpr std::size_t MaxArenaBytes = std::numeric_limits<std::uint32_t>::max();

void writeHeader(detail::RawBuffer &out, PacketForm form, const QList<FieldDef> &fields)
{
    char h[PacketHeaderSize];
    std::memcpy(h, Magic, 4);
    qToLittleEndian<std::uint16_t>(PacketVersion, h + 4);
    h[6] = char(form);
    // Byte 7 is reserved and must be 0, as the decoder refuses a packet otherwise. The record
    // count is written as 0 here and set later by patchRecordCount once the rows are known.
    h[7] = 0;
    qToLittleEndian<std::uint32_t>(std::uint32_t(fields.size()), h + 8);
    qToLittleEndian<std::uint32_t>(0, h + 12);
    out.append(h, sizeof h);
    // Base-128 varuint, low seven bits first, with the high bit marking that more bytes follow:
    // 300 becomes 0xAC 0x02. A 32-bit value takes at most five bytes.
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
        // Flags outside AllFieldFlags are dropped because the decoder refuses any unknown bit.
        tail[5] = char(f.flags & AllFieldFlags);
        out.append(tail, sizeof tail);
    }
}

void patchRecordCount(detail::RawBuffer &out, int records)
{
    // The record count sits at header offset 12, so out must already hold the header.
    qToLittleEndian<std::uint32_t>(std::uint32_t(records), out.data() + 12);
}

// Same encoding as putVar in writeHeader, written at a raw position; the caller must provide five
// bytes of room.
inline char *putVarUIntAt(char *p, std::uint32_t v)
{
    while (v > 0x7F) {
        *p++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

// Copies short runs with a few fixed-size moves instead of a library call (texts of a goods
// table are mostly a few dozen bytes).
inline void copyBytes(char *dst, const char *src, std::size_t n)
{
    // Each branch copies the first and last block of its size, which overlap for lengths between
    // block sizes: n = 20 copies bytes 0..15 and 4..19. Both blocks are read before either is
    // written. For n of 1..3 the single-byte copies at 0, n/2 and n-1 cover every byte.
    if (n > 32) {
        std::memcpy(dst, src, n);
    } else if (n >= 16) {
        char a[16], b[16];
        std::memcpy(a, src, 16);
        std::memcpy(b, src + n - 16, 16);
        std::memcpy(dst, a, 16);
        std::memcpy(dst + n - 16, b, 16);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else if (n) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

} // namespace

// Reads and writes the internals of DataSet for the codec.
struct PacketAccess
{
    // Writes one row of `ds` at `p` (room must be there) and returns the end.
    static char *writeRow(const DataSet &ds, int row, char *p)
    {
        // The row's null bitmap is copied as is, one bit per field, and only non-null cells follow
        // it, so a reader must take the bitmap first to know which values come.
        const std::uint8_t *bits = ds.nullBits(row);
        std::memcpy(p, bits, ds.m_stride);
        p += ds.m_stride;
        const int n = ds.fieldCount();
        for (int c = 0; c < n; ++c) {
            if ((bits[c >> 3] >> (c & 7)) & 1)
                continue;
            const DataSet::Column &col = ds.m_columns[std::size_t(c)];
            const char *src = col.values.data() + std::size_t(row) * col.width;
            // A text or blob cell stores a VarRef into the column arena; the packet carries the
            // length and the bytes instead, so arena offsets never reach the wire.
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
        // Each var cell counts five varuint bytes, and the live arena bytes (size minus deadBytes)
        // are added once whatever `rows` is, so the bound holds for any subset of rows,
        // overestimating single records.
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
            // With the whole bound reserved, writeRow can write through a raw pointer with no
            // check per row; a failed reservation throws std::bad_alloc rather than returning a
            // partial packet.
            if (!out.tryReserve(bound))
                throw std::bad_alloc();
            char *p = out.data() + out.size();
            for (int r = 0; r < ds.m_rowCount; ++r)
                p = writeRow(ds, r, p);
            out.resize(std::size_t(p - out.data()));
            records = ds.m_rowCount;
        } else {
            // A record is a state byte and one row, or for Modified the original row followed by
            // the current row; room for it is grown before anything is written.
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
            // Records go out as all deleted rows, then modified, then inserted; the decoder
            // accepts them in any order, as each is keyed by its state byte.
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

    enum class Status { Ok, NeedMore, Invalid };

    // The undecoded bytes: either the whole packet in memory, or a window that a source refills.
    struct Window
    {
        PacketSource *source = nullptr;
        detail::RawBuffer buffer;     // the window when streaming
        const char *start = nullptr;  // first byte of the window
        const char *p = nullptr;      // next byte to decode
        const char *end = nullptr;
        bool final = true;            // no bytes follow `end`
        std::uint64_t base = 0;       // packet offset of `start`
        std::uint64_t total = 0;      // size of the whole packet
        QString error;

        std::uint64_t offset(const char *at) const { return base + std::uint64_t(at - start); }
        std::uint64_t remainingTotal(const char *at) const { return total - offset(at); }

        // Only the first error is kept, so the message names the first bad byte even when callers
        // report again.
        Status invalid(const char *at, const QString &what)
        {
            if (error.isEmpty())
                error = QStringLiteral("bad packet at byte %1: %2").arg(offset(at)).arg(what);
            return Status::Invalid;
        }
        // Running out of bytes is an error only when nothing more can come; while streaming it
        // tells the caller to refill and retry from the start of the header or row.
        Status shortOf(const char *at, const char *what)
        {
            if (!final)
                return Status::NeedMore;
            return invalid(at, QStringLiteral("truncated %1").arg(QLatin1String(what)));
        }
        // Keeps the bytes from `p` on and reads more behind them; false when none came.
        bool refill()
        {
            if (!source || final)
                return false;
            // Bytes from p to end move to the buffer start and base advances by what was consumed,
            // so offsets stay packet offsets. When the kept bytes already fill the buffer, one
            // header or row is larger than it, and the capacity doubles (to at least 64 KiB)
            // before reading.
            const std::size_t keep = std::size_t(end - p);
            const std::size_t shift = std::size_t(p - start);
            if (keep)
                std::memmove(buffer.data(), p, keep);
            base += shift;
            if (keep == buffer.capacity()
                && !buffer.tryReserve(std::max<std::size_t>(buffer.capacity() * 2, 64 * 1024))) {
                error = QStringLiteral("bad packet: out of memory");
                return false;
            }
            const qsizetype n = source->read(buffer.data() + keep, qsizetype(buffer.capacity() - keep));
            start = p = buffer.data();
            end = start + keep + (n > 0 ? n : 0);
            if (n < 0) {
                error = source->error();
                return false;
            }
            // refill reports true only when new bytes arrived; final follows the source's atEnd.
            final = source->atEnd();
            return n > 0;
        }
    };

    // A flat copy of each column's kind, width, value pointer and arena, so readRow reaches cells
    // without going through DataSet; the pointers must be taken again after column storage is
    // resized.
    struct ColDesc
    {
        FieldKind kind;
        std::uint8_t width;
        char *values;
        detail::RawBuffer *arena;
    };

    static void describe(DataSet &ds, std::vector<ColDesc> &cols)
    {
        cols.clear();
        for (DataSet::Column &c : ds.m_columns)
            cols.push_back({c.kind, c.width, c.values.data(), &c.arena});
    }

    // At most five bytes are read, and the fifth may carry only the top four bits (0x0F), so
    // values over 32 bits and a fifth continuation byte both fail. truncated tells running out of
    // bytes apart from a bad encoding.
    static bool readVarUInt(const char *&q, const char *end, std::uint32_t &v, bool &truncated)
    {
        std::uint32_t result = 0;
        for (int i = 0; i < 5; ++i) {
            if (q == end) {
                truncated = true;
                return false;
            }
            const std::uint8_t b = std::uint8_t(*q++);
            if (i == 4 && b > 0x0F)
                return false;
            result |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                v = result;
                return true;
            }
        }
        return false;
    }

    static Status readString(Window &w, const char *&q, QString &out, std::size_t maxBytes, bool allowEmpty,
                             const char *what)
    {
        std::uint32_t n = 0;
        bool truncated = false;
        if (!readVarUInt(q, w.end, n, truncated))
            return truncated ? w.shortOf(q, what) : w.invalid(q, QStringLiteral("length of %1 too large").arg(QLatin1String(what)));
        // Field names must be non-empty, while a data type text may be empty; both are capped at
        // maxBytes.
        if (n > maxBytes || (!allowEmpty && n == 0))
            return w.invalid(q, QStringLiteral("%1 of %2 bytes").arg(QLatin1String(what)).arg(n));
        if (std::size_t(w.end - q) < n)
            return w.shortOf(q, what);
        out = QString::fromUtf8(q, qsizetype(n));
        q += n;
        return Status::Ok;
    }

    // Header and field definitions into a fresh `ds`.
    static Status readHead(Window &w, const char *&q, DataSet &ds, PacketForm &form, std::uint32_t &recordCount)
    {
        // ds is reset first so that a retry after NeedMore starts from an empty set instead of
        // adding the fields twice.
        ds = DataSet();
        if (std::size_t(w.end - q) < std::size_t(PacketHeaderSize))
            return w.shortOf(q, "header");
        if (std::memcmp(q, Magic, 4) != 0) {
            w.error = QStringLiteral("bad packet: not a data packet");
            return Status::Invalid;
        }
        const std::uint16_t version = qFromLittleEndian<std::uint16_t>(q + 4);
        if (version != PacketVersion) {
            w.error = QStringLiteral("bad packet: version %1 is not supported").arg(version);
            return Status::Invalid;
        }
        const std::uint8_t formCode = std::uint8_t(q[6]);
        // Only form codes 0 and 1 are known, and the reserved byte must be 0.
        if (formCode > 1 || q[7] != 0) {
            w.error = QStringLiteral("bad packet: unknown form %1").arg(formCode);
            return Status::Invalid;
        }
        form = PacketForm(formCode);
        const std::uint32_t fieldCount = qFromLittleEndian<std::uint32_t>(q + 8);
        recordCount = qFromLittleEndian<std::uint32_t>(q + 12);
        q += PacketHeaderSize;
        // remainingTotal counts against the whole packet, not the window, so a streamed packet is
        // judged by its declared size.
        if (fieldCount > w.remainingTotal(q) / MinFieldDefBytes)
            return w.invalid(q, QStringLiteral("%1 fields cannot fit in %2 bytes").arg(fieldCount).arg(w.remainingTotal(q)));
        for (std::uint32_t i = 0; i < fieldCount; ++i) {
            FieldDef f;
            Status s = readString(w, q, f.name, MaxNameBytes, false, "field name");
            if (s != Status::Ok)
                return s;
            if (q == w.end)
                return w.shortOf(q, "field kind");
            const std::uint8_t kind = std::uint8_t(*q++);
            if (!isValidFieldKind(kind))
                return w.invalid(q, QStringLiteral("unknown kind %1 of field %2").arg(kind).arg(f.name));
            f.kind = FieldKind(kind);
            s = readString(w, q, f.sqlType, MaxNameBytes, true, "field data type");
            if (s != Status::Ok)
                return s;
            if (std::size_t(w.end - q) < 6)
                return w.shortOf(q, "field definition");
            f.size = qFromLittleEndian<std::uint32_t>(q);
            f.scale = std::uint8_t(q[4]);
            f.flags = std::uint8_t(q[5]);
            q += 6;
            if (f.flags & ~AllFieldFlags)
                return w.invalid(q, QStringLiteral("unknown flags of field %1").arg(f.name));
            if ((f.flags & FieldNested) && f.kind != FieldKind::Blob)
                return w.invalid(q, QStringLiteral("field %1 is nested but not a blob").arg(f.name));
            if (!ds.addField(f))
                return w.invalid(q, QStringLiteral("duplicate field name %1").arg(f.name));
        }
        // Row indexes of a DataSet are int, so counts above INT_MAX are refused.
        if (recordCount > std::uint32_t(std::numeric_limits<int>::max()))
            return w.invalid(q, QStringLiteral("%1 rows are more than a dataset holds").arg(recordCount));
        // Every row takes at least its null bitmap, plus a state byte in a change log: 20 fields
        // give a 3-byte bitmap, so 1000 rows need at least 3000 bytes. A data packet without
        // fields has rows of no bytes, so any nonzero count is refused.
        const std::size_t minRecord = ds.m_stride + (form == PacketForm::ChangeLog ? 1 : 0);
        if (recordCount > 0 && (minRecord == 0 || recordCount > w.remainingTotal(q) / minRecord))
            return w.invalid(q, QStringLiteral("%1 rows cannot fit in %2 bytes").arg(recordCount).arg(w.remainingTotal(q)));
        return Status::Ok;
    }

    // Decodes one row at `q` into row `row` (which exists; its cells are overwritten).
    static Status readRow(Window &w, const char *&qref, DataSet &ds, std::size_t row, const ColDesc *cols)
    {
        // The position lives in a register; it is written back on success.
        const char *q = qref;
        const char *const end = w.end;
        const std::size_t stride = ds.m_stride;
        const int n = ds.fieldCount();
        // The bitmap is copied into the set before the values are read; on NeedMore the whole row
        // is decoded again from the same start.
        if (std::size_t(end - q) < stride)
            return w.shortOf(q, "null bitmap");
        std::uint8_t *bits = ds.nullBits(int(row));
        if (stride) // a row of a set without fields has no null bits
            std::memcpy(bits, q, stride);
        // Padding bits of the last bitmap byte must be 0: with 10 fields the last byte may use
        // only its low two bits.
        if (n % 8 && (bits[stride - 1] >> (n % 8)))
            return w.invalid(q, QStringLiteral("null bitmap with bits beyond the last field"));
        q += stride;
        for (int c = 0; c < n; ++c) {
            const ColDesc &d = cols[c];
            if ((bits[c >> 3] >> (c & 7)) & 1) {
                // The storage of a null cell is zeroed so it holds a defined value whatever was
                // there before.
                switch (d.width) {
                case 1: d.values[row] = 0; break;
                case 4: std::memset(d.values + row * 4, 0, 4); break;
                default: std::memset(d.values + row * 8, 0, 8); break;
                }
                continue;
            }
            switch (d.kind) {
            case FieldKind::Bool:
                if (q == end)
                    return w.shortOf(q, "value");
                // Bool values must be exactly 0 or 1.
                if (std::uint8_t(*q) > 1)
                    return w.invalid(q, QStringLiteral("Bool value %1 in field %2").arg(std::uint8_t(*q)).arg(c));
                d.values[row] = *q++;
                break;
            case FieldKind::Int32:
                if (end - q < 4)
                    return w.shortOf(q, "value");
                std::memcpy(d.values + row * 4, q, 4);
                q += 4;
                break;
            case FieldKind::Int64:
            case FieldKind::Currency:
                if (end - q < 8)
                    return w.shortOf(q, "value");
                std::memcpy(d.values + row * 8, q, 8);
                q += 8;
                break;
            case FieldKind::Float64: {
                if (end - q < 8)
                    return w.shortOf(q, "value");
                double v;
                std::memcpy(&v, q, 8);
                // NaN and infinities are refused; PacketWriter::addFloat64 writes such values as
                // null.
                if (!std::isfinite(v))
                    return w.invalid(q, QStringLiteral("non-finite number in field %1").arg(c));
                std::memcpy(d.values + row * 8, &v, 8);
                q += 8;
                break;
            }
            case FieldKind::DateTime: {
                if (end - q < 8)
                    return w.shortOf(q, "value");
                std::int64_t ms;
                std::memcpy(&ms, q, 8);
                // Values outside years 1..9999 are refused; PacketWriter::addDateTimeMs writes
                // such values as null.
                if (!DateTimeValue::inRange(ms))
                    return w.invalid(q, QStringLiteral("date-time out of range in field %1").arg(c));
                std::memcpy(d.values + row * 8, &ms, 8);
                q += 8;
                break;
            }
            case FieldKind::Text:
            case FieldKind::Blob: {
                std::uint32_t len;
                // Lengths below 128 take a single varuint byte and skip the general reader.
                if (q != end && std::uint8_t(*q) < 0x80) {
                    len = std::uint8_t(*q++);
                } else {
                    bool truncated = false;
                    if (!readVarUInt(q, end, len, truncated))
                        return truncated ? w.shortOf(q, "length") : w.invalid(q, QStringLiteral("length too large"));
                }
                // A length beyond what is left of the whole packet is invalid at once; one that
                // only runs past the window asks for a refill.
                if (std::size_t(end - q) < len) {
                    if (len > w.remainingTotal(q))
                        return w.invalid(q, QStringLiteral("text or blob of %1 bytes in field %2 runs past the end")
                                                .arg(len)
                                                .arg(c));
                    return w.shortOf(q, "text or blob");
                }
                detail::RawBuffer &arena = *d.arena;
                const std::size_t at = arena.size();
                // Arena offsets are 32-bit, so one column's bytes stay within 4 GiB in total.
                if (at + len > MaxArenaBytes)
                    return w.invalid(q, QStringLiteral("field %1 holds more than 4 GiB").arg(c));
                if (arena.capacity() - at < len && !arena.tryGrow(len)) {
                    w.error = QStringLiteral("bad packet: out of memory");
                    return Status::Invalid;
                }
                copyBytes(arena.data() + at, q, len);
                // The arena grows before the row is known to be complete; decode restores the
                // saved arena sizes when a row has to be read again after a refill.
                arena.setSize(at + len);
                const DataSet::VarRef ref{std::uint32_t(at), len};
                std::memcpy(d.values + row * 8, &ref, 8);
                q += len;
                break;
            }
            }
        }
        qref = q;
        return Status::Ok;
    }

    static QString decode(Window &w, DataSet &out)
    {
        out = DataSet();
        DataSet ds;
        PacketForm form = PacketForm::Data;
        std::uint32_t recordCount = 0;
        // The header is retried from its first byte after each refill until it fits the window;
        // refill grows the buffer when the header is larger than it.
        for (;;) {
            const char *q = w.p;
            const Status s = readHead(w, q, ds, form, recordCount);
            if (s == Status::Ok) {
                w.p = q;
                break;
            }
            if (s == Status::Invalid || !w.refill())
                return w.error.isEmpty() ? QStringLiteral("bad packet: truncated header") : w.error;
        }
        std::vector<ColDesc> cols;
        if (form == PacketForm::Data) {
            // All rows at once: storage of the exact size, then the cells in place.
            const std::size_t rows = recordCount;
            // Exact storage for every row is allocated once from the header's record count, which
            // readHead has already checked against the packet size.
            for (DataSet::Column &c : ds.m_columns) {
                if (!c.values.tryResize(rows * c.width))
                    return QStringLiteral("bad packet: out of memory for %1 rows").arg(rows);
            }
            if (!ds.m_nulls.tryResize(rows * ds.m_stride))
                return QStringLiteral("bad packet: out of memory for %1 rows").arg(rows);
            ds.m_rowCount = int(rows);
            describe(ds, cols);
            std::vector<std::size_t> arenaSizes(cols.size());
            for (std::size_t r = 0; r < rows;) {
                // After 256 rows the average arena bytes per row plus 5% estimate each text and
                // blob arena for all rows, capped by the bytes left in the packet: 5120 bytes over
                // 256 rows with 100000 rows reserves 20 * 1.05 * 100000 + 64 = 2100064 bytes.
                if (r == 256) {
                    // Size the arenas from the first rows.
                    for (ColDesc &d : cols) {
                        if (d.kind == FieldKind::Text || d.kind == FieldKind::Blob) {
                            const double perRow = double(d.arena->size()) / 256.0;
                            d.arena->tryReserve(std::min<std::uint64_t>(w.remainingTotal(w.p) + d.arena->size(),
                                                                        std::uint64_t(perRow * 1.05 * double(rows)) + 64));
                        }
                    }
                }
                // While streaming, arena sizes are saved before each row so a row cut short by the
                // window can be undone; with the whole packet in memory a short row is an error
                // anyway.
                if (!w.final) {
                    for (std::size_t i = 0; i < cols.size(); ++i)
                        arenaSizes[i] = cols[i].arena->size();
                }
                const char *q = w.p;
                const Status s = readRow(w, q, ds, r, cols.data());
                if (s == Status::Ok) {
                    w.p = q;
                    ++r;
                    continue;
                }
                if (s == Status::Invalid)
                    return w.error;
                for (std::size_t i = 0; i < cols.size(); ++i)
                    cols[i].arena->setSize(arenaSizes[i]);
                if (!w.refill())
                    return w.error.isEmpty() ? QStringLiteral("bad packet: truncated row %1").arg(r) : w.error;
            }
        } else {
            // Change logs are small: the rest in one piece, then record by record.
            while (!w.final && w.refill()) {
            }
            // The loop above reads the source until it is at its end; a read error stops it with
            // the error recorded.
            if (!w.error.isEmpty())
                return w.error;
            ds.m_logChanges = true;
            DataSet &originals = ds.originalsStore();
            DataSet &deleted = ds.deletedStore();
            // Adds an empty row to target, sets its state, takes the column descriptions again
            // because growRows may move the column storage, and reads the row into it.
            auto append = [&](DataSet &target, RowState state) {
                target.growRows(1);
                const int row = target.m_rowCount - 1;
                if (state != RowState::Unchanged)
                    target.setRowState(row, state);
                describe(target, cols);
                const char *q = w.p;
                const Status s = readRow(w, q, target, std::size_t(row), cols.data());
                w.p = q;
                return s == Status::Ok;
            };
            for (std::uint32_t r = 0; r < recordCount; ++r) {
                if (w.p == w.end) {
                    w.shortOf(w.p, "record state");
                    return w.error;
                }
                const std::uint8_t state = std::uint8_t(*w.p++);
                // A Modified record carries the original row, stored in originals, then the
                // current row, which is linked to it through a 4-byte entry of m_originalIndex;
                // Deleted rows go to the deleted store as plain rows.
                switch (RowState(state)) {
                case RowState::Inserted:
                    if (!append(ds, RowState::Inserted))
                        return w.error;
                    break;
                case RowState::Deleted:
                    if (!append(deleted, RowState::Unchanged))
                        return w.error;
                    break;
                case RowState::Modified: {
                    if (!append(originals, RowState::Unchanged) || !append(ds, RowState::Modified))
                        return w.error;
                    const std::uint32_t index = std::uint32_t(originals.rowCount() - 1);
                    std::memcpy(ds.m_originalIndex.data() + std::size_t(ds.m_rowCount - 1) * 4, &index, 4);
                    break;
                }
                default:
                    w.invalid(w.p - 1, QStringLiteral("unknown record state %1").arg(state));
                    return w.error;
                }
            }
        }
        // A window that is used up but not final may still hide trailing bytes, so one more refill
        // asks the source before the end check.
        if (w.p == w.end && !w.final)
            w.refill();
        if (!w.error.isEmpty())
            return w.error;
        if (w.p != w.end || !w.final) {
            w.invalid(w.p, QStringLiteral("bytes after the last row"));
            return w.error;
        }
        // The arenas are shrunk to their contents, as the size estimate above may have
        // over-reserved.
        for (DataSet::Column &c : ds.m_columns)
            c.arena.squeeze();
        ds.m_structureRevision = 1;
        out = std::move(ds);
        return QString();
    }

    static QString decode(QByteArrayView bytes, DataSet &out)
    {
        out = DataSet();
        // An empty view is an error here, unlike UnpackData, where empty input means null.
        if (bytes.isEmpty())
            return QStringLiteral("bad packet: empty");
        Window w;
        w.start = w.p = bytes.data();
        w.end = bytes.data() + bytes.size();
        w.total = std::uint64_t(bytes.size());
        return decode(w, out);
    }

    static QString decode(PacketSource &source, DataSet &out)
    {
        out = DataSet();
        Window w;
        w.source = &source;
        w.total = source.size();
        w.final = false;
        // The streaming window starts at 256 KiB and grows only when a single header or row needs
        // more.
        if (!w.buffer.tryReserve(256 * 1024))
            return QStringLiteral("bad packet: out of memory");
        w.start = w.p = w.end = w.buffer.data();
        // This fails only when the first read gives nothing; a first read that also ends the
        // source still decodes what came.
        if (!w.refill() && w.p == w.end)
            return w.error.isEmpty() ? QStringLiteral("bad packet: empty") : w.error;
        return decode(w, out);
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

QString decodePacket(PacketSource &source, DataSet &out)
{
    return PacketAccess::decode(source, out);
}

PacketSource::~PacketSource() = default;

// Checks only the size and the magic; version, form and everything else are left to decodePacket.
bool looksLikePacket(QByteArrayView bytes)
{
    return bytes.size() >= PacketHeaderSize && std::memcmp(bytes.data(), Magic, 4) == 0;
}

// ---------------------------------------------------------------- PacketWriter

PacketWriter::PacketWriter(const QList<FieldDef> &fields, PacketForm form)
    : m_fields(fields)
    , m_form(form)
{
    // The header is written at once with a record count of 0; finish sets the real count.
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
    // A change-log record announces how many rows follow: two for Modified (original, then
    // current), one otherwise. endRow counts them down, and the next record may begin only at
    // zero.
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
    // The bitmap bytes are appended zeroed, one bit per field rounded up (10 fields take 2 bytes),
    // and addNull later sets bits in them through m_rowStart.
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
    // Called for its range assertion; a null writes no value bytes, only its bit.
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
    // Non-finite doubles are written as null since the decoder refuses them.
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
    // Values outside years 1..9999 are written as null since the decoder refuses them.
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
    // Blob values use the same length-prefixed form as text, so addBlob forwards here.
    Q_ASSERT(nextKind() == FieldKind::Text || nextKind() == FieldKind::Blob);
    if (std::uint64_t(utf8.size()) > std::numeric_limits<std::uint32_t>::max()) {
        addNull();  // cannot be represented; a dataset column never holds such a value
        return;
    }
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
    // A data row is a record by itself; a change-log row counts down the pending rows of its
    // record, which beginRecord has already counted.
    if (m_form == PacketForm::Data)
        ++m_records;
    else
        --m_pendingRows;
}

QByteArray PacketWriter::finish()
{
    Q_ASSERT(m_field < 0 && m_pendingRows == 0);
    // The count written is of records, not rows: a Modified record with two rows counts once.
    patchRecordCount(m_out, m_records);
    QByteArray result(m_out.data(), qsizetype(m_out.size()));
    m_out.clear();
    return result;
}

}
