/*
 * Starts the desktop client: it builds the QApplication, parses the command line, and then takes
 * one of two paths. It either hands off to one of the standalone picture runs (gallery, popup,
 * controls), or it fills the login presets and shows the main window. A non-empty --screenshot
 * makes the run unattended. Message dialogs are then echoed to standard error and confirmed
 * automatically. Once TfrmMain emits started, afterLogin opens the requested module, and a timer
 * pictures the main window followed by the optional print, select, edit and pad windows. The exit
 * code is 0 when the main picture was written, 1 when it was not or start-up or login failed, and
 * 2 when a password option could not be read.
 */
#include "client/app/ClientMain.h"

#include "client/app/StartUp.h"
#include "client/approval/ApprovalPictures.h"
#include "client/app/WindowPicture.h"
#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/reports/TfrmBaseReport.h"
#include "client/login/LoginPresets.h"
#include "client/login/LoginSequence.h"
#include "client/mainwindow/TfrmMain.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/payments/PaymentHooks.h"
#include "client/payments/TPaymentPanel.h"
#include "client/payments/TfrmInputNumber.h"
#include "client/selection/PopupGallery.h"
#include "client/selection/SelectBaseData.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/controls/TfrmControlsPreview.h"
#include "client/windows/gallery/TfrmGallery.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "client/workbook/TemplateOutput.h"
#include "client/app/Modules.h"
#include "client/app/LocalFolders.h"
#include "core/util/PasswordInput.h"
#include "tessaro/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

