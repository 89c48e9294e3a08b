/*
 * Holds the process-wide edit-window runner and the after-save hook as lazily created statics. It
 * also wraps both into a single call that opens a module's edit window and reports the save. With
 * no runner installed nothing opens, and with no hook installed saves are not broadcast.
 */
#include "client/basedata/list/BaseDataEditRunner.h"

#include <QCoreApplication>

namespace tessaro {

namespace {

BaseDataEditRunner &runner()
{
    static BaseDataEditRunner r;
    return r;
}

std::function<void(int, const QString &)> &afterSaved()
{
    static std::function<void(int, const QString &)> h;
    return h;
}

}

void setBaseDataEditRunner(BaseDataEditRunner r)
{
    runner() = std::move(r);
}

bool HasBaseDataEditRunner()
{
    return bool(runner());
}

BaseDataEditResult RunBaseDataEdit(const BaseDataEditRequest &request)
{
    // An empty std::function means no edit window class has installed itself yet.
    if (!runner()) {
        BaseDataEditResult result;
        result.error = QStringLiteral("CreateModuleForm(TfrmBaseDataEdit): window class not registered");
        return result;
    }
    return runner()(request);
}

void setAfterBaseDataSavedHook(std::function<void(int, const QString &)> hook)
{
    afterSaved() = std::move(hook);
}

void NotifyBaseDataSaved(int moduleNo, const QString &key)
{
    if (afterSaved())
        afterSaved()(moduleNo, key);
}

bool OpenBaseDataEditOfModule(int moduleNo, QString &key, const QStringList &presets, QString &error, bool silent)
{
    BaseDataEditRequest request;
    request.moduleNo = moduleNo;
    request.key = key;
    // A non-empty key opens the record for editing, and an empty one adds a new record.
    request.editType = key.isEmpty() ? 1 : 2;
    request.presets = presets;
    request.silent = silent;
    const BaseDataEditResult result = RunBaseDataEdit(request);
    // The error is passed back even when nothing was saved, while the key is only replaced after a
    // save.
    error = result.error;
    if (!result.saved)
        return false;
    key = result.key;
    NotifyBaseDataSaved(moduleNo, key);
    return true;
}

}
