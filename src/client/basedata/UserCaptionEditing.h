#pragma once

#include <QString>

class QWidget;

namespace tessaro {

class TModuleFieldClass;

// Renaming fields and modules for the users of an account set: the "修改" of a caption's or a
// grid title's menu edits the field's row of "frmUserModuleField" (key ModuleNo, TableNo,
// FieldName; a new row starts with the caption shown), the "修改" of a map item the module's row
// of "frmUserModule" (key ModuleNo), each in the module's edit window. After a save the user is
// told that the name takes effect after the next login (ApplyUserCaptions).
bool EditUserFieldCaption(const TModuleFieldClass &field, const QString &shownCaption);
bool EditUserModuleName(int moduleNo);

// Installs EditUserFieldCaption as the caption editor of the edit panels (FieldControlHooks.h).
void InstallUserCaptionEditor();

}
