/*
 * Gives the client tests a running demo server, a fresh client state for each test and helpers for
 * driving windows. DemoServer is built once per test program, on first use. ClientFixture::SetUp
 * takes the server's port, points the local folders at a temporary directory and resets the
 * connection, hints, login state and presets. It then installs a terminate hook, an in-memory
 * keyring and a message-dialog observer that records and answers each dialog, and runs the
 * start-up. Tests log in with unattendedLogin and react with waitFor and whenShown. TearDown stops
 * the watcher timers, deletes the windows and removes the hooks.
 */
#pragma once

// A real tessaro-server with the demo account set, a temporary local data folder and the
// program's start-up, for the tests of the login, the main window, the maps and the rights.

#include "client/windows/WindowKeys.h"

#include "client/app/PasswordKeyring.h"
#include "client/app/StartUp.h"
#include "client/login/LoginPresets.h"
#include "client/login/LoginSequence.h"
#include "client/mainwindow/TfrmMain.h"
#include "client/remote/HintTable.h"
#include "client/remote/RemoteTexts.h"
#include "client/remote/ServerConnection.h"
#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ModuleRights.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::test {

// One server with the demo account set per test program.
class DemoServer
{
public:
    // The function-local static builds the server on the first call only, so a failed demo set-up
    // or start is not retried: every later test reads the same started flag and error.
    static DemoServer &instance()
    {
        static DemoServer server;
        return server;
    }
    ServerProcess server;
    bool started = false;
    QString error;

private:
    DemoServer()
    {
        QString out;
        QString err;
        // The demo account set is made first; a nonzero exit code leaves started false, puts both
        // outputs into error and never starts the server.
        if (server.runCommand({QStringLiteral("demo")}, {}, &out, &err) != 0) {
            error = QStringLiteral("demo: ") + out + err;
            return;
        }
        started = server.start();
        if (!started)
            error = server.output();
    }
};

// Remembers passwords in memory, as a desktop keyring would.
class MemoryKeyring : public PasswordKeyring
{
public:
    // Claims a keyring is always present, so the login code takes its keyring path rather than any
    // fallback.
    bool isAvailable() const override { return true; }
    QString readPassword(const QString &entry) override { return entries.value(entry); }
    bool writePassword(const QString &entry, const QString &password) override
    {
        // An empty password deletes the entry; readPassword then returns an empty string, which is
        // also what QHash::value gives for an entry never written.
        if (password.isEmpty())
            entries.remove(entry);
        else
            entries.insert(entry, password);
        return true;
    }
    QHash<QString, QString> entries;
};

