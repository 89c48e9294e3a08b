/*
 * Stores a table column by column. Each field has a fixed-width per-row value buffer: one byte for
 * Bool, four for Int32, eight otherwise, where variable-size fields keep an offset and length into
 * a per-column append-only arena. m_nulls holds one bit per field per row, set for NULL. With
 * m_logChanges on, a per-row state byte, an index into m_originals and the m_deleted store record
 * inserts, first edits and removals. Setters skip writes that change nothing, call beforeChange to
 * snapshot old values, store, then clear the null bit; row-shape changes bump m_structureRevision
 * and mark the key index stale.
 */
#include "core/data/DataSet.h"

#include "core/data/DataSetInternal.h"

#include "core/data/DateTimeValue.h"
#include "core/data/Packet.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {
namespace {


// Offsets and lengths of variable-size values are kept as 32-bit numbers, so one column's arena
// may not pass 2^32 - 1 bytes; storeVar and setTextUtf8 refuse writes beyond it.
constexpr std::size_t MaxArenaBytes = std::numeric_limits<std::uint32_t>::max();
// An arena is rewritten once its dead bytes pass both limits.
constexpr std::size_t CompactMinDeadBytes = 256 * 1024;

// Bytes each row takes in a column's value buffer; Text and Blob fall to eight, the slot holding
// the arena reference.
int widthOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Bool: return 1;
    case FieldKind::Int32: return 4;
    default: return 8;
    }
}

// Field names match without case: addField and fieldIndex both key m_nameIndex by the lower-cased
// name, so "Amount" and "amount" cannot both be added.
QString lowerName(QStringView name)
{
    return name.toString().toLower();
}

// Empty strings stand for null when a text is given for a non-text field.
bool isBlank(const QString &s)
{
    return s.trimmed().isEmpty();
}

// False only for an empty text, "0", "false" in any case, or the one other word listed; anything
// else, such as "2" or "yes", reads as true.
bool textToBool(const QString &s)
{
    const QString t = s.trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || t == QStringLiteral("否"));
}

// Accepts only values that fit int64 exactly: bools give 0 or 1, unsigned values above the int64
// maximum fail, doubles must be finite and whole (3.0 gives 3, 3.5 fails) and at most 9.2e18,
// under 2^63, so the cast cannot overflow; other types are read as trimmed text, so " 42 " gives
// 42.
std::optional<std::int64_t> variantToInt64(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
            return std::nullopt;
        return std::int64_t(d);
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return n;
    }
    }
}

std::optional<std::int64_t> parseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd HH:mm", "yyyyMMdd HH:mm:ss"};
    // Formats are tried in array order and the first valid one wins; a bare date is tried last and
    // becomes midnight of that day.
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return DateTimeValue::fromDateTime(dt);
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return DateTimeValue::fromDate(d);
    return std::nullopt;
}


} // namespace


// ---------------------------------------------------------------- construction

DataSet::DataSet() = default;

// Fields are added in order; one with an empty or repeated name is skipped, since addField returns
// false for it.
DataSet::DataSet(const QList<FieldDef> &fields)
{
    for (const FieldDef &f : fields)
        addField(f);
}

// The original and deleted stores are deep-copied so the copy's change log is independent; the key
// index is not copied, and the key columns are set again through setKeyColumns.
DataSet::DataSet(const DataSet &other)
    : m_fields(other.m_fields)
    , m_columns(other.m_columns)
    , m_nameIndex(other.m_nameIndex)
    , m_rowCount(other.m_rowCount)
    , m_stride(other.m_stride)
    , m_nulls(other.m_nulls)
    , m_structureRevision(other.m_structureRevision)
    , m_logChanges(other.m_logChanges)
    , m_states(other.m_states)
    , m_originalIndex(other.m_originalIndex)
    , m_originals(other.m_originals ? std::make_unique<DataSet>(*other.m_originals) : nullptr)
    , m_deleted(other.m_deleted ? std::make_unique<DataSet>(*other.m_deleted) : nullptr)
{
    setKeyColumns(other.m_keyColumns);
}

DataSet::DataSet(DataSet &&other) noexcept
{
    *this = std::move(other);
}

