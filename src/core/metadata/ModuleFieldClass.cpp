/*
 * Builds the field record's property table and answers questions derived from its properties: its
 * name in the referenced module, whether it is a column of its own, and its key field list. The
 * key list is cached with a snapshot of the KeyFieldName text it came from.
 */
#include "core/metadata/ModuleFieldClass.h"

#include "core/metadata/ModuleClass.h"

namespace tessaro {

const PropertyTable<TModuleFieldClass> &TModuleFieldClass::properties()
{
#define TESSARO_PROPERTY(n) PropertyInfo<TModuleFieldClass>::of(#n, &TModuleFieldClass::n),
    static const PropertyTable<TModuleFieldClass> table{
        TESSARO_MODULE_FIELD_PROPERTIES(TESSARO_PROPERTY, TESSARO_PROPERTY, TESSARO_PROPERTY)};
#undef TESSARO_PROPERTY
    return table;
}

QString TModuleFieldClass::keyNameInReferencedModule() const
{
    if (OriFieldName.isEmpty())
        return FieldName;
    // Only the first dot splits: "Goods.Code" gives "Code", and "a.b.c" gives "b.c".
    const qsizetype dot = OriFieldName.indexOf(QLatin1Char('.'));
    return dot < 0 ? OriFieldName : OriFieldName.mid(dot + 1);
}

bool TModuleFieldClass::isTableColumn() const
{
    // A field with a reference, the temp flag, an OriFieldName or an empty data type code is not
    // counted as a column.
    return RefModuleNo == 0 && !IsTempField && OriFieldName.isEmpty() && !FieldDataTypeCode.isEmpty();
}

QStringList TModuleFieldClass::keyFieldNames() const
{
    // Same snapshot check as the module record: the cache holds only while KeyFieldName is
    // unchanged since freezeLists.
    if (m_keyFieldSource == KeyFieldName && (!m_keyFields.isEmpty() || KeyFieldName.isEmpty()))
        return m_keyFields;
    return splitFieldNames(KeyFieldName);
}

void TModuleFieldClass::freezeLists()
{
    m_keyFieldSource = KeyFieldName;
    m_keyFields = splitFieldNames(KeyFieldName);
}

}
