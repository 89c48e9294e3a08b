#pragma once

#include <QString>

#include <functional>

namespace tessaro {

// The login of the program, run once from the main window's start step: the server window, the
// version check, the account-set window, the load of everything the account set needs (with
// the progress window "加载【系统数据】"), the employee login, the employee's rights and the
// rest of the preparation. True when the main window may open. On false the program is ending
// (TerminateApplication ran) and the main window stays empty.
bool StartLogin();

// The steps, each usable on its own (tests run them one by one).
bool SelectServer();
bool CheckVersionAtLogin();
bool SelectUserDatabase();
// Step 8: system data, metadata, base-data library, translation, account-set options. False
// (after the error was shown) when no module metadata could be built.
bool LoadAccountSetData();
bool EmployeeLogin();
// Steps 10 and 11: rights, connection-error text, recent-log folders, company, server clock,
// date ranges, badge counters, module path pop-up.
void PrepareAfterEmployeeLogin();

// Reads the first row of the company module into the login state (name, taxpayer id) and makes
// its "CompanyLogo" the application icon when it is set.
void LoadCompanyRecord();

// Ends the program with `exitCode` once control returns to the event loop; every later login
// step is skipped. Tests replace the action with setTerminateHook.
void TerminateApplication(int exitCode = 1);
bool ApplicationIsTerminating();
void setTerminateHook(std::function<void(int exitCode)> hook);
// Back to "not terminating" (tests).
void resetTermination();

// "登陆失败，系统将退出。" as a 3-second notice, then TerminateApplication.
void LoginFailed();

}
