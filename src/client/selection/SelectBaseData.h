#pragma once

#include "core/data/DataSet.h"

#include <QString>
#include <QStringList>

namespace tessaro {

class TfrmSelectBaseData;

// Selection of records of a module through its selection list (TfrmSelectBaseData).
//
// Every module has one shared selector, the window named module code + "_63", created on first
// use and kept (hidden) with its filter text, sort and current row. A selection started while
// that selector is itself choosing (a selection inside a selection) runs in a temporary selector
// that cannot add or edit records and is freed afterwards.
//
// The selector is sized to 90 % of the screen's work area, centred, and shown modally. It opens on
// the record whose key `keyFieldValue` holds on entry (the field's current value), else on the
// last chosen record. When the
// user chose (Enter, double-click, "选择"):
//  - without a target dataset, `keyFieldValue` gets the chosen row's key (the module's
//    PrimaryKeyField; key parts joined with ",");
//  - with a target dataset, the target gets the fields of the module's rows plus
//    "SelectDatetime", and every ticked row (the current row when none is ticked) is appended;
//    `keyFieldValue` gets the key of the first of them;
// and every chosen row's "SelectDatetime" is stamped with the server's clock in the module's
// recent-selection store ("RecentSelectedTime/" + code + ".dataset"). Ticks and presets are
// dropped afterwards and the mouse pointer goes back where it was. Esc gives false and changes
// nothing.
//
// `fixedCondition` is a condition of the condition grammar over the module's columns (a leading
// "and" is allowed); rows that do not match are not offered. A condition the grammar refuses is
// shown as an error and nothing can be chosen. `presets` are "FieldName=value" lines that narrow
// the rows (text fields contain the value, other fields equal it). `multi` copies every ticked
// row into the target; `canMultiSelect` shows the tick column.
bool SelectBaseData(const QString &moduleCode, QString &keyFieldValue, const QString &fixedCondition = QString(),
                    DataSet *target = nullptr, bool multi = false, bool canMultiSelect = false,
                    const QStringList &presets = QStringList());

// One record, no condition.
bool SelectBaseDataKey(int moduleNo, QString &keyFieldValue);
// One record among those matching the condition, with presets.
bool SelectBaseDataKeyWhere(int moduleNo, QString &keyFieldValue, const QString &condition,
                            const QStringList &presets = QStringList());
// The chosen row (or the ticked rows) copied into `target`.
// `currentKey`: the key the field holds now; the list opens on it.
bool SelectBaseDataRows(int moduleNo, DataSet &target, const QString &condition = QString(),
                        const QStringList &presets = QStringList(), const QString &currentKey = QString());
// As SelectBaseDataRows, with ticking allowed.
bool SelectBaseDataRowsMulti(int moduleNo, DataSet &target, const QString &condition = QString(),
                             const QStringList &presets = QStringList());

// The shared selector of a module (created when missing); null for an unknown module.
TfrmSelectBaseData *SelectorOf(const QString &moduleCode);
// Name of a module's shared selector: code + "_63".
QString SelectorFormName(const QString &moduleCode);
// The module code of a module number (the installed registry, else the window module look-up).
QString ModuleCodeOfNo(int moduleNo);

}
