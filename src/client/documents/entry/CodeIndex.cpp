/*
 * Caches, per module and code column, a hash from each trimmed and case-folded code to the first
 * row of the library table that holds it, so that scanned or typed codes are looked up without
 * scanning the table. One static Indexes holds every map along with the id of a listener on the
 * library. The first find registers that listener; it then drops the maps of a module whose rows
 * changed, or every map when told of a negative module. Maps are built on the first look-up of
 * their module and column, and clear empties them but keeps the listener.
 */
#include "client/documents/entry/CodeIndex.h"

#include "client/cache/BaseDataLibrary.h"

namespace tessaro::entry {

namespace {

struct Indexes
{
    // "moduleNo|column" -> case-folded code -> first row
    QHash<QString, QHash<QString, int>> byTable;
    // Id from addTableListener; registration is tried on each find while it stays 0.
    int listener = 0;
};

Indexes &indexes()
{
    static Indexes i;
    return i;
}

QString keyOf(int moduleNo, const QString &column)
{
    // The column is lower-cased so "SKU" and "sku" share one map; for module 12 and "SKU" the key
    // is "12|sku".
    return QString::number(moduleNo) + u'|' + column.toLower();
}

}

int CodeIndex::find(int moduleNo, const QString &column, QStringView code)
{
    // The code is folded the same way as the table's keys below; a blank code returns -1 before
    // any map is built.
    const QString folded = code.trimmed().toString().toCaseFolded();
    if (folded.isEmpty())
        return -1;
    Indexes &ix = indexes();
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    if (!ix.listener) {
        ix.listener = library.addTableListener([](int changedModule) {
            Indexes &i = indexes();
            if (changedModule < 0) {
                i.byTable.clear();
                return;
            }
            // The trailing '|' keeps module 1 from dropping the maps of module 12.
            const QString prefix = QString::number(changedModule) + u'|';
            for (auto it = i.byTable.begin(); it != i.byTable.end();)
                it = it.key().startsWith(prefix) ? i.byTable.erase(it) : std::next(it);
        });
    }
    const QString key = keyOf(moduleNo, column);
    auto it = ix.byTable.find(key);
    if (it == ix.byTable.end()) {
        const cache::BaseDataTable *table = library.GetModuleTable(moduleNo);
        // A missing table or column returns -1 and caches nothing, so a later call tries again.
        if (!table)
            return -1;
        const DataSet &data = table->dataSet();
        const int c = data.fieldIndex(column);
        if (c < 0)
            return -1;
        QHash<QString, int> map;
        map.reserve(data.rowCount());
        // The first row of a code wins, as a scan would find it.
        for (int r = data.rowCount() - 1; r >= 0; --r)
            if (!data.isNull(r, c))
                map[data.keyText(r, c).trimmed().toCaseFolded()] = r;
        it = ix.byTable.insert(key, std::move(map));
    }
    return it->value(folded, -1);
}

void CodeIndex::clear()
{
    indexes().byTable.clear();
}

}
