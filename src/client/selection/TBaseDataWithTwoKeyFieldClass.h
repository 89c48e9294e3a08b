#pragma once

#include "core/data/DataSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaro {

class TModuleClass;
class TModuleFieldClass;
class TSelectMultiItemObject;

// Lists of a module with two key fields, such as component lists (an item and its components):
// the rows of one first key are edited as a whole in the two-list chooser and saved with
// SaveBaseData against the rows as they were loaded.
class TBaseDataWithTwoKeyFieldClass
{
public:
    // The modules of a two-key list: the list module, the modules its first and second key
    // fields refer to, and the two key fields.
    struct Modules
    {
        const TModuleClass *list = nullptr;
        const TModuleClass *first = nullptr;
        const TModuleClass *second = nullptr;
        QString firstKeyField;
        QString secondKeyField;
    };
    // None when the module has not two key fields or a key field refers to no module.
    static std::optional<Modules> modulesOf(const TModuleClass &module);

    // Edits the rows of one first key: loads them (sorted by "SerialNo" when there is one), offers
    // the second module's rows that are not stopped, not listed yet and not the first key itself,
    // runs the chooser titled "修改【list name】 - first key's name" with "粘贴" and the source menu
    // item "新增", and saves on OK. True when the list was saved.
    static bool EditSecondKeyList(const TModuleClass &module, const QString &firstKey);

    // ---- the steps, for the window and for tests
    // Rows offered: for every row of the second module that is not stopped ("StopFlag"), not among
    // `listed` and whose key is not the first key itself, a row of the list's structure with the
    // second key, the fields keyed by the second key field (from the second module's columns) and
    // the fields keyed by the first key field (from the first key's record in `firstRows`).
    static DataSet sourceRows(const Modules &m, const DataSet &listed, const DataSet &secondRows, const DataSet *firstRows,
                              const QString &firstKey);
    // The fields the chooser shows: the list's table-1 fields other than the first key field and
    // the fields keyed by it — every field with EditFlag, and of the others only those keyed by
    // the second key field whose source column is the second module's code or name field.
    static QList<const TModuleFieldClass *> listColumns(const Modules &m);
    // Readies the chosen rows for the save: every row gets the first key, "SerialNo" 1, 2, 3 ...
    // in list order (when the list has one) and the edit date. A row whose second key is the first
    // key itself stops it: the text of "SaveHint_InOwnComponent" is returned and nothing is changed.
    static QString prepareForSave(const Modules &m, DataSet &chosen, const QString &firstKey, const QDateTime &editDate);

    // "粘贴": chooses another first key of the same first module and appends its second-key rows
    // (those not chosen yet) to the chosen rows; they leave the offered rows.
    static void ClickToPaste(TSelectMultiItemObject &chooser, const Modules &m, const QString &firstKey);
    // "新增" of the offered rows' menu: adds a record to the second module through its edit window
    // (setAddRecordEditor) and offers it.
    static void AddSecondRefModule_Record(TSelectMultiItemObject &chooser, const Modules &m, const QString &firstKey);

    // The first-key list of a two-key list window: "全部", then per first key in the rows (in
    // order of first appearance) its display name + " (" + row count + ")". `keys` receives the
    // first key of each item ("" for "全部").
    static QStringList FirstKeyListItems(const DataSet &rows, const QString &firstKeyField, const QString &nameField,
                                         QStringList *keys = nullptr);
};

// How a new record of a module is added through its edit window: returns the new key, empty when
// nothing was saved. Installed by the edit window; until then "新增" does nothing.
using AddRecordEditor = std::function<QString(int moduleNo)>;
void setAddRecordEditor(AddRecordEditor editor);

}
