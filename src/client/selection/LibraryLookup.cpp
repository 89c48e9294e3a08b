/*
 * Connects row completion to the process-wide base-data library. libraryTable hands out a module's
 * table data only when that table is open, and completeFromLibrary runs sql::RowCompletion over
 * the current module registry.
 */
#include "client/selection/LibraryLookup.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/app/Modules.h"

namespace tessaro {

const DataSet *LibraryLookup::libraryTable(int moduleNo)
{
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(moduleNo);
    return table && table->isOpen() ? &table->dataSet() : nullptr;
}

QStringList completeFromLibrary(DataSet &rows, int moduleNo, int tableNo)
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return {};
    LibraryLookup library;
    return sql::RowCompletion(*registry, library).complete(rows, moduleNo, tableNo);
}

}
