#pragma once

#include "office/Placeholder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace tessaro::workbook {

// One placeholder found in a template (1-based position).
struct TemplateCell
{
    int row = 0;
    int column = 0;
    office::Placeholder placeholder;
};

// What a scan of a template found: the used area, the placeholders in row-major order and the
// captions they name per band.
struct TemplateScan
{
    QString path;
    QDateTime modified;   // the file's time when scanned
    qint64 size = -1;
    int usedRows = 0;
    int usedColumns = 0;
    QList<TemplateCell> cells;
    bool hasLabels = false;  // any band-3 placeholder
    bool hasDetail = false;  // any band-2 placeholder
    QSet<QString> captions;  // every caption of bands 1 to 4
};

// The parsed templates of the run, looked up by path. A template is read again only when its
// file's time or size changed, so a template edited in a spreadsheet program takes effect at the
// next use and an unchanged one is not read twice.
class TemplateCache
{
public:
    static TemplateCache &instance();

    // The scan of the file (first sheet), or null with `error` set when it cannot be read.
    const TemplateScan *scan(const QString &path, QString *error);
    void clear() { m_entries.clear(); m_scans = 0; }
    // How many times a file was actually read (for tests and the benchmark).
    int scanCount() const { return m_scans; }

private:
    QHash<QString, TemplateScan> m_entries;
    int m_scans = 0;
};

}
