/*
 * Computes aggregates over one column of a dataset: sums for Currency, integer and Float64
 * columns, a count of non-null cells, and the rows holding the least and greatest value. Each
 * takes an optional row list, so a filtered or sorted view can be aggregated, or null for every
 * row; null cells are skipped throughout.
 */
#include "core/data/DataSet.h"

#include "core/data/DataSetInternal.h"

#include <cmath>
#include <limits>

// DataSet: aggregates over rows (sums, counts, minimum and maximum).

namespace tessaro {

// ---------------------------------------------------------------- aggregates

namespace {

__extension__ typedef __int128 Int128;
// Visits the listed rows in list order, or rows 0 to rowCount-1 when rows is null.
template<typename F> void forRows(int rowCount, const RowList *rows, F &&f)
{
    if (rows) {
        for (int r : *rows)
            f(r);
    } else {
        for (int r = 0; r < rowCount; ++r)
            f(r);
    }
}
}

std::optional<Currency> DataSet::sumCurrency(int column, const RowList *rows) const
{
    Q_ASSERT(kind(column) == FieldKind::Currency);
    // The 128-bit total cannot wrap, so only the final sum must fit in 64 bits: two cells of
    // INT64_MAX give nullopt, while INT64_MAX, 1 and -1 give INT64_MAX.
    Int128 sum = 0;
    forRows(m_rowCount, rows, [&](int r) {
        if (!isNull(r, column))
            sum += fixed<std::int64_t>(r, column);
    });
    if (sum > std::numeric_limits<std::int64_t>::max() || sum < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(std::int64_t(sum));
}

std::optional<std::int64_t> DataSet::sumInteger(int column, const RowList *rows) const
{
    Int128 sum = 0;
    forRows(m_rowCount, rows, [&](int r) {
        if (!isNull(r, column))
            sum += integerValue(r, column);
    });
    if (sum > std::numeric_limits<std::int64_t>::max() || sum < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return std::int64_t(sum);
}

double DataSet::sumFloat64(int column, const RowList *rows) const
{
    Q_ASSERT(kind(column) == FieldKind::Float64);
    double sum = 0;
    forRows(m_rowCount, rows, [&](int r) {
        if (!isNull(r, column))
            sum += fixed<double>(r, column);
    });
    return sum;
}

int DataSet::countValues(int column, const RowList *rows) const
{
    int n = 0;
    forRows(m_rowCount, rows, [&](int r) { n += !isNull(r, column); });
    return n;
}

int DataSet::minRow(int column, const RowList *rows) const
{
    int best = -1;
    forRows(m_rowCount, rows, [&](int r) {
        // Nulls are skipped here because compareCells orders them before every value; the strict
        // comparison keeps the earliest row on ties, and -1 remains when no cell is non-null.
        if (!isNull(r, column) && (best < 0 || compareCells(r, best, column) < 0))
            best = r;
    });
    return best;
}

int DataSet::maxRow(int column, const RowList *rows) const
{
    int best = -1;
    forRows(m_rowCount, rows, [&](int r) {
        if (!isNull(r, column) && (best < 0 || compareCells(r, best, column) > 0))
            best = r;
    });
    return best;
}

}
