// Searches within one module table; each gives the first match in field order.
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

namespace {
// Walks one module table with the store's cursor, starting at position 0, and returns the first
// field the predicate accepts. It returns nullptr once next() gives none, so the result is the
// earliest match in the store's field order.
template<typename Predicate>
TModuleFieldClass *findFirst(const ModuleFieldList &list, int moduleNo, int tableNo, Predicate predicate)
{
    int cursor = 0;
    while (TModuleFieldClass *f = list.next(moduleNo, tableNo, cursor)) {
        if (predicate(*f))
            return f;
    }
    return nullptr;
}
}

TModuleFieldClass *ModuleRegistry::FindFieldByKeyFieldName(int moduleNo, int tableNo, QStringView keyFieldName) const
{
    // A ModuleNo or TableNo of 0 or less gives none at once and is never passed to next().
    if (moduleNo <= 0 || tableNo <= 0)
        return nullptr;
    return findFirst(m_fields, moduleNo, tableNo,
                     [&](const TModuleFieldClass &f) { return f.KeyFieldName == keyFieldName; });
}

TModuleFieldClass *ModuleRegistry::FindEditFieldByKeyFieldName(int moduleNo, int tableNo, QStringView keyFieldName) const
{
    if (moduleNo <= 0 || tableNo <= 0)
        return nullptr;
    return findFirst(m_fields, moduleNo, tableNo,
                     [&](const TModuleFieldClass &f) { return f.EditFlag && f.KeyFieldName == keyFieldName; });
}

TModuleFieldClass *ModuleRegistry::FindFieldByUseTypeCode(int moduleNo, int tableNo, QStringView useTypeCode) const
{
    if (moduleNo <= 0 || tableNo <= 0)
        return nullptr;
    return findFirst(m_fields, moduleNo, tableNo,
                     [&](const TModuleFieldClass &f) { return f.FieldUseTypeCode == useTypeCode; });
}

TModuleFieldClass *ModuleRegistry::FindFieldByUseTypeNo(int moduleNo, int tableNo, int useTypeNo) const
{
    if (moduleNo <= 0 || tableNo <= 0)
        return nullptr;
    return findFirst(m_fields, moduleNo, tableNo,
                     [&](const TModuleFieldClass &f) { return f.FieldUseTypeNo == useTypeNo; });
}

TModuleFieldClass *ModuleRegistry::FindFieldByKeyFieldNameAndRefKey(int moduleNo, int tableNo, QStringView keyFieldName,
                                                                   QStringView refKeyName) const
{
    if (moduleNo <= 0 || tableNo <= 0)
        return nullptr;
    return findFirst(m_fields, moduleNo, tableNo, [&](const TModuleFieldClass &f) {
        // Both names must match on the same field; a field that matches only KeyFieldName is
        // passed over.
        return f.KeyFieldName == keyFieldName && f.keyNameInReferencedModule() == refKeyName;
    });
}

}
