/*
 * Edits all rows of one first key in a two-key list (an item and its components) and readies them
 * for the server save. modulesOf resolves the two key fields and the modules they refer to.
 * EditSecondKeyList loads the first key's rows as a packet plus dataset, reorders them by SerialNo
 * and builds the offered rows with sourceRows from the selection sources. It then runs the
 * two-grid chooser and, on OK, stamps the rows through prepareForSave and saves them against the
 * packet as loaded. The paste button and the "new record" menu act on the open chooser's chosen
 * and offered datasets, and both keep them apart by second key. The new-record editor lives in a
 * function-local static set through setAddRecordEditor.
 */
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"

#include "client/cache/DataSetUtilities.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/SelectionSource.h"
#include "client/selection/TSelectMultiItemObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "core/sql/SqlLiteral.h"
#include "core/util/DateFormat.h"
#include "client/app/LoginState.h"

#include <QHash>
#include <QMenu>
#include <QSet>

namespace tessaro {

namespace {

// Created on first use and empty until setAddRecordEditor installs a function. While empty,
// AddSecondRefModule_Record returns at once.
AddRecordEditor &addRecordEditor()
{
    static AddRecordEditor editor;
    return editor;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QList<TModuleFieldClass *> tableFields(int moduleNo)
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // Only table 1 of the module is read. Without a registry the list is empty, so every loop over
    // it does nothing.
    return registry ? registry->moduleFields(moduleNo, 1) : QList<TModuleFieldClass *>();
}

// The module the fields keyed by a key field refer to.
const TModuleClass *referencedModuleOf(const TModuleClass &list, const QString &keyField)
{
    // Fields without a reference (RefModuleNo 0 or less) are ignored. The first referencing field
    // keyed by keyField decides the module.
    for (const TModuleFieldClass *f : tableFields(list.ModuleNo)) {
        if (f->RefModuleNo > 0 && sameName(f->KeyFieldName, keyField))
            return GetModuleByNo(f->RefModuleNo);
    }
    return nullptr;
}

// " and a.Field=<key>", the key as a number when it is one.
QString keyCondition(const QString &field, const QString &key)
{
    // Example: key "42" gives " and a.Field=42". A key that is not an integer goes through
    // quotedText instead.
    const auto number = sql::SqlLiteral::integerOf(key);
    return QStringLiteral(" and a.") + field + u'=' + (number ? QString::number(*number) : sql::SqlLiteral::quotedText(key));
}

// Row of a key text in a module's rows (through the key index when it is on that column).
int rowOfKey(const DataSet &rows, const QString &keyField, const QString &key)
{
    const int column = rows.fieldIndex(keyField);
    // An empty key or a missing key column never matches.
    if (column < 0 || key.isEmpty())
        return -1;
    // The key index is used only when it covers exactly this one column. Otherwise a linear scan
    // compares keyText, and the first equal row wins.
    if (rows.keyColumns() == QList<int>{column})
        return rows.findKey(key);
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.keyText(r, column) == key)
            return r;
    }
    return -1;
}

// The fields of the list keyed by `keyField` take the referenced record's values of their source
// columns; the key field itself takes the referenced module's key.
void fillKeyedFields(const TModuleClass &list, const QString &keyField, const TModuleClass &referencedModule,
                     const DataSet &referenced, int referencedRow, DataSet &rows, int row)
{
    // The list's key field takes the referenced module's primary key, so the row points at the
    // referenced record.
    const int key = rows.fieldIndex(keyField);
    const int source = referenced.fieldIndex(referencedModule.PrimaryKeyField);
    if (key >= 0 && source >= 0)
        cache::copyCell(referenced, referencedRow, source, rows, row, key);
    for (const TModuleFieldClass *f : tableFields(list.ModuleNo)) {
        // Skips fields tied to the other key and the key field itself, which was written above.
        if (!sameName(f->KeyFieldName, keyField) || sameName(f->FieldName, keyField))
            continue;
        const int target = rows.fieldIndex(f->FieldName);
        const int from = referenced.fieldIndex(f->keyNameInReferencedModule());
        // Null source values are not copied, so the target keeps whatever it held.
        if (target >= 0 && from >= 0 && !referenced.isNull(referencedRow, from))
            cache::copyCell(referenced, referencedRow, from, rows, row, target);
    }
}

