/*
 * Produces row orders over a dataset: all rows, rows passing a predicate, and rows stably sorted
 * by keys, which can be parsed from text such as "name, amount desc". compareCells orders two
 * cells of one column; sortPrefix gives a 64-bit number whose unsigned order agrees with it, so
 * sortRows sorts numeric first keys mostly on plain integers and calls compareCells only on equal
 * prefixes.
 */
#include "core/data/DataSet.h"

#include "core/data/DataSetInternal.h"

#include <algorithm>
#include <cstring>

// DataSet: row views (filter, stable sort, sort texts, cell comparison).

namespace tessaro {

// ---------------------------------------------------------------- views

RowList DataSet::allRows() const
{
    RowList rows;
    rows.resize(std::size_t(m_rowCount));
    for (int r = 0; r < m_rowCount; ++r)
        rows[std::size_t(r)] = r;
    return rows;
}

RowList DataSet::filterRows(const std::function<bool(const DataSet &, int)> &predicate, const RowList *rows) const
{
    // A given list is filtered in its own order, which keeps a prior sort.
    RowList out;
    if (rows) {
        for (int r : *rows) {
            if (predicate(*this, r))
                out.push_back(r);
        }
    } else {
        for (int r = 0; r < m_rowCount; ++r) {
            if (predicate(*this, r))
                out.push_back(r);
        }
    }
    return out;
}

int DataSet::compareCells(int rowA, int rowB, int column) const
{
    const bool na = isNull(rowA, column);
    const bool nb = isNull(rowB, column);
    // Null sorts before every value and two nulls are equal.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (kind(column)) {
    case FieldKind::Bool: return detail::threeWay(boolValue(rowA, column), boolValue(rowB, column));
    case FieldKind::Int32: return detail::threeWay(fixed<std::int32_t>(rowA, column), fixed<std::int32_t>(rowB, column));
    case FieldKind::Float64: return detail::threeWay(fixed<double>(rowA, column), fixed<double>(rowB, column));
    case FieldKind::Int64:
    case FieldKind::Currency:
    case FieldKind::DateTime: return detail::threeWay(fixed<std::int64_t>(rowA, column), fixed<std::int64_t>(rowB, column));
    case FieldKind::Text:
    case FieldKind::Blob: {
        const VarRef a = varRef(rowA, column);
        const VarRef b = varRef(rowB, column);
        const char *arena = m_columns[std::size_t(column)].arena.data();
        // Bytes are compared up to the shorter length, then by length, so "ab" sorts before "abc".
        const std::uint32_t n = std::min(a.length, b.length);
        if (n) {
            const int c = std::memcmp(arena + a.offset, arena + b.offset, n);
            if (c)
                return c;
        }
        return detail::threeWay(a.length, b.length);
    }
    }
    return 0;
}

std::uint64_t DataSet::sortPrefix(int row, int column) const
{
    // Order-preserving 64-bit image of the value: equal images need the full comparison.
    if (isNull(row, column))
        return 0;
    // Null gives 0, the lowest image; a value can also give 0 (INT64_MIN, empty text), which the
    // full comparison then separates.
    constexpr std::uint64_t Sign = std::uint64_t(1) << 63;
    switch (kind(column)) {
    case FieldKind::Bool: return boolValue(row, column) ? 2 : 1;
    // Flipping the sign bit maps signed order onto unsigned order: -1 becomes 0x7FFFFFFFFFFFFFFF
    // and 0 becomes 0x8000000000000000.
    case FieldKind::Int32: return std::uint64_t(std::int64_t(fixed<std::int32_t>(row, column))) ^ Sign;
    case FieldKind::Int64:
    case FieldKind::Currency:
    case FieldKind::DateTime: return std::uint64_t(fixed<std::int64_t>(row, column)) ^ Sign;
    case FieldKind::Float64: {
        double d = fixed<double>(row, column);
        if (d == 0)
            d = 0;  // -0 and 0 are equal
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // Positive doubles get the sign bit set and negative ones have every bit inverted, so
        // larger negative magnitudes come out smaller.
        return (bits & Sign) ? ~bits : bits | Sign;
    }
    case FieldKind::Text:
    case FieldKind::Blob: {
        const QByteArrayView v = bytesView(row, column);
        std::uint64_t p = 0;
        const qsizetype n = std::min<qsizetype>(v.size(), 8);
        // The first eight bytes are packed big-endian with zero padding, so "ab" stays below "abc"
        // while values equal over eight bytes tie.
        for (qsizetype i = 0; i < n; ++i)
            p |= std::uint64_t(std::uint8_t(v[i])) << (56 - 8 * i);
        return p;
    }
    }
    return 0;
}

void DataSet::sortRows(RowList &rows, const QList<SortKey> &keys) const
{
    if (keys.isEmpty() || rows.size() < 2)
        return;
    auto fullCompare = [&](int a, int b) {
        for (const SortKey &k : keys) {
            const int c = compareCells(a, b, k.column);
            if (c)
                return k.descending ? -c : c;
        }
        return 0;
    };
    // Only the first key gets a prefix; later keys and prefix ties go through fullCompare.
    const SortKey first = keys.first();
    if (kind(first.column) == FieldKind::Text || kind(first.column) == FieldKind::Blob) {
        // Texts often share long beginnings (names of one product line): compare them whole.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return fullCompare(a, b) < 0; });
        return;
    }
    // Numbers: sorting (image, row) pairs keeps most comparisons inside one contiguous array.
    struct Item
    {
        std::uint64_t prefix;
        int row;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (int r : rows)
        items.push_back({sortPrefix(r, first.column), r});
    // Stable sorting keeps rows with equal keys in their incoming order, and descending reverses
    // the prefix test just as fullCompare negates.
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.prefix != b.prefix)
            return first.descending ? a.prefix > b.prefix : a.prefix < b.prefix;
        return fullCompare(a.row, b.row) < 0;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        rows[i] = items[i].row;
}

std::optional<QList<SortKey>> DataSet::parseSortText(QStringView orderText, QString *error) const
{
    QList<SortKey> keys;
    // Empty parts are skipped, so empty text gives an empty key list rather than an error.
    for (QStringView part : orderText.split(u',', Qt::SkipEmptyParts)) {
        const auto words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        SortKey key;
        key.column = fieldIndex(words[0]);
        if (key.column < 0) {
            if (error)
                *error = QStringLiteral("unknown field %1 in the sort order").arg(words[0]);
            return std::nullopt;
        }
        // A part is a field name, optionally followed by asc or desc in any case; more words or
        // another direction word reject the whole text.
        if (words.size() > 2 || (words.size() == 2 && words[1].compare(u"asc", Qt::CaseInsensitive) != 0
                                 && words[1].compare(u"desc", Qt::CaseInsensitive) != 0)) {
            if (error)
                *error = QStringLiteral("bad sort direction in \"%1\"").arg(part.trimmed());
            return std::nullopt;
        }
        key.descending = words.size() == 2 && words[1].compare(u"desc", Qt::CaseInsensitive) == 0;
        keys.append(key);
    }
    return keys;
}

}
