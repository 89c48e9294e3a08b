#pragma once

#include "client/windows/base/ModuleLookup.h"

#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

class TfrmBase;

// Creates (does not show) the window for a module code:
//  - an empty code gives false;
//  - the window is named UniqueFormName(code);
//  - a registered class "T" + code wins;
//  - otherwise the module type picks the class: a code ending in "Edit" whose base module (the
//    code without "Edit") is of type "BaseData" is "BaseDataEdit", else the type of the module
//    of the code; no such module gives false silently. "BaseData" -> TfrmBaseData,
//    "BaseDataEdit" -> TfrmBaseDataEdit, "Order" -> TfrmBaseOrder, "Report" -> TfrmBaseReport,
//    "Map" -> TfrmBaseMap, "Other" -> TfrmBaseOther (never registered); an unknown type gives
//    false silently;
//  - the window gets the module's icon (ImageIndex 0 or more).
// A class that is not registered, or a failure while creating, shows the error
// "CreateModuleForm(" + code + ")" + line break + the reason and gives false.
bool CreateModuleForm(TfrmBase *&form, const QString &moduleCode);

// Whether the employee may open the module: unknown modules and modules without right control
// are open to all, administrators may open everything, others need an enabled module right.
// A refusal shows the timed information "模块【name】:" + line break +
// "对不起，您没有该模块的访问权限。".
bool CheckModuleAccess(const QString &moduleCode);

// Shows an open window found by its exact name; false when none. The window's help keyword
// becomes the name; a modal show runs it modally, otherwise it is shown in its host (its tab is
// made current) and its ShowNotification runs. The module moves to the front of the recent
// modules. A key value is handed to the window when the show is not modal.
bool ShowExistingModuleForm(const QString &name, const QString &keyValue, bool modal, TfrmBase *&form);

// Opens a module as a free window: an open window of that name is shown again, otherwise one is
// created, named the module code and shown.
bool OpenModuleFormFree(const QString &moduleCode, TfrmBase *&form);

// Runs a module window modally (after the access check when asked), then destroys it. Falls back
// to the registered class "T" + code when the factory cannot create the window.
bool OpenModuleFormModal(const QString &moduleCode, bool checkAccess);

// The usual way to open another module: maps open as free windows, every other module as a tab
// of the main window through its LoadTabForm (which checks the access first).
bool OpenModuleForm(const ModuleInfo &module, const QString &keyValue, TfrmBase *&form);
bool OpenModuleForm(int moduleNo, const QString &keyValue, TfrmBase *&form);
// By code; a code that is not a known module goes to LoadTabForm as it is.
bool OpenModuleForm(const QString &moduleCode, const QString &keyValue, TfrmBase *&form);

// The main window's tab opener (form name, key value, out window). Installed by the main window;
// until then modules open as free windows after the access check.
using LoadTabFormHook = std::function<bool(const QString &formName, const QString &keyValue, TfrmBase *&form)>;
void setLoadTabFormHook(LoadTabFormHook hook);
bool LoadTabForm(const QString &formName, const QString &keyValue, TfrmBase *&form);

// Ctrl+Tab: lists the recent modules (translated names, the previous module preselected) and
// opens the chosen one with OpenModuleForm. Nothing happens when the list is empty.
void ShowRecentModulesChooser(QWidget *form);

}
