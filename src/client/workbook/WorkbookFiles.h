#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tessaro::workbook {

// The file dialogs of the workbook exchange. Tests and unattended runs replace them; an empty
// answer means the user cancelled.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &proposedName)>;
using OpenFileChooser = std::function<QString(QWidget *parent)>;
void setSaveFileChooser(SaveFileChooser chooser);
void setOpenFileChooser(OpenFileChooser chooser);

// Asks where to save a workbook: the proposed name is the title with the nine characters file
// names may not hold removed; ".xlsx" is appended when the answer has no such extension.
QString ChooseSaveWorkbook(QWidget *parent, const QString &title);
// Asks for a workbook to read ("" when cancelled).
QString ChooseOpenWorkbook(QWidget *parent);

// The title without \ / : * ? " < > | (and without leading or trailing blanks); "Sheet1" when
// nothing is left.
QString SafeFileTitle(const QString &title);

}
