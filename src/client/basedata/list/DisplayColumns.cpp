/*
 * Keeps the reference-name columns of a module's library rows filled. setModule records which
 * modules feed those names and arms a full pass. fill then either completes every row through the
 * library lookup, or on later calls completes only rows whose display or derived columns are empty
 * while their sources are set. Those rows are copied into a separate data set, completed there,
 * and their non-key values copied back. clearNulls then writes an empty text into each still-null
 * display column whose keys are set, so the row is not picked again.
 */
#include "client/basedata/list/DisplayColumns.h"

#include "client/selection/LibraryLookup.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

namespace tessaro {

void DisplayColumnFiller::setModule(int moduleNo)
{
    m_moduleNo = moduleNo;
    m_referenced.clear();
    // Choosing a module re-arms the full pass, so the next fill completes every row.
    m_full = true;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return;
    // Every module the names are read from, along chains, the module itself included when its
    // rows name each other (a type's parent).
    if (const TModuleClass *m = registry->GetModuleByNo(moduleNo)) {
        // A change to any module collected here makes the list window call markAllStale, since
        // names from it may appear in any row.
        for (const int ref : SyncRefModulesOfTable(*registry, *m, 1))
            m_referenced.insert(ref);
    }
    for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, 1)) {
        if (f->RefModuleNo > 0)
            m_referenced.insert(f->RefModuleNo);
    }
}

QList<DisplayColumnFiller::Pair> DisplayColumnFiller::pairsOf(const DataSet &rows) const
{
    QList<Pair> pairs;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return pairs;
    for (const TModuleFieldClass *f : registry->moduleFields(m_moduleNo, 1)) {
        // Only fields that reference another module and name their key fields can yield a
        // display/key pair.
        if (f->RefModuleNo <= 0 || f->KeyFieldName.isEmpty())
            continue;
        Pair p;
        p.display = rows.fieldIndex(f->FieldName);
        // Only a text display column counts, because clearNulls writes an empty string into it.
        if (p.display < 0 || rows.kind(p.display) != FieldKind::Text)
            continue;
        bool complete = true;
        for (const QString &k : f->keyFieldNames()) {
            const int c = rows.fieldIndex(k.trimmed());
            // A pair is dropped whole when any key column is missing or is the display column
            // itself. Key names are trimmed before the lookup.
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

QList<DisplayColumnFiller::DerivedColumn> DisplayColumnFiller::derivedOf(const DataSet &rows)
{
    // Computed columns a synchronisation leaves empty: filled whenever their source is set (the
    // public-customer flag always is).
    struct Known
    {
        const char *column;
        const char *source;
        bool always;
    };
    // Each entry applies only when both its column and its source column exist in the rows.
    static const Known known[] = {{"Age", "BirthDate", false},
                                  {"IsPublicCustomer", "SalesPersonNo", true},
                                  {"HoldDays", "ObtainDate", false},
                                  {"CurrentAmount", "OriginalAmount", false}};
    QList<DerivedColumn> out;
    for (const Known &k : known) {
        const int c = rows.fieldIndex(QString::fromLatin1(k.column));
        const int source = rows.fieldIndex(QString::fromLatin1(k.source));
        if (c >= 0 && source >= 0)
            out << DerivedColumn{c, source, k.always};
    }
    return out;
}

bool DisplayColumnFiller::needsFill(const DataSet &rows, int row, const QList<Pair> &pairs,
                                    const QList<DerivedColumn> &derived) const
{
    for (const DerivedColumn &d : derived) {
        // An empty derived column needs a fill when its source is set. With always set, it needs
        // one whenever it is empty.
        if (rows.isNull(row, d.column) && (d.always || !rows.isNull(row, d.source)))
            return true;
    }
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
        // An empty display with every key set is a row still lacking its name. With any key null
        // there is nothing to look up, so the row is not picked for that pair.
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
        // The empty text marks the reference as looked up. needsFill then skips the row next time,
        // even when no record was found.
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
        // The full pass completes the rows in place and reports every row as done.
        completeFromLibrary(rows, m_moduleNo, 1);
        for (int r = 0; r < rows.rowCount(); ++r)
            clearNulls(rows, r, pairs);
        // Later calls take the incremental path until markAllStale or setModule re-arms the full
        // pass.
        m_full = false;
        return rows.rowCount();
    }
    const QList<DerivedColumn> derived = derivedOf(rows);
    RowList missing;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (needsFill(rows, r, pairs, derived))
            missing.push_back(r);
    }
    if (missing.empty())
        return 0;
    // The rows on their own, completed, and their display values written back.
    DataSet part(rows.fields());
    // part is built from the same fields as rows, so column c means the same field in both, and
    // row i of part is missing[i] of rows.
    part.reserve(int(missing.size()));
    for (const int r : missing)
        part.appendRowFrom(rows, r);
    completeFromLibrary(part, m_moduleNo, 1);
    // Everything the completion computed goes back (names and computed columns); keys stay.
    QList<int> columns;
    // Key columns are left alone, so the written-back rows keep their identity in the library.
    const QList<int> keys = rows.keyColumns();
    for (int c = 0; c < rows.fieldCount(); ++c) {
        if (!keys.contains(c))
            columns << c;
    }
    for (int i = 0; i < int(missing.size()); ++i) {
        const int r = missing[std::size_t(i)];
        for (const int c : std::as_const(columns)) {
            // Only changed cells are written. A null result nulls the cell rather than storing an
            // empty value.
            if (rows.valuesEqual(r, c, part, i, c))
                continue;
            if (part.isNull(i, c))
                rows.setNull(r, c);
            else
                rows.setValue(r, c, part.value(i, c));
        }
        clearNulls(rows, r, pairs);
    }
    // For example, 3 synchronised rows with empty names among 500 give 3.
    return int(missing.size());
}

}
