#include "client/windows/base/TemplateMenu.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace tessaro {

namespace {

std::function<bool(const QUrl &)> &openerStorage()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

QString lineBreak()
{
    const QString &br = loginState().LineBreak;
    return br.isEmpty() ? QStringLiteral("\r\n") : br;
}

QString kindWord(TemplateKind kind)
{
    return TranslateText(kind == TemplateKind::Printing ? "打印模板" : "导出模板");
}

QString moduleCodeOf(const TfrmBase *form)
{
    return form->MP ? form->MP->ModuleCode : ModuleCodeOfFormName(form->objectName());
}

void showFailure(const QString &path)
{
    ShowErrorMessage(TranslateText("操作失败。") + lineBreak() + TranslateText("可能该文件正在使用中。") + lineBreak()
                     + TranslateText("文件") + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

bool writeTemplate(TfrmBase *form, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return form->CreateDefaultTemplate(path) && QFileInfo::exists(path);
}

}

QString TemplateBaseName(const QString &moduleCode, bool colorEnabled, bool sizeEnabled)
{
    QString name = moduleCode.startsWith(QLatin1String("frm")) ? moduleCode.mid(3) : moduleCode;
    QStringList words;
    if (colorEnabled)
        words << QStringLiteral("Color");
    if (sizeEnabled)
        words << QStringLiteral("Size");
    if (!words.isEmpty())
        name += u'(' + words.join(u'-') + u')';
    return name + QStringLiteral(".xlsx");
}

QString TemplateFileName(const QString &moduleCode, TemplateKind kind)
{
    const LoginState &login = loginState();
    const LocalFolders &folders = LocalFolders::instance();
    const QString folder =
        kind == TemplateKind::Printing ? folders.printingTemplateFolder() : folders.exportingTemplateFolder();
    return folder + TemplateBaseName(moduleCode, login.GoodsColorEnabled, login.GoodsSizeEnabled);
}

bool DesignTemplate(TfrmBase *form, TemplateKind kind)
{
    const QString path = TemplateFileName(moduleCodeOf(form), kind);
    if (!QFileInfo::exists(path) && !writeTemplate(form, path)) {
        showFailure(path);
        return false;
    }
    return OpenUrl(QUrl::fromLocalFile(path));
}

bool ResetTemplate(TfrmBase *form, TemplateKind kind)
{
    const QString path = TemplateFileName(moduleCodeOf(form), kind);
    if (!writeTemplate(form, path)) {
        showFailure(path);
        return false;
    }
    return true;
}

bool OpenTemplatePath(TfrmBase *form, TemplateKind kind)
{
    const QString path = TemplateFileName(moduleCodeOf(form), kind);
    if (!QFileInfo::exists(path) && !writeTemplate(form, path)) {
        showFailure(path);
        return false;
    }
    // The desktop opens the folder; selecting the file in it is up to the file manager.
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QMenu *CreateTemplateMenu(TfrmBase *form, QAbstractButton *button, TemplateKind kind)
{
    if (!form || !button)
        return nullptr;
    auto *menu = new QMenu(button);
    const QString word = kindWord(kind);
    TfrmBaseImage &images = TfrmBaseImage::instance();
    QAction *design = menu->addAction(images.icon(312), TranslateText("设计") + QStringLiteral("【") + word + QStringLiteral("】"));
    QAction *reset = menu->addAction(images.icon(20), TranslateText("重置") + QStringLiteral("【") + word + QStringLiteral("】"));
    QAction *open = menu->addAction(images.icon(72), TranslateText("打开") + QStringLiteral("【") + word + QStringLiteral("】")
                                                         + TranslateText("路径"));
    // Translated already.
    for (QAction *a : menu->actions())
        a->setProperty("tessaroTranslated", true);
    QObject::connect(design, &QAction::triggered, form, [form, kind] { DesignTemplate(form, kind); });
    QObject::connect(reset, &QAction::triggered, form, [form, kind] { ResetTemplate(form, kind); });
    QObject::connect(open, &QAction::triggered, form, [form, kind] { OpenTemplatePath(form, kind); });
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        tool->setMenu(menu);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        // A push button keeps its click; the menu comes with the right mouse button.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(button, &QWidget::customContextMenuRequested, menu,
                         [button, menu](const QPoint &pos) { menu->popup(button->mapToGlobal(pos)); });
    }
    return menu;
}

void setUrlOpener(std::function<bool(const QUrl &url)> opener)
{
    openerStorage() = std::move(opener);
}

bool OpenUrl(const QUrl &url)
{
    if (openerStorage())
        return openerStorage()(url);
    return QDesktopServices::openUrl(url);
}

}
