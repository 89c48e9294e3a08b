/*
 * Writes a reference field and its tied fields into a record from a chosen row of the referenced
 * module, and drives the quick pop-up list of a reference input. Every way of choosing (selection
 * window, key text, grid edit button) ends in WriteReference. WriteReference copies the key and
 * all tied columns and nulls them when no row was chosen, so the record never holds half a
 * reference. The quick list takes its lines from the selector's current rows, shows the shared
 * pop-up button list and attaches a LeaveWatcher that hides it shortly after the pointer leaves.
 * The sum-from-module edit opens the two-key editor of another module and writes back the joined
 * names of the saved components.
 */
#include "client/selection/TBaseSelectClass.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/DataSetUtilities.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "client/app/Modules.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace tessaro {

namespace {

// 24 lines, plus one more line when there are more rows.
constexpr int QuickListRows = 24;
constexpr int QuickListItemWidth = 240;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The fields of the field's module table tied to the same reference (the field itself included).
QList<const TModuleFieldClass *> tiedFields(const TModuleFieldClass &field)
{
    QList<const TModuleFieldClass *> fields;
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        // Tied means same table, same referenced module and the same key field, compared
        // case-insensitively.
        for (const TModuleFieldClass *f : registry->moduleFields(field.ModuleNo, field.TableNo)) {
            if (f->RefModuleNo == field.RefModuleNo && sameName(f->KeyFieldName, field.KeyFieldName))
                fields.append(f);
        }
    }
    // The field itself is always part of the result, first when the registry did not list it.
    if (!fields.contains(&field))
        fields.prepend(&field);
    return fields;
}

qint64 tagOf(const DataSet &data, int row, int column)
{
    // 0 for a missing column or a null value.
    if (column < 0 || data.isNull(row, column))
        return 0;
    switch (data.kind(column)) {
    case FieldKind::Int32:
    case FieldKind::Int64:
        return data.integerValue(row, column);
    default:
        // Other kinds parse the key text; text that is not a number gives 0.
        return data.keyText(row, column).toLongLong();
    }
}

// Hides the quick list 10 ms after the pointer left it, unless it came back. It watches one
// showing of the pop-up (the pop-up list serves other windows too) and goes when it hides.
class LeaveWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of non-widget objects are passed on untouched.
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Leave) {
            // The timer is tied to the pop-up, and the QPointer turns null if the pop-up is
            // destroyed before the 10 ms pass.
            QPointer<QWidget> popup = static_cast<QWidget *>(watched);
            QTimer::singleShot(10, popup, [popup] { TBaseSelectClass::HideFloatSelectForm_OnMouseLeave_Later(popup); });
        } else if (event->type() == QEvent::Hide) {
            // On Hide the watcher detaches and deletes itself, so the next showing gets a fresh
            // one.
            watched->removeEventFilter(this);
            deleteLater();
        }
        // Always false, so the pop-up still gets every event.
        return false;
    }
};

}

ReferenceChoice TBaseSelectClass::ButtonEditSelectData(const TModuleFieldClass &field, const QString &condition)
{
    ReferenceChoice choice;
    // A field with no reference returns an unchosen, empty choice.
    if (field.RefModuleNo <= 0)
        return choice;
    DataSet chosen;
    // Cancelling, or choosing no rows, also returns an unchosen choice.
    if (!SelectBaseDataRows(field.RefModuleNo, chosen, condition) || chosen.rowCount() == 0)
        return choice;
    const TModuleClass *referenced = GetModuleByNo(field.RefModuleNo);
    const QString keyField = referenced ? referenced->PrimaryKeyField : QString();
    const int key = keyField.isEmpty() ? -1 : chosen.fieldIndex(keyField);
    const int display = chosen.fieldIndex(field.keyNameInReferencedModule());
    choice.chosen = true;
    // Only the first chosen row is used.
    choice.keyText = key >= 0 ? chosen.keyText(0, key) : QString();
    choice.tag = tagOf(chosen, 0, key);
    // The display text comes from the column this field takes from the referenced module.
    choice.displayText = display >= 0 ? chosen.displayText(0, display) : QString();
    return choice;
}