// Checks the predicate before any event processing, so an already true condition returns at once;
// otherwise it handles events for up to 20 ms and sleeps 2 ms per round, and returns false only
// after the limit (5000 ms by default) has passed with the predicate still false.
inline bool waitFor(const std::function<bool()> &predicate, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Delivers a press and then a release at the widget's centre synchronously through sendEvent; the
// release reports no buttons held, as a real release would.
inline void clickWidget(QWidget *target, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(target->rect().center());
    const QPointF global(target->mapToGlobal(target->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A stand-in for window classes whose parts are built elsewhere: a plain module window.
inline void registerStandInWindowClasses()
{
    // Only classes not yet registered are added, so repeated SetUp calls leave any registered
    // class in place and a test that unregisters one gets it back in the next test.
    for (const char *name : {"TfrmBaseData", "TfrmBaseReport", "TfrmBaseOrder"}) {
        if (!IsFormClassRegistered(QString::fromLatin1(name)))
            RegisterFormClass(QString::fromLatin1(name), [] { return new TfrmBase; });
    }
}

class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test runs under the Fusion style, whatever the platform's default style is.
        QApplication::setStyle(QStringLiteral("Fusion"));
        DemoServer &demo = DemoServer::instance();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(demo.started) << demo.error.toStdString();
        port = demo.server.port();
        qputenv("TESSARO_SYSTEMDATA_DIR", QByteArray(TESSARO_SOURCE_DIR "/systemdata"));
        // Each fixture owns its own TempDir, so configuration written by one test is not seen by
        // the next.
        LocalFolders::setInstanceBaseFolder(local.path());
        // These globals outlive a test, so they are reset here; otherwise a previous test's
        // connection, hints, login and presets would carry over.
        remote::clientDataConnection().reset();
        remote::hintTable().clear();
        loginState() = LoginState{};
        loginPresets() = LoginPresets{};
        resetTermination();
        // Program termination only records the code here, so a test can check exitCode, which
        // stays -1 while termination is never requested.
        setTerminateHook([this](int code) { exitCode = code; });
        auto keyring = std::make_unique<MemoryKeyring>();
        // The raw pointer lets tests look at the stored passwords, while ownership passes to
        // setPasswordKeyring.
        memoryKeyring = keyring.get();
        setPasswordKeyring(std::move(keyring));
        // The observer first normalises line breaks: removing every \r and then turning each \n
        // into \r\n makes both "a\nb" and "a\r\nb" end up as "a\r\nb".
        setMessageDialogObserver([this](TfrmMessageDialog *dialog) {
            // The memo shows line breaks as "\n"; messages are compared as composed ("\r\n").
            QString text = dialog->titleMemo()->toPlainText();
            text.remove(u'\r');
            text.replace(u'\n', QStringLiteral("\r\n"));
            messages.append(text);
            QPointer<TfrmMessageDialog> guard(dialog);
            // The answer is clicked on a later turn of the event loop, after the dialog is shown;
            // using the dialog as the timer's context and checking the QPointer skip the click if
            // the dialog is already gone.
            QTimer::singleShot(0, dialog, [guard, this] {
                if (!guard)
                    return;
                // Cancel is pressed only when the test asks for it and the dialog shows a cancel
                // button; in every other case OK is pressed.
                if (answerCancel && guard->cancelButton()->isVisible())
                    guard->cancelButton()->click();
                else
                    guard->okButton()->click();
            });
        });
        // Start-up runs after the hooks are installed, so any dialog it raises is recorded and
        // answered and the in-memory keyring is used.
        ASSERT_TRUE(PrepareStartUp(true));
        registerStandInWindowClasses();
    }

    void TearDown() override
    {
        // Watchers stop first, so no polling timer fires into windows that are about to be
        // deleted.
        for (auto &t : watchers)
            t->stop();
        watchers.clear();
        // main is a QPointer, so a main window deleted during the test is null here and is not
        // deleted twice.
        if (main) {
            main->close();
            delete main.data();
        }
        for (TfrmBase *form : ModuleWindows())
            delete form;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        // Closing is handled before the observer and terminate hook are removed, so a dialog
        // raised while windows close is still answered.
        QApplication::processEvents();
        setMessageDialogObserver({});
        setTerminateHook({});
        loginPresets() = LoginPresets{};
        setPasswordKeyring(nullptr);
    }

    // Runs `action` once on the first visible top-level window named `name`.
    void whenShown(const QString &name, std::function<void(QWidget *)> action)
    {
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [name, action, t = timer.get()] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name && w->isVisible()) {
                    t->stop();
                    QPointer<QWidget> guard(w);
                    QTimer::singleShot(0, w, [guard, action] {
                        if (guard)
                            action(guard);
                    });
                    return;
                }
            }
        });
        timer->start();
        watchers.append(timer);
    }

    // Searches the whole child tree by object name; the result is null when no child has that name
    // or the type does not match.
    template<typename T> static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

    QString config(const QString &section, const QString &key) const
    {
        // Reads from the configuration file of the current temporary local folder, so it only sees
        // what the present test wrote.
        return ReadIniText(LocalFolders::instance().configIni(), section, key);
    }

    // A new main window whose start step the test runs itself.
    TfrmMain *newMainWindow()
    {
        // Only shows the window: with a start delay of 0 nothing starts by itself, so the caller
        // decides when StartStep runs.
        main = new TfrmMain;
        main->setStartDelay(0);
        main->show();
        return main;
    }

    // Logs in without dialogs input (the login windows press OK by themselves).
    bool unattendedLogin(const QString &employee, const QString &employeePassword = QString())
    {
        // Fills every login field in advance with the local demo server, its port and the demo
        // account set, so each login window can confirm itself; the result is StartStep's own
        // success flag.
        loginPresets().serverAddress = QStringLiteral("127.0.0.1");
        loginPresets().portNo = port;
        loginPresets().accountSet = QStringLiteral("demo");
        loginPresets().accountSetPassword = QStringLiteral("123");
        loginPresets().employee = employee;
        loginPresets().employeePassword = employeePassword;
        return newMainWindow()->StartStep();
    }

    int port = 0;
    TempDir local;
    // Every recorded dialog text, in order, with line breaks as \r\n.
    QStringList messages;
    bool answerCancel = false;
    // Stays -1 unless the terminate hook was called.
    int exitCode = -1;
    MemoryKeyring *memoryKeyring = nullptr;
    QPointer<TfrmMain> main;
    // Keeps the whenShown timers alive until TearDown stops and releases them.
    QList<std::shared_ptr<QTimer>> watchers;
};

}
