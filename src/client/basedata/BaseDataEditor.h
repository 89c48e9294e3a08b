#pragma once

namespace tessaro {

// Installs the edit window as the runner of base-data edits (BaseDataEditRunner.h): the module's
// edit window ("<code>Edit", created once per module and reused) is shown modally with the
// request's key, edit type and presets; after a saved add with "继续【新增】" ticked it is shown
// again for the next new record. The "修改" of captions (UserCaptionEditing.h) comes with it.
void InstallBaseDataEditor();

}
