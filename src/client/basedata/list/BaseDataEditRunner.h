#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {

// How a list window (or any other window) opens the edit window of a base-data record.
struct BaseDataEditRequest
{
    int moduleNo = 0;       // the list's module ("frmCustomer"), not its "...Edit" window
    QString key;            // empty: add a record
    int editType = 1;       // 1 add, 2 edit, 3 view
    QStringList presets;    // "FieldName=value"
    bool silent = false;    // save right after the show, without asking anything; a refused
                            // save closes the window and its reason comes back as the error
};

struct BaseDataEditResult
{
    bool saved = false;
    QString key;            // the saved record's key
    QString error;          // preset errors (one per line), or why the window could not open
};

// The edit window installs the runner; it shows the window modally and, when not silent, shows
// it again for the next new record while its continue box is ticked after a saved add.
using BaseDataEditRunner = std::function<BaseDataEditResult(const BaseDataEditRequest &request)>;
void setBaseDataEditRunner(BaseDataEditRunner runner);
bool HasBaseDataEditRunner();
// Runs the installed runner; without one nothing opens and the result names the reason.
BaseDataEditResult RunBaseDataEdit(const BaseDataEditRequest &request);

// Runs after a record of a module was saved through an edit window (open list windows of the
// module search again).
void setAfterBaseDataSavedHook(std::function<void(int moduleNo, const QString &key)> hook);
void NotifyBaseDataSaved(int moduleNo, const QString &key);

// The edit window of any base-data module: edit type 2 with a key, else 1. True when saved;
// `key` receives the saved key and `error` the preset errors. Open list windows of the module
// search again after a save.
bool OpenBaseDataEditOfModule(int moduleNo, QString &key, const QStringList &presets, QString &error, bool silent);

}
