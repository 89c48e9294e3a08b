/*
 * Turns typed text into lower-cased UTF-8 words and finds the dataset rows that contain all of
 * them. build copies the searched cells of every row, ASCII-folded, into one buffer with a start
 * offset per row. match then takes one of two paths. It can scan the whole buffer with memmem for
 * the longest word, map each hit to its row by galloping over the offsets, and check the other
 * words only in that row. Or, given the rows an earlier search found (see narrowsSearch), it tests
 * just those rows. The index keeps no pointer to the dataset, so it must be rebuilt when the rows
 * change.
 */
#include "client/selection/SelectionSearch.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

constexpr char CellEnd = '\x1f';
constexpr char RowEnd = '\x1e';

inline char asciiLower(char c)
{
    // Only ASCII letters are folded; other letters keep their case and match only as stored.
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Copies UTF-8 bytes with ASCII letters lower-cased, eight bytes at a time: a byte gets 0x20
// added when it lies in 'A'..'Z' (bytes of multi-byte characters have the high bit set and are
// never touched). Control bytes need no care: a search word never holds one, so a match can never
// run across a separator whatever the text holds.
inline void copyFolded(char *dst, const char *src, std::size_t n)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, src + i, 8);
        const std::uint64_t low7 = x & ~High;
        // With each byte's high bit cleared, adding 0x80-'A' sets the high bit exactly when the
        // byte is at least 'A'. Adding 0x80-'Z'-1 sets it when the byte is above 'Z'. Neither sum
        // carries into the next byte, since 0x7f+0x3f and 0x7f+0x25 stay below 0x100.
        const std::uint64_t atLeastA = low7 + (0x80 - 'A') * Ones;
        const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * Ones;
        // Keeps bytes in 'A'..'Z' whose own high bit was clear. Shifting 0x80 right by two gives
        // 0x20, which the OR adds. Example: 'G' 0x47 becomes 0x67, 'g'.
        const std::uint64_t upper = atLeastA & ~aboveZ & ~x & High;
        x |= upper >> 2;
        std::memcpy(dst + i, &x, 8);
    }
    // The last fewer-than-eight bytes are folded one at a time.
    for (; i < n; ++i)
        dst[i] = asciiLower(src[i]);
}

void appendLowered(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    copyFolded(out.data() + at, bytes.data(), std::size_t(bytes.size()));
}

inline const char *findIn(const char *begin, const char *end, const QByteArray &needle)
{
    // A slice shorter than the word cannot hold it, and memmem is never given a negative length
    // cast to size_t.
    if (end - begin < needle.size())
        return nullptr;
    return static_cast<const char *>(memmem(begin, std::size_t(end - begin), needle.constData(), std::size_t(needle.size())));
}

}

