#pragma once

#include "client/cache/SystemDataCache.h"

namespace tessaro {
class MetadataBuildHooks;
}

namespace tessaro::cache {

class BaseDataLibrary;
class LoadProgress;

// The cache's part of the start-up after the login, in order: the system data (cache folder of
// the local folders) with the module metadata, the hint table and the phrase table; the library
// with one entry per base-data module and the tables of the system modules loaded; the user
// column widths; the translation installed as the program's TranslateText. Progress goes to
// `progress` (the start-up shows TfrmPublicProgressBar). On `error` nothing after the system
// data was done and the caller shows the error.
SystemDataLoadReport loadSystemDataAndLibrary(LoadProgress *progress = nullptr, MetadataBuildHooks *hooks = nullptr);

// Every load or synchronisation of "frmUserLanguage" extends the phrase table with its rows.
void extendPhrasesFromUserLanguage(BaseDataLibrary &library);

}
