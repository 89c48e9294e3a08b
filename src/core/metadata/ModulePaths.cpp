// ModulePath: the maps above each module, from the map items.
#include "core/metadata/MetadataBuildSteps.h"

#include "core/metadata/FillFromDataSetRow.h"
#include "core/metadata/ModuleTypeTests.h"

#include <QSet>

namespace tessaro {

void BuildModulePaths(ModuleRegistry &registry, const DataSet &rows)
{
    const int mapColumn = rows.fieldIndex(u"ModuleNo");
    const int entryColumn = rows.fieldIndex(u"SubModuleNo");
    // If either column is missing, the function returns before any ModulePath is touched.
    if (mapColumn < 0 || entryColumn < 0)
        return;
    QHash<int, int> parentMap;   // sub-map -> its map
    QHash<int, int> moduleMap;   // module -> its map
    for (int row = 0; row < rows.rowCount(); ++row) {
        const TModuleClass *map = registry.GetModuleByNo(detail::cellAsInteger(rows, row, mapColumn));
        const TModuleClass *entry = registry.GetModuleByNo(detail::cellAsInteger(rows, row, entryColumn));
        if (!map || !entry)
            continue;
        // Entries for sale plan and sale orders are skipped under the supply-chain map, so those
        // modules take no path from that map.
        if (map->ModuleCode == QLatin1String("frmMapSupplyChainManagement")
            && (entry->ModuleCode == QLatin1String("frmSalePlanOrder") || entry->ModuleCode == QLatin1String("frmSaleOrder")))
            continue;
        // Entries that are maps themselves go to parentMap as sub-map to map; all other entries go
        // to moduleMap. In both cases, the first row naming an entry wins.
        QHash<int, int> &records = isMapModule(*entry) ? parentMap : moduleMap;
        if (!records.contains(entry->ModuleNo))
            records.insert(entry->ModuleNo, map->ModuleNo);
    }
    // The chain of a map, outermost first, ending with the map; a loop in the sub-map records
    // ends the chain.
    auto chainOf = [&](int mapNo) {
        QList<int> chain;
        QSet<int> seen;
        // Climbs through parentMap and prepends each map found. Example: map 5 inside 3, inside 1,
        // gives the chain 1, 3, 5 and the path "1,3,5". The climb stops at 0 or at a number it has
        // already seen.
        for (int m = mapNo; m > 0 && !seen.contains(m); m = parentMap.value(m, 0)) {
            seen.insert(m);
            chain.prepend(m);
        }
        QStringList numbers;
        for (int m : chain)
            numbers.append(QString::number(m));
        return numbers.join(QLatin1Char(','));
    };
    for (TModuleClass *m : registry.modules()) {
        const auto own = moduleMap.constFind(m->ModuleNo);
        // A module's own map record takes precedence over any record of it as a sub-map.
        if (own != moduleMap.cend()) {
            m->ModulePath = chainOf(*own);
            continue;
        }
        const auto above = parentMap.constFind(m->ModuleNo);
        if (above != parentMap.cend())
            m->ModulePath = chainOf(*above);
    }
    for (const TModuleClass *m : registry.modules()) {
        if (m->ModulePath.isEmpty())
            continue;
        // A report module with no path of its own takes the path of the first module, in registry
        // order, that names it as ReportModuleNo.
        TModuleClass *report = registry.GetModuleByNo(m->ReportModuleNo);
        if (report && report->ModulePath.isEmpty())
            report->ModulePath = m->ModulePath;
    }
}

}