// The list rows of a first key as loaded: the packet (kept for the save) and its rows, their
// display columns (codes and names of both keys) filled from the library.
bool loadList(const TBaseDataWithTwoKeyFieldClass::Modules &m, const QString &firstKey, QByteArray &packet, DataSet &rows)
{
    // The raw packet is kept untouched because EditSecondKeyList sends it back to SaveBaseData as
    // the rows before editing. A null packet ends the load with false and no message of its own.
    packet = remote::InterfaceGetModuleSqlData(m.list->ModuleNo, 1, keyCondition(m.firstKeyField, firstKey), QString());
    if (packet.isNull())
        return false;
    const QString error = decodePacket(packet, rows);
    // A decode error is shown to the user and the load fails.
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return false;
    }
    completeFromLibrary(rows, m.list->ModuleNo, 1);
    return true;
}

// The fields of the list as the chooser edits them: only fields with EditFlag (and not
// ReadOnlyFlag) are open for typing.
QList<FieldDef> editedFields(const TModuleClass &list, const QList<FieldDef> &fields)
{
    QList<FieldDef> result = fields;
    for (FieldDef &f : result) {
        const TModuleFieldClass *record = GetModuleField(list.ModuleNo, 1, f.name);
        // A field the registry does not know counts as not editable. Example: EditFlag set
        // together with ReadOnlyFlag gives a read-only column.
        const bool editable = record && record->EditFlag && !record->ReadOnlyFlag;
        // Only the FieldReadOnly bit is changed; other flag bits are kept.
        f.flags = editable ? std::uint8_t(f.flags & ~FieldReadOnly) : std::uint8_t(f.flags | FieldReadOnly);
    }
    return result;
}

// The rows in "SerialNo" order (when there is such a field), as a new dataset of `fields`.
DataSet inSerialOrder(const DataSet &rows, const QList<FieldDef> &fields)
{
    RowList order = rows.allRows();
    const int serial = rows.fieldIndex(u"SerialNo");
    // Without a SerialNo field the rows keep their loaded order.
    if (serial >= 0)
        rows.sortRows(order, {SortKey{serial, false}});
    // The new dataset takes the passed field list, so any read-only flags set by editedFields
    // travel with it.
    DataSet sorted(fields);
    for (int r : order)
        sorted.appendRowFrom(rows, r);
    return sorted;
}

QSet<QString> keysOf(const DataSet &rows, const QString &field)
{
    QSet<QString> keys;
    const int column = rows.fieldIndex(field);
    // A missing column yields an empty set, so nothing counts as taken.
    for (int r = 0; column >= 0 && r < rows.rowCount(); ++r)
        keys.insert(rows.keyText(r, column));
    return keys;
}

}

void setAddRecordEditor(AddRecordEditor editor)
{
    // Replaces any editor installed earlier.
    addRecordEditor() = std::move(editor);
}

std::optional<TBaseDataWithTwoKeyFieldClass::Modules> TBaseDataWithTwoKeyFieldClass::modulesOf(const TModuleClass &module)
{
    Modules m;
    m.list = &module;
    m.firstKeyField = module.FirstPrimaryKeyField;
    m.secondKeyField = module.SecondPrimaryKeyField;
    // The explicit first and second key fields win. Only when either is empty is PrimaryKeyField
    // split. Example: "ItemNo, MaterialNo" gives ItemNo and MaterialNo after trimming, while one
    // or three parts give none.
    if (m.firstKeyField.isEmpty() || m.secondKeyField.isEmpty()) {
        const QStringList parts = module.PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
        if (parts.size() != 2)
            return std::nullopt;
        m.firstKeyField = parts[0].trimmed();
        m.secondKeyField = parts[1].trimmed();
    }
    m.first = referencedModuleOf(module, m.firstKeyField);
    m.second = referencedModuleOf(module, m.secondKeyField);
    // Both keys must refer to a module, because sourceRows and the chooser read rows and key
    // fields of both.
    if (!m.first || !m.second)
        return std::nullopt;
    return m;
}