ReferenceChoice TBaseSelectClass::DBButtonEditSelectData(const TModuleFieldClass &field, DataSet &record, int row)
{
    ReferenceChoice choice;
    // A read-only field or a row out of range refuses before any selection window opens.
    if (field.ReadOnlyFlag || field.RefModuleNo <= 0 || row < 0 || row >= record.rowCount())
        return choice;
    DataSet chosen;
    const int current = record.fieldIndex(field.KeyFieldName);
    // The record's current key, empty when null, is passed to the selection.
    const QString currentKey = current >= 0 && !record.isNull(row, current) ? record.keyText(row, current) : QString();
    if (!SelectBaseDataRows(field.RefModuleNo, chosen, QString(), QStringList(), currentKey) || chosen.rowCount() == 0)
        return choice;
    choice.chosen = true;
    // The record is written first and the choice is then read back from it, so key and display
    // text are what was stored.
    choice.tag = WriteReference(field, &chosen, 0, record, row);
    const int key = record.fieldIndex(field.KeyFieldName);
    choice.keyText = key >= 0 ? record.keyText(row, key) : QString();
    const int own = record.fieldIndex(field.FieldName);
    choice.displayText = own >= 0 ? record.displayText(row, own) : QString();
    return choice;
}

qint64 TBaseSelectClass::WriteReference(const TModuleFieldClass &field, const DataSet *referenced, int referencedRow,
                                        DataSet &record, int row)
{
    if (row < 0 || row >= record.rowCount())
        return 0;
    // When nothing valid was chosen, each column below is set to null, clearing the reference.
    const bool chosen = referenced && referencedRow >= 0 && referencedRow < referenced->rowCount();
    const TModuleClass *refModule = GetModuleByNo(field.RefModuleNo);
    const int key = record.fieldIndex(field.KeyFieldName);
    if (key >= 0) {
        const int source = chosen && refModule ? referenced->fieldIndex(refModule->PrimaryKeyField) : -1;
        // A missing or null key in the referenced row also nulls the key.
        if (source >= 0 && !referenced->isNull(referencedRow, source))
            cache::copyCell(*referenced, referencedRow, source, record, row, key);
        else
            record.setNull(row, key);
    }
    for (const TModuleFieldClass *f : tiedFields(field)) {
        const int target = record.fieldIndex(f->FieldName);
        // The key column was handled above and is skipped here.
        if (target < 0 || target == key)
            continue;
        const int source = chosen ? referenced->fieldIndex(f->keyNameInReferencedModule()) : -1;
        if (source >= 0 && !referenced->isNull(referencedRow, source))
            cache::copyCell(*referenced, referencedRow, source, record, row, target);
        else
            record.setNull(row, target);
    }
    // 0 when the key was cleared or is not numeric.
    return tagOf(record, row, key);
}

qint64 TBaseSelectClass::WriteReferenceKey(const TModuleFieldClass &field, const QString &keyText, DataSet &record, int row)
{
    const TModuleClass *refModule = GetModuleByNo(field.RefModuleNo);
    const auto source = refModule ? SelectionSourceOf(refModule->ModuleCode) : std::nullopt;
    int found = -1;
    // An empty key text finds nothing, so the reference is cleared.
    if (source && source->rows && !keyText.isEmpty()) {
        const QList<int> keys = source->keyColumns();
        // findKey is used only when the source's key columns match the dataset's key index.
        // Otherwise a linear scan compares the key text over those columns, and the first equal
        // row wins.
        if (!keys.isEmpty() && source->rows->keyColumns() == keys) {
            found = source->rows->findKey(keyText);
        } else {
            for (int r = 0; r < source->rows->rowCount() && found < 0 && !keys.isEmpty(); ++r) {
                if (source->rows->keyText(r, keys) == keyText)
                    found = r;
            }
        }
    }
    // Example: a key text that matches no row passes null, so every tied field is nulled and 0 is
    // returned.
    return WriteReference(field, found >= 0 ? source->rows : nullptr, found, record, row);
}

