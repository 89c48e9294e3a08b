/*
 * Holds the workbook file choosers and the rule for safe file names. The replaceable choosers live
 * in function-local statics; while a chooser is empty, the standard Qt file dialogs are used. The
 * save path always ends in ".xlsx". SafeFileTitle both proposes the name and is used by other
 * windows for their own file names.
 */
#include "client/workbook/WorkbookFiles.h"

#include "client/windows/base/TranslateText.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tessaro::workbook {

namespace {

SaveFileChooser &saveChooser()
{
    // Created on first use; an empty std::function means the standard dialog is shown.
    static SaveFileChooser chooser;
    return chooser;
}

OpenFileChooser &openChooser()
{
    static OpenFileChooser chooser;
    return chooser;
}

QString filter()
{
    return TranslateText("Excel 工作簿") + QStringLiteral(" (*.xlsx)");
}

}

void setSaveFileChooser(SaveFileChooser chooser)
{
    saveChooser() = std::move(chooser);
}

void setOpenFileChooser(OpenFileChooser chooser)
{
    openChooser() = std::move(chooser);
}

QString SafeFileTitle(const QString &title)
{
    QString name;
    name.reserve(title.size());
    // Drops the nine reserved characters and every control character below 0x20. For example, "
    // a:b? " becomes " ab ", and trimming leaves "ab".
    for (const QChar c : title)
        if (!QStringView(u"\\/:*?\"<>|").contains(c) && c.unicode() >= 0x20)
            name += c;
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

QString ChooseSaveWorkbook(QWidget *parent, const QString &title)
{
    const QString proposed = SafeFileTitle(title) + QStringLiteral(".xlsx");
    QString path = saveChooser() ? saveChooser()(parent, proposed)
                                 : QFileDialog::getSaveFileName(parent, TranslateText("导出"), proposed, filter());
    if (path.isEmpty())
        return {};
    // Only the last suffix counts: "report.xls" becomes "report.xls.xlsx". This also applies to
    // answers from a replaced chooser.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    return path;
}

QString ChooseOpenWorkbook(QWidget *parent)
{
    // A replaced open chooser's answer is returned unchanged, with no extension check.
    if (openChooser())
        return openChooser()(parent);
    return QFileDialog::getOpenFileName(parent, TranslateText("导入"), QString(), filter());
}

}