// The full copy is built before anything here is replaced, so an exception while copying leaves
// this set as it was.
DataSet &DataSet::operator=(const DataSet &other)
{
    if (this != &other) {
        DataSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source is left with no fields or rows and a new revision; this set takes one past the
// source's old revision, so that value no longer pairs with the moved-out contents.
DataSet &DataSet::operator=(DataSet &&other) noexcept
{
    if (this == &other)
        return *this;
    m_fields = std::move(other.m_fields);
    m_columns = std::move(other.m_columns);
    m_nameIndex = std::move(other.m_nameIndex);
    m_rowCount = std::exchange(other.m_rowCount, 0);
    m_stride = std::exchange(other.m_stride, 0);
    m_nulls = std::move(other.m_nulls);
    m_structureRevision = other.m_structureRevision + 1;
    ++other.m_structureRevision;
    m_logChanges = std::exchange(other.m_logChanges, false);
    m_states = std::move(other.m_states);
    m_originalIndex = std::move(other.m_originalIndex);
    m_originals = std::move(other.m_originals);
    m_deleted = std::move(other.m_deleted);
    m_keyColumns = std::move(other.m_keyColumns);
    m_keyIndex = std::move(other.m_keyIndex);
    other.m_fields.clear();
    other.m_columns.clear();
    other.m_nameIndex.clear();
    other.m_keyColumns.clear();
    return *this;
}
DataSet::~DataSet() = default;

int DataSet::fieldIndex(QStringView name) const
{
    // Case-insensitive; -1 when no field has that name.
    return m_nameIndex.value(lowerName(name), -1);
}

bool DataSet::addField(const FieldDef &field)
{
    if (field.name.isEmpty() || m_nameIndex.contains(lowerName(field.name)))
        return false;
    const int column = fieldCount();
    // One null bit per field, rounded up to whole bytes per row: adding the ninth field (column 8)
    // raises the stride from 1 to 2, so every row's bits are copied into a wider zero-filled
    // buffer.
    const std::size_t newStride = std::size_t(column + 1 + 7) / 8;
    if (newStride != m_stride && m_rowCount > 0) {
        detail::RawBuffer bits;
        bits.resizeZeroed(std::size_t(m_rowCount) * newStride);
        for (int r = 0; r < m_rowCount; ++r)
            std::memcpy(bits.data() + std::size_t(r) * newStride, nullBits(r), m_stride);
        m_nulls = std::move(bits);
    }
    m_stride = newStride;
    m_fields.append(field);
    Column c;
    c.kind = field.kind;
    c.width = std::uint8_t(widthOf(field.kind));
    c.values.resizeZeroed(std::size_t(m_rowCount) * c.width);
    m_columns.push_back(std::move(c));
    m_nameIndex.insert(lowerName(field.name), column);
    // Existing rows get NULL in the new field, with zeroed value bytes.
    for (int r = 0; r < m_rowCount; ++r)
        nullBits(r)[column >> 3] |= std::uint8_t(1u << (column & 7));
    // The change-log stores get the same field, so appendRowFrom, which needs equal structure,
    // keeps working between them and this set.
    if (m_originals)
        m_originals->addField(field);
    if (m_deleted)
        m_deleted->addField(field);
    // The new field starts as a non-key column.
    if (m_keyIndex)
        m_keyIndex->isKey.push_back(0);
    return true;
}

// Compares field count and kinds only; names and SQL types may differ.
bool DataSet::sameStructure(const DataSet &other) const
{
    if (fieldCount() != other.fieldCount())
        return false;
    for (int i = 0; i < fieldCount(); ++i) {
        if (kind(i) != other.kind(i))
            return false;
    }
    return true;
}

std::unique_ptr<DataSet> DataSet::emptyClone() const
{
    return std::make_unique<DataSet>(m_fields);
}

// Created on first use with this set's fields; addField keeps it in step afterwards.
DataSet &DataSet::originalsStore()
{
    if (!m_originals)
        m_originals = emptyClone();
    return *m_originals;
}

DataSet &DataSet::deletedStore()
{
    if (!m_deleted)
        m_deleted = emptyClone();
    return *m_deleted;
}

// ---------------------------------------------------------------- rows

void DataSet::touchStructure()
{
    ++m_structureRevision;
    keyIndexChanged();
}

// Only marks the index stale; nothing is rebuilt here.
void DataSet::keyIndexChanged() const
{
    if (m_keyIndex)
        m_keyIndex->valid = false;
}

// State and original-index storage is allocated only when a row first needs a state other than
// Unchanged; it is then zero-filled, one byte and four bytes per row.
void DataSet::ensureStates()
{
    if (m_states.size() == 0 && m_rowCount >= 0) {
        m_states.resizeZeroed(std::size_t(m_rowCount));
        m_originalIndex.resizeZeroed(std::size_t(m_rowCount) * 4);
    }
}

void DataSet::setRowState(int row, RowState state)
{
    if (state != RowState::Unchanged)
        ensureStates();
    if (m_states.size())
        m_states.data()[row] = char(state);
}

// New rows are all NULL with zeroed values. With ten fields the stride is 2 and the last byte
// becomes (1 << 2) - 1 = 0x03, leaving the bits past the last field at 0.
void DataSet::growRows(int count)
{
    const std::size_t oldRows = std::size_t(m_rowCount);
    const std::size_t newRows = oldRows + std::size_t(count);
    for (Column &c : m_columns)
        c.values.resizeZeroed(newRows * c.width);
    m_nulls.resize(newRows * m_stride);
    // All fields null; the padding bits of the last byte stay 0. Rows of a set without fields
    // have no null bits (and no buffer to write them into).
    for (std::size_t r = oldRows; m_stride && r < newRows; ++r) {
        auto *bits = reinterpret_cast<std::uint8_t *>(m_nulls.data()) + r * m_stride;
        std::memset(bits, 0xFF, m_stride);
        if (fieldCount() % 8)
            bits[m_stride - 1] = std::uint8_t((1u << (fieldCount() % 8)) - 1);
    }
    // State storage, once it exists, grows with every row so it stays indexable by row.
    if (m_states.size()) {
        m_states.resizeZeroed(newRows);
        m_originalIndex.resizeZeroed(newRows * 4);
    }
    m_rowCount = int(newRows);
    touchStructure();
}

int DataSet::appendRow()
{
    growRows(1);
    const int row = m_rowCount - 1;
    // Inserted rows need no snapshot; removing them later leaves no trace in the deleted store.
    if (m_logChanges)
        setRowState(row, RowState::Inserted);
    return row;
}

int DataSet::insertRow(int row)
{
    Q_ASSERT(row >= 0 && row <= m_rowCount);
    if (row == m_rowCount)
        return appendRow();
    // A gap opens at `row` in every per-row buffer, so rows from `row` on move up one index;
    // appending takes the path above.
    for (Column &c : m_columns)
        std::memset(c.values.insertGap(std::size_t(row) * c.width, c.width), 0, c.width);
    auto *bits = reinterpret_cast<std::uint8_t *>(m_nulls.insertGap(std::size_t(row) * m_stride, m_stride));
    std::memset(bits, 0xFF, m_stride);
    if (fieldCount() % 8)
        bits[m_stride - 1] = std::uint8_t((1u << (fieldCount() % 8)) - 1);
    if (m_states.size()) {
        *m_states.insertGap(std::size_t(row), 1) = 0;
        std::memset(m_originalIndex.insertGap(std::size_t(row) * 4, 4), 0, 4);
    }
    ++m_rowCount;
    touchStructure();
    if (m_logChanges)
        setRowState(row, RowState::Inserted);
    return row;
}

void DataSet::copyRowValues(int row, const DataSet &source, int sourceRow)
{
    // Writes bypass beforeChange, so copying into a row is not recorded in the change log; the
    // null bits are copied as one block.
    Q_ASSERT(sameStructure(source));
    std::memcpy(nullBits(row), source.nullBits(sourceRow), m_stride);
    for (int col = 0; col < fieldCount(); ++col) {
        Column &c = m_columns[std::size_t(col)];
        // Variable values are stored again in this set's arena, since the source's offsets mean
        // nothing here; a NULL one is stored as empty bytes.
        if (c.isVar()) {
            const bool null = source.isNull(sourceRow, col);
            const QByteArrayView bytes = null ? QByteArrayView() : source.bytesView(sourceRow, col);
            storeVar(row, col, bytes.data(), std::size_t(bytes.size()));
        } else {
            std::memcpy(c.values.data() + std::size_t(row) * c.width,
                        source.m_columns[std::size_t(col)].values.data() + std::size_t(sourceRow) * c.width,
                        c.width);
        }
    }
    keyIndexChanged();
}

int DataSet::appendRowFrom(const DataSet &source, int sourceRow)
{
    // Debug builds stop at the assertion; release builds return -1 and append nothing.
    Q_ASSERT(sameStructure(source));
    if (!sameStructure(source))
        return -1;
    const int row = appendRow();
    copyRowValues(row, source, sourceRow);
    return row;
}

void DataSet::recordRemoval(int row)
{
    if (!m_logChanges)
        return;
    // Rows inserted since logging began leave no trace; a modified row is kept as its snapshot
    // from before its first edit, and any other row as it stands now.
    switch (rowState(row)) {
    case RowState::Inserted:
        break;
    case RowState::Modified:
        deletedStore().appendRowFrom(*m_originals, originalRow(row));
        break;
    default:
        deletedStore().appendRowFrom(*this, row);
        break;
    }
}

void DataSet::removeRow(int row)
{
    removeRows(RowList{row});
}

void DataSet::removeRows(RowList rows)
{
    // Sorting and dropping duplicates lets the compaction below move each surviving run once, left
    // to right.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return;
    Q_ASSERT(rows.front() >= 0 && rows.back() < m_rowCount);
    // Removals are recorded before anything moves, while the indexes still name the rows being
    // removed.
    for (int r : rows)
        recordRemoval(r);
    for (Column &c : m_columns) {
        if (c.isVar()) {
            // Releasing the removed rows' values adds their lengths to the dead-byte count that
            // drives arena compaction.
            for (int r : rows)
                releaseVar(c, r);
        }
    }
    // Compacts a per-row buffer of `width` bytes per row.
    auto compact = [&](detail::RawBuffer &buf, std::size_t width) {
        // Empty buffers, such as state storage not yet allocated, are skipped.
        if (!buf.size())
            return;
        char *base = buf.data();
        // Slides each run of surviving rows down over the removed ones: removing rows 1 and 3 of 5
        // moves row 2 to slot 1 and row 4 to slot 2, leaving three rows.
        std::size_t write = std::size_t(rows.front()) * width;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t from = std::size_t(rows[i] + 1);
            const std::size_t to = i + 1 < rows.size() ? std::size_t(rows[i + 1]) : std::size_t(m_rowCount);
            const std::size_t n = (to - from) * width;
            if (n)
                std::memmove(base + write, base + from * width, n);
            write += n;
        }
        buf.resize(write);
    };
    for (Column &c : m_columns)
        compact(c.values, c.width);
    compact(m_nulls, m_stride);
    compact(m_states, 1);
    compact(m_originalIndex, 4);
    m_rowCount -= int(rows.size());
    for (Column &c : m_columns) {
        // An arena is rewritten only when more than 256 KiB and more than half of it is dead.
        if (c.isVar() && c.deadBytes > CompactMinDeadBytes && c.deadBytes > c.arena.size() / 2)
            compactArena(c);
    }
    touchStructure();
}

void DataSet::clearRows()
{
    // Keeps the fields but drops every row, the arenas and the whole change log, the original and
    // deleted stores included.
    for (Column &c : m_columns) {
        c.values.clear();
        c.arena.clear();
        c.deadBytes = 0;
    }
    m_nulls.clear();
    m_states.clear();
    m_originalIndex.clear();
    m_originals.reset();
    m_deleted.reset();
    m_rowCount = 0;
    touchStructure();
}

void DataSet::reserve(int rows)
{
    // Reserves only the value and null buffers, not arenas or state storage, and throws
    // std::bad_alloc if either cannot be reserved.
    if (rows <= m_rowCount)
        return;
    for (Column &c : m_columns) {
        if (!c.values.tryReserve(std::size_t(rows) * c.width))
            throw std::bad_alloc();
    }
    if (!m_nulls.tryReserve(std::size_t(rows) * m_stride))
        throw std::bad_alloc();
}

void DataSet::squeeze()
{
    for (Column &c : m_columns) {
        // Any dead bytes trigger compaction here, without the size limits removeRows and storeVar
        // apply.
        if (c.isVar() && c.deadBytes)
            compactArena(c);
        c.values.squeeze();
        c.arena.squeeze();
    }
    m_nulls.squeeze();
    m_states.squeeze();
    m_originalIndex.squeeze();
}

// ---------------------------------------------------------------- values

DataSet::VarRef DataSet::varRef(int row, int column) const
{
    return fixed<VarRef>(row, column);
}

void DataSet::releaseVar(Column &c, int row)
{
    // The old bytes stay in the arena, counted as dead, until compactArena rewrites it; the
    // reference is cleared to offset and length 0.
    auto *ref = reinterpret_cast<VarRef *>(c.values.data() + std::size_t(row) * sizeof(VarRef));
    c.deadBytes += ref->length;
    ref->offset = 0;
    ref->length = 0;
}

void DataSet::compactArena(Column &c)
{
    detail::RawBuffer fresh;
    // If the smaller buffer cannot be reserved, the arena stays as it is, dead bytes included.
    if (!fresh.tryReserve(c.arena.size() - c.deadBytes))
        return;
    auto *refs = reinterpret_cast<VarRef *>(c.values.data());
    // Live values are copied in row order and their offsets rewritten; empty references get offset
    // 0.
    for (int r = 0; r < m_rowCount; ++r) {
        VarRef &ref = refs[r];
        if (ref.length) {
            const std::uint32_t at = std::uint32_t(fresh.size());
            fresh.append(c.arena.data() + ref.offset, ref.length);
            ref.offset = at;
        } else {
            ref.offset = 0;
        }
    }
    c.arena = std::move(fresh);
    c.deadBytes = 0;
}

bool DataSet::storeVar(int row, int column, const char *bytes, std::size_t size)
{
    Column &c = m_columns[std::size_t(column)];
    QByteArray copy;
    // Bytes pointing into this column's arena are copied out first, because compaction or the
    // append below may move or replace the arena under them.
    if (size && bytes >= c.arena.data() && bytes < c.arena.data() + c.arena.size()) {
        copy = QByteArray(bytes, qsizetype(size));
        bytes = copy.constData();
    }
    // The old value is released first so its bytes count as dead before the compaction check.
    releaseVar(c, row);
    if (c.deadBytes > CompactMinDeadBytes && c.deadBytes > c.arena.size() / 2)
        compactArena(c);
    if (c.arena.size() + size > MaxArenaBytes)
        return false;
    const std::uint32_t offset = std::uint32_t(c.arena.size());
    c.arena.append(bytes, size);
    storeFixed(row, column, VarRef{offset, std::uint32_t(size)});
    return true;
}

void DataSet::beforeChange(int row, int column)
{
    // Writing a key column makes the key index stale.
    if (m_keyIndex && m_keyIndex->isKey[std::size_t(column)])
        m_keyIndex->valid = false;
    // Only the first change of an Unchanged row is snapshotted, and it must run before the store
    // so the snapshot holds the old values; Inserted and Modified rows keep what they already
    // have.
    if (!m_logChanges || rowState(row) != RowState::Unchanged)
        return;
    ensureStates();
    const int original = originalsStore().appendRowFrom(*this, row);
    const std::uint32_t index = std::uint32_t(original);
    std::memcpy(m_originalIndex.data() + std::size_t(row) * 4, &index, 4);
    m_states.data()[row] = char(RowState::Modified);
}

void DataSet::setNull(int row, int column)
{
    // Setting a cell that is already NULL does nothing, so no change is recorded.
    if (isNull(row, column))
        return;
    beforeChange(row, column);
    Column &c = m_columns[std::size_t(column)];
    // The stored bytes are cleared too; a variable value's length is counted as dead arena space.
    if (c.isVar())
        releaseVar(c, row);
    else
        std::memset(c.values.data() + std::size_t(row) * c.width, 0, c.width);
    nullBits(row)[column >> 3] |= std::uint8_t(1u << (column & 7));
}

bool DataSet::boolValue(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Bool);
    // Bool values take one byte per row, read by row index directly.
    return m_columns[std::size_t(column)].values.data()[row] != 0;
}