DataSet TBaseDataWithTwoKeyFieldClass::sourceRows(const Modules &m, const DataSet &listed, const DataSet &secondRows,
                                                  const DataSet *firstRows, const QString &firstKey)
{
    // Offered rows share the listed rows' fields, so both chooser grids hold rows of one
    // structure.
    DataSet out(listed.fields());
    const QSet<QString> taken = keysOf(listed, m.secondKeyField);
    const int secondKey = secondRows.fieldIndex(m.second->PrimaryKeyField);
    const int stop = secondRows.fieldIndex(u"StopFlag");
    // When both keys number records of the same table (materials made of materials), an item must
    // not be offered as its own component.
    const bool sameItems = m.first->TableName == m.second->TableName;
    // -1 when no first-key rows were given or the first key is not among them. The offered rows
    // then leave the first-key fields empty.
    const int firstRow = firstRows ? rowOfKey(*firstRows, m.first->PrimaryKeyField, firstKey) : -1;
    // Without the second module's key column nothing can be offered.
    if (secondKey < 0)
        return out;
    for (int r = 0; r < secondRows.rowCount(); ++r) {
        // A row is dropped only when StopFlag is present, not null and nonzero. A null flag counts
        // as active.
        if (stop >= 0 && !secondRows.isNull(r, stop) && secondRows.integerValue(r, stop) != 0)
            continue;
        const QString key = secondRows.keyText(r, secondKey);
        // Example: listed second keys {7, 9}, first key "5", same table: second-module rows 5, 7
        // and 9 are skipped and row 8 is offered.
        if (taken.contains(key) || (sameItems && key == firstKey))
            continue;
        const int row = out.appendRow();
        fillKeyedFields(*m.list, m.secondKeyField, *m.second, secondRows, r, out, row);
        if (firstRow >= 0)
            fillKeyedFields(*m.list, m.firstKeyField, *m.first, *firstRows, firstRow, out, row);
    }
    return out;
}

QList<const TModuleFieldClass *> TBaseDataWithTwoKeyFieldClass::listColumns(const Modules &m)
{
    QList<const TModuleFieldClass *> columns;
    for (const TModuleFieldClass *f : tableFields(m.list->ModuleNo)) {
        // The first key and its tied fields are left out, since every row of the list carries the
        // same first key.
        if (sameName(f->FieldName, m.firstKeyField) || sameName(f->KeyFieldName, m.firstKeyField))
            continue;
        // Editable fields are shown whatever they are keyed by.
        if (f->EditFlag) {
            columns.append(f);
            continue;
        }
        const QString source = f->keyNameInReferencedModule();
        // Of the rest, only the second key's code and name columns are shown.
        if (sameName(f->KeyFieldName, m.secondKeyField)
            && (sameName(source, m.second->PrimaryCodeField) || sameName(source, m.second->PrimaryNameField)))
            columns.append(f);
    }
    return columns;
}

QString TBaseDataWithTwoKeyFieldClass::prepareForSave(const Modules &m, DataSet &chosen, const QString &firstKey,
                                                      const QDateTime &editDate)
{
    const int first = chosen.fieldIndex(m.firstKeyField);
    const int second = chosen.fieldIndex(m.secondKeyField);
    // With a key column missing, the returned text names both key fields and no row is touched.
    if (first < 0 || second < 0)
        return TranslateText("找不到关键字段：") + m.firstKeyField + u',' + m.secondKeyField;
    // An item can contain itself only when both keys number the same kind of record.
    if (m.first->TableName == m.second->TableName) {
        // This check runs before any row is changed, so a refused save leaves `chosen` as it was.
        for (int r = 0; r < chosen.rowCount(); ++r) {
            if (chosen.keyText(r, second) == firstKey)
                return remote::HintTextOfName(QStringLiteral("SaveHint_InOwnComponent"));
        }
    }
    const int serial = chosen.fieldIndex(u"SerialNo");
    // The edit date is written only when the module names a field, the dataset has it and its
    // column is DateTime.
    const int edit = m.list->EditDateField.isEmpty() ? -1 : chosen.fieldIndex(m.list->EditDateField);
    for (int r = 0; r < chosen.rowCount(); ++r) {
        // Every row gets this first key, wherever it came from.
        chosen.setValue(r, first, firstKey);
        if (serial >= 0)
            chosen.setValue(r, serial, r + 1);
        if (edit >= 0 && chosen.kind(edit) == FieldKind::DateTime)
            chosen.setDateTime(r, edit, editDate);
    }
    return QString();
}

