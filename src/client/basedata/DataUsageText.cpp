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

// The base-data module whose records a key field names: the module a field of that name refers
// to, else the single-key base-data module keyed by that name.
const TModuleClass *referencedModule(const ModuleRegistry &registry, int moduleNo, const QString &keyField)
{
    for (const TModuleFieldClass *f : registry.moduleFields(moduleNo, 1)) {
        if (f->RefModuleNo > 0
            && (f->KeyFieldName.compare(keyField, Qt::CaseInsensitive) == 0 || f->FieldName.compare(keyField, Qt::CaseInsensitive) == 0)) {
            if (const TModuleClass *m = GetModuleByNo(f->RefModuleNo))
                return m;
        }
    }
    for (const TModuleClass *m : registry.modules()) {
        if (m->ModuleTypeCode == ModuleTypeCode::BaseData && m->PrimaryKeyField.compare(keyField, Qt::CaseInsensitive) == 0)
            return m;
    }
    return nullptr;
}

// "code name" of a base-data record from the library; empty when the library does not hold it.
QString codeAndName(const TModuleClass &module, const QString &key)
{
    const LibraryModuleInfo modules;
    QStringList parts;
    for (const QString &field : {module.PrimaryCodeField, module.PrimaryNameField}) {
        if (field.isEmpty())
            continue;
        if (const std::optional<QString> value = modules.recordFieldValue(module.ModuleNo, key, field); value && !value->isEmpty()) {
            if (!parts.contains(*value))
                parts << *value;
        }
    }
    return parts.join(u' ');
}

// What a user recognises of the using record: for base data its code and name, for other rows
// (stock per warehouse, goods, colour and size) each key part as the module it names with that
// record's code and name. The key text itself when nothing is known.
QString describedKey(int moduleNo, const QString &key)
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    const TModuleClass *module = GetModuleByNo(moduleNo);
    if (!registry || !module || key.isEmpty())
        return key;
    const QStringList keyFields = module->PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
    const QStringList values = key.split(u',');
    if (module->ModuleTypeCode == ModuleTypeCode::BaseData && keyFields.size() <= 1) {
        const QString shown = codeAndName(*module, key);
        return shown.isEmpty() ? key : shown;
    }
    if (keyFields.size() != values.size())
        return key;
    QStringList parts;
    for (int i = 0; i < keyFields.size(); ++i) {
        const QString value = values[i].trimmed();
        const TModuleClass *referenced = referencedModule(*registry, moduleNo, keyFields[i].trimmed());
        if (!referenced || referenced->ModuleNo == moduleNo)
            return key;
        if (value.isEmpty() || value == QLatin1String("0"))
            continue;  // no colour, no size
        const QString shown = codeAndName(*referenced, value);
        parts << TranslateText(referenced->ModuleName) + QStringLiteral(" ") + (shown.isEmpty() ? value : shown);
    }
    return parts.isEmpty() ? key : parts.join(QStringLiteral("，"));
}

}

QString DataUsageMessage(int code, int usingModuleNo, const QString &usingKey)
{
    const LibraryModuleInfo modules;
    return TranslateText(UsageHintText(remote::hintTable(), modules, code, usingModuleNo, describedKey(usingModuleNo, usingKey)));
}

}