std::int32_t DataSet::int32Value(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Int32);
    return fixed<std::int32_t>(row, column);
}

std::int64_t DataSet::int64Value(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Int64);
    return fixed<std::int64_t>(row, column);
}

double DataSet::float64Value(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Float64);
    return fixed<double>(row, column);
}

Currency DataSet::currencyValue(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Currency);
    // The column stores the raw ten-thousandths as int64.
    return Currency::fromRaw(fixed<std::int64_t>(row, column));
}

std::int64_t DataSet::dateTimeMs(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::DateTime);
    return fixed<std::int64_t>(row, column);
}

QDateTime DataSet::dateTimeValue(int row, int column) const
{
    if (isNull(row, column))
        return QDateTime();
    return DateTimeValue::toDateTime(dateTimeMs(row, column));
}

QByteArrayView DataSet::bytesView(int row, int column) const
{
    // The view points into the column's arena, so a later store or compaction in the same column
    // can move the bytes it refers to.
    Q_ASSERT(m_columns[std::size_t(column)].isVar());
    const VarRef ref = varRef(row, column);
    if (isNull(row, column))
        return QByteArrayView();
    return QByteArrayView(m_columns[std::size_t(column)].arena.data() + ref.offset, ref.length);
}

QString DataSet::text(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Text);
    if (isNull(row, column))
        return QString();
    const QByteArrayView v = bytesView(row, column);
    return QString::fromUtf8(v.data(), v.size());
}