bool TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(const TModuleClass &module, const QString &firstKey)
{
    const auto m = modulesOf(module);
    // With no resolvable modules or an empty first key, nothing is loaded and nothing is saved.
    if (!m || firstKey.isEmpty())
        return false;
    QByteArray loadedPacket;
    DataSet loaded;
    if (!loadList(*m, firstKey, loadedPacket, loaded))
        return false;
    // `chosen` is a reordered copy carrying the edit flags. `loaded` stays as it came and is not
    // used again; only its packet is.
    DataSet chosen = inSerialOrder(loaded, editedFields(module, loaded.fields()));

    const auto secondSource = SelectionSourceOf(m->second->ModuleCode);
    const auto firstSource = SelectionSourceOf(m->first->ModuleCode);
    const DataSet empty;
    // A missing second source gives an empty dataset, so nothing is offered. A missing first
    // source passes null, so first-key fields of offered rows stay empty.
    DataSet offered = sourceRows(*m, chosen, secondSource && secondSource->rows ? *secondSource->rows : empty,
                                 firstSource ? firstSource->rows : nullptr, firstKey);

    // The title falls back to the key text when the first key has no display name.
    QString firstName = firstKey;
    if (firstSource && firstSource->rows) {
        const int row = rowOfKey(*firstSource->rows, m->first->PrimaryKeyField, firstKey);
        if (row >= 0)
            firstName = firstSource->displayNameOf(row);
    }
    const QString title = TranslateText("修改") + QStringLiteral("【") + TranslateText(module.ModuleName)
        + QStringLiteral("】 - ") + firstName;
    // Copied out of the optional, so the button and menu lambdas capture plain values.
    const Modules modules = *m;
    const TSelectMultiItemObject::ExtraButton paste{TranslateText("粘贴"), 68, [modules, firstKey](TSelectMultiItemObject &c) {
                                                        ClickToPaste(c, modules, firstKey);
                                                    }};
    const QList<const TModuleFieldClass *> columns = listColumns(*m);
    TSelectMultiItemObject chooser(title, offered, chosen, nullptr, {paste}, true, columns, false);
    // The menu is a child of the chooser and pops up on right-click over the offered grid only.
    QMenu menu(&chooser);
    QObject::connect(menu.addAction(TranslateText("新增")), &QAction::triggered, &chooser,
                     [&chooser, modules, firstKey] { AddSecondRefModule_Record(chooser, modules, firstKey); });
    chooser.sourceGrid()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(chooser.sourceGrid(), &QWidget::customContextMenuRequested, &chooser,
                     [&chooser, &menu](const QPoint &at) { menu.popup(chooser.sourceGrid()->viewport()->mapToGlobal(at)); });
    // Cancel ends here with nothing saved.
    if (chooser.exec() != QDialog::Accepted)
        return false;

    // Server time is preferred for the edit date; without it the local clock goes through
    // toWallClock.
    const QDateTime now = loginState().ServerDateTime.isValid() ? loginState().ServerDateTime
                                                                 : toWallClock(QDateTime::currentDateTime());
    const QString refused = prepareForSave(*m, chosen, firstKey, now);
    if (!refused.isEmpty()) {
        ShowErrorMessage(refused);
        return false;
    }
    QString key = firstKey;
    QString another;
    // True only when SaveBaseData returns 0. key and another are passed as variables but not read
    // afterwards.
    return remote::SaveBaseData(module.ModuleNo, loadedPacket, encodePacket(chosen), key, another) == 0;
}

