/*
 * Opens a module's selection list modally and hands back what the user chose. SelectorOf finds the
 * module's shared selector among the module windows by name, or creates one. SelectBaseData uses a
 * temporary selector instead when that shared one is already choosing. After a choice it copies
 * the chosen rows into an optional target, stamps their times in RecentSelections and writes the
 * key back. The number-based wrappers only translate a module number into a code and fix the
 * target and multi options.
 */
#include "client/selection/SelectBaseData.h"

#include "client/cache/DataSetUtilities.h"
#include "client/selection/RecentSelections.h"
#include "client/selection/SelectionSource.h"
#include "client/selection/TfrmSelectBaseData.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/Modules.h"
#include "core/util/DateFormat.h"
#include "client/app/LoginState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace tessaro {

namespace {

const QString TimeField = QStringLiteral("SelectDatetime");

// The server's clock as the main window keeps it; the local clock before it is known.
QDateTime selectionTime()
{
    const QDateTime server = loginState().ServerDateTime;
    return server.isValid() ? server : toWallClock(QDateTime::currentDateTime());
}

QRect workArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the area falls back to 800×600 at the origin.
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

void copyChosenRows(const DataSet &rows, const RowList &chosen, DataSet &target, const QDateTime &when)
{
    // The target is given the module rows' structure and a DateTime SelectDatetime field. If the
    // field already exists with another kind, the rows are still copied but no time is written.
    cache::copyStructure(rows, target);
    int time = target.fieldIndex(TimeField);
    if (time < 0) {
        target.addField(FieldDef::make(TimeField, FieldKind::DateTime));
        time = target.fieldIndex(TimeField);
    } else if (target.kind(time) != FieldKind::DateTime) {
        time = -1;
    }
    for (int r : chosen) {
        const int row = target.appendRow();
        cache::copyRowValues(rows, r, target, row);
        if (time >= 0)
            target.setDateTime(row, time, when);
    }
}

}

QString SelectorFormName(const QString &moduleCode)
{
    return moduleCode + u'_' + QString::number(SelectorFormNumber);
}

QString ModuleCodeOfNo(int moduleNo)
{
    // The installed registry is tried first, then the window module look-up. An empty code means
    // neither knows the number.
    if (const TModuleClass *module = GetModuleByNo(moduleNo))
        return module->ModuleCode;
    if (const auto info = FindModuleByNo(moduleNo))
        return info->ModuleCode;
    return QString();
}

TfrmSelectBaseData *SelectorOf(const QString &moduleCode)
{
    const QString name = SelectorFormName(moduleCode);
    for (TfrmBase *form : ModuleWindows()) {
        if (form->objectName() == name) {
            // A window with the matching name but of another class is skipped.
            if (auto *selector = qobject_cast<TfrmSelectBaseData *>(form))
                return selector;
        }
    }
    const auto source = SelectionSourceOf(moduleCode);
    if (!source)
        return nullptr;
    // The new selector is given the selector name, so a later call finds it through the name
    // search above.
    auto *selector = new TfrmSelectBaseData;
    selector->setObjectName(name);
    selector->setSource(*source);
    if (!selector->FormIsInitialized)
        selector->InitForm();
    return selector;
}

bool SelectBaseData(const QString &moduleCode, QString &keyFieldValue, const QString &fixedCondition, DataSet *target,
                    bool multi, bool canMultiSelect, const QStringList &presets)
{
    // Saved so the pointer can be put back after the modal window closes.
    const QPoint pointer = QCursor::pos();
    const auto source = SelectionSourceOf(moduleCode);
    if (!source || !source->isValid())
        return false;

    TfrmSelectBaseData *selector = SelectorOf(moduleCode);
    std::unique_ptr<TfrmSelectBaseData> temporary;
    // The temporary selector is owned by the unique_ptr and deleted when the function returns. Its
    // CanAddEdit is false, while the shared one is set to true.
    if (!selector || selector->InSelecting) {
        // A selection inside a selection of the same module: a window of its own for this one.
        temporary = std::make_unique<TfrmSelectBaseData>();
        temporary->setObjectName(SelectorFormName(moduleCode));
        temporary->CanAddEdit = false;
        selector = temporary.get();
    } else {
        selector->CanAddEdit = true;
    }

    selector->setSource(*source);
    selector->CanSelect = true;
    selector->IsSelected = false;
    selector->setCanMultiSelect(canMultiSelect);
    selector->setFixedSQLCondition(fixedCondition);
    selector->SearchByFieldValueList = presets;
    // Recent times are loaded even when the condition was refused. The refusal is only shown as an
    // error.
    const QString refused = selector->prepareRows();
    selector->loadRecentTimes();
    if (!refused.isEmpty())
        ShowErrorMessage(refused);
    const QRect area = workArea();
    // 90 % of the work area, centred. For example, 1920×1040 at the origin gives 1728×936 placed
    // at (96, 52).
    const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
    selector->resize(size);
    selector->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);

    selector->InitialKey = keyFieldValue;
    // InSelecting stays true for the whole modal run. A nested call for the same module therefore
    // sees it and takes the temporary path.
    selector->InSelecting = true;
    selector->showModal();
    selector->InSelecting = false;
    selector->InitialKey.clear();

    bool chosen = false;
    if (selector->IsSelected) {
        const RowList ticked = selector->chosenRows();
        if (!ticked.empty()) {
            // The current row is preferred over the first ticked row, when there is one.
            const int current = selector->currentSourceRow() >= 0 ? selector->currentSourceRow() : ticked.front();
            // All ticked rows are used only with a target and `multi`. Otherwise only one row is.
            const RowList rows = target && multi ? ticked : RowList{current};
            const DataSet &data = *source->rows;
            const QDateTime when = selectionTime();
            RecentSelections store(source->moduleCode, data, source->keyFields);
            // Loading first keeps the other keys' times. The results of load and save are ignored,
            // so an unusable file is simply replaced.
            store.load();
            if (target)
                copyChosenRows(data, rows, *target, when);
            for (int r : rows)
                store.stamp(data, r, when);
            store.save();
            // With several rows, the key written back is that of the first one.
            keyFieldValue = source->keyTextOf(rows.front());
            chosen = true;
        }
    }

    // Resets ticking, presets and the selected flag, so the shared selector's next use starts
    // clean.
    selector->setCanMultiSelect(false);
    selector->SearchByFieldValueList.clear();
    selector->IsSelected = false;
    QCursor::setPos(pointer);
    return chosen;
}

bool SelectBaseDataKey(int moduleNo, QString &keyFieldValue)
{
    return SelectBaseData(ModuleCodeOfNo(moduleNo), keyFieldValue);
}

bool SelectBaseDataKeyWhere(int moduleNo, QString &keyFieldValue, const QString &condition, const QStringList &presets)
{
    return SelectBaseData(ModuleCodeOfNo(moduleNo), keyFieldValue, condition, nullptr, false, false, presets);
}

bool SelectBaseDataRows(int moduleNo, DataSet &target, const QString &condition, const QStringList &presets,
                        const QString &currentKey)
{
    // A copy, because SelectBaseData writes the chosen key back into it.
    QString key = currentKey;
    return SelectBaseData(ModuleCodeOfNo(moduleNo), key, condition, &target, false, false, presets);
}

bool SelectBaseDataRowsMulti(int moduleNo, DataSet &target, const QString &condition, const QStringList &presets)
{
    // An empty key gives no record to open on.
    QString key;
    return SelectBaseData(ModuleCodeOfNo(moduleNo), key, condition, &target, true, true, presets);
}

}