QByteArray DataSet::blob(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Blob);
    if (isNull(row, column))
        return QByteArray();
    return bytesView(row, column).toByteArray();
}

std::int64_t DataSet::integerValue(int row, int column) const
{
    // Only Bool, Int32 and Int64 are accepted; any other kind fails the assertion in debug and
    // gives 0 otherwise.
    switch (kind(column)) {
    case FieldKind::Bool: return boolValue(row, column) ? 1 : 0;
    case FieldKind::Int32: return int32Value(row, column);
    case FieldKind::Int64: return int64Value(row, column);
    default: Q_ASSERT(false); return 0;
    }
}

void DataSet::setBool(int row, int column, bool value)
{
    Q_ASSERT(kind(column) == FieldKind::Bool);
    // Each setter returns early when the cell already holds the value, so rewriting the same value
    // neither snapshots nor marks the row modified.
    if (!isNull(row, column) && boolValue(row, column) == value)
        return;
    beforeChange(row, column);
    m_columns[std::size_t(column)].values.data()[row] = value ? 1 : 0;
    setNotNull(row, column);
}

void DataSet::setInt32(int row, int column, std::int32_t value)
{
    Q_ASSERT(kind(column) == FieldKind::Int32);
    if (!isNull(row, column) && fixed<std::int32_t>(row, column) == value)
        return;
    beforeChange(row, column);
    storeFixed(row, column, value);
    setNotNull(row, column);
}

