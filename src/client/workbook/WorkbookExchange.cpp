/*
 * Connects windows to workbook export, printing and template writing. InstallWorkbookExchange
 * registers callbacks on the document window and a default template writer; the callbacks route
 * into PrintDocument, ExportGrid and WriteDefaultTemplate. ExportListWindow exports the list
 * window's grid with the "PrintingCount" column hidden only while the export runs. PrintListWindow
 * turns each visible row into label records, repeated by that row's count, and prints them through
 * the module's print template.
 */
#include "client/workbook/WorkbookExchange.h"

#include "client/app/Modules.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/workbook/GridWorkbook.h"
#include "client/workbook/TemplateOutput.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"

namespace tessaro::workbook {

namespace {

QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

const TModuleClass *moduleOfForm(TfrmBase *form)
{
    // The module is resolved in order: from a list window, then from a document window, then by
    // the form's MP module number. The result is null when the form or its MP is null.
    if (auto *list = qobject_cast<TfrmBaseData *>(form))
        return list->module();
    if (auto *order = qobject_cast<TfrmBaseOrder *>(form))
        return order->module();
    return form && form->MP ? GetModuleByNo(form->MP->ModuleNo) : nullptr;
}

}

void InstallWorkbookExchange()
{
    // The hooks are stored on TfrmBaseOrder, so this must run before any document window prints or
    // exports.
    TfrmBaseOrder::setPrintHook([](TfrmBaseOrder *form) { return PrintDocument(form); });
    TfrmBaseOrder::setExportListHook([](TfrmBaseOrder *form, const DataSet &) {
        ExportGrid(form, form->dbgOrderList, TranslateText(form->module()->ModuleName));
    });
    setDefaultTemplateWriter([](TfrmBase *form, TemplateKind, const QString &path) {
        const TModuleClass *m = moduleOfForm(form);
        QString error;
        // With no module the writer returns false; the error text from WriteDefaultTemplate is
        // dropped here.
        return m && WriteDefaultTemplate(*m, path, form->IsPrintSmallPaper, &error);
    });
}

QString ExportListWindow(TfrmBaseData *form)
{
    if (!form || !form->dbgDetail || !form->module())
        return {};
    TDBGrid *grid = form->dbgDetail;
    const int printing = grid->gridColumn(QStringLiteral("PrintingCount"));
    // wasHidden is also true when the grid has no such column, so in that case the grid is never
    // touched.
    const bool wasHidden = printing < 0 || grid->isColumnHidden(printing);
    if (!wasHidden)
        grid->setColumnHidden(printing, true);
    // The export sees the grid with the column hidden; the later line shows it again, so the
    // window looks as it did before.
    const QString path = ExportGrid(form, grid, form->windowTitle());
    if (!wasHidden)
        grid->setColumnHidden(printing, false);
    return path;
}

bool PrintListWindow(TfrmBaseData *form)
{
    if (!form || !form->dbgDetail || !form->module() || !form->dbgDetail->dataSet())
        return false;
    const TModuleClass &m = *form->module();
    const DataSet &rows = *form->dbgDetail->dataSet();
    // The count is looked up in the data set, not the grid. A module without this field cannot
    // print labels here.
    const int count = rows.fieldIndex(u"PrintingCount");
    if (count < 0) {
        ShowTimedInfo(TranslateText("请先导出到Excel，然后在Excel中打印。"));
        return false;
    }
    office::FillData data;
    data.translate = [](const QString &caption) { return TranslateText(caption); };
    for (const int r : form->dbgDetail->visibleRows()) {
        // A null count counts as 0, and rows with a count of zero or less add no labels.
        const qint64 copies = rows.isNull(r, count) ? 0 : rows.integerValue(r, count);
        if (copies <= 0)
            continue;
        const office::Record record = RecordOf(rows, r, m.ModuleNo, 1);
        // Each row is added as many times as its count, up to 10000: a count of 3 adds the same
        // record three times.
        for (qint64 i = 0; i < std::min<qint64>(copies, 10000); ++i)
            data.labels << record;
    }
    if (data.labels.isEmpty()) {
        // Maps the data set field to its grid column so the message names the caption the user
        // sees; the fixed caption is used when the field is not shown.
        const int gc = form->dbgDetail->gridColumn(count);
        const QString title = gc >= 0 ? form->dbgDetail->columnTitle(gc) : TranslateText("打印次数");
        ShowTimedInfo(bracket(title) + QStringLiteral("：") + TranslateText("不允许为零。"));
        return false;
    }
    QString error;
    // An empty path means no template could be made; error holds the reason shown.
    const QString path = EnsureTemplate(m, TemplateKind::Printing, form->IsPrintSmallPaper, &error);
    if (path.isEmpty()) {
        ShowErrorMessage(TranslateText("操作失败。"), error);
        return false;
    }
    return PrintThroughTemplate(path, data, form->windowTitle(), form);
}

}