bool TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(const TModuleFieldClass &field, DataSet &rows, int row)
{
    if (field.ReadOnlyFlag || field.RefModuleNo <= 0 || row < 0 || row >= rows.rowCount())
        return false;
    DataSet chosen;
    const int current = rows.fieldIndex(field.KeyFieldName);
    const QString currentKey = current >= 0 && !rows.isNull(row, current) ? rows.keyText(row, current) : QString();
    if (!SelectBaseDataRows(field.RefModuleNo, chosen, QString(), QStringList(), currentKey) || chosen.rowCount() == 0)
        return false;
    // The reference is written before the price, so the price copy happens after all tied fields
    // are set.
    WriteReference(field, &chosen, 0, rows, row);
    const TModuleClass *gridModule = GetModuleByNo(field.ModuleNo);
    const TModuleClass *refModule = GetModuleByNo(field.RefModuleNo);
    // The price is copied only when both modules name a price field and both columns exist.
    if (gridModule && refModule && !gridModule->PriceField.isEmpty() && !refModule->PriceField.isEmpty()) {
        const int target = rows.fieldIndex(gridModule->PriceField);
        const int source = chosen.fieldIndex(refModule->PriceField);
        if (target >= 0 && source >= 0)
            cache::copyCell(chosen, 0, source, rows, row, target);
    }
    return true;
}

QStringList TBaseSelectClass::QuickListLines(const SelectionSource &source, const RowList &rows)
{
    QStringList lines;
    const int count = int(rows.size());
    // Up to 25 rows all fit; beyond that the 25th place tells how many were left out.
    const int shown = count <= QuickListRows + 1 ? count : QuickListRows;
    for (int i = 0; i < shown; ++i)
        lines << source.keyTextOf(rows[std::size_t(i)]) + u'=' + source.displayNameOf(rows[std::size_t(i)]);
    if (count > shown)
        lines << QStringLiteral("0=") + TranslateText("更多") + u'(' + QString::number(count - shown) + u')';
    return lines;
}

void TBaseSelectClass::PopupBaseDataToSelect(QWidget *input, const TModuleFieldClass &field,
                                             std::function<void(const QString &keyText, const QString &name)> chosen)
{
    const TModuleClass *refModule = GetModuleByNo(field.RefModuleNo);
    // A comma in the primary key means several key columns, which a one-key line cannot carry, so
    // no quick list is shown.
    if (!input || !refModule || refModule->PrimaryKeyField.contains(u','))
        return;
    TfrmSelectBaseData *selector = SelectorOf(refModule->ModuleCode);
    const auto fresh = SelectionSourceOf(refModule->ModuleCode);
    if (!selector || !fresh)
        return;
    // The list as the user left it, unless the library table changed since.
    if (!selector->InSelecting
        && (fresh->version != selector->source().version || selector->source().rows != fresh->rows
            || selector->listModel()->rowCount() == 0)) {
        // The selector is reloaded only while it is not in use, and only when the version or the
        // rows differ or its list is empty.
        selector->setSource(*fresh);
        selector->prepareRows();
    }
    // Lines follow the selector's list model, so they are in the order the user left it.
    const QStringList lines = QuickListLines(selector->source(), selector->listModel()->rows());
    PopupButtonList(input, lines, QuickListItemWidth, false,
                    [chosen](TClickLabel *label) { ProcPopupBaseDataAfterSelect(label, chosen); });
    TfrmPopupButtonList &popup = TfrmPopupButtonList::instance();
    // A watcher is attached on every showing of the shared pop-up.
    HideFloatSelectForm_OnMouseLeave(&popup);
}

