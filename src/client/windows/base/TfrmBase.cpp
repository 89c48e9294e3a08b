/*
 * Implements the module-window base. The constructor registers the window in the process window
 * list and installs the hot-key filter; the destructor unregisters it and ends any modal loop
 * still running. The first non-spontaneous show runs InitForm, which finds the module from the
 * object name, sets the title, loads operation rights and translates texts, and every such show
 * defers AfterFormShow. showInTab, showFree and showModal move the window between hosts and record
 * the current one in m_host. showModal runs a local event loop that hideEvent quits, and
 * setModalResult ends it by closing the window. closeEvent closes the keyword tab through a
 * replaceable hook, or removes the window's own tab page.
 */
#include "client/windows/base/TfrmBase.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/ModuleRights.h"
#include "client/windows/base/RunAfterDelay.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/app/LoginState.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QStackedWidget>
#include <QTabWidget>

namespace tessaro {

namespace {

// The hook is a function-local static, so it is built on first use. It stays empty until
// setCloseMainFormTagSheetHook installs one.
CloseTabSheetHook &closeTabHook()
{
    static CloseTabSheetHook hook;
    return hook;
}

}

void setCloseMainFormTagSheetHook(CloseTabSheetHook hook)
{
    closeTabHook() = std::move(hook);
}

void CloseMainFormTagSheet(const QString &keyword, TfrmBase *form)
{
    // When a hook is installed, it alone decides what happens. The fallback ignores the keyword
    // and only removes the form's own page; it does nothing for a null form or for one that is not
    // a tab page.
    if (closeTabHook()) {
        closeTabHook()(keyword, form);
        return;
    }
    if (QTabWidget *tabs = form ? form->tabWidget() : nullptr) {
        const int index = tabs->indexOf(form);
        if (index >= 0)
            tabs->removeTab(index);
    }
}

// The right set starts with OperationCode at column 0 and EnabledFlag at column 1.
// InitOperationRight and GetOperationRight address the columns by these indexes.
TfrmBase::TfrmBase(QWidget *parent)
    : QWidget(parent)
    , FormCreatedTime(QDateTime::currentDateTime())
    , EmployeeModuleOperationRightSet({FieldDef::make(QStringLiteral("OperationCode"), FieldKind::Text),
                                       FieldDef::make(QStringLiteral("EnabledFlag"), FieldKind::Bool)})
{
    setWindowTitle(TranslateText("基窗口"));
    resize(784, 562);
    // Registering here puts the window in the list before any show. The destructor's matching
    // removal keeps destroyed windows out of it.
    detail::registerModuleWindow(this);
    installHotKeyFilter();
}

TfrmBase::~TfrmBase()
{
    detail::unregisterModuleWindow(this);
    // Destroying a window while it is shown modally quits its loop. showModal then finds its
    // QPointer null and returns 0 without touching the freed object.
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TfrmBase::InitComponent()
{
    ComponentIsInitialized = true;
}

bool TfrmBase::CreateDefaultTemplate(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

void TfrmBase::RearrangeControls()
{
}

void TfrmBase::InitForm()
{
    // The object name is turned into a module code and looked up. When nothing matches, MP stays
    // empty, the constructor's title remains and no rights are loaded.
    MP = FindModuleByCode(ModuleCodeOfFormName(objectName()));
    if (MP) {
        const QString name = TranslateText(MP->ModuleName);
        setWindowTitle(name);
        setToolTip(name);
    }
    ApplyImageIndexes(this);
    InitOperationRight();
    TranslateWindowTexts(this);
    FormIsInitialized = true;
}

void TfrmBase::AfterFormShow()
{
}

void TfrmBase::ReceiveKeyFieldValue(const QString &value)
{
    strBasePrivateKeyFieldValue = value;
}

void TfrmBase::ShowNotification()
{
}

void TfrmBase::RearrangeSearchPanel(QWidget *panel)
{
    Q_UNUSED(panel);
}

void TfrmBase::InitOperationRight()
{
    // Clearing first makes a repeated call replace the rights instead of appending them. With no
    // module or no rights source the set stays empty, so GetOperationRight refuses everything to a
    // non-system employee.
    EmployeeModuleOperationRightSet.clearRows();
    if (!MP || !rightSources().operationRights)
        return;
    const QList<OperationRight> rights = rightSources().operationRights(loginState().EmployeeNo, MP->ModuleNo);
    for (const OperationRight &right : rights) {
        const int row = EmployeeModuleOperationRightSet.appendRow();
        EmployeeModuleOperationRightSet.setText(row, 0, right.OperationCode);
        EmployeeModuleOperationRightSet.setBool(row, 1, right.EnabledFlag);
    }
}

bool TfrmBase::GetOperationRight(const QString &operationCode) const
{
    // A system employee has every right without the set being consulted. For anyone else, an
    // operation that is missing, or whose EnabledFlag is null, is refused; for example, the row
    // ("Delete", null) gives false.
    if (loginState().EmployeeSystemFlag)
        return true;
    const int row = EmployeeModuleOperationRightSet.locate({0}, {operationCode});
    if (row < 0)
        return false;
    return !EmployeeModuleOperationRightSet.isNull(row, 1) && EmployeeModuleOperationRightSet.boolValue(row, 1);
}

void TfrmBase::addComponent(QWidget *widget)
{
    // Null and duplicate widgets are ignored, so each widget keeps the position of its first
    // registration.
    if (widget && !m_components.contains(widget))
        m_components.append(widget);
}

QList<QWidget *> TfrmBase::components() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &w : m_components) {
        // Registered widgets that were destroyed or that moved out of this window are skipped. The
        // other descendants follow in findChildren order, and none is listed twice.
        if (w && isAncestorOf(w))
            result.append(w);
    }
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (!result.contains(child))
            result.append(child);
    }
    return result;
}

