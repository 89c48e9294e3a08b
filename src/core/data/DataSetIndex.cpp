/*
 * Keeps a hash index from key text to row and finds rows by column values. setKeyColumns marks the
 * key fields and drops or recreates the index; findKey builds the table on its first call after
 * that, then probes it. locate converts the wanted values in a one-row probe dataset, tries
 * findKey for an exact search over the key columns, and otherwise scans the rows.
 */
#include "core/data/DataSet.h"

#include "core/data/DataSetInternal.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>

// DataSet: the key index and locate.

namespace tessaro {

// ---------------------------------------------------------------- key index and locate

void DataSet::setKeyColumns(const QList<int> &columns)
{
    m_keyColumns = columns;
    // With no key columns the index is gone and findKey returns -1.
    if (columns.isEmpty()) {
        m_keyIndex.reset();
        return;
    }
    m_keyIndex = std::make_unique<KeyIndex>();
    m_keyIndex->isKey.assign(std::size_t(fieldCount()), 0);
    for (int c : columns) {
        Q_ASSERT(c >= 0 && c < fieldCount());
        m_keyIndex->isKey[std::size_t(c)] = 1;
    }
}

int DataSet::findKey(QStringView keyText) const
{
    if (!m_keyIndex || m_rowCount == 0)
        return -1;
    KeyIndex &ix = *m_keyIndex;
    auto hashOf = [](const char *data, qsizetype size) {
        return std::uint32_t(qHashBits(data, std::size_t(size), 0));
    };
    auto same = [](const KeyBytes &a, const char *data, qsizetype size) {
        return a.size() == size && (size == 0 || std::memcmp(a.constData(), data, std::size_t(size)) == 0);
    };
    KeyBytes key;
    if (!ix.valid) {
        // Capacity is the smallest power of two from 16 that is at least twice the row count, so
        // the table is at most half full and every probe reaches an empty slot; 20 rows give 64
        // slots.
        std::size_t capacity = 16;
        while (capacity < std::size_t(m_rowCount) * 2)
            capacity *= 2;
        ix.table.assign(capacity, 0);
        ix.mask = capacity - 1;
        KeyBytes other;
        for (int r = 0; r < m_rowCount; ++r) {
            rowKeyBytes(key, r);
            const std::uint32_t h = hashOf(key.constData(), key.size());
            std::size_t i = h & ix.mask;
            bool duplicate = false;
            // Linear probing: only a slot with the same hash has its row's key rebuilt and
            // compared byte for byte.
            while (const std::uint64_t slot = ix.table[i]) {
                if (std::uint32_t(slot >> 32) == h) {
                    rowKeyBytes(other, int(std::uint32_t(slot) - 1));
                    if (same(other, key.constData(), key.size())) {
                        duplicate = true;
                        break;
                    }
                }
                i = (i + 1) & ix.mask;
            }
            // A key already present keeps its first row, so duplicates resolve to the lowest row;
            // row + 1 is stored so that 0 marks an empty slot.
            if (!duplicate)
                ix.table[i] = (std::uint64_t(h) << 32) | std::uint64_t(r + 1);
        }
        ix.valid = true;
    }
    // A row is found only when the UTF-8 of the wanted text equals the bytes rowKeyBytes builds
    // for it.
    const QByteArray wanted = keyText.toUtf8();
    const std::uint32_t h = hashOf(wanted.constData(), wanted.size());
    std::size_t i = h & ix.mask;
    while (const std::uint64_t slot = ix.table[i]) {
        if (std::uint32_t(slot >> 32) == h) {
            const int row = int(std::uint32_t(slot) - 1);
            rowKeyBytes(key, row);
            if (same(key, wanted.constData(), wanted.size()))
                return row;
        }
        i = (i + 1) & ix.mask;
    }
    return -1;
}

int DataSet::locate(const QList<int> &columns, const QVariantList &values, unsigned options, int fromRow) const
{
    if (columns.isEmpty() || columns.size() != values.size())
        return -1;
    // The values converted to the columns' kinds in a one-row dataset of those fields.
    QList<FieldDef> defs;
    for (int c : columns) {
        if (c < 0 || c >= fieldCount())
            return -1;
        FieldDef f = field(c);
        f.name = QStringLiteral("c%1").arg(defs.size());
        defs.append(f);
    }
    DataSet probe(defs);
    probe.appendRow();
    for (qsizetype i = 0; i < values.size(); ++i) {
        // A value that cannot be stored in its column's kind fails the whole search.
        if (!probe.setValue(0, int(i), values[i]))
            return -1;
    }
    // The index serves only an exact search from the first row over the key columns in key order;
    // a text match whose typed values differ falls through to the scan.
    if (options == 0 && fromRow <= 0 && columns == m_keyColumns) {
        QList<int> all;
        for (int i = 0; i < columns.size(); ++i)
            all.append(i);
        const int row = findKey(probe.keyText(0, all));
        // The index maps the text form; confirm on the typed values.
        if (row >= 0) {
            bool same = true;
            for (qsizetype i = 0; i < columns.size() && same; ++i)
                same = valuesEqual(row, columns[i], probe, 0, int(i));
            if (same)
                return row;
        }
    }
    QList<QString> folded;
    for (qsizetype i = 0; i < columns.size(); ++i)
        folded.append(probe.kind(int(i)) == FieldKind::Text ? probe.text(0, int(i)) : QString());
    const Qt::CaseSensitivity cs = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = std::max(0, fromRow); r < m_rowCount; ++r) {
        bool match = true;
        for (qsizetype i = 0; i < columns.size() && match; ++i) {
            const int c = columns[i];
            // With any option set, a Text column with a non-null wanted value is compared as text:
            // a null cell never matches, LocatePartialKey matches a prefix and the case flag sets
            // the sensitivity. Other cases use valuesEqual.
            if (options && kind(c) == FieldKind::Text && !probe.isNull(0, int(i))) {
                if (isNull(r, c)) {
                    match = false;
                } else {
                    const QString cell = text(r, c);
                    match = (options & LocatePartialKey) ? cell.startsWith(folded[i], cs)
                                                         : cell.compare(folded[i], cs) == 0;
                }
            } else {
                match = valuesEqual(r, c, probe, 0, int(i));
            }
        }
        if (match)
            return r;
    }
    return -1;
}

}
