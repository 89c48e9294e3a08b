/*
 * Builds the name-to-member property table for module records. It also parses the comma list in
 * PrimaryKeyField, caching the result together with a snapshot of the text it was parsed from.
 */
#include "core/metadata/ModuleClass.h"

namespace tessaro {

const PropertyTable<TModuleClass> &TModuleClass::properties()
{
// One macro serves all four kinds, because PropertyInfo::of takes the member pointer of integer,
// Boolean, text and list properties alike.
#define TESSARO_PROPERTY(n) PropertyInfo<TModuleClass>::of(#n, &TModuleClass::n),
    static const PropertyTable<TModuleClass> table{
        TESSARO_MODULE_PROPERTIES(TESSARO_PROPERTY, TESSARO_PROPERTY, TESSARO_PROPERTY, TESSARO_PROPERTY)};
#undef TESSARO_PROPERTY
    return table;
}

QStringList splitFieldNames(QStringView list)
{
    QStringList names;
    // "A, ,B" splits into "A", " " and "B"; trimming empties the middle part, so only A and B are
    // kept.
    for (QStringView part : list.split(u',')) {
        part = part.trimmed();
        if (!part.isEmpty())
            names.append(part.toString());
    }
    return names;
}

QStringList TModuleClass::primaryKeyFields() const
{
    // The cache is used only while PrimaryKeyField still equals the snapshot taken by freezeLists;
    // an edited text, or an empty cache for a non-empty text, is parsed again.
    if (m_primaryKeySource == PrimaryKeyField && (!m_primaryKeys.isEmpty() || PrimaryKeyField.isEmpty()))
        return m_primaryKeys;
    return splitFieldNames(PrimaryKeyField);
}

void TModuleClass::freezeLists()
{
    m_primaryKeySource = PrimaryKeyField;
    m_primaryKeys = splitFieldNames(PrimaryKeyField);
}

}
