#pragma once

#include "core/data/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// The words of a type-to-filter text: split at blanks, ASCII letters lower-cased, control
// characters dropped, empty words and repeats left out.
QList<QByteArray> selectionSearchWords(const QString &text);

// Whether every row matching `words` also matches `previous` (each previous word lies inside one
// of the new words), so a search for `words` may look only at the rows `previous` found.
bool narrowsSearch(const QList<QByteArray> &previous, const QList<QByteArray> &words);

// The text a list searches while the user types, laid out for fast substring search: the
// searched columns of every row in one byte buffer (UTF-8, ASCII letters lower-cased, cells
// separated by 0x1F, rows ended by 0x1E) with the start of each row. A search runs one memmem
// pass over the whole buffer, or over the slices of the rows still in question when the user
// only typed more, and never copies or touches the dataset's rows.
//
// A row matches when every word occurs in one of its searched cells. Numbers, dates and other
// kinds are searched in their key text; null cells hold nothing.
class SelectionSearchIndex
{
public:
    SelectionSearchIndex() = default;

    // Builds the buffer for the columns of a dataset (columns that are not Text, Blob or Bool
    // are searched as key texts; Blob and Bool columns are skipped).
    void build(const DataSet &dataSet, const QList<int> &columns);
    void clear();
    bool isBuilt() const { return !m_rowStart.empty(); }

    int rowCount() const { return m_rowStart.empty() ? 0 : int(m_rowStart.size()) - 1; }
    // Bytes the index holds (buffer and row starts).
    std::size_t byteSize() const;

    // Marks in `hits` (one byte per dataset row, resized and cleared) the rows that match every
    // word; an empty word list marks every row. With `within`, only those rows are looked at.
    // Returns the number of rows marked.
    int match(const QList<QByteArray> &words, std::vector<std::uint8_t> &hits, const RowList *within = nullptr) const;
    // Whether one row matches every word.
    bool rowMatches(int row, const QList<QByteArray> &words) const;

private:
    QByteArray m_buffer;
    std::vector<std::uint32_t> m_rowStart;  // rowCount + 1 offsets into m_buffer
};

}
