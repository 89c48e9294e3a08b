/*
 * Keeps the enabled module numbers of one employee in process-wide state and answers right checks
 * from that state. LoadEmployeeModuleRights reads the employee's rows of the module-rights table
 * through the base data library, stores the enabled module numbers together with the employee
 * number, and then installs the RightSources callbacks. EmployeeModuleRight passes every check for
 * a system employee; for anyone else it also requires the stored employee number to match the
 * current login, so rights loaded for another login deny everything. Operation rights are not
 * stored: each call fetches them from the server and turns operation numbers into codes through
 * the system data cache.
 */
#include "client/admin/EmployeeRights.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"

namespace tessaro {

namespace {

// Starts as employee 0 with no modules, so checks for a real login fail until rights are set.
struct LoadedRights
{
    int employeeNo = 0;
    QSet<int> modules;
};

LoadedRights &loaded()
{
    static LoadedRights rights;
    return rights;
}

// Returns false when the column is absent (index -1) or the cell is null. A Bool column is read
// directly; any other kind counts as set when its integer value is non-zero, so an EnabledFlag of
// 2 reads as true.
bool rowFlag(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return false;
    if (rows.kind(column) == FieldKind::Bool)
        return rows.boolValue(row, column);
    return rows.integerValue(row, column) != 0;
}

}

bool LoadEmployeeModuleRights()
{
    const int employeeNo = loginState().EmployeeNo;
    QSet<int> enabled;
    const TModuleClass *module = GetModuleByCode(u"frmEmployeeModuleRight");
    // Stays false when the module or its table cannot be loaded. The empty set is still stored and
    // the sources are still installed, so rights loaded earlier are replaced rather than kept.
    bool ok = false;
    if (module) {
        cache::BaseDataLibrary &library = cache::baseDataLibrary();
        ok = library.loadTable(module->ModuleNo, QStringLiteral("EmployeeNo=") + QString::number(employeeNo));
        if (const cache::BaseDataTable *table = ok ? library.entryOf(module->ModuleNo) : nullptr) {
            const DataSet &rows = table->dataSet();
            const int employee = rows.fieldIndex(u"EmployeeNo");
            const int moduleNo = rows.fieldIndex(u"ModuleNo");
            const int flag = rows.fieldIndex(u"EnabledFlag");
            // Runs only when both EmployeeNo and ModuleNo columns exist. Each row's employee is
            // checked again even though the load was filtered on it. Without an EnabledFlag column
            // no module is enabled.
            for (int row = 0; employee >= 0 && moduleNo >= 0 && row < rows.rowCount(); ++row) {
                if (!rows.isNull(row, employee) && rows.integerValue(row, employee) == employeeNo
                    && !rows.isNull(row, moduleNo) && rowFlag(rows, row, flag))
                    enabled.insert(int(rows.integerValue(row, moduleNo)));
            }
        }
    }
    setEmployeeModuleRights(employeeNo, enabled);
    InstallEmployeeRightSources();
    return ok;
}

void setEmployeeModuleRights(int employeeNo, const QSet<int> &enabledModules)
{
    // Replaces the employee number and the module set together.
    loaded() = {employeeNo, enabledModules};
}

const QSet<int> &employeeEnabledModules()
{
    return loaded().modules;
}

bool EmployeeModuleRight(int moduleNo)
{
    const LoginState &login = loginState();
    if (login.EmployeeSystemFlag)
        return true;
    // Rights loaded for employee 5 give false once the login becomes employee 6, until they are
    // loaded again.
    return loaded().employeeNo == login.EmployeeNo && loaded().modules.contains(moduleNo);
}

bool EmployeeMayOpenModule(const TModuleClass &module)
{
    // Modules without right control, and the navigation module, open for everyone.
    if (!module.RightControlEnabled || module.ModuleCode == QLatin1String("frmMapSystemNavigation"))
        return true;
    return EmployeeModuleRight(module.ModuleNo);
}

bool EmployeeMayOpenModule(int moduleNo)
{
    const TModuleClass *module = GetModuleByNo(moduleNo);
    // An unknown module number is allowed rather than refused.
    return !module || EmployeeMayOpenModule(*module);
}

QList<OperationRight> LoadEmployeeOperationRights(int employeeNo, int moduleNo)
{
    QList<OperationRight> rights;
    const TModuleClass *module = GetModuleByCode(u"frmEmployeeModuleOperationRight");
    if (!module)
        return rights;
    const QByteArray packet = remote::InterfaceGetModuleSqlData(
        module->ModuleNo, 1,
        QStringLiteral("EmployeeNo=%1 and ModuleNo=%2").arg(employeeNo).arg(moduleNo), QString());
    DataSet rows;
    // A null packet or a packet that fails to decode gives an empty list.
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
        return rights;
    const int operation = rows.fieldIndex(u"OperationNo");
    const int flag = rows.fieldIndex(u"EnabledFlag");
    // Without OperationNo nothing can be mapped. Without EnabledFlag, rowFlag makes every listed
    // right false.
    if (operation < 0)
        return rights;
    cache::SystemDataCache &system = cache::systemDataCache();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.isNull(row, operation))
            continue;
        const QString code = system.codeOf(u"frmOperation", int(rows.integerValue(row, operation)));
        // Operations that have no code in the system data cache are dropped.
        if (!code.isEmpty())
            rights.append({code, rowFlag(rows, row, flag)});
    }
    return rights;
}

void InstallEmployeeRightSources()
{
    RightSources sources;
    // Every call goes to the server; nothing here is cached.
    sources.operationRights = [](int employeeNo, int moduleNo) { return LoadEmployeeOperationRights(employeeNo, moduleNo); };
    sources.moduleEnabled = [](int employeeNo, int moduleNo) {
        // Answers true only for the employee who is logged in now.
        return employeeNo == loginState().EmployeeNo && EmployeeModuleRight(moduleNo);
    };
    setRightSources(sources);
}

}
