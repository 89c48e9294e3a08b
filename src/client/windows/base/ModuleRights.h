#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tessaro {

// One operation right of an employee on a module: the operation code ("add", "edit", "delete",
// "audit", "unaudit", "import", "export", "print" ...) and whether it is enabled.
struct OperationRight
{
    QString OperationCode;
    bool EnabledFlag = false;
};

// Where the rights come from. The rights part installs these once its data is loaded (module
// "frmEmployeeModuleOperationRight" and the employee's module rights); until then a
// non-administrator has no operation right and may open only modules without right control.
struct RightSources
{
    // Operation rights of the employee on the module, operation codes already resolved.
    std::function<QList<OperationRight>(int employeeNo, int moduleNo)> operationRights;
    // Whether the employee's module rights enable the module.
    std::function<bool(int employeeNo, int moduleNo)> moduleEnabled;
};

void setRightSources(RightSources sources);
const RightSources &rightSources();

}
