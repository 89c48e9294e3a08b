#include "client/basedata/DataUsageText.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/remote/HintTable.h"
#include "client/remote/UsageHint.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {

// Module records and the base-data library as the usage text reads them.
class LibraryModuleInfo final : public remote::ModuleInfoLookup
{
public:
    QString moduleName(int moduleNo) const override
    {
        const TModuleClass *m = GetModuleByNo(moduleNo);
        return m ? m->ModuleName : QString();
    }
    bool isBaseDataModule(int moduleNo) const override
    {
        const TModuleClass *m = GetModuleByNo(moduleNo);
        return m && m->ModuleTypeCode == ModuleTypeCode::BaseData;
    }
    QString codeFieldName(int moduleNo) const override
    {
        const TModuleClass *m = GetModuleByNo(moduleNo);
        return m ? m->PrimaryCodeField : QString();
    }
    QString nameFieldName(int moduleNo) const override
    {
        const TModuleClass *m = GetModuleByNo(moduleNo);
        return m ? m->PrimaryNameField : QString();
    }
    std::optional<QString> mainTableFieldCaption(int moduleNo, const QString &fieldName) const override
    {
        const ModuleRegistry *registry = CurrentModuleRegistry();
        if (!registry)
            return std::nullopt;
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, 1)) {
            if (f->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
                return f->FieldCaption;
        }
        return std::nullopt;
    }
    std::optional<QString> recordFieldValue(int moduleNo, const QString &keyValue, const QString &fieldName) const override
    {
        cache::BaseDataLibrary &library = cache::baseDataLibrary();
        if (library.entryNumber(moduleNo) < 0)
            return std::nullopt;
        const cache::BaseDataTable *table = library.GetModuleTable(moduleNo, true);
        if (!table)
            return std::nullopt;
        const int row = table->findRecord(keyValue);
        const int column = table->dataSet().fieldIndex(fieldName);
        if (row < 0 || column < 0)
            return std::nullopt;
        return table->dataSet().keyText(row, column);
    }
};

}

QString DataUsageMessage(int code, int usingModuleNo, const QString &usingKey)
{
    const LibraryModuleInfo modules;
    return TranslateText(UsageHintText(remote::hintTable(), modules, code, usingModuleNo, usingKey));
}

}
