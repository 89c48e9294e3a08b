/*
 * Runs the cache part of the start-up: the system data first, then the base-data library, the
 * phrase hook, the system tables, the user column widths and the translation. A load error or a
 * missing module registry ends the run after the system data, and the report is returned either
 * way.
 */
#include "client/cache/CacheStartup.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/LanguageDictionary.h"
#include "client/cache/UserColumnWidths.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"

namespace tessaro::cache {

void extendPhrasesFromUserLanguage(BaseDataLibrary &library)
{
    // The hook receives the table handed to it. Only the module whose code is "frmUserLanguage"
    // extends the dictionary, with that table's whole data set.
    library.setAfterChangeHook([](const BaseDataTable &table) {
        const TModuleClass *m = GetModuleByNo(table.moduleNo());
        if (m && m->ModuleCode == QLatin1String("frmUserLanguage"))
            languageDictionary().extend(table.dataSet());
    });
}

SystemDataLoadReport loadSystemDataAndLibrary(LoadProgress *progress, MetadataBuildHooks *hooks)
{
    SystemDataCache &cache = systemDataCache();
    SystemDataLoadReport report = cache.LoadSystemData(progress, hooks);
    if (!report.error.isEmpty() || !CurrentModuleRegistry())
        return report;
    BaseDataLibrary &library = baseDataLibrary();
    library.create(*CurrentModuleRegistry(), &cache);
    // The hook is installed before loadSystemTables, so tables loaded there already reach it.
    extendPhrasesFromUserLanguage(library);
    library.loadSystemTables(progress);
    // Column widths are read from the "frmModuleField" system data set.
    userColumnWidths().load(cache.systemDataSet(u"frmModuleField"));
    installTranslation();
    return report;
}

}
