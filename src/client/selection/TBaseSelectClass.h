#pragma once

#include "client/selection/SelectionSource.h"
#include "core/data/DataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tessaro {

class TClickLabel;
class TModuleFieldClass;

// What choosing a record for a reference field gave.
struct ReferenceChoice
{
    bool chosen = false;
    QString keyText;      // the referenced record's key ("" when nothing was chosen)
    qint64 tag = 0;       // the key as a number for the input's tag (0 when empty)
    QString displayText;  // the field's value in the referenced record
};

// The handlers that connect reference inputs and grid columns to the selection lists. The
// generated "PopUpBox" controls call these from their pop-up hook (FieldControlHooks.h,
// setPopUpHandler):
//  - search mode (PopUpAction::SearchSelect): ButtonEditSelectData, then set the input's tag to
//    choice.tag and its text to choice.displayText (both cleared when nothing was chosen) and run
//    the input's change handler;
//  - edit mode (PopUpAction::SelectData): DBButtonEditSelectData on the data source's dataset and
//    row, then show the row again (TDataSource::displayAll) and set the tag;
//  - SumFromModule: DBButtonEdit_Edit_SumFromModule the same way.
// Checks that belong to the window (a document not in editing, the window's own permission for
// the button) are the caller's; a read-only field is refused here.
class TBaseSelectClass
{
public:
    // The search input of a reference field: one record of the field's RefModuleNo module.
    static ReferenceChoice ButtonEditSelectData(const TModuleFieldClass &field, const QString &condition = QString());

    // The edit input of a reference field: one record of the field's RefModuleNo module written
    // into `row` of `record` (WriteReference). Nothing changes when the field is read-only or the
    // user closed the list. Returns the choice.
    static ReferenceChoice DBButtonEditSelectData(const TModuleFieldClass &field, DataSet &record, int row);

    // The write-back of a chosen record (also used by the quick list): the field's KeyFieldName
    // column gets the referenced key, and every field of the same module table with the same
    // RefModuleNo and KeyFieldName gets the referenced record's value of its own source column
    // (OriFieldName without its alias, else its FieldName). Without a referenced row (nothing
    // chosen) those fields and the key column become empty. Returns the tag (the key as a number,
    // 0 when empty).
    static qint64 WriteReference(const TModuleFieldClass &field, const DataSet *referenced, int referencedRow,
                                 DataSet &record, int row);
    // The same with the referenced record found by its key text in the module's rows; an empty
    // or unknown key empties the fields.
    static qint64 WriteReferenceKey(const TModuleFieldClass &field, const QString &keyText, DataSet &record, int row);

    // The "…" button of a reference column in an editable grid: one record written into the
    // current row as WriteReference does; when the grid's module has a PriceField and the
    // referenced module has one too, the row's price becomes the referenced record's price.
    // False when the column is read-only, has no referenced module, or nothing was chosen.
    static bool DBGridEhColumn_OnEditButtonClick(const TModuleFieldClass &field, DataSet &rows, int row);

    // The lines of the quick list over the rows a list shows: "key=display name" for every row
    // when there are 25 or fewer, otherwise for the first 24 followed by "0=更多(n)" with the
    // number of rows left out.
    static QStringList QuickListLines(const SelectionSource &source, const RowList &rows);
    // The quick list of a reference input of a single-key module: the rows of the module's shared
    // selection list as it is filtered now, as a text pop-up next to the input. A click on a
    // record calls `chosen` with its key and name; "更多" does nothing. The list hides 10 ms after
    // the mouse leaves it unless the pointer is back over it.
    static void PopupBaseDataToSelect(QWidget *input, const TModuleFieldClass &field,
                                      std::function<void(const QString &keyText, const QString &name)> chosen);
    // A click on an entry of the quick list: "0" (更多) does nothing, any other key goes to
    // `chosen` with the entry's name.
    static void ProcPopupBaseDataAfterSelect(const TClickLabel *label,
                                             const std::function<void(const QString &keyText, const QString &name)> &chosen);
    // Hides the quick list when the pointer left it: installed on the pop-up by
    // PopupBaseDataToSelect; the check runs 10 ms after the leave.
    static void HideFloatSelectForm_OnMouseLeave(QWidget *popup);
    static void HideFloatSelectForm_OnMouseLeave_Later(QWidget *popup);

    // A field that summarises rows of another module (SumFromModuleNo): the record must be
    // saved (its KeyFieldName column above 0, otherwise the floating message "请保存后重试。");
    // the summed module's list of that key is edited (EditSecondKeyList); after a save the
    // library tables of the summed module are synchronised and the field becomes the list's
    // second-key names joined with ", ". True when the list was saved.
    static bool DBButtonEdit_Edit_SumFromModule(const TModuleFieldClass &field, DataSet &record, int row);
};

}
