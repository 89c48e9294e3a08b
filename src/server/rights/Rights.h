#pragma once

#include <QString>

namespace tessaro::server {

class CallContext;

// The rights of the employee bound to the session, checked on the server for every write, audit
// and approval. Administrators (SystemFlag) have every right; system modules (numbered 9999 or
// below) are written by administrators only. A missing right is refused with 403.
namespace Rights {

// The logged-in employee's number; refused when no employee has logged in on the session.
int requireEmployee(CallContext &c);
bool isAdministrator(CallContext &c);
void requireAdministrator(CallContext &c);

// May the employee open the module (EmployeeModuleRight.EnabledFlag)?
bool hasModuleRight(CallContext &c, int moduleNo);
// May the employee perform the operation ("add", "edit", "delete", "audit", "unaudit", "import",
// "export", "print") on the module (EmployeeModuleOperationRight.EnabledFlag)?
bool hasOperationRight(CallContext &c, int moduleNo, const QString &operationCode);
// Refuses unless the employee may perform the operation on the module.
void requireOperation(CallContext &c, int moduleNo, const QString &operationCode);

// The operations that exist for a module: base data add/edit/delete/import/export/print,
// documents all eight, reports export/print, others none.
QStringList operationsOf(CallContext &c, int moduleNo);

}

}
