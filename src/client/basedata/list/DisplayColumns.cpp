#include "client/basedata/list/DisplayColumns.h"

#include "client/selection/LibraryLookup.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/Modules.h"

namespace tessaro {

void DisplayColumnFiller::setModule(int moduleNo)
{
    m_moduleNo = moduleNo;
    m_referenced.clear();
    m_full = true;
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, 1)) {
            if (f->RefModuleNo > 0 && f->RefModuleNo != moduleNo)
                m_referenced.insert(f->RefModuleNo);
        }
    }
}

QList<DisplayColumnFiller::Pair> DisplayColumnFiller::pairsOf(const DataSet &rows) const
{
    QList<Pair> pairs;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return pairs;
    for (const TModuleFieldClass *f : registry->moduleFields(m_moduleNo, 1)) {
        if (f->RefModuleNo <= 0 || f->KeyFieldName.isEmpty())
            continue;
        Pair p;
        p.display = rows.fieldIndex(f->FieldName);
        if (p.display < 0 || rows.kind(p.display) != FieldKind::Text)
            continue;
        bool complete = true;
        for (const QString &k : f->KeyFieldName.split(u',', Qt::SkipEmptyParts)) {
            const int c = rows.fieldIndex(k.trimmed());
            if (c < 0 || c == p.display) {
                complete = false;
                break;
            }
            p.keys << c;
        }
        if (complete && !p.keys.isEmpty())
            pairs << p;
    }
    return pairs;
}

bool DisplayColumnFiller::needsFill(const DataSet &rows, int row, const QList<Pair> &pairs) const
{
    for (const Pair &p : pairs) {
        if (!rows.isNull(row, p.display))
            continue;
        bool keySet = true;
        for (const int k : p.keys) {
            if (rows.isNull(row, k)) {
                keySet = false;
                break;
            }
        }
        if (keySet)
            return true;
    }
    return false;
}

void DisplayColumnFiller::clearNulls(DataSet &rows, int row, const QList<Pair> &pairs)
{
    for (const Pair &p : pairs) {
        if (!rows.isNull(row, p.display))
            continue;
        bool keySet = true;
        for (const int k : p.keys)
            keySet = keySet && !rows.isNull(row, k);
        if (keySet)
            rows.setText(row, p.display, QString());
    }
}

int DisplayColumnFiller::fill(DataSet &rows)
{
    if (m_moduleNo <= 0 || rows.rowCount() == 0)
        return 0;
    const QList<Pair> pairs = pairsOf(rows);
    if (m_full) {
        completeFromLibrary(rows, m_moduleNo, 1);
        for (int r = 0; r < rows.rowCount(); ++r)
            clearNulls(rows, r, pairs);
        m_full = false;
        return rows.rowCount();
    }
    if (pairs.isEmpty())
        return 0;
    RowList missing;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (needsFill(rows, r, pairs))
            missing.push_back(r);
    }
    if (missing.empty())
        return 0;
    // The rows on their own, completed, and their display values written back.
    DataSet part(rows.fields());
    part.reserve(int(missing.size()));
    for (const int r : missing)
        part.appendRowFrom(rows, r);
    completeFromLibrary(part, m_moduleNo, 1);
    for (int i = 0; i < int(missing.size()); ++i) {
        const int r = missing[std::size_t(i)];
        for (const Pair &p : pairs) {
            if (part.isNull(i, p.display))
                continue;
            rows.setText(r, p.display, part.text(i, p.display));
        }
        clearNulls(rows, r, pairs);
    }
    return int(missing.size());
}

}
