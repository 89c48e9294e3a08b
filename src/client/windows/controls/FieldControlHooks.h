#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tessaro {

class DataSet;
class TDataSource;
class TFieldControl;
class TModuleFieldClass;
class TfrmBase;

// The pieces of generated controls that other parts of the program provide. Each has a default
// that works without them; the owning part (or a test) installs its own.

// ---- "PopUpBox" buttons: the selection pop-ups.
// What a pop-up button asks for.
enum class PopUpAction {
    SelectData,          // choose a record of the field's referenced module (edit mode)
    SumFromModule,       // edit the related list of a saved record (edit mode, SumFromModuleNo)
    SelectParentOrder,   // choose an unfinished parent document (document windows)
    OpenParentOrder,     // the link caption of the parent-document field was clicked
    SearchSelect,        // choose a record for a search input (search mode)
};
struct PopUpRequest
{
    PopUpAction action = PopUpAction::SelectData;
    TfrmBase *form = nullptr;          // the window; may be null
    TFieldControl *control = nullptr;  // the field's control (TPopUpSearchControl in search mode)
    const TModuleFieldClass *field = nullptr;
    TDataSource *source = nullptr;     // edit mode: the record to fill
};
// Returns whether something was chosen. Without a handler the buttons do nothing.
using PopUpHandler = std::function<bool(const PopUpRequest &request)>;
void setPopUpHandler(PopUpHandler handler);
bool RunPopUp(const PopUpRequest &request);

// ---- rows of referenced modules for drop-down lists: the module's cached rows (the base-data
// library); none when the module has no table there.
using ReferencedRowsSource = std::function<const DataSet *(int moduleNo, bool refresh)>;
void setReferencedRowsSource(ReferencedRowsSource source);
const DataSet *ReferencedRows(int moduleNo, bool refresh = false);

// ---- operator names of the search operator menu (the cached "frmOperatorType" rows); the
// built-in Chinese names when they are not available.
using OperatorNameSource = std::function<QString(const QString &operatorCode)>;
void setOperatorNameSource(OperatorNameSource source);
QString OperatorName(const QString &operatorCode);

// ---- the system colour dialog of "ColorBox" inputs (none: cancelled).
using ColorChooser = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
void setColorChooser(ColorChooser chooser);
std::optional<QColor> ChooseColor(QWidget *parent, const QColor &initial);

// ---- the file dialog of picture inputs; `filter` lists the allowed extensions (empty: none).
using PictureFileChooser = std::function<QString(QWidget *parent, const QStringList &extensions)>;
void setPictureFileChooser(PictureFileChooser chooser);
QString ChoosePictureFile(QWidget *parent, const QStringList &extensions);

// ---- user captions: a right-click on a caption of an edit panel (or a grid title) offers
// "修改", which runs this editor for the field (the base-data edit window of module
// "frmUserModuleField"). Without an editor no menu is offered.
using UserCaptionEditor = std::function<void(QWidget *parent, const TModuleFieldClass &field, const QString &caption)>;
void setUserCaptionEditor(UserCaptionEditor editor);
const UserCaptionEditor &userCaptionEditor();

}
