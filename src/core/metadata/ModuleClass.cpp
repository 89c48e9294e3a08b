#include "core/metadata/ModuleClass.h"

namespace tessaro {

const PropertyTable<TModuleClass> &TModuleClass::properties()
{
#define TESSARO_PROPERTY(n) PropertyInfo<TModuleClass>::of(#n, &TModuleClass::n),
    static const PropertyTable<TModuleClass> table{
        TESSARO_MODULE_PROPERTIES(TESSARO_PROPERTY, TESSARO_PROPERTY, TESSARO_PROPERTY, TESSARO_PROPERTY)};
#undef TESSARO_PROPERTY
    return table;
}

}
