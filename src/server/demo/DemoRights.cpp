/*
 * Decides what each demo employee role may do in a module, from the thousands block of the
 * module's number. accessOf maps a role and block to no access, read-only access or working
 * access. roleOpens and roleMay both build on that result.
 */
#include "server/demo/DemoRights.h"

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleTypeTests.h"

namespace tessaro::server::demo {

namespace {

// Top-map blocks of the modules.
enum Block { Goods = 11000, Partner = 12000, Purchase = 13000, Sale = 14000, Retail = 15000, Warehouse = 16000 };

enum class Access { None, Look, Work };

// Example: module 13002 falls in block 13000, Purchase, which gives the Purchase role Work and the
// Warehouse role Look. A block not listed for the role gives None.
Access accessOf(EmployeeEntry::Role role, const TModuleClass &module)
{
    const int block = module.ModuleNo / 1000 * 1000;
    auto in = [block](std::initializer_list<int> blocks) {
        for (int b : blocks)
            if (b == block)
                return true;
        return false;
    };
    switch (role) {
    case EmployeeEntry::Sales:
        return in({Sale, Retail}) ? Access::Work : in({Goods, Partner, Warehouse}) ? Access::Look : Access::None;
    case EmployeeEntry::Warehouse:
        return in({Warehouse}) ? Access::Work : in({Goods, Purchase, Sale}) ? Access::Look : Access::None;
    case EmployeeEntry::Purchase:
        return in({Purchase}) ? Access::Work : in({Goods, Partner, Warehouse}) ? Access::Look : Access::None;
    case EmployeeEntry::None: break;
    }
    return Access::None;
}

}

bool roleOpens(EmployeeEntry::Role role, const TModuleClass &module)
{
    return accessOf(role, module) != Access::None;
}

// Export and print need only Look. Any other operation needs Work in a non-report module. Audit
// and unaudit are further limited to the Warehouse role.
bool roleMay(EmployeeEntry::Role role, const TModuleClass &module, const QString &operationCode)
{
    const Access access = accessOf(role, module);
    if (access == Access::None)
        return false;
    if (operationCode == QLatin1String("export") || operationCode == QLatin1String("print"))
        return true;
    if (access == Access::Look || isReportModule(module))
        return false;
    if (operationCode == QLatin1String("audit") || operationCode == QLatin1String("unaudit"))
        return role == EmployeeEntry::Warehouse;
    return true;
}

}