namespace tessaro::client {

namespace {

// One stderr stream shared by every message here; callers flush after each line so the text is out
// even when the process exits from inside the event loop.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Pictures a modal window that the caller is about to show: `delayMs` after the modal loop
// started the active modal window is written to `file` and closed.
void pictureNextModal(const QString &file, int delayMs = 1200)
{
    // The timer is armed just before the caller enters a blocking modal call, so it fires from
    // inside that modal loop and can see the window as the active modal widget.
    QTimer::singleShot(delayMs, [file] {
        QWidget *modal = QApplication::activeModalWidget();
        // When no modal window is up by then, nothing is pictured and this timer does not end any
        // blocking call.
        if (!modal) {
            err() << "tessaro: no window to picture for " << file << '\n';
            err().flush();
            return;
        }
        const bool saved = WindowPicture(modal).save(file, "PNG");
        err() << (saved ? "tessaro: wrote " : "tessaro: could not write ") << file << '\n';
        err().flush();
        // Closing the window lets the blocking call that showed it return, so the next picture
        // step in afterLogin can run.
        modal->close();
    });
}

// Derives a sibling file: "out.PNG" with "-select.png" gives "out-select.png"; a name without the
// .png ending is kept whole, so "out" also gives "out-select.png".
QString pictureName(const QString &screenshot, const char *suffix)
{
    QString base = screenshot;
    if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QString::fromLatin1(suffix);
}

// The key of the first record of a base-data module in the library; empty when none.
QString firstRecordKey(int moduleNo)
{
    // Row 0 of the module's cached table; a missing or empty table gives an empty key, which
    // afterLogin turns into editType 1 instead of 2.
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(moduleNo, true);
    return table && table->rowCount() > 0 ? table->keyTextOf(0) : QString();
}

// The unattended part of a start with --open and --screenshot; --select and --edit add pictures
// of a selection list and of an edit window.
void afterLogin(TfrmMain &main, const QString &openModule, const QString &screenshot, const QString &selectModule,
                const QString &editModule, const QString &documentView, const QString &reportSteps, bool numberPad,
                bool printPicture)
{
    // QPointer becomes null if the form is destroyed before the delayed lambda below runs, so the
    // later checks never touch a deleted window. `opened` is set for any document form given a
    // --document view; `shownDocument` only when that view was actually shown.
    QPointer<TfrmBaseOrder> opened;
    QPointer<TfrmBaseOrder> shownDocument;
    if (!openModule.isEmpty()) {
        TfrmBase *form = nullptr;
        const TModuleClass *module = GetModuleByCode(openModule);
        // Map modules are opened through the main window's menu map first; if that refuses,
        // OpenModuleFormFree is tried and its outcome is not checked, so this path prints no
        // error.
        if (module && module->ModuleTypeCode == QLatin1String("Map")) {
            if (!main.OpenMenuMap(openModule))
                OpenModuleFormFree(openModule, form);
        } else if (!OpenModuleForm(openModule, QString(), form)) {
            err() << "tessaro: the module " << openModule << " could not be opened\n";
            err().flush();
        } else if (auto *report = qobject_cast<TfrmBaseReport *>(form); report && !reportSteps.isEmpty()) {
            // After the report's first search (it runs once the window is shown).
            QTimer::singleShot(300, report, [report, openModule, reportSteps] {
                QString error;
                if (!report->RunSteps(reportSteps, &error)) {
                    err() << "tessaro: " << openModule << ": " << error << '\n';
                    err().flush();
                }
            });
        } else if (auto *document = qobject_cast<TfrmBaseOrder *>(form); document && !documentView.isEmpty()) {
            opened = document;
            // The newest document is tried first, then the approval picture; only when both fail
            // does shownDocument stay null, which later sends --print to the label sheet instead
            // of the print preview.
            if (!document->ShowNewestDocument(documentView) && !ShowApprovalPicture(document, documentView)) {
                err() << "tessaro: " << openModule << ": no document to " << documentView << '\n';
                err().flush();
            } else {
                shownDocument = document;
            }
        }
    }
    // Without --screenshot the run is interactive, and nothing below happens after the module is
    // opened.
    if (screenshot.isEmpty())
        return;
    // Every value is captured by copy, and `main` is the timer's context, so the lambda runs only
    // while the main window exists. The 1500 ms gives the opened windows time to lay out before
    // they are pictured.
    QTimer::singleShot(1500, &main, [&main, screenshot, selectModule, editModule, numberPad, opened, shownDocument, printPicture] {
        // An approval picture is of its own window.
        QWidget *approval = ApprovalPictureWindow();
        // Only this first picture decides the exit code; the later pictures just report to
        // standard error.
        bool saved = (approval ? approval->grab().toImage() : ScreenPicture(&main)).save(screenshot, "PNG");
        err() << (saved ? "tessaro: wrote " : "tessaro: could not write ") << screenshot << '\n';
        err().flush();
        // The print preview is modal, so its picture timer (2500 ms) is armed before btnPrintClick
        // opens it.
        if (printPicture && shownDocument) {
            // The preview is pictured and closed again: nothing is printed or counted.
            pictureNextModal(pictureName(screenshot, "-print.png"), 2500);
            shownDocument->btnPrintClick();
        }
        if (printPicture && !shownDocument) {
            // Without a document: a sheet of SKU labels from the goods library.
            const QString file = pictureName(screenshot, "-labels.png");
            // An empty returned text means the sheet was written; otherwise the text is the error
            // printed.
            const QString error = workbook::PictureSkuLabels(file, 6);
            err() << (error.isEmpty() ? QStringLiteral("tessaro: wrote ") + file : QStringLiteral("tessaro: ") + error) << '\n';
            err().flush();
        }
        // The steps below run one after another, each blocking until pictureNextModal closes its
        // window, so with several options the files appear in the order print, select, edit, pad.
        if (!selectModule.isEmpty()) {
            pictureNextModal(pictureName(screenshot, "-select.png"));
            QString key;
            // The chosen key is discarded; the call only needs to show the list long enough to be
            // pictured.
            SelectBaseData(selectModule, key);
        }
        if (const TModuleClass *module = editModule.isEmpty() ? nullptr : GetModuleByCode(editModule)) {
            BaseDataEditRequest request;
            request.moduleNo = module->ModuleNo;
            request.key = firstRecordKey(module->ModuleNo);
            // With a first record the edit window opens on it (2); with none it opens with type 1
            // and an empty key.
            request.editType = request.key.isEmpty() ? 1 : 2;
            pictureNextModal(pictureName(screenshot, "-edit.png"), 2000);
            const BaseDataEditResult result = RunBaseDataEdit(request);
            if (!result.error.isEmpty()) {
                err() << "tessaro: " << editModule << ": " << result.error << '\n';
                err().flush();
            }
        }
        if (numberPad) {
            // The pad as a payment row asks for its amount: the panel's unpaid amount as the
            // reference, and a typed amount that leaves a difference.
            TfrmInputNumber *pad = InputNumberPad();
            // `opened` is only set for a document form with --document, so without one the pad
            // shows no reference and ReferenceValue is a default Currency.
            TPaymentPanel *panel = opened ? PaymentPanelOf(opened) : nullptr;
            pad->FieldCaption = TranslateText("金额");
            pad->ShowReferenceValue = panel != nullptr;
            pad->ReferenceValue = panel ? panel->UnpaidAmount() : Currency();
            // The keys are pressed 300 ms after the pad is set up, inside its modal loop and well
            // before the 1200 ms picture timer, so the picture shows the typed entry.
            QTimer::singleShot(300, pad, [pad] {
                for (const char *key : {"X", "5", "00", "."})
                    pad->PressKey(QString::fromLatin1(key));
            });
            pictureNextModal(pictureName(screenshot, "-pad.png"));
            pad->Execute();
        }
        // The exit ends app.exec() in clientMain, which returns this code.
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

// Returns nullopt when the option is absent. When the option is set but the password cannot be
// read, it prints the error, sets *failed and still returns nullopt. *failed is only ever set to
// true, so both password options are read and reported before clientMain stops with exit code 2.
std::optional<QString> passwordFrom(const QCommandLineParser &parser, const QString &option, bool *failed)
{
    if (!parser.isSet(option))
        return std::nullopt;
    QString error;
    const std::optional<QString> password = readPassword(parser.value(option), QString(), false, &error);
    if (!password) {
        err() << "tessaro: " << option << ": " << error << '\n';
        *failed = true;
    }
    return password;
}

}

// Command-line options must be registered before process(), which reads argv and fills the parser.
int clientMain(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(ProjectVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessaro desktop client."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Application server host."), QStringLiteral("host")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Application server port."), QStringLiteral("port")});
    parser.addOption({QStringLiteral("account-set"), QStringLiteral("Account set to open."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("File whose first line is the account-set password (- for standard input)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("employee"), QStringLiteral("Employee to log in (number or code)."),
                      QStringLiteral("employee")});
    parser.addOption({QStringLiteral("employee-password-file"),
                      QStringLiteral("File whose first line is the employee password (- for standard input)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("language"), QStringLiteral("User-interface language (0 Chinese, 1 English, ...)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("open"), QStringLiteral("Open this module after the login."), QStringLiteral("code")});
    parser.addOption({QStringLiteral("select"),
                      QStringLiteral("With --screenshot: also picture the selection list of this module (file-select.png)."),
                      QStringLiteral("code")});
    parser.addOption({QStringLiteral("edit"),
                      QStringLiteral("With --screenshot: also picture the edit window of this module's first record "
                                     "(file-edit.png)."),
                      QStringLiteral("code")});
    parser.addOption({QStringLiteral("document"),
                      QStringLiteral("With --open of a document module: \"show\" the newest document, \"edit\" the "
                                     "newest unaudited one, \"approval\" or \"steps\" its approval window or step editor."),
                      QStringLiteral("show|edit|approval|steps")});
    parser.addOption({QStringLiteral("report"),
                      QStringLiteral("With --open of a report module: steps run after its first search, e.g. "
                                     "\"period=all,group=SupplierName\" or \"period=all,detail\" (see TfrmBaseReport::RunSteps)."),
                      QStringLiteral("steps")});
    parser.addOption({QStringLiteral("number-pad"),
                      QStringLiteral("With --screenshot: also picture the number pad of payment amounts (file-pad.png), "
                                     "with the payment panel's unpaid amount of the --document shown.")});
    parser.addOption({QStringLiteral("print"),
                      QStringLiteral("With --screenshot: also picture the print preview of the document --document shows "
                                     "(file-print.png), or without a document a sheet of SKU labels (file-labels.png).")});
    parser.addOption({QStringLiteral("local-data"),
                      QStringLiteral("Folder that holds the local data folder TessaroSystem/ (default: beside the program)."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Log in without waiting for input, write the login windows and the main window to "
                                     "PNG files and exit."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("gallery"),
                      QStringLiteral("With --screenshot: picture the window foundation (grid, message, date ranges).")});
    parser.addOption({QStringLiteral("controls"),
                      QStringLiteral("With --screenshot: picture the controls generated for a module (from --server, else "
                                     "from the system-data folder)."),
                      QStringLiteral("code")});
    parser.addOption({QStringLiteral("system-data"), QStringLiteral("With --controls: the authored system-data folder."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("popup"),
                      QStringLiteral("With --screenshot: picture the selection pop-ups (goods list, two-list chooser, item "
                                     "chooser, type tree, recycle bin) over sample rows.")});
    // QCommandLineParser::process ends the program itself for --help, --version and unknown
    // options or missing option values.
    parser.process(app);

    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    // The picture-only runs return before the local-data folder and login presets are applied. The
    // order of these checks makes --gallery win over --popup, and --popup win over --controls.
    if (!screenshot.isEmpty() && parser.isSet(QStringLiteral("gallery")))
        return RunGalleryScreenshots(screenshot);
    if (!screenshot.isEmpty() && parser.isSet(QStringLiteral("popup")))
        return RunPopupScreenshots(screenshot);
    if (!screenshot.isEmpty() && parser.isSet(QStringLiteral("controls")))
        return RunControlsScreenshot(screenshot, parser.value(QStringLiteral("controls")), parser.value(QStringLiteral("server")),
                                     parser.value(QStringLiteral("port")).toInt(), parser.value(QStringLiteral("system-data")));

    // Replaces any existing process-wide folder tree before PrepareStartUp uses it.
    if (parser.isSet(QStringLiteral("local-data")))
        LocalFolders::setInstanceBaseFolder(parser.value(QStringLiteral("local-data")));

    LoginPresets &presets = loginPresets();
    bool failed = false;
    if (parser.isSet(QStringLiteral("server")))
        presets.serverAddress = parser.value(QStringLiteral("server"));
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        // A port that is not a whole number is stored as 0.
        presets.portNo = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok)
            presets.portNo = 0;
    }
    if (parser.isSet(QStringLiteral("account-set")))
        presets.accountSet = parser.value(QStringLiteral("account-set"));
    // Assigned even when the option is absent, which stores nullopt in the preset.
    presets.accountSetPassword = passwordFrom(parser, QStringLiteral("password-file"), &failed);
    if (parser.isSet(QStringLiteral("employee")))
        presets.employee = parser.value(QStringLiteral("employee"));
    presets.employeePassword = passwordFrom(parser, QStringLiteral("employee-password-file"), &failed);
    if (parser.isSet(QStringLiteral("language"))) {
        bool ok = false;
        const int language = parser.value(QStringLiteral("language")).toInt(&ok);
        // "-1" or "abc" gives 0; "2" gives 2.
        presets.language = ok && language >= 0 ? language : 0;
    }
    // Checked only after both password options are read, so a failure in each is reported before
    // the exit.
    if (failed)
        return 2;
    const bool unattended = !screenshot.isEmpty();
    if (unattended) {
        presets.unattended = true;
        QString prefix = screenshot;
        // Same stem rule as pictureName: "shot.png" gives the prefix "shot".
        if (prefix.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            prefix.chop(4);
        presets.screenshotPrefix = prefix;
        // Nobody answers messages: each is written to standard error and confirmed.
        setMessageDialogObserver([](TfrmMessageDialog *dialog) {
            // Line breaks in the message become spaces, so each message stays on one stderr line.
            err() << "tessaro: message: " << dialog->titleMemo()->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << '\n';
            err().flush();
            // Posted with 0 ms so the click runs once the dialog's own loop is running, not inside
            // the observer call.
            QTimer::singleShot(0, dialog, [dialog] { dialog->okButton()->click(); });
        });
    }

    // A failed start-up ends the run with 1 before any window is made.
    if (!PrepareStartUp(unattended))
        return 1;

    TfrmMain main;
    const QString openModule = parser.value(QStringLiteral("open"));
    const QString selectModule = parser.value(QStringLiteral("select"));
    const QString editModule = parser.value(QStringLiteral("edit"));
    const QString documentView = parser.value(QStringLiteral("document"));
    const QString reportSteps = parser.value(QStringLiteral("report"));
    const bool numberPad = parser.isSet(QStringLiteral("number-pad"));
    const bool printPicture = parser.isSet(QStringLiteral("print"));
    // Capturing `main` by reference is sound because it lives until app.exec() returns below.
    QObject::connect(&main, &TfrmMain::started, &main,
                     [&main, openModule, screenshot, unattended, selectModule, editModule, documentView, reportSteps,
                      numberPad, printPicture](bool loggedIn) {
        if (!loggedIn) {
            // A refused or cancelled login exits with 1, unless the application is already
            // shutting down.
            if (!ApplicationIsTerminating())
                QCoreApplication::exit(1);
            return;
        }
        if (unattended) {
            // A fixed size keeps unattended pictures the same from run to run.
            main.resize(1440, 900);
            main.OpenSystemMap();
            // The system map floats over the main window; a module window opened on the command
            // line is pictured without it.
            const TModuleClass *opened = GetModuleByCode(openModule);
            // With no --open module, or a Map module, the system map stays visible in the picture.
            if (opened && opened->ModuleTypeCode != QLatin1String("Map")) {
                if (QWidget *map = FindFormByName(QStringLiteral("frmMapSystemNavigation")))
                    map->hide();
            }
        }
        afterLogin(main, openModule, screenshot, selectModule, editModule, documentView, reportSteps, numberPad, printPicture);
    });
    // Unattended runs keep the fixed 1440×900 size set after login; interactive runs fill the
    // screen.
    if (unattended)
        main.show();
    else
        main.showMaximized();
    return app.exec();
}

}
