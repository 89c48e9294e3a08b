/*
 * Builds a ModuleRegistry from the system tables as a fixed sequence of steps, each reading what
 * earlier steps stored in the registry. The vocabularies and language columns come first. Then
 * come the modules, scan list, templates and SQL records, then every module's field lists through
 * a FieldAssembler. After that run the derivations, the caller's hooks, flag names, approval
 * lists, paths and sync lists. A step whose table is absent is skipped, and only a missing module
 * table is recorded as a problem. Every module's and field's comma lists are frozen last, so
 * readers always get parsed lists.
 */
#include "core/metadata/ModuleRegistryBuild.h"

#include "core/metadata/FieldAssembler.h"
#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleDerivation.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

MetadataBuildHooks::~MetadataBuildHooks() = default;
// Both hooks do nothing by default, so a subclass overrides only the steps it owns, and a null
// hooks pointer skips them.
void MetadataBuildHooks::composeReports(ModuleRegistry &) {}
void MetadataBuildHooks::composeStatements(ModuleRegistry &) {}

namespace {
// Returns null for an absent table, which lets each caller skip its step instead of failing.
const DataSet *table(const SystemTables &tables, QLatin1String name)
{
    const auto it = tables.constFind(QString(name));
    return it == tables.cend() ? nullptr : &*it;
}

void loadVocabularies(ModuleRegistry &r, const SystemTables &tables)
{
    // When the table is absent, the registry's list is left as it was.
    auto codes = [&](QLatin1String name, CodeList &list, const QString &valueColumn = QString()) {
        if (const DataSet *d = table(tables, name))
            list = CodeList::fromDataSet(*d, QString(name), valueColumn);
    };
    codes(SystemTableName::FieldDataType, r.fieldDataTypes());
    codes(SystemTableName::FieldUseType, r.fieldUseTypes());
    codes(SystemTableName::ControlType, r.controlTypes());
    codes(SystemTableName::OperatorType, r.operatorTypes());
    codes(SystemTableName::ProductType, r.productTypes());
    codes(SystemTableName::MaterialSourceType, r.materialSourceTypes());
    // Only the time units name a value column; every other vocabulary passes an empty string.
    codes(SystemTableName::TimeUnit, r.timeUnits(), QStringLiteral("TimeUnitName"));
}
}

std::unique_ptr<ModuleRegistry> BuildModuleRegistry(const SystemTables &tables, MetadataBuildHooks *hooks,
                                                    const MetadataBuildOptions &options)
{
    auto registry = std::make_unique<ModuleRegistry>();
    ModuleRegistry &r = *registry;

    loadVocabularies(r, tables);
    // An explicit option wins. Otherwise every column of the language table becomes a language
    // column, in column order. With neither, the list stays empty.
    QStringList languages = options.languageColumns;
    if (languages.isEmpty()) {
        if (const DataSet *d = table(tables, SystemTableName::SystemLanguage)) {
            for (const FieldDef &f : d->fields())
                languages.append(f.name);
        }
    }
    r.setLanguageColumns(languages);

    if (const DataSet *modules = table(tables, SystemTableName::Module))
        BuildModuleList(r, *modules);
    else
        r.addProblem(QStringLiteral("the system table frmModule is missing"));
    // Must follow BuildModuleList, since lookup by code needs the module list; a code with no
    // module adds no number.
    QList<int> sale;
    for (const char *code : {"frmSaleOrder", "frmRetailOrder"}) {
        if (const TModuleClass *m = r.GetModuleByCode(QString::fromLatin1(code)))
            sale.append(m->ModuleNo);
    }
    r.setSaleModules(sale);
    BuildScanList(r);
    DeriveQuantityNeedToBeFinished(r);
    BuildFieldTemplates(r, table(tables, SystemTableName::OrderModuleFieldTemplate),
                        table(tables, SystemTableName::ReportModuleFieldTemplate));
    if (const DataSet *sql = table(tables, SystemTableName::ModuleSQL))
        BuildSqlList(r, *sql);

    {
        FieldAssembler assembler(r, table(tables, SystemTableName::ModuleField));
        // The hook captures the assembler by reference, so it is cleared before the block ends;
        // otherwise the registry would keep a reference to a destroyed object.
        r.setFieldDemandHook([&assembler](int moduleNo) { assembler.ensureAssembled(moduleNo); });
        assembler.assembleAll();
        r.setFieldDemandHook({});
    }

    if (hooks)
        hooks->composeReports(r);
    // Runs again after composeReports, so report fields and SQL records added by the hook are
    // derived too.
    for (TModuleClass *m : r.modules())
        DeriveModule(r, *m);
    // Applied only when the name field is set, and before composeStatements, so the statements see
    // the changed code field.
    if (TModuleClass *sku = r.GetModuleByCode(u"frmGoodsSKU")) {
        if (!sku->PrimaryNameField.isEmpty())
            sku->PrimaryCodeField = sku->PrimaryNameField;
    }
    if (hooks)
        hooks->composeStatements(r);
    BuildFlagNames(r);
    BuildApprovalFieldLists(r);
    if (const DataSet *mapDetail = table(tables, SystemTableName::ModuleMapDetail))
        BuildModulePaths(r, *mapDetail);
    BuildSyncRefModuleLists(r);
    // Comma lists of field names are parsed once, here, for every reader.
    for (TModuleClass *m : r.modules())
        m->freezeLists();
    // Walks every field through the cursor until null is returned. This comes last so lists added
    // by every earlier step are frozen too.
    int cursor = 0;
    while (TModuleFieldClass *f = r.NextModuleField(0, 0, cursor))
        f->freezeLists();
    return registry;
}

}
