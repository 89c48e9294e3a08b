#pragma once

#include "core/data/Currency.h"
#include "core/data/FieldDef.h"
#include "core/data/RawBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

// Row numbers of a dataset in some order: the result of a filter or a sort.
using RowList = std::vector<int>;

// Change state of a row; the numbers are the record states of the change-log packet.
enum class RowState : std::uint8_t {
    Unchanged = 0,
    Inserted = 1,
    Modified = 2,
    Deleted = 3,
};

struct SortKey
{
    int column = -1;
    bool descending = false;
    friend bool operator==(const SortKey &, const SortKey &) = default;
};

enum LocateOption : unsigned {
    LocateCaseInsensitive = 0x1,  // texts compared ignoring case
    LocatePartialKey = 0x2,       // a text matches when it starts with the value
};

// In-memory table with typed columnar storage.
//
// Every column holds one value per row in a flat array of its kind (1 byte for Bool, 4 for
// Int32, 8 for Int64, Float64, Currency and DateTime); Text and Blob columns hold a (offset,
// length) pair per row into a byte arena of their own, texts as UTF-8. Each row has a null
// bitmap of ceil(fieldCount / 8) bytes, bit i set when field i is null; new rows are all null.
//
// With change logging on, every row remembers whether it was inserted or modified since the
// last merge, a modified row keeps its original values (the first values before the change),
// and removed rows keep theirs in deletedRows(). mergeChangeLog() accepts the changes.
//
// Row numbers run from 0 to rowCount() - 1 and shift when rows are inserted or removed.
// Typed accessors expect the column's kind; a wrong kind is a programming error (asserted).
// Reading from several threads is safe except for findKey() and locate(), which build the key
// index on first use, and originals()/deletedRows(), which create their store on first use.
class DataSet
{
public:
    DataSet();
    explicit DataSet(const QList<FieldDef> &fields);
    DataSet(const DataSet &other);
    DataSet(DataSet &&other) noexcept;
    DataSet &operator=(const DataSet &other);
    DataSet &operator=(DataSet &&other) noexcept;
    ~DataSet();

    // ---- structure
    int fieldCount() const { return int(m_fields.size()); }
    const QList<FieldDef> &fields() const { return m_fields; }
    const FieldDef &field(int column) const { return m_fields.at(column); }
    FieldKind kind(int column) const { return m_columns[std::size_t(column)].kind; }
    // Column of a field by name, ignoring case; -1 when there is none.
    int fieldIndex(QStringView name) const;
    // Adds a column (null in every row). False when the name is empty or already used.
    bool addField(const FieldDef &field);
    bool sameStructure(const DataSet &other) const;

    // ---- rows
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    // Appends a row with every field null and returns its number.
    int appendRow();
    // Inserts an all-null row before `row` (0..rowCount()).
    int insertRow(int row);
    // Appends a copy of row `sourceRow` of a dataset of the same structure (same kinds in the
    // same order); -1 for another structure.
    int appendRowFrom(const DataSet &source, int sourceRow);
    void removeRow(int row);
    // Removes the given rows (any order, duplicates allowed) in one pass.
    void removeRows(RowList rows);
    // Removes every row and the change log; keeps the fields.
    void clearRows();
    // Room for `rows` rows without growing.
    void reserve(int rows);
    // Gives back unused capacity and the dead bytes of the text and blob arenas.
    void squeeze();

    // ---- values
    bool isNull(int row, int column) const
    {
        return (nullBits(row)[column >> 3] >> (column & 7)) & 1;
    }
    void setNull(int row, int column);

    bool boolValue(int row, int column) const;
    std::int32_t int32Value(int row, int column) const;
    std::int64_t int64Value(int row, int column) const;
    double float64Value(int row, int column) const;
    Currency currencyValue(int row, int column) const;
    std::int64_t dateTimeMs(int row, int column) const;
    QDateTime dateTimeValue(int row, int column) const;
    QString text(int row, int column) const;
    // The UTF-8 bytes of a text (or the bytes of a blob) inside the arena; valid until the
    // dataset changes.
    QByteArrayView bytesView(int row, int column) const;
    QByteArray blob(int row, int column) const;
    // Integer value of a Bool, Int32 or Int64 column (0 for null).
    std::int64_t integerValue(int row, int column) const;

