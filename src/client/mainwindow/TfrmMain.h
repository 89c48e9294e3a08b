#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QTimer;

namespace tessaro {

class ServerClock;
class TClickLabel;
class TGradientPanel;
class TfrmBase;
class TfrmBaseMap;
class TMapShape;

// The program's only main window: before the login just the background picture; afterwards the
// title panel (login facts, the menu of maps with their badges) over the tab workspace, where
// every module window opens as a tab. It runs the one-second server clock, reopens the tabs of
// the last run and asks about unsaved documents before it closes.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // ---- designed content
    TGradientPanel *RzPanelBackground = nullptr;
    QLabel *BackgroundPicture = nullptr;
    QWidget *pnlTab = nullptr;
    QTabWidget *RzPageControlNavigator = nullptr;
    QTimer *tmr1sForServerDateTime = nullptr;
    // ---- built after the login
    QWidget *pnlTitle = nullptr;
    QWidget *pnlMenu = nullptr;
    int pControlCountInGroup = 0;
    QList<QWidget *> MenuControlList;
    QList<QWidget *> ControlListAtTitleRight;
    TMapShape *Shape_MyPendingAuditProcedureOrder_Count = nullptr;
    QLabel *Label_MyPendingAuditProcedureOrder_Count = nullptr;

    // ---- start and build
    // Runs the start step once, `delayMs` after the window is first shown (0: never by itself).
    void setStartDelay(int delayMs) { m_startDelay = delayMs; }
    // The start step: login, window, system map, tabs of the last run, start hint. False when
    // the login failed (the program is ending).
    bool StartStep();
    bool isLoggedIn() const { return m_loggedIn; }
    void InitForm();

    // ---- tabs
    bool LoadTabForm(const QString &formName, const QString &keyFieldValue, TfrmBase *&form);
    bool CreateTab(const QString &formName, const QString &keyFieldValue, TfrmBase *&form);
    void CloseMainFormTagSheet(const QString &formName);
    static bool IsAllowClose(const QString &formName);
    // The help keywords (window names) of the tabs, in tab order.
    QStringList tabNames() const;
    int tabIndexOf(const QString &formName) const;
    // Closes, from the last tab to the first, every tab but the active one that may be closed.
    void CloseOtherTabs();
    // Module numbers of the tabs, comma-separated, written to "LastVisibleModuleNoList".
    void SaveOpenTabs() const;
    void ReopenLastTabs();

    // ---- the rest
    bool ApplicationCheckUnsavedData();
    void Refresh_PendingAuditProcedureOrder_Count(int intMessageCount);
    // One tick of the one-second clock.
    void ClockTick();
    // Opens the system map as a free window and places it over the tab area.
    TfrmBaseMap *OpenSystemMap();
    // Opens a top map as the menu does, floating under its menu control.
    TfrmBase *OpenMenuMap(const QString &mapModuleCode);
    // Lays out the menu, the tab area and the title icons.
    void ResizeRules();

    // What the approval badge opens (the pending-approval window, installed by its part).
    static void setPendingApprovalOpener(std::function<void()> opener);

signals:
    void started(bool loggedIn);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where a press on the title panel started a possible drag; (-1, -1) when none.
    QPoint m_titleDragFrom{-1, -1};
    void CreateTitlePanel();
    void CreateMenuButtons();
    void tabCloseRequested(int index);
    void tabChanged(int index);
    void showTabMenu(const QPoint &pos);
    void updateCloseButtons();
    void ShowStartHint();

    std::unique_ptr<ServerClock> m_clock;
    int m_startDelay = 500;
    bool m_startScheduled = false;
    bool m_loggedIn = false;
    bool m_shutDown = false;
};

// The main window of the process (null when none).
TfrmMain *MainForm();

}