QList<QByteArray> selectionSearchWords(const QString &text)
{
    QList<QByteArray> words;
    // Any run of whitespace separates words, and leading or trailing blanks give no empty parts.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QByteArray word;
        const QByteArray utf8 = part.toUtf8();
        word.reserve(utf8.size());
        for (char c : utf8) {
            // Bytes below 0x20 and 0x7f are dropped, so a word never holds the cell or row
            // separators and cannot match across two cells.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
                word.append(asciiLower(c));
        }
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

bool narrowsSearch(const QList<QByteArray> &previous, const QList<QByteArray> &words)
{
    for (const QByteArray &old : previous) {
        // A row holding w holds every substring of w, so the new hits are a subset of the old
        // ones. Example: previous ["ab"] and new ["abc", "x"] narrows; previous ["ab", "y"] does
        // not.
        const bool covered = std::any_of(words.begin(), words.end(), [&old](const QByteArray &w) { return w.contains(old); });
        if (!covered)
            return false;
    }
    return true;
}

void SelectionSearchIndex::clear()
{
    m_buffer = QByteArray();
    m_rowStart = {};
}

std::size_t SelectionSearchIndex::byteSize() const
{
    // Counts capacity rather than size, since that is the memory held.
    return std::size_t(m_buffer.capacity()) + m_rowStart.capacity() * sizeof(std::uint32_t);
}

void SelectionSearchIndex::build(const DataSet &dataSet, const QList<int> &columns)
{
    clear();
    const int rows = dataSet.rowCount();
    QList<int> searched;
    bool allText = true;
    for (int c : columns) {
        // Out-of-range and repeated columns are skipped, so each searched column appears once per
        // row.
        if (c < 0 || c >= dataSet.fieldCount() || searched.contains(c))
            continue;
        const FieldKind kind = dataSet.kind(c);
        if (kind == FieldKind::Blob || kind == FieldKind::Bool)
            continue;
        searched.append(c);
        // The fast path copies raw byte views, so a single non-text column sends the build to the
        // slower path.
        allText = allText && kind == FieldKind::Text;
    }
    // Rows plus one offsets, so row r's slice is [start[r], start[r+1]) for every row.
    m_rowStart.resize(std::size_t(rows) + 1);
    // A table too large for 32-bit offsets keeps its last rows unsearchable rather than giving
    // wrong rows.
    constexpr std::size_t Limit = std::numeric_limits<std::uint32_t>::max() - 1024;
    // The fast path keeps cell pointers in arrays of 16, hence the column limit.
    if (allText && searched.size() <= 16) {
        // A few text columns (the usual case): one pass, the buffer grown by half when full.
        std::size_t capacity = std::size_t(rows) * (searched.size() * 16 + 1) + 64;
        m_buffer.resize(qsizetype(std::min(capacity, Limit)));
        std::size_t at = 0;
        std::size_t room = std::size_t(m_buffer.size());
        char *out = m_buffer.data();
        const int cellCount = int(searched.size());
        const std::size_t perRowSeparators = std::size_t(cellCount) + 1;
        int r = 0;
        for (; r < rows; ++r) {
            std::size_t need = perRowSeparators;
            const char *cell[16];
            std::size_t length[16];
            for (int i = 0; i < cellCount; ++i) {
                const int c = searched[i];
                if (dataSet.isNull(r, c)) {
                    cell[i] = nullptr;
                    length[i] = 0;
                } else {
                    const QByteArrayView bytes = dataSet.bytesView(r, c);
                    cell[i] = bytes.data();
                    length[i] = std::size_t(bytes.size());
                }
                need += length[i];
            }
            // Breaking here leaves r below rows, and the build continues on the slow path.
            if (at + need > Limit)
                break;
            if (at + need > room) {
                // Grows to at least this row's need, otherwise by half. out is reloaded because
                // resize may move the data; offsets stay valid.
                m_buffer.resize(qsizetype(std::min(std::max(at + need, room * 3 / 2), Limit)));
                room = std::size_t(m_buffer.size());
                out = m_buffer.data();
            }
            m_rowStart[std::size_t(r)] = std::uint32_t(at);
            for (int i = 0; i < cellCount; ++i) {
                copyFolded(out + at, cell[i], length[i]);
                at += length[i];
                // Every cell, null ones included, ends with CellEnd, so a row of n cells has n+1
                // separator bytes.
                out[at++] = CellEnd;
            }
            out[at++] = RowEnd;
        }
        if (r == rows) {
            // Trimmed to the bytes written, and the spare capacity is released.
            m_buffer.resize(qsizetype(at));
            m_buffer.squeeze();
            m_rowStart[std::size_t(rows)] = std::uint32_t(at);
            return;
        }
        // Too large for the fast path: start again below.
        m_buffer = QByteArray();
    }
    // Slow path: QByteArray appends, with non-text columns written as their key text.
    for (int r = 0; r < rows; ++r) {
        m_rowStart[std::size_t(r)] = std::uint32_t(m_buffer.size());
        // Past Limit, rows get only their RowEnd byte. Their offsets stay consistent, but they
        // hold no text and never match.
        if (std::size_t(m_buffer.size()) < Limit) {
            for (int c : searched) {
                if (!dataSet.isNull(r, c)) {
                    if (dataSet.kind(c) == FieldKind::Text)
                        appendLowered(m_buffer, dataSet.bytesView(r, c));
                    else
                        appendLowered(m_buffer, dataSet.keyText(r, c).toUtf8());
                }
                m_buffer.append(CellEnd);
            }
        }
        m_buffer.append(RowEnd);
    }
    m_rowStart[std::size_t(rows)] = std::uint32_t(m_buffer.size());
}

bool SelectionSearchIndex::rowMatches(int row, const QList<QByteArray> &words) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const char *begin = m_buffer.constData() + m_rowStart[std::size_t(row)];
    const char *end = m_buffer.constData() + m_rowStart[std::size_t(row) + 1];
    for (const QByteArray &w : words) {
        if (!findIn(begin, end, w))
            return false;
    }
    return true;
}

int SelectionSearchIndex::match(const QList<QByteArray> &words, std::vector<std::uint8_t> &hits, const RowList *within) const
{
    const int rows = rowCount();
    // hits is always sized to the row count and zeroed, so callers index it by dataset row.
    hits.assign(std::size_t(rows), 0);
    int count = 0;
    if (words.isEmpty()) {
        if (within) {
            for (int r : *within) {
                // Out-of-range rows in within are skipped, and repeated ones are counted once.
                if (r >= 0 && r < rows && !hits[std::size_t(r)]) {
                    hits[std::size_t(r)] = 1;
                    ++count;
                }
            }
        } else {
            std::fill(hits.begin(), hits.end(), 1);
            count = rows;
        }
        return count;
    }
    // The longest word first: it is usually the rarest, so fewer rows need the other words.
    QList<QByteArray> ordered = words;
    // stable_sort keeps words of equal length in their typed order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });

    if (within) {
        for (int r : *within) {
            if (r >= 0 && r < rows && !hits[std::size_t(r)] && rowMatches(r, ordered)) {
                hits[std::size_t(r)] = 1;
                ++count;
            }
        }
        return count;
    }

    // Full scan: memmem looks only for the longest word across the buffer, and the rest are
    // checked only in rows holding it.
    const QList<QByteArray> rest = ordered.mid(1);
    const QByteArray &first = ordered.first();
    const char *base = m_buffer.constData();
    const char *end = base + m_buffer.size();
    const char *at = base;
    const std::uint32_t *starts = m_rowStart.data();
    int row = 0;
    while (at < end) {
        const char *found = findIn(at, end, first);
        if (!found)
            break;
        const auto offset = std::uint32_t(found - base);
        // The row holding the hit: gallop forward from the last row, then search the bracket.
        int step = 1;
        int high = row + 1;
        while (high < rows && starts[high] <= offset) {
            row = high;
            high = row + step;
            step *= 2;
        }
        high = std::min(high, rows);
        // upper_bound finds the first start beyond the hit; the row before it holds the hit.
        // Example: starts [0, 10, 25, 40] and offset 12 give index 2, so row 1.
        row = int(std::upper_bound(starts + row, starts + high + 1, offset) - starts) - 1;
        if (rest.isEmpty() || rowMatches(row, rest)) {
            hits[std::size_t(row)] = 1;
            ++count;
        }
        // Jumps to the next row's start, so a row with several occurrences is counted once.
        at = base + starts[row + 1];
    }
    return count;
}

}