    void setBool(int row, int column, bool value);
    void setInt32(int row, int column, std::int32_t value);
    void setInt64(int row, int column, std::int64_t value);
    void setFloat64(int row, int column, double value);
    void setCurrency(int row, int column, Currency value);
    // Values outside years 1..9999 are refused (false).
    bool setDateTimeMs(int row, int column, std::int64_t ms);
    bool setDateTime(int row, int column, const QDateTime &value);
    // False only when the column's arena would pass 4 GiB.
    bool setText(int row, int column, QStringView value);
    bool setTextUtf8(int row, int column, QByteArrayView utf8);
    bool setBlob(int row, int column, QByteArrayView bytes);

    // Generic access for code off the hot paths: null is an invalid QVariant; Currency values
    // travel as QVariant::fromValue(Currency), date-times as QDateTime.
    QVariant value(int row, int column) const;
    // Converts to the column's kind (texts are parsed); false when that is not possible.
    bool setValue(int row, int column, const QVariant &value);
    // The value as a key text: decimal numbers, Bool "1"/"0", Currency in its shortest form,
    // date-times "YYYY-MM-DD HH:NN:SS", texts as they are, null as an empty text.
    QString keyText(int row, int column) const;
    // Key texts of several columns joined with ",".
    QString keyText(int row, const QList<int> &columns) const;
    // Text for display: like keyText, but Currency with the field's decimal places and
    // "date" fields without the time.
    QString displayText(int row, int column) const;
    // Both null, or both not null with equal values.
    bool valuesEqual(int row, int column, const DataSet &other, int otherRow, int otherColumn) const;

    // ---- change log
    void setLogChanges(bool on) { m_logChanges = on; }
    bool logChanges() const { return m_logChanges; }
    RowState rowState(int row) const
    {
        return m_states.size() ? RowState(std::uint8_t(m_states.data()[row])) : RowState::Unchanged;
    }
    bool hasChanges() const;
    // Inserted, modified and deleted rows.
    int changeCount() const;
    // Row in originals() holding the original values of a modified row; -1 for other rows.
    int originalRow(int row) const;
    const DataSet &originals() const;
    // Original values of the rows removed since the last merge (inserted rows leave nothing).
    const DataSet &deletedRows() const;
    // Accepts every change: states back to unchanged, originals and deleted rows dropped.
    void mergeChangeLog();
    // Undoes every change: inserted rows removed, modified rows restored, deleted rows
    // appended again at the end.
    void cancelChanges();

    // ---- key index and locate
    // Columns of the key index (key texts of these columns joined with ","). The index is
    // built on the first look-up after a change and maps a key text to its first row.
    void setKeyColumns(const QList<int> &columns);
    const QList<int> &keyColumns() const { return m_keyColumns; }
    // Row of the key text, -1 when none (or when no key columns are set).
    int findKey(QStringView keyText) const;
    // First row from `fromRow` whose columns equal the values; -1 when none.
    int locate(const QList<int> &columns, const QVariantList &values, unsigned options = 0,
               int fromRow = 0) const;

    // ---- views
    RowList allRows() const;
    // Rows (of `rows`, or of the whole dataset) for which the predicate holds, in order.
    RowList filterRows(const std::function<bool(const DataSet &, int row)> &predicate,
                       const RowList *rows = nullptr) const;
    // Stable sort of row numbers by the keys; nulls come first in ascending order. Texts
    // compare by code point.
    void sortRows(RowList &rows, const QList<SortKey> &keys) const;
    // Sort keys from an order text "Name1 desc,Name2" (direction "asc" when missing);
    // nullopt with a message for an unknown field or direction.
    std::optional<QList<SortKey>> parseSortText(QStringView orderText, QString *error = nullptr) const;
    // Negative, 0 or positive as row a of this dataset sorts before, with or after row b.
    int compareCells(int rowA, int rowB, int column) const;

