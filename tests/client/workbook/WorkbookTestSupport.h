/*
 * Builds a gtest fixture on DocumentTest whose SetUp first points the local folders at the
 * temporary folder and sets up trade data, base data classes, the workbook exchange and an emptied
 * template cache. It then swaps the message dialogs, the save and open file choosers, the URL
 * opener and the print output for lambdas that read the fixture's answer fields and append to its
 * record lists. A test sets saveAnswer, openAnswer or printAnswer before acting, then checks
 * proposedNames, openedUrls, printedTitles and printedSheets. TearDown empties those hooks before
 * the base teardown, because each lambda captures this.
 */
#pragma once

// A real server with a purchase trade set up (supplier, goods with colours and sizes), the
// workbook exchange installed, the local folders in a temporary folder, file dialogs answered
// with paths of that folder, opened files recorded and printing captured.

#include "client/documents/DocumentTestSupport.h"

#include "client/app/LocalFolders.h"
#include "client/basedata/BaseDataEditor.h"
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/documents/OrderSave.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "client/workbook/TemplateCache.h"
#include "client/workbook/TemplateOutput.h"
#include "client/workbook/WorkbookExchange.h"
#include "client/workbook/WorkbookFiles.h"
#include "core/metadata/ModuleRegistry.h"
#include "office/SheetRenderer.h"
#include "office/Workbook.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessaro::test {

class WorkbookTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // SetUp stops here if the temporary folder could not be made, so nothing below runs with
        // an invalid base folder.
        ASSERT_TRUE(files.isValid());
        LocalFolders::setInstanceBaseFolder(files.path());
        addTradeBasics();
        RegisterBaseDataListClass();
        RegisterBaseDataEditClasses();
        InstallBaseDataEditor();
        workbook::InstallWorkbookExchange();
        // The cache is a process-wide instance, so clearing it keeps templates cached by one test
        // from reaching the next.
        workbook::TemplateCache::instance().clear();
        // Each message dialog is accepted through its OK button, so no test waits on a modal
        // answer.
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
        // Every proposed name is recorded, and the answer is whatever saveAnswer holds at call
        // time, so a test sets it before the action that asks.
        workbook::setSaveFileChooser([this](QWidget *, const QString &proposed) {
            proposedNames << proposed;
            return saveAnswer;
        });
        workbook::setOpenFileChooser([this](QWidget *) { return openAnswer; });
        setUrlOpener([this](const QUrl &url) {
            openedUrls << url;
            return true;
        });
        // Each print records the title and the sheet, renders that sheet to printed.pdf for
        // pdfText, and reports printAnswer. A failed render fails the test but still returns
        // printAnswer. Every print writes the same file, so only the last one can be read back.
        workbook::setPrintOutput([this](const office::Workbook &book, const office::Sheet &sheet, const QString &title,
                                        QWidget *) {
            printedTitles << title;
            printedSheets << sheet;
            const office::SheetRenderer renderer(book, sheet);
            QString error;
            EXPECT_TRUE(renderer.toPdf(pdfPath(), &error)) << error.toStdString();
            return printAnswer;
        });
    }

    // The hooks are emptied before the base teardown because their lambdas capture this. The
    // export list hook and the default template writer are not set in SetUp; they are cleared for
    // tests that set them.
    void TearDown() override
    {
        workbook::setSaveFileChooser({});
        workbook::setOpenFileChooser({});
        workbook::setPrintOutput({});
        setUrlOpener({});
        TfrmBaseOrder::setExportListHook({});
        setDefaultTemplateWriter({});
        DocumentTest::TearDown();
    }

    QString path(const QString &name) const { return files.filePath(name); }
    QString pdfPath() const { return files.filePath(QStringLiteral("printed.pdf")); }

    // The text of a PDF as the poppler tools read it (layout kept), "" when they are missing.
    static QString pdfText(const QString &pdf)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return {};
        QProcess p;
        p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // A saved purchase order of goods 0 with one row per quantity.
    qint64 savePurchase(const QList<int> &quantities)
    {
        OrderDocument doc(moduleOf("frmPurchaseOrder"));
        EXPECT_EQ(doc.open(0), QString());
        doc.startNew(QDateTime::currentDateTime(), 1);
        doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
        doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
        // The first argument of line alternates, so quantities {3, 5, 2} give line(0, 3), line(1,
        // 5), line(0, 2).
        for (int i = 0; i < quantities.size(); ++i)
            doc.appendDetailRow(line(i % 2, quantities[i]));
        // A failed save reports the finding's message and still returns r.orderNo.
        const OrderSaveResult r = SaveOrder(doc, 1);
        EXPECT_TRUE(r.saved) << r.finding.message.toStdString();
        return r.orderNo;
    }

    TfrmBaseOrder *openPurchase(qint64 orderNo)
    {
        TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
        // A window that could not be created comes back as null for the test to check.
        if (w)
            w->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        return w;
    }

    TfrmBaseData *openList(const char *code)
    {
        TfrmBase *form = nullptr;
        if (!CreateModuleForm(form, QString::fromLatin1(code)))
            return nullptr;
        // A form that is not a list gives null here and is neither sized nor searched.
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list) {
            list->resize(1200, 700);
            list->show();
            QApplication::processEvents();
            list->procSearch();
        }
        return list;
    }

    static QString captionOf(const char *module, const char *field, int table = 1)
    {
        // The module code must name a registered module, since the lookup's result is used
        // directly; a missing field gives an empty caption.
        const TModuleFieldClass *f =
            CurrentModuleRegistry()->GetModuleField(GetModuleByCode(QString::fromLatin1(module))->ModuleNo, table, QString::fromLatin1(field));
        return f ? f->FieldCaption : QString();
    }

    static office::Workbook read(const QString &file)
    {
        // A failed read fails the test with the reader's error and returns an empty Workbook, so
        // the caller can go on.
        office::ReadResult r = office::readWorkbook(file);
        EXPECT_TRUE(r) << r.error.toStdString();
        return r ? *r.workbook : office::Workbook();
    }

    // Its path becomes the base of the local folders and holds the saved and printed files.
    QTemporaryDir files;
    // These are read by the hooks at call time.
    QString saveAnswer;
    QString openAnswer;
    bool printAnswer = true;
    QStringList proposedNames;
    QList<QUrl> openedUrls;
    QStringList printedTitles;
    QList<office::Sheet> printedSheets;
};

}
