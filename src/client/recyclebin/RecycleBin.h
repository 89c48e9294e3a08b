#pragma once

#include "core/data/DataSet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

namespace tessaro {

class TModuleClass;

// The data recycle bin: copies of deleted base-data rows kept in local files (RecycleBinFile),
// shown per module by the recycle bin window (TfrmDataRecycleBin), restored or dropped for good.
// The server knows nothing of these files.

// Whether a module keeps deleted rows in the bin: base data with a key of one field and a module
// number above 9999.
bool UsesRecycleBin(const TModuleClass &module);

// Keeps a copy of a deleted row: called by the base-data list window after the server accepted
// the delete. Loads the module's file of the table (missing: empty; damaged: kept aside and
// reported), appends the row (columns by name; columns the file lacks are added, columns the row
// lacks stay empty), stamps the module's EditDateField of a table-1 row with the local time and
// saves the file. Returns an empty text, or what went wrong (nothing was written then). The
// damaged-file report is shown through ShowErrorMessage; the returned text is for the caller.
QString KeepDeletedRow(const TModuleClass &module, int tableNo, const DataSet &source, int row);

// A field value of a copy handed to the edit window for a restore.
using FieldValueList = QList<QPair<QString, QVariant>>;

// How a copy is restored: opens the module's edit window for a new record pre-filled with the
// values and returns true when that record was saved. The edit window installs it; until then a
// restore saves the values as a new record directly through SaveBaseData (the server checks
// everything and a refusal shows its hint text).
using RecycleRestoreEditor = std::function<bool(const TModuleClass &module, const FieldValueList &values)>;
void setRecycleRestoreEditor(RecycleRestoreEditor editor);

// Called after each successful restore with the module number (the module's list window searches
// again).
void setAfterRecycleRestoreHook(std::function<void(int moduleNo)> hook);

// The values of a copy for a restore: every column of the row except the module's key field,
// nulls left out.
FieldValueList RecycleRestoreValues(const TModuleClass &module, const DataSet &copy, int row);

// Restores a copy: the edit-window hook, or a direct SaveBaseData of a new record made of the
// values (only columns that are fields of the module's table 1; the key is given by the server).
// True when the record was saved (the after-restore hook has run then).
bool RestoreRecycledRow(const TModuleClass &module, const DataSet &copy, int row);

}