void TBaseDataWithTwoKeyFieldClass::ClickToPaste(TSelectMultiItemObject &chooser, const Modules &m, const QString &firstKey)
{
    QString otherKey;
    // A cancelled choice, or choosing the first key being edited, changes nothing.
    if (!SelectBaseDataKey(m.first->ModuleNo, otherKey) || otherKey == firstKey)
        return;
    QByteArray packet;
    DataSet other;
    if (!loadList(m, otherKey, packet, other))
        return;
    // Reordered by SerialNo, so pasted rows keep the other list's order.
    other = inSerialOrder(other, other.fields());
    DataSet &chosen = chooser.selectedRows();
    DataSet &offered = chooser.sourceRows();
    // Grows as rows are pasted, so a second key repeated in the other list is pasted once.
    QSet<QString> taken = keysOf(chosen, m.secondKeyField);
    const int otherSecond = other.fieldIndex(m.secondKeyField);
    const bool sameItems = m.first->TableName == m.second->TableName;
    for (int r = 0; otherSecond >= 0 && r < other.rowCount(); ++r) {
        const QString key = other.keyText(r, otherSecond);
        // The same filters as sourceRows: already chosen, or the item itself when both keys share
        // a table.
        if (taken.contains(key) || (sameItems && key == firstKey))
            continue;
        const int row = chosen.appendRow();
        // The whole row is copied and its first key then overwritten. Example: pasting from item
        // 12 into item 5 copies a row with first key 12 and sets it to 5.
        cache::copyRowValues(other, r, chosen, row);
        chosen.setValue(row, chosen.fieldIndex(m.firstKeyField), firstKey);
        taken.insert(key);
    }
    // What is chosen now is no longer offered.
    const int offeredSecond = offered.fieldIndex(m.secondKeyField);
    // Rows are collected first and removed together, so indices stay valid during the scan.
    RowList doomed;
    for (int r = 0; offeredSecond >= 0 && r < offered.rowCount(); ++r) {
        if (taken.contains(offered.keyText(r, offeredSecond)))
            doomed.push_back(r);
    }
    offered.removeRows(doomed);
    // The grids are redrawn after both datasets changed.
    chooser.refreshGrids();
}

void TBaseDataWithTwoKeyFieldClass::AddSecondRefModule_Record(TSelectMultiItemObject &chooser, const Modules &m,
                                                              const QString &firstKey)
{
    // With no editor installed, the menu item does nothing.
    if (!addRecordEditor())
        return;
    const QString key = addRecordEditor()(m.second->ModuleNo);
    // An empty key means nothing was saved in the edit window.
    if (key.isEmpty())
        return;
    const auto second = SelectionSourceOf(m.second->ModuleCode);
    const auto first = SelectionSourceOf(m.first->ModuleCode);
    if (!second || !second->rows)
        return;
    const int row = rowOfKey(*second->rows, m.second->PrimaryKeyField, key);
    // The new record has to be present in the second module's selection source already; if it is
    // not found, nothing is offered.
    if (row < 0)
        return;
    // A one-row dataset run through sourceRows gets the same filtering and filling as the initial
    // offer. A stopped or already chosen record is therefore not added.
    DataSet one(second->rows->fields());
    one.appendRowFrom(*second->rows, row);
    DataSet added = sourceRows(m, chooser.selectedRows(), one, first ? first->rows : nullptr, firstKey);
    DataSet &offered = chooser.sourceRows();
    for (int r = 0; r < added.rowCount(); ++r)
        offered.appendRowFrom(added, r);
    chooser.refreshGrids();
}

QStringList TBaseDataWithTwoKeyFieldClass::FirstKeyListItems(const DataSet &rows, const QString &firstKeyField,
                                                             const QString &nameField, QStringList *keys)
{
    // "全部" comes first with an empty key in `keys`, so item and key indices line up.
    QStringList items{TranslateText("全部")};
    if (keys)
        *keys = QStringList{QString()};
    const int key = rows.fieldIndex(firstKeyField);
    const int name = rows.fieldIndex(nameField);
    // Without the first key column only "全部" is returned.
    if (key < 0)
        return items;
    QList<QString> order;
    QHash<QString, int> counts;
    QHash<QString, QString> names;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString k = rows.keyText(r, key);
        if (!counts.contains(k)) {
            order.append(k);
            // The name comes from the first row carrying the key. Without a name column the key
            // text stands in.
            names.insert(k, name >= 0 ? rows.displayText(r, name) : k);
        }
        ++counts[k];
    }
    for (const QString &k : std::as_const(order)) {
        // Example: rows keyed A, B, A named "Bolt" and "Nut" give "全部", "Bolt (2)", "Nut (1)".
        items.append(names.value(k) + QStringLiteral(" (") + QString::number(counts.value(k)) + u')');
        if (keys)
            keys->append(k);
    }
    return items;
}

}
