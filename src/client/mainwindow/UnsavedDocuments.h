#pragma once

#include <QList>

#include <functional>

class QAbstractButton;

namespace tessaro {

class TfrmBase;

// Finds the save button of a module window that holds unsaved changes; null when the window has
// nothing to save. The default recognises document windows (classes derived from
// TfrmBaseOrder) whose button "btnSave" is enabled and visible; the document window may install
// its own.
using UnsavedDocumentProbe = std::function<QAbstractButton *(TfrmBase *form)>;
void setUnsavedDocumentProbe(UnsavedDocumentProbe probe);
QAbstractButton *UnsavedSaveButton(TfrmBase *form);

// The windows among `forms` that hold unsaved changes, in the given order.
QList<TfrmBase *> FormsWithUnsavedData(const QList<TfrmBase *> &forms);

// What closing decides about unsaved documents.
enum class UnsavedDecision {
    Close,      // nothing unsaved, every save succeeded, or "no" (close without saving)
    StayOpen,   // the question was dismissed, or a save left its document unsaved
};

// Asks "数据未保存。是否要保存？" when any of the windows holds unsaved changes. Answer save: each
// save button is pressed; when a window still holds unsaved changes afterwards (its save was
// refused or failed) the program stays open and `unsavedAfterSave` names that window.
UnsavedDecision CheckUnsavedData(const QList<TfrmBase *> &forms, TfrmBase **unsavedAfterSave = nullptr);

}