void DataSet::setInt64(int row, int column, std::int64_t value)
{
    Q_ASSERT(kind(column) == FieldKind::Int64);
    if (!isNull(row, column) && fixed<std::int64_t>(row, column) == value)
        return;
    beforeChange(row, column);
    storeFixed(row, column, value);
    setNotNull(row, column);
}

void DataSet::setFloat64(int row, int column, double value)
{
    Q_ASSERT(kind(column) == FieldKind::Float64);
    if (!isNull(row, column) && fixed<double>(row, column) == value)
        return;
    beforeChange(row, column);
    storeFixed(row, column, value);
    setNotNull(row, column);
}

void DataSet::setCurrency(int row, int column, Currency value)
{
    Q_ASSERT(kind(column) == FieldKind::Currency);
    if (!isNull(row, column) && fixed<std::int64_t>(row, column) == value.raw())
        return;
    beforeChange(row, column);
    storeFixed(row, column, value.raw());
    setNotNull(row, column);
}

bool DataSet::setDateTimeMs(int row, int column, std::int64_t ms)
{
    Q_ASSERT(kind(column) == FieldKind::DateTime);
    // Out-of-range values are refused before any change is logged; an unchanged value still counts
    // as success.
    if (!DateTimeValue::inRange(ms))
        return false;
    if (!isNull(row, column) && fixed<std::int64_t>(row, column) == ms)
        return true;
    beforeChange(row, column);
    storeFixed(row, column, ms);
    setNotNull(row, column);
    return true;
}

