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
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

void appendLowered(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    char *dst = out.data() + at;
    const char *src = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = src[i];
        // The separators never occur inside a cell.
        dst[i] = (c == CellEnd || c == RowEnd) ? ' ' : asciiLower(c);
    }
}

inline const char *findIn(const char *begin, const char *end, const QByteArray &needle)
{
    if (end - begin < needle.size())
        return nullptr;
    return static_cast<const char *>(memmem(begin, std::size_t(end - begin), needle.constData(), std::size_t(needle.size())));
}

}

QList<QByteArray> selectionSearchWords(const QString &text)
{
    QList<QByteArray> words;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QByteArray word;
        const QByteArray utf8 = part.toUtf8();
        word.reserve(utf8.size());
        for (char c : utf8) {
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
    return std::size_t(m_buffer.capacity()) + m_rowStart.capacity() * sizeof(std::uint32_t);
}

void SelectionSearchIndex::build(const DataSet &dataSet, const QList<int> &columns)
{
    clear();
    const int rows = dataSet.rowCount();
    QList<int> searched;
    std::size_t estimate = 0;
    for (int c : columns) {
        if (c < 0 || c >= dataSet.fieldCount())
            continue;
        const FieldKind kind = dataSet.kind(c);
        if (kind == FieldKind::Blob || kind == FieldKind::Bool)
            continue;
        searched.append(c);
    }
    // A first guess of the size from the first rows, so the buffer rarely grows.
    const int sample = std::min(rows, 1000);
    for (int r = 0; r < sample; ++r) {
        for (int c : searched)
            estimate += dataSet.kind(c) == FieldKind::Text ? std::size_t(dataSet.bytesView(r, c).size()) + 1 : 12;
        estimate += 1;
    }
    if (sample > 0)
        m_buffer.reserve(qsizetype(std::min<std::size_t>(estimate * std::size_t(rows) / std::size_t(sample) * 11 / 10,
                                                          std::numeric_limits<std::uint32_t>::max())));
    m_rowStart.resize(std::size_t(rows) + 1);
    constexpr std::size_t Limit = std::numeric_limits<std::uint32_t>::max() - 1024;
    for (int r = 0; r < rows; ++r) {
        m_rowStart[std::size_t(r)] = std::uint32_t(m_buffer.size());
        // A table too large for 32-bit offsets keeps its last rows unsearchable rather than
        // giving wrong rows.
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
    hits.assign(std::size_t(rows), 0);
    int count = 0;
    if (words.isEmpty()) {
        if (within) {
            for (int r : *within) {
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
        row = int(std::upper_bound(starts + row, starts + high + 1, offset) - starts) - 1;
        if (rest.isEmpty() || rowMatches(row, rest)) {
            hits[std::size_t(row)] = 1;
            ++count;
        }
        at = base + starts[row + 1];
    }
    return count;
}

}
