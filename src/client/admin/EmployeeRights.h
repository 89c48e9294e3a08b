#pragma once

#include "client/windows/base/ModuleRights.h"

#include <QList>
#include <QSet>

namespace tessaro {

class TModuleClass;

// The logged-in employee's rights on the client. The server enforces rights on every write;
// these checks only spare the user windows and buttons that would be refused.
//
// Module rights are loaded once at login (the cached "frmEmployeeModuleRight" refreshed with
// "EmployeeNo=" + the employee, reduced to the enabled rows) and stay until the next login.
// Operation rights are read from the server when a module window initialises.

// Loads the module rights of the logged-in employee and installs the right sources of the window
// base. False when the rows could not be read (the employee then has no module right).
bool LoadEmployeeModuleRights();
// Replaces the loaded module rights (tests, and the login above).
void setEmployeeModuleRights(int employeeNo, const QSet<int> &enabledModules);
const QSet<int> &employeeEnabledModules();

// The module right: administrators have every right; others need an enabled row of the module.
bool EmployeeModuleRight(int moduleNo);
// Whether the employee may open the module as the menus and maps show it: modules without right
// control and the system map are open to all, others need the module right.
bool EmployeeMayOpenModule(const TModuleClass &module);
bool EmployeeMayOpenModule(int moduleNo);

// The operation rights of an employee on a module as the server holds them, operation codes
// resolved through the system table "frmOperation". Empty when the call fails.
QList<OperationRight> LoadEmployeeOperationRights(int employeeNo, int moduleNo);

// Points the window base's right sources at the functions above.
void InstallEmployeeRightSources();

}
