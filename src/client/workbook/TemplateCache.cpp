/*
 * Keeps one parsed summary per template file for the whole run, keyed by absolute path. scan
 * compares the file's modification time and size with the stored entry and returns that entry when
 * both match. Otherwise it reads the workbook without images, counts the read, and records the
 * first sheet's used area and placeholder cells.
 */
#include "client/workbook/TemplateCache.h"

#include "office/Workbook.h"

#include <QFileInfo>

namespace tessaro::workbook {

TemplateCache &TemplateCache::instance()
{
    static TemplateCache cache;
    return cache;
}

const TemplateScan *TemplateCache::scan(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    // A missing file also drops any old entry, so a template recreated later is read afresh.
    if (!info.isFile()) {
        m_entries.remove(key);
        if (error)
            *error = QStringLiteral("not found");
        return nullptr;
    }
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (auto it = m_entries.constFind(key); it != m_entries.cend() && it->modified == modified && it->size == size)
        return &*it;
    // The stale entry is removed before reading, so a failed read leaves no entry and the next
    // call reads again.
    m_entries.remove(key);
    office::ReadOptions options;
    options.withImages = false;
    const office::ReadResult read = office::readWorkbook(path, options);
    ++m_scans;
    if (!read) {
        if (error)
            *error = read.error;
        return nullptr;
    }
    TemplateScan scan;
    scan.path = key;
    scan.modified = modified;
    scan.size = size;
    if (!read.workbook->sheets.isEmpty()) {
        const office::Sheet &sheet = read.workbook->sheets.first();
        scan.usedRows = sheet.rowCount;
        scan.usedColumns = sheet.columnCount;
        // Merges can reach past the cells with content, so the used area grows to each merge's
        // last row and column.
        for (const office::CellRange &m : sheet.merges) {
            scan.usedRows = std::max(scan.usedRows, m.lastRow);
            scan.usedColumns = std::max(scan.usedColumns, m.lastColumn);
        }
        for (const office::Cell &cell : sheet.cells) {
            if (cell.type != office::CellType::String)
                continue;
            const std::optional<office::Placeholder> p = office::parsePlaceholder(cell.value);
            if (!p)
                continue;
            scan.cells << TemplateCell{cell.row, cell.column, *p};
            scan.hasLabels |= p->band == 3;
            scan.hasDetail |= p->band == 2;
            // Band-0 placeholders are kept in cells but not in captions.
            if (p->band > 0)
                scan.captions.insert(p->caption);
        }
    }
    // The pointer points into the hash; a later insert, remove or clear can invalidate it.
    return &*m_entries.insert(key, scan);
}

}