bool DataSet::setDateTime(int row, int column, const QDateTime &value)
{
    // An invalid QDateTime clears the cell to NULL.
    if (!value.isValid()) {
        setNull(row, column);
        return true;
    }
    const auto ms = DateTimeValue::fromDateTime(value);
    return ms && setDateTimeMs(row, column, *ms);
}

bool DataSet::setTextUtf8(int row, int column, QByteArrayView utf8)
{
    Q_ASSERT(m_columns[std::size_t(column)].isVar());
    // Text and Blob share this path. The arena limit is checked before beforeChange, so a write
    // too large to fit leaves no log entry behind.
    if (!isNull(row, column) && bytesView(row, column) == utf8)
        return true;
    if (m_columns[std::size_t(column)].arena.size() + std::size_t(utf8.size()) > MaxArenaBytes)
        return false;
    beforeChange(row, column);
    if (!storeVar(row, column, utf8.data(), std::size_t(utf8.size())))
        return false;
    setNotNull(row, column);
    return true;
}

bool DataSet::setText(int row, int column, QStringView value)
{
    Q_ASSERT(kind(column) == FieldKind::Text);
    return setTextUtf8(row, column, value.toUtf8());
}

bool DataSet::setBlob(int row, int column, QByteArrayView bytes)
{
    Q_ASSERT(kind(column) == FieldKind::Blob);
    // A null view is swapped for an empty one, so the cell becomes an empty non-null blob rather
    // than NULL.
    if (bytes.isNull())
        bytes = QByteArrayView("", 0);
    return setTextUtf8(row, column, bytes);
}

