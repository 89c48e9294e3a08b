/*
 * Opens module windows: a module code is resolved to a window class, checked against the
 * employee's rights, created through the form registry, and then shown as a free window, modally,
 * or through an installed tab opener. CreateModuleForm only builds and names a window. The
 * OpenModuleForm overloads send map modules to OpenModuleFormFree and all other modules to
 * LoadTabForm, which hands the whole call to the hook set by setLoadTabFormHook when one is
 * installed. ShowExistingModuleForm is the shared showing step: it reuses a window found by name,
 * moves its module to the front of the recent list and passes on a key value.
 */
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/ModuleWindowClass.h"

#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/ModuleRights.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/RecentModulesChooser.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/LoginState.h"

#include <QPointer>

#include <exception>

namespace tessaro {

namespace {

// The hook is a function-local static, so it stays empty, and tests false, until
// setLoadTabFormHook fills it.
LoadTabFormHook &loadTabHook()
{
    static LoadTabFormHook hook;
    return hook;
}

// Falls back to CR LF when the login state has no line break, so a message's header and its reason
// are always on separate lines.
QString lineBreak()
{
    const QString &br = loginState().LineBreak;
    return br.isEmpty() ? QStringLiteral("\r\n") : br;
}

void reportCreateError(const QString &moduleCode, const QString &reason)
{
    ShowErrorMessage(QStringLiteral("CreateModuleForm(") + moduleCode + u')' + lineBreak() + reason);
}

// Shows a window in the host it has (a tab stays a tab), or as a free window.
void showInItsHost(TfrmBase *form)
{
    // A tab needs both a tab widget and the Tab host. A tab form whose tab widget is gone is shown
    // as a free window instead.
    if (QTabWidget *tabs = form->tabWidget(); tabs && form->host() == TfrmBase::Host::Tab)
        form->showInTab(tabs);
    else
        form->showFree();
}

}

bool CreateModuleForm(TfrmBase *&form, const QString &moduleCode)
{
    // The form is cleared first, so every false return leaves it null.
    form = nullptr;
    if (moduleCode.isEmpty())
        return false;
    try {
        const QString name = UniqueFormName(moduleCode);
        // The same rule decides which maps show the item enabled (ModuleWindowClass.h).
        const QString className = ModuleWindowClassName(moduleCode);
        if (className.isEmpty())
            return false;
        if (!IsFormClassRegistered(className)) {
            // A kind of window this version does not offer yet: tell the user in the interface
            // language; the class name is for developers only.
            const std::optional<ModuleInfo> module = FindModuleByCode(moduleCode);
            const QString title = module ? TranslateText(module->ModuleName) : moduleCode;
            ShowHintMessage(QStringLiteral("【") + title + QStringLiteral("】") + lineBreak()
                                + TranslateText("此功能在本版本中尚未提供。"),
                            loginState().DeveloperMode ? className : QString());
            return false;
        }
        TfrmBase *created = CreateRegisteredForm(className);
        if (!created) {
            reportCreateError(moduleCode, TranslateText("窗口创建失败。"));
            return false;
        }
        // The module is looked up again for its icon. An index below zero leaves the window's icon
        // as it is.
        if (const std::optional<ModuleInfo> module = FindModuleByCode(moduleCode); module && module->ImageIndex >= 0)
            created->setWindowIcon(TfrmBaseImage::instance().icon(module->ImageIndex));
        created->setObjectName(name);
        form = created;
        return true;
    } catch (const std::exception &e) {
        reportCreateError(moduleCode, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportCreateError(moduleCode, TranslateText("窗口创建失败。"));
    }
    return false;
}

bool CheckModuleAccess(const QString &moduleCode)
{
    const std::optional<ModuleInfo> module = FindModuleByCode(moduleCode);
    if (!module || !module->RightControlEnabled)
        return true;
    const LoginState &login = loginState();
    if (login.EmployeeSystemFlag)
        return true;
    const RightSources &sources = rightSources();
    if (sources.moduleEnabled && sources.moduleEnabled(login.EmployeeNo, module->ModuleNo))
        return true;
    ShowTimedInfo(TranslateText("模块") + QStringLiteral("【") + TranslateText(module->ModuleName)
                  + QStringLiteral("】:") + lineBreak() + TranslateText("对不起，您没有该模块的访问权限。"));
    return false;
}

bool ShowExistingModuleForm(const QString &name, const QString &keyValue, bool modal, TfrmBase *&form)
{
    form = FindFormByName(name);
    if (!form)
        return false;
    // Showing can run the event loop, and the window may be destroyed meanwhile. A null guard then
    // ends the call with true and a null form.
    QPointer<TfrmBase> guard(form);
    form->setHelpKeyword(name);
    if (modal) {
        form->showModal();
    } else {
        showInItsHost(form);
        form->ShowNotification();
    }
    if (!guard) {
        form = nullptr;
        return true;
    }
    // The module info held by the window (MP) is used first. Otherwise the name is cut back to its
    // module code, e.g. "frmGoods_2" -> "frmGoods".
    const std::optional<ModuleInfo> module = form->MP ? form->MP : FindModuleByCode(ModuleCodeOfFormName(name));
    if (module)
        MoveToFrontOfRecentModuleList(module->ModuleNo);
    if (!keyValue.isEmpty() && !modal)
        form->ReceiveKeyFieldValue(keyValue);
    return true;
}

bool OpenModuleFormFree(const QString &moduleCode, TfrmBase *&form)
{
    // A new window is renamed to the bare module code, replacing its unique name, so the next call
    // finds it by that name and reuses it.
    if (FindFormByName(moduleCode))
        return ShowExistingModuleForm(moduleCode, QString(), false, form);
    if (!CreateModuleForm(form, moduleCode))
        return false;
    form->setObjectName(moduleCode);
    form->showFree();
    return true;
}

bool OpenModuleFormModal(const QString &moduleCode, bool checkAccess)
{
    if (checkAccess && !CheckModuleAccess(moduleCode))
        return false;
    TfrmBase *form = nullptr;
    // When the factory gives false, the class "T" + code is created directly from the registry and
    // given a unique name.
    if (!CreateModuleForm(form, moduleCode)) {
        form = CreateRegisteredForm(QStringLiteral("T") + moduleCode);
        if (!form)
            return false;
        form->setObjectName(UniqueFormName(moduleCode));
    }
    QPointer<TfrmBase> guard(form);
    form->hide();
    form->showModal();
    // The guard is null if the window was destroyed during the modal run, and deleting null does
    // nothing.
    delete guard.data();
    return true;
}

bool OpenModuleForm(const ModuleInfo &module, const QString &keyValue, TfrmBase *&form)
{
    form = nullptr;
    // Only the type code "Map" opens as a free window, and that path ignores the key value.
    if (module.ModuleTypeCode == QLatin1String("Map"))
        return OpenModuleFormFree(module.ModuleCode, form);
    return LoadTabForm(module.ModuleCode, keyValue, form);
}

bool OpenModuleForm(int moduleNo, const QString &keyValue, TfrmBase *&form)
{
    form = nullptr;
    const std::optional<ModuleInfo> module = FindModuleByNo(moduleNo);
    return module ? OpenModuleForm(*module, keyValue, form) : false;
}

bool OpenModuleForm(const QString &moduleCode, const QString &keyValue, TfrmBase *&form)
{
    form = nullptr;
    if (const std::optional<ModuleInfo> module = FindModuleByCode(moduleCode))
        return OpenModuleForm(*module, keyValue, form);
    return LoadTabForm(moduleCode, keyValue, form);
}

void setLoadTabFormHook(LoadTabFormHook hook)
{
    loadTabHook() = std::move(hook);
}

bool LoadTabForm(const QString &formName, const QString &keyValue, TfrmBase *&form)
{
    form = nullptr;
    // An installed hook takes the whole call, access check included; the fallback below runs only
    // when no hook is installed.
    if (loadTabHook())
        return loadTabHook()(formName, keyValue, form);
    // No main window yet: open as a free window.
    if (!CheckModuleAccess(formName))
        return false;
    if (FindFormByName(formName))
        return ShowExistingModuleForm(formName, keyValue, false, form);
    if (!CreateModuleForm(form, formName))
        return false;
    // The rename lets ShowExistingModuleForm find the new window by this exact name, show it,
    // record it as recent and hand it the key value.
    form->setObjectName(formName);
    return ShowExistingModuleForm(formName, keyValue, false, form);
}

void ShowRecentModulesChooser(QWidget *form)
{
    const QList<int> recent = LoadRecentModuleList();
    QList<ModuleInfo> modules;
    for (int moduleNo : recent) {
        if (const std::optional<ModuleInfo> module = FindModuleByNo(moduleNo))
            modules.append(*module);
    }
    if (modules.isEmpty())
        return;
    const int chosen = TfrmRecentModules::choose(form, modules);
    if (chosen < 0)
        return;
    TfrmBase *opened = nullptr;
    OpenModuleForm(modules.at(chosen), QString(), opened);
}

}
