#pragma once

#include "client/windows/base/ModuleLookup.h"
#include "core/data/DataSet.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QEventLoop;
class QTabWidget;

namespace tessaro {

// The base of every module window. A module window is a plain widget that lives in one of three
// hosts: a page of the main window's tab control, a free top-level window, or a modal window
// (a top-level dialog with its own event loop that ends when the window hides). Closing hides
// the window; it stays in the window list (WindowList.h) until it is destroyed.
//
// Life cycle: the first show runs InitForm (once per window) and InitComponent; every show
// schedules AfterFormShow 64 ms later, so it runs after the window is painted. The window's
// name (object name) is its module code, or code + "_N" for a further window of the same code.
class TfrmBase : public QWidget
{
    Q_OBJECT
public:
    enum class Host { None, Tab, Free, Modal };

    explicit TfrmBase(QWidget *parent = nullptr);
    ~TfrmBase() override;

    // ---- fields
    // Key value handed to the window by its opener.
    QString KeyFieldValue() const { return strBasePrivateKeyFieldValue; }
    void setKeyFieldValue(const QString &value) { strBasePrivateKeyFieldValue = value; }
    // A fixed condition list windows add to every search of this window.
    QString FixedSQLCondition() const { return strPrivateFixedSQLCondition; }
    void setFixedSQLCondition(const QString &condition) { strPrivateFixedSQLCondition = condition; }

    QDateTime FormCreatedTime;
    // This employee's operation rights for this module: columns "OperationCode" (text) and
    // "EnabledFlag" (Boolean), one row per operation.
    DataSet EmployeeModuleOperationRightSet;
    bool DBEditAutoSetFocus = false;
    bool FormIsInitialized = false;
    bool ComponentIsInitialized = false;
    bool FormIsShowed = false;
    bool IsPrintSmallPaper = false;
    QHash<QString, QString> FieldNameValueList;
    // The module this window shows; empty until InitForm found it.
    std::optional<ModuleInfo> MP;
    QCheckBox *ckbHideEmptyInput = nullptr;

    // The name under which the window's main-window tab was opened; cleared when it closes.
    QString helpKeyword() const { return m_helpKeyword; }
    void setHelpKeyword(const QString &keyword) { m_helpKeyword = keyword; }

    // Hot-key label counters of this window (HotKeys.h).
    int FunctionKeyCounter = 0;
    int CtrlKeyCounter = 0;
    int AltKeyCounter = 0;

    // ---- virtual operations
    virtual void InitComponent();
    // Writes the module's default template workbook; false when nothing was written.
    virtual bool CreateDefaultTemplate(const QString &path);
    // Lays out the window's panels; called on every resize.
    virtual void RearrangeControls();
    // One-time initialisation: module record, icons, operation rights, translation.
    virtual void InitForm();
    // Runs once, deferred, after each show.
    virtual void AfterFormShow();
    // A key value handed over by ShowExistingModuleForm (not modal). The base stores it;
    // list and document windows locate or open the record.
    virtual void ReceiveKeyFieldValue(const QString &value);
    // Run when an existing window is shown again (the map window refreshes itself).
    virtual void ShowNotification();
    // Lays out a search panel after inputs were shown or hidden (the control generator's
    // arrangement); does nothing in the base.
    virtual void RearrangeSearchPanel(QWidget *panel);

    void InitOperationRight();
    bool GetOperationRight(const QString &operationCode) const;

    // ---- components in creation order (what the key handler walks)
    void addComponent(QWidget *widget);
    // Registered components that still exist, in the order they were added, followed by the
    // other descendant widgets.
    QList<QWidget *> components() const;

    // ---- hosts
    Host host() const { return m_host; }
    // Adds the window as a page of `tabs` (when it is not one yet) and makes it current.
    void showInTab(QTabWidget *tabs);
    // The tab control holding the window; null when it is not a tab page.
    QTabWidget *tabWidget() const;
    // Shows the window as a free top-level window and activates it.
    void showFree();
    // Shows the window modally and returns when it hides; the result is modalResult().
    int showModal();
    bool isShownModal() const { return m_modalLoop != nullptr; }
    int modalResult() const { return m_modalResult; }
    // Sets the result and, for a modal window, closes it.
    void setModalResult(int result);

signals:
    void formClosed(tessaro::TfrmBase *form);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void detachFromTabs();

    QString strBasePrivateKeyFieldValue;
    QString strPrivateFixedSQLCondition;
    QString m_helpKeyword;
    QList<QPointer<QWidget>> m_components;
    Host m_host = Host::None;
    QEventLoop *m_modalLoop = nullptr;
    int m_modalResult = 0;
};

// How the main window closes the tab opened under a keyword. Installed by the main window; until
// then a window that is a page of a tab control removes its own page.
using CloseTabSheetHook = std::function<void(const QString &keyword, TfrmBase *form)>;
void setCloseMainFormTagSheetHook(CloseTabSheetHook hook);
void CloseMainFormTagSheet(const QString &keyword, TfrmBase *form);

}