QVariant DataSet::value(int row, int column) const
{
    if (isNull(row, column))
        return QVariant();
    switch (kind(column)) {
    case FieldKind::Bool: return boolValue(row, column);
    case FieldKind::Int32: return int32Value(row, column);
    case FieldKind::Int64: return qint64(int64Value(row, column));
    case FieldKind::Float64: return float64Value(row, column);
    case FieldKind::Currency: return QVariant::fromValue(currencyValue(row, column));
    case FieldKind::DateTime: return dateTimeValue(row, column);
    case FieldKind::Text: return text(row, column);
    case FieldKind::Blob: return blob(row, column);
    }
    return QVariant();
}

bool DataSet::setValue(int row, int column, const QVariant &v)
{
    // An invalid or null variant always writes NULL, and so does a blank string for any kind but
    // Text and Blob.
    if (!v.isValid() || v.isNull()) {
        setNull(row, column);
        return true;
    }
    const FieldKind k = kind(column);
    const bool isString = v.typeId() == QMetaType::QString;
    if (isString && k != FieldKind::Text && k != FieldKind::Blob && isBlank(v.toString())) {
        setNull(row, column);
        return true;
    }
    switch (k) {
    case FieldKind::Bool:
        // Strings go through textToBool; other variants use QVariant's own bool conversion.
        setBool(row, column, isString ? textToBool(v.toString()) : v.toBool());
        return true;
    case FieldKind::Int32: {
        const auto n = variantToInt64(v);
        // Int32 takes what fits int64 and then the 32-bit range; 3000000000 fails and leaves the
        // cell as it was.
        if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
            return false;
        setInt32(row, column, std::int32_t(*n));
        return true;
    }
    case FieldKind::Int64: {
        const auto n = variantToInt64(v);
        if (!n)
            return false;
        setInt64(row, column, *n);
        return true;
    }
    case FieldKind::Float64: {
        bool ok = false;
        const double d = isString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        setFloat64(row, column, d);
        return true;
    }
    case FieldKind::Currency: {
        std::optional<Currency> c;
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            c = v.value<Currency>();
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            // Values read from floating columns: the nearest amount of four places.
            const double d = v.toDouble();
            // The double is written with four decimals and parsed, so 0.1 stores raw 1000 rather
            // than a binary approximation.
            if (std::isfinite(d))
                c = Currency::parse(QString::number(d, 'f', 4));
        } else if (isString) {
            c = Currency::parse(v.toString());
        } else if (const auto n = variantToInt64(v)) {
            // Integer variants count whole units, so 5 becomes raw 50000; any type matched by none
            // of these branches fails.
            c = Currency::fromUnits(*n);
        }
        if (!c)
            return false;
        setCurrency(row, column, *c);
        return true;
    }
    case FieldKind::DateTime: {
        std::optional<std::int64_t> ms;
        // QDateTime and QDate are converted directly; anything else is read as text through
        // parseDateTimeText.
        if (v.typeId() == QMetaType::QDateTime)
            ms = DateTimeValue::fromDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QDate)
            ms = DateTimeValue::fromDate(v.toDate());
        else
            ms = parseDateTimeText(v.toString());
        return ms && setDateTimeMs(row, column, *ms);
    }
    case FieldKind::Text:
        return setText(row, column, v.toString());
    case FieldKind::Blob:
        return setBlob(row, column, v.toByteArray());
    }
    return false;
}

void DataSet::appendKeyText(KeyBytes &out, int row, int column) const
{
    // A NULL cell adds nothing, so NULL and an empty text give the same key text.
    if (isNull(row, column))
        return;
    auto appendInt = [&](std::int64_t v) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr - buf);
    };
    auto appendText = [&](const QString &t) {
        const QByteArray b = t.toUtf8();
        out.append(b.constData(), b.size());
    };
    switch (kind(column)) {
    case FieldKind::Bool: out.append(boolValue(row, column) ? '1' : '0'); break;
    case FieldKind::Int32: appendInt(int32Value(row, column)); break;
    case FieldKind::Int64: appendInt(int64Value(row, column)); break;
    case FieldKind::Float64:
        // Shortest round-trip form, so equal doubles give equal keys: 0.5 is "0.5".
        appendText(QString::number(float64Value(row, column), 'g', QLocale::FloatingPointShortest));
        break;
    // toString() with no minimum places, so 12.5000 gives "12.5".
    case FieldKind::Currency: appendText(currencyValue(row, column).toString()); break;
    case FieldKind::DateTime: appendText(DateTimeValue::toText(dateTimeMs(row, column))); break;
    case FieldKind::Text:
    case FieldKind::Blob: {
        const QByteArrayView v = bytesView(row, column);
        out.append(v.data(), v.size());
        break;
    }
    }
}