QTabWidget *TfrmBase::tabWidget() const
{
    // A tab page sits in the tab control's stacked widget.
    QWidget *stack = parentWidget();
    // A window counts as a tab page only when its parent is a QStackedWidget whose own parent is a
    // QTabWidget. Any other container gives null.
    if (!qobject_cast<QStackedWidget *>(stack))
        return nullptr;
    return qobject_cast<QTabWidget *>(stack->parentWidget());
}

void TfrmBase::detachFromTabs()
{
    if (QTabWidget *tabs = tabWidget()) {
        const int index = tabs->indexOf(this);
        if (index >= 0)
            tabs->removeTab(index);
    }
}

void TfrmBase::showInTab(QTabWidget *tabs)
{
    if (!tabs)
        return;
    // A window that is already a page of this control is only made current again. Otherwise it
    // leaves any other tab control, a top-level window is hidden, and modality is dropped before
    // addTab reparents it.
    if (tabs->indexOf(this) < 0) {
        detachFromTabs();
        if (isWindow())
            hide();
        setWindowModality(Qt::NonModal);
        tabs->addTab(this, windowIcon(), windowTitle());
    }
    m_host = Host::Tab;
    tabs->setCurrentWidget(this);
    setVisible(true);
}

void TfrmBase::showFree()
{
    // A child widget or a tab page is taken out and made a parentless top-level window. A window
    // that is already top-level only gets new flags when it is not a plain window, for example a
    // dialog left behind by showModal.
    if (!isWindow() || m_host == Host::Tab) {
        detachFromTabs();
        setParent(nullptr, Qt::Window);
    } else if (!(windowFlags() & Qt::Window) || (windowFlags() & Qt::Dialog) == Qt::Dialog) {
        setWindowFlags(Qt::Window);
    }
    m_host = Host::Free;
    setWindowModality(Qt::NonModal);
    show();
    raise();
    activateWindow();
}

int TfrmBase::showModal()
{
    // A nested call while the loop runs returns the current result at once instead of starting a
    // second loop.
    if (m_modalLoop)
        return m_modalResult;
    detachFromTabs();
    if (isVisible())
        hide();
    // Qt::Dialog makes the window a parentless top-level dialog. ApplicationModal then blocks
    // every other window while the loop runs.
    setParent(nullptr, Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    m_host = Host::Modal;
    m_modalResult = 0;
    QEventLoop loop;
    m_modalLoop = &loop;
    // The QPointer tells whether the window was destroyed during the loop. In that case no member
    // may be touched after exec returns.
    QPointer<TfrmBase> self(this);
    show();
    activateWindow();
    // The loop runs only if show really made the window visible, because only a hide or the
    // destructor quits it. Otherwise the result set to 0 above is returned at once.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return 0;
    m_modalLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TfrmBase::setModalResult(int result)
{
    // Outside a modal loop only the value is stored. Inside one, close hides the window, hideEvent
    // quits the loop and showModal returns this value.
    m_modalResult = result;
    if (m_modalLoop)
        close();
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as the window system restoring a minimised window, skip
    // initialisation and the deferred AfterFormShow.
    if (event->spontaneous())
        return;
    if (!FormIsInitialized) {
        InitForm();
        // The flag is set again here because an override of InitForm might not call the base
        // version.
        FormIsInitialized = true;
        // Widgets created by InitForm inside the window that is showing already stay hidden in
        // Qt unless shown; show those that nobody hid on purpose, as a layout would.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (!w->isWindow() && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
        }
    }
    if (!ComponentIsInitialized)
        InitComponent();
    RunAfterDelay(64, this, [this] { AfterFormShow(); });
}

void TfrmBase::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide made by the program ends the modal loop. A spontaneous hide, such as minimising,
    // leaves showModal waiting.
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

void TfrmBase::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // If an override ignored the event, the window stays open, no tab is closed and formClosed is
    // not emitted.
    if (!event->isAccepted())
        return;
    if (!m_helpKeyword.isEmpty()) {
        // The keyword is copied and cleared before the hook runs, so a later close does not close
        // the keyword's tab a second time.
        const QString keyword = m_helpKeyword;
        m_helpKeyword.clear();
        CloseMainFormTagSheet(keyword, this);
    } else if (m_host == Host::Tab) {
        detachFromTabs();
    }
    emit formClosed(this);
}

void TfrmBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt may deliver a pending resize before the first show event. RearrangeControls can therefore
    // run before InitForm has run.
    RearrangeControls();
}

}
