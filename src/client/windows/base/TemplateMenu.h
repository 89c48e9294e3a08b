#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QMenu;

namespace tessaro {

class TfrmBase;

enum class TemplateKind { Printing, Exporting };

// The template file of a module: the module code without a leading "frm", then, when goods
// colours and/or sizes are on for the company, "(" + the words "Color" and "Size" that apply
// joined by "-" + ")", then ".xlsx" ("Goods.xlsx", "Goods(Color-Size).xlsx", "Goods(Size).xlsx").
QString TemplateBaseName(const QString &moduleCode, bool colorEnabled, bool sizeEnabled);
// The full path in the printing or exporting template folder, for the colour and size flags of
// the login state; "" when the module code is not a plain file name (letters, digits, _ ( ) -),
// so no code can name a file outside the folder.
QString TemplateFileName(const QString &moduleCode, TemplateKind kind);

// Writes a window's default template when the window itself has none (CreateDefaultTemplate
// returned false); the workbook exchange installs it.
using DefaultTemplateWriter = std::function<bool(TfrmBase *form, TemplateKind kind, const QString &path)>;
void setDefaultTemplateWriter(DefaultTemplateWriter writer);

// The drop-down menu of a print or export button: "设计【打印模板】" (design: create the
// default template when missing, then open it with its program), "重置【打印模板】" (write the
// default template again) and "打开【打印模板】路径" (create when missing, then show the folder);
// the same with "导出模板" for exporting. The default template comes from the window's
// CreateDefaultTemplate. A tool button gets the menu on its arrow, any other button on the right
// mouse button. Returns the menu (owned by the button).
QMenu *CreateTemplateMenu(TfrmBase *form, QAbstractButton *button, TemplateKind kind);

// The three actions, for windows that offer them elsewhere. False after an error was shown.
bool DesignTemplate(TfrmBase *form, TemplateKind kind);
bool ResetTemplate(TfrmBase *form, TemplateKind kind);
bool OpenTemplatePath(TfrmBase *form, TemplateKind kind);

// How files and folders are opened with the desktop's programs (replaceable for tests).
void setUrlOpener(std::function<bool(const QUrl &url)> opener);
bool OpenUrl(const QUrl &url);

}
