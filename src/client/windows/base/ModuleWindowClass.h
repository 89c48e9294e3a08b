#pragma once

#include <QString>

namespace tessaro {

// The window class that opening a module code would create, by the factory's rule
// (CreateModuleForm): the registered class "T" + code when there is one; otherwise the class of
// the module type ("BaseData" -> "TfrmBaseData", a code ending in "Edit" whose base module is
// base data -> "TfrmBaseDataEdit", "Order" -> "TfrmBaseOrder", "Report" -> "TfrmBaseReport",
// "Map" -> "TfrmBaseMap", "Other" -> "TfrmBaseOther"). Empty for an unknown module or type.
QString ModuleWindowClassName(const QString &moduleCode);

// Whether this program can open a window for the module: its window class is registered. A
// module whose kind of window is not offered (yet) is shown disabled rather than failing when
// it is opened.
bool IsModuleWindowAvailable(const QString &moduleCode);

}
