#pragma once

#include "WindowKeys.h"

#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/ModuleRights.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro::test {

// A key press and release as the keyboard delivers them (the release resets the key handler's
// repeat guard).
inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void clickAt(QWidget *target, const QPoint &pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(pos);
    const QPointF global(target->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

// Runs the event loop until the predicate holds or the time is up; the predicate's last answer.
inline bool waitFor(const std::function<bool()> &predicate, int milliseconds = 3000)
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

// Runs `action` once, as soon as `window` shows (for windows that run their own event loop).
inline void whenVisible(QWidget *window, std::function<void()> action)
{
    auto *timer = new QTimer(window);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, window, [timer, window, action] {
        if (!window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Waits until the window is the active one (focus goes to active windows only).
inline bool activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return waitFor([window] { return window->isActiveWindow(); });
}

// A few modules for the factory and the rights.
inline QList<ModuleInfo> sampleModules()
{
    return {
        {10001, QStringLiteral("frmGoods"), QStringLiteral("商品"), QStringLiteral("BaseData"), 0, true},
        {10002, QStringLiteral("frmSupplier"), QStringLiteral("供应商"), QStringLiteral("BaseData"), 64, true},
        {11001, QStringLiteral("frmPurchaseOrder"), QStringLiteral("采购订单"), QStringLiteral("Order"), 8, false},
        {12001, QStringLiteral("frmSalesReport"), QStringLiteral("销售报表"), QStringLiteral("Report"), 32, false},
        {1001, QStringLiteral("frmMapSystemNavigation"), QStringLiteral("系统导航"), QStringLiteral("Map"), 96, false},
        {13001, QStringLiteral("frmMrpOperation"), QStringLiteral("物料需求"), QStringLiteral("Other"), 40, false},
        {13002, QStringLiteral("frmStrange"), QStringLiteral("怪模块"), QStringLiteral("Unknown"), -1, false},
    };
}

inline void installSampleModules()
{
    ModuleLookup lookup;
    lookup.byCode = [](const QString &code) -> std::optional<ModuleInfo> {
        for (const ModuleInfo &m : sampleModules()) {
            if (m.ModuleCode == code)
                return m;
        }
        return std::nullopt;
    };
    lookup.byNo = [](int no) -> std::optional<ModuleInfo> {
        for (const ModuleInfo &m : sampleModules()) {
            if (m.ModuleNo == no)
                return m;
        }
        return std::nullopt;
    };
    setModuleLookup(lookup);
}

// Common set-up of the window tests: sample modules, a temporary local data folder, a logged-in
// ordinary employee, no rights, no dialog observer. Everything is put back afterwards.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        installSampleModules();
        LocalFolders::setInstanceBaseFolder(m_temp.path());
        LocalFolders::instance().createRecentLogFolders();
        m_savedLogin = loginState();
        loginState().EmployeeNo = 7;
        loginState().EmployeeSystemFlag = false;
        loginState().DeveloperMode = false;
        setRightSources({});
        setMessageDialogObserver({});
    }

    void TearDown() override
    {
        setMessageDialogObserver({});
        setRightSources({});
        setModuleLookup({});
        loginState() = m_savedLogin;
        // Close whatever a failed test left open.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        QApplication::processEvents();
    }

    // Answers every message dialog that shows with `answer`, recording its texts.
    void answerDialogs(std::function<void(TfrmMessageDialog *)> answer)
    {
        setMessageDialogObserver([this, answer](TfrmMessageDialog *dialog) {
            shownMessages.append(dialog->titleMemo()->toPlainText());
            answer(dialog);
        });
    }

    QStringList shownMessages;
    TempDir m_temp;
    LoginState m_savedLogin;
};

}