void TBaseSelectClass::ProcPopupBaseDataAfterSelect(const TClickLabel *label,
                                                    const std::function<void(const QString &, const QString &)> &chosen)
{
    // The key is read from the label's HelpKeyword property and the name from its tool tip.
    const QString key = label ? label->property("HelpKeyword").toString() : QString();
    // An empty key, the "0" count line, or a missing callback does nothing.
    if (key.isEmpty() || key == QLatin1String("0") || !chosen)
        return;
    chosen(key, label->toolTip());
}

void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave(QWidget *popup)
{
    // A hidden pop-up gets no watcher; it would hide again at once anyway.
    if (!popup || !popup->isVisible())
        return;
    // Found by name: the watcher has no meta-object of its own for a typed search.
    const QString name = QStringLiteral("tessaroQuickListLeaveWatcher");
    // A watcher left from an earlier showing that never got its Hide is replaced, so only one is
    // attached.
    if (QObject *old = popup->findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) {
        popup->removeEventFilter(old);
        delete old;
    }
    // Parented to the pop-up, so it goes with it at the latest.
    auto *watcher = new LeaveWatcher(popup);
    watcher->setObjectName(name);
    popup->installEventFilter(watcher);
}

void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave_Later(QWidget *popup)
{
    // Hidden only if the pointer is still outside the frame after the delay, so coming back within
    // it keeps the list open.
    if (popup && popup->isVisible() && !popup->frameGeometry().contains(QCursor::pos()))
        popup->hide();
}

bool TBaseSelectClass::DBButtonEdit_Edit_SumFromModule(const TModuleFieldClass &field, DataSet &record, int row)
{
    if (row < 0 || row >= record.rowCount() || field.SumFromModuleNo <= 0)
        return false;
    // Without a KeyFieldName the field's own column holds the key.
    const int keyColumn = record.fieldIndex(field.KeyFieldName.isEmpty() ? field.FieldName : field.KeyFieldName);
    // A key that is not a positive number means the record has no saved key yet, so the user is
    // asked to save first.
    if (keyColumn < 0 || tagOf(record, row, keyColumn) <= 0) {
        ShowFloatMessage(TranslateText("请保存后重试。"));
        return false;
    }
    const QString key = record.keyText(row, keyColumn);
    const TModuleClass *sumModule = GetModuleByNo(field.SumFromModuleNo);
    // Cancelling or a failed save leaves the record unchanged.
    if (!sumModule || !TBaseDataWithTwoKeyFieldClass::EditSecondKeyList(*sumModule, key))
        return false;

    // The summed module's rows changed on the server: its library table catches up.
    cache::baseDataLibrary().syncTable(sumModule->ModuleNo);
    // The names are rebuilt from the library rows after the sync, so they show what the server now
    // holds.
    const auto modules = TBaseDataWithTwoKeyFieldClass::modulesOf(*sumModule);
    const auto list = SelectionSourceOf(sumModule->ModuleCode);
    const auto second = modules ? SelectionSourceOf(modules->second->ModuleCode) : std::nullopt;
    QStringList names;
    if (modules && list && list->rows) {
        const DataSet &rows = *list->rows;
        const int first = rows.fieldIndex(modules->firstKeyField);
        const int secondKey = rows.fieldIndex(modules->secondKeyField);
        for (int r = 0; first >= 0 && secondKey >= 0 && r < rows.rowCount(); ++r) {
            // Only rows of this first key are used, in library row order.
            if (rows.keyText(r, first) != key)
                continue;
            const QString secondKeyText = rows.keyText(r, secondKey);
            int secondRow = -1;
            // The component's name is looked up only when the key index matches; otherwise its key
            // text stands in.
            if (second && second->rows && second->rows->keyColumns() == second->keyColumns())
                secondRow = second->rows->findKey(secondKeyText);
            names << (secondRow >= 0 ? second->displayNameOf(secondRow) : secondKeyText);
        }
    }
    const int own = record.fieldIndex(field.FieldName);
    if (own >= 0)
        record.setValue(row, own, names.join(QStringLiteral(", ")));
    return true;
}

}