void DataSet::rowKeyBytes(KeyBytes &out, int row) const
{
    // Key columns are joined by commas: an Int32 7 and a text "ab" give "7,ab".
    out.clear();
    for (qsizetype i = 0; i < m_keyColumns.size(); ++i) {
        if (i)
            out.append(',');
        appendKeyText(out, row, m_keyColumns[i]);
    }
}

QString DataSet::keyText(int row, int column) const
{
    KeyBytes out;
    appendKeyText(out, row, column);
    return QString::fromUtf8(out.constData(), out.size());
}

QString DataSet::keyText(int row, const QList<int> &columns) const
{
    KeyBytes out;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i)
            out.append(',');
        appendKeyText(out, row, columns[i]);
    }
    return QString::fromUtf8(out.constData(), out.size());
}

QString DataSet::displayText(int row, int column) const
{
    if (isNull(row, column))
        return QString();
    const FieldDef &f = field(column);
    switch (f.kind) {
    // The scale is capped at four places, as Currency formatting allows.
    case FieldKind::Currency: return currencyValue(row, column).toString(std::min<int>(f.scale, 4));
    case FieldKind::DateTime:
        return DateTimeValue::toText(dateTimeMs(row, column),
                                     f.sqlType.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0);
    case FieldKind::Blob: return QString();
    default: return keyText(row, column);
    }
}

bool DataSet::valuesEqual(int row, int column, const DataSet &other, int otherRow, int otherColumn) const
{
    const bool n1 = isNull(row, column);
    const bool n2 = other.isNull(otherRow, otherColumn);
    // NULL equals only NULL.
    if (n1 || n2)
        return n1 == n2;
    const FieldKind k = kind(column);
    if (k != other.kind(otherColumn))
        return keyText(row, column) == other.keyText(otherRow, otherColumn);
    switch (k) {
    case FieldKind::Bool: return boolValue(row, column) == other.boolValue(otherRow, otherColumn);
    case FieldKind::Int32: return int32Value(row, column) == other.int32Value(otherRow, otherColumn);
    case FieldKind::Float64: return float64Value(row, column) == other.float64Value(otherRow, otherColumn);
    case FieldKind::Int64:
    case FieldKind::Currency:
    case FieldKind::DateTime:
        // Int64, Currency and DateTime all store eight-byte integers, compared raw.
        return fixed<std::int64_t>(row, column) == other.fixed<std::int64_t>(otherRow, otherColumn);
    case FieldKind::Text:
    case FieldKind::Blob: return bytesView(row, column) == other.bytesView(otherRow, otherColumn);
    }
    return false;
}

// ---------------------------------------------------------------- misc

QString DataSet::nestedDataSet(int row, int column, DataSet &out) const
{
    // Returns an error message, empty on success; a NULL blob yields an empty set.
    if (kind(column) != FieldKind::Blob)
        return QStringLiteral("field %1 holds no packets").arg(field(column).name);
    if (isNull(row, column)) {
        out = DataSet();
        return QString();
    }
    return decodePacket(bytesView(row, column), out);
}

std::size_t DataSet::rawValueBytes() const
{
    // Counts live payload only: NULL cells, null bitmaps, reference slots and dead arena bytes are
    // left out.
    std::size_t total = 0;
    for (int col = 0; col < fieldCount(); ++col) {
        const Column &c = m_columns[std::size_t(col)];
        const FieldKind k = c.kind;
        for (int r = 0; r < m_rowCount; ++r) {
            if (isNull(r, col))
                continue;
            total += c.isVar() ? varRef(r, col).length : std::size_t(fixedValueSize(k));
        }
    }
    return total;
}

std::size_t DataSet::allocatedBytes() const
{
    // Sums the reserved capacity of this set's own buffers; the original and deleted stores are
    // not included.
    std::size_t total = m_nulls.capacity() + m_states.capacity() + m_originalIndex.capacity();
    for (const Column &c : m_columns)
        total += c.values.capacity() + c.arena.capacity();
    return total;
}

}
