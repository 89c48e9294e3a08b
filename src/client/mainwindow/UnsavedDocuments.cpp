/*
 * Decides whether a close may go ahead while module windows hold unsaved changes. A replaceable
 * probe, kept in one function-local static, finds a window's save button; FormsWithUnsavedData
 * filters a window list with it. CheckUnsavedData asks a single question for all of them, presses
 * every save button, then probes again to learn whether a save left its document unsaved.
 */
#include "client/mainwindow/UnsavedDocuments.h"

#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/LoginState.h"

#include <QAbstractButton>
#include <QPointer>

namespace tessaro {

namespace {

UnsavedDocumentProbe &probeSlot()
{
    // An empty probe here means UnsavedSaveButton falls back to defaultProbe.
    static UnsavedDocumentProbe probe;
    return probe;
}

QAbstractButton *defaultProbe(TfrmBase *form)
{
    // inherits takes the namespace-qualified class name; windows of every other class never count
    // as unsaved.
    if (!form || !form->inherits("tessaro::TfrmBaseOrder"))
        return nullptr;
    auto *save = form->findChild<QAbstractButton *>(QStringLiteral("btnSave"));
    // isVisibleTo checks visibility relative to the form, so a window that is not on screen itself
    // still reports its save button.
    return save && save->isEnabled() && save->isVisibleTo(form) ? save : nullptr;
}

}

void setUnsavedDocumentProbe(UnsavedDocumentProbe probe)
{
    // Installing an empty function restores the default probe.
    probeSlot() = std::move(probe);
}

QAbstractButton *UnsavedSaveButton(TfrmBase *form)
{
    return probeSlot() ? probeSlot()(form) : defaultProbe(form);
}

QList<TfrmBase *> FormsWithUnsavedData(const QList<TfrmBase *> &forms)
{
    QList<TfrmBase *> result;
    for (TfrmBase *form : forms) {
        if (UnsavedSaveButton(form))
            result.append(form);
    }
    return result;
}

UnsavedDecision CheckUnsavedData(const QList<TfrmBase *> &forms, TfrmBase **unsavedAfterSave)
{
    if (unsavedAfterSave)
        *unsavedAfterSave = nullptr;
    const QList<TfrmBase *> unsaved = FormsWithUnsavedData(forms);
    if (unsaved.isEmpty())
        return UnsavedDecision::Close;
    // The answer is read as: below zero dismissed, zero no, above zero save.
    const int answer = AskYesNoCancel(TranslateText("数据未保存。") + loginState().LineBreak + TranslateText("是否要保存？"),
                                      TranslateText("保存"));
    if (answer < 0)
        return UnsavedDecision::StayOpen;
    if (answer == 0)
        return UnsavedDecision::Close;
    // A click may delete a window; QPointer turns it to null so both loops below skip it.
    QList<QPointer<TfrmBase>> guarded;
    for (TfrmBase *form : unsaved)
        guarded.append(form);
    for (const QPointer<TfrmBase> &form : guarded) {
        if (QAbstractButton *save = form ? UnsavedSaveButton(form) : nullptr)
            save->click();
    }
    // A save that was refused (a required input, a server hint) leaves its document unsaved:
    // the program stays open on it instead of losing the edits.
    for (const QPointer<TfrmBase> &form : guarded) {
        // Reports the first window, in the given order, that is still unsaved.
        if (form && UnsavedSaveButton(form)) {
            if (unsavedAfterSave)
                *unsavedAfterSave = form;
            return UnsavedDecision::StayOpen;
        }
    }
    return UnsavedDecision::Close;
}

}
