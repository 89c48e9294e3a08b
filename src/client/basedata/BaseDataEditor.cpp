/*
 * Runs base-data edit requests through each module's edit window and registers that runner,
 * together with the caption editor, at install time. runEditWindow looks up the module and finds
 * or creates the form named after its code plus "Edit". Before each modal showing it copies the
 * request's key, edit type, presets and silent flag onto the window. Afterwards it gathers preset
 * and save errors into the result. Once InstallBaseDataEditor has run, edit requests reach this
 * window.
 */
#include "client/basedata/BaseDataEditor.h"

#include "client/basedata/UserCaptionEditing.h"

#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/WindowList.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

namespace tessaro {

namespace {

// An empty result (not saved, no error) comes back when the window is already showing or the user
// does not confirm. Error text is set for an unknown module, a form that cannot be created or is
// not an edit window, and for preset or save errors, even when the record was saved.
BaseDataEditResult runEditWindow(const BaseDataEditRequest &request)
{
    BaseDataEditResult result;
    const TModuleClass *module = GetModuleByNo(request.moduleNo);
    if (!module) {
        result.error = QStringLiteral("System Error: PointToBaseData [ModuleNo:") + QString::number(request.moduleNo) + u']';
        return result;
    }
    const QString name = module->ModuleCode + QStringLiteral("Edit");
    TfrmBase *form = FindFormByName(name);
    if (!form && !CreateModuleForm(form, name)) {
        result.error = QStringLiteral("System Error: PointToBaseData [ModuleCode:") + module->ModuleCode + u']';
        return result;
    }
    auto *edit = qobject_cast<TfrmBaseDataEdit *>(form);
    if (!edit) {
        result.error = QStringLiteral("System Error: PointToBaseData [ModuleCode:") + module->ModuleCode + u']';
        return result;
    }
    // A window that is showing already is not opened a second time.
    if (edit->isVisible())
        return result;
    edit->MP = ModuleInfo{module->ModuleNo, module->ModuleCode, module->ModuleName, module->ModuleTypeCode,
                          module->ImageIndex, module->RightControlEnabled};
    QString key = request.key;
    // Only an interactive add loops: after a saved add with continue ticked, the key is cleared so
    // the next showing opens an empty new record with the same presets. Any other outcome leaves
    // after one showing.
    for (;;) {
        edit->setKeyFieldValue(key);
        edit->EditTypeFlag = request.editType;
        edit->FieldValueList = request.presets;
        // A silent request skips completing references after open and instead saves as soon as the
        // window is shown, collecting save errors rather than showing them.
        edit->WriteForeignFieldAfterOpen = !request.silent;
        edit->AutoSaveAfterShow = request.silent;
        edit->CollectSaveError = request.silent;
        edit->SaveError.clear();
        edit->showModal();
        // Collection is switched off again so a later interactive use of the same reused window
        // reports its save errors itself.
        edit->CollectSaveError = false;
        if (!edit->FieldValueList_Error.isEmpty())
            result.error = edit->FieldValueList_Error;
        // Preset errors come first and save errors follow after a newline.
        if (!edit->SaveError.isEmpty())
            result.error = result.error.isEmpty() ? edit->SaveError : result.error + u'\n' + edit->SaveError;
        if (!edit->IsOk)
            break;
        result.saved = true;
        // On repeated adds, result.key ends as the key of the last record saved.
        result.key = edit->KeyFieldValue();
        if (request.silent || request.editType != 1 || !edit->continueEditChecked())
            break;
        key.clear();
    }
    return result;
}

}

void InstallBaseDataEditor()
{
    setBaseDataEditRunner(runEditWindow);
    InstallUserCaptionEditor();
}

}
