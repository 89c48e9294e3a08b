#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaro {

// The system tables the metadata is built from, by system-data name ("frmModule",
// "frmModuleSQL", "frmModuleField", "frmOrderModuleFieldTemplate",
// "frmReportModuleFieldTemplate", "frmModuleMapDetail", "frmSystemLanguage" and the vocabularies
// "frmFieldDataType", "frmFieldUseType", "frmControlType", "frmOperatorType", "frmProductType",
// "frmMaterialSourceType", "frmTimeUnit"). Columns are matched by name; a missing table builds
// nothing of its kind.
using SystemTables = QHash<QString, DataSet>;

// Steps of the build that other parts of the program own. The query code (core/sql) implements
// them; the build calls them at their place in the order.
class MetadataBuildHooks
{
public:
    virtual ~MetadataBuildHooks();
    // After every module's field lists and derivation exist: the report compositions (the
    // quantity-difference reports and the other composed reports), which add report fields and
    // SQL records. The per-module derivation runs again for every module afterwards.
    virtual void composeReports(ModuleRegistry &registry);
    // After the derivations and the "frmGoodsSKU" code rule: the statements of every SQL record,
    // first in null-reference form, then in reference form.
    virtual void composeStatements(ModuleRegistry &registry);
};

struct MetadataBuildOptions
{
    // Language columns of the phrase table; when empty, the columns of "frmSystemLanguage".
    QStringList languageColumns;
};

// Builds the module metadata in this order: vocabularies; module list with the parent
// derivation; scan list; QuantityNeedToBeFinished; field templates; SQL list; field lists of
// every module, each followed by its per-module derivation; hooks->composeReports; the
// per-module derivation once more for every module; "frmGoodsSKU" PrimaryCodeField :=
// PrimaryNameField; hooks->composeStatements; audit-flag and finish-flag names; approval field
// lists; ModulePath; SyncRefModuleNoList. Problems met on the way are in problems().
std::unique_ptr<ModuleRegistry> BuildModuleRegistry(const SystemTables &tables, MetadataBuildHooks *hooks = nullptr,
                                                    const MetadataBuildOptions &options = {});

}