    // ---- aggregates (over `rows`, or the whole dataset; nulls are skipped)
    // Exact sum of a Currency column; nullopt on overflow.
    std::optional<Currency> sumCurrency(int column, const RowList *rows = nullptr) const;
    // Sum of a Bool, Int32 or Int64 column; nullopt on overflow.
    std::optional<std::int64_t> sumInteger(int column, const RowList *rows = nullptr) const;
    double sumFloat64(int column, const RowList *rows = nullptr) const;
    // Rows whose value is not null.
    int countValues(int column, const RowList *rows = nullptr) const;
    // Row holding the smallest / largest value (the first such row); -1 when all are null.
    int minRow(int column, const RowList *rows = nullptr) const;
    int maxRow(int column, const RowList *rows = nullptr) const;

    // ---- nested packets
    // Decodes the packet held in a Blob cell; an error message on failure.
    QString nestedDataSet(int row, int column, DataSet &out) const;

    // Bytes the values take without storage overhead: fixed widths of non-null cells plus
    // the UTF-8 or blob bytes. For measuring memory use against.
    std::size_t rawValueBytes() const;
    // Bytes allocated for rows (columns, arenas, bitmaps, change states).
    std::size_t allocatedBytes() const;

    // Increases whenever rows are added, removed or reordered.
    std::uint64_t structureRevision() const { return m_structureRevision; }

private:
    friend struct PacketAccess;

    struct VarRef
    {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Column
    {
        FieldKind kind = FieldKind::Text;
        std::uint8_t width = 8;       // bytes per row in `values`
        detail::RawBuffer values;     // rowCount * width
        detail::RawBuffer arena;      // Text and Blob bytes
        std::size_t deadBytes = 0;    // arena bytes no row refers to
        bool isVar() const { return kind == FieldKind::Text || kind == FieldKind::Blob; }
    };
    struct KeyIndex;

    const std::uint8_t *nullBits(int row) const
    {
        return reinterpret_cast<const std::uint8_t *>(m_nulls.data()) + std::size_t(row) * m_stride;
    }
    std::uint8_t *nullBits(int row)
    {
        return reinterpret_cast<std::uint8_t *>(m_nulls.data()) + std::size_t(row) * m_stride;
    }
    void setNotNull(int row, int column) { nullBits(row)[column >> 3] &= std::uint8_t(~(1u << (column & 7))); }
    template<typename T> T fixed(int row, int column) const;
    template<typename T> void storeFixed(int row, int column, T value);
    VarRef varRef(int row, int column) const;
    bool storeVar(int row, int column, const char *bytes, std::size_t size);
    void releaseVar(Column &c, int row);
    void compactArena(Column &c);
    void beforeChange(int row, int column);
    void ensureStates();
    void resetStructure();
    void growRows(int count);
    void touchStructure();
    void keyIndexChanged() const;
    std::unique_ptr<DataSet> emptyClone() const;
    using KeyBytes = QVarLengthArray<char, 256>;
    void appendKeyText(KeyBytes &out, int row, int column) const;
    void rowKeyBytes(KeyBytes &out, int row) const;
    std::uint64_t sortPrefix(int row, int column) const;
    void setRowState(int row, RowState state);
    void copyRowValues(int row, const DataSet &source, int sourceRow);
    DataSet &originalsStore();
    DataSet &deletedStore();
    void recordRemoval(int row);

    QList<FieldDef> m_fields;
    std::vector<Column> m_columns;
    QHash<QString, int> m_nameIndex;  // lower-case name -> column
    int m_rowCount = 0;
    std::size_t m_stride = 0;          // null bitmap bytes per row
    detail::RawBuffer m_nulls;
    std::uint64_t m_structureRevision = 0;

    bool m_logChanges = false;
    detail::RawBuffer m_states;        // one RowState per row, empty while every row is unchanged
    detail::RawBuffer m_originalIndex; // uint32 per row (with m_states)
    std::unique_ptr<DataSet> m_originals;
    std::unique_ptr<DataSet> m_deleted;

    QList<int> m_keyColumns;
    mutable std::unique_ptr<KeyIndex> m_keyIndex;
};

}
