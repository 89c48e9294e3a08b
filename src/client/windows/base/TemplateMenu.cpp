/*
 * Handles the printing and exporting spreadsheet templates of a module window. The path comes from
 * the window's module code, the login's colour and size switches, and the printing or exporting
 * folder. The design, reset and open-path actions first build that path. When needed they create
 * the file, trying the window's CreateDefaultTemplate and then the installed default writer, and
 * they finally open the file or its folder through OpenUrl. CreateTemplateMenu wires these three
 * actions to a tool button's drop-down or a push button's context menu. The writer and the URL
 * opener are function-local statics that setters replace.
 */
#include "client/windows/base/TemplateMenu.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "office/TemplateName.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace tessaro {

namespace {

// Stays empty until setUrlOpener is called; OpenUrl then falls back to the desktop services.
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
    // The module info held by the window comes first; otherwise the object name is cut back to its
    // module code.
    return form->MP ? form->MP->ModuleCode : ModuleCodeOfFormName(form->objectName());
}

void showFailure(const QString &path)
{
    ShowErrorMessage(TranslateText("操作失败。") + lineBreak() + TranslateText("可能该文件正在使用中。") + lineBreak()
                     + TranslateText("文件") + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

DefaultTemplateWriter &writerStorage()
{
    static DefaultTemplateWriter writer;
    return writer;
}

bool writeTemplate(TfrmBase *form, TemplateKind kind, const QString &path)
{
    // The folder is created first so that either writer can save into it. A writer's true counts
    // only if the file exists afterwards.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (form->CreateDefaultTemplate(path) && QFileInfo::exists(path))
        return true;
    // The installed writer is used only when the window itself produced no file.
    return writerStorage() && writerStorage()(form, kind, path) && QFileInfo::exists(path);
}

// The template path of the window's module; a module code that cannot be a file name is
// reported and gives "".
QString checkedTemplatePath(TfrmBase *form, TemplateKind kind)
{
    const QString code = moduleCodeOf(form);
    const QString path = TemplateFileName(code, kind);
    if (path.isEmpty())
        ShowErrorMessage(TranslateText("操作失败。") + lineBreak() + TranslateText("模块代码不能用作文件名。")
                         + QStringLiteral("【") + code + QStringLiteral("】"));
    return path;
}

}

namespace {

QString colourSizeSuffix(bool colorEnabled, bool sizeEnabled)
{
    QStringList words;
    if (colorEnabled)
        words << QStringLiteral("Color");
    if (sizeEnabled)
        words << QStringLiteral("Size");
    // Both switches give "(Color-Size)", size alone gives "(Size)", and neither gives an empty
    // suffix.
    return words.isEmpty() ? QString() : u'(' + words.join(u'-') + u')';
}

QString withoutFrm(const QString &moduleCode)
{
    // Only a lowercase "frm" prefix is cut: "frmGoods" -> "Goods".
    return moduleCode.startsWith(QLatin1String("frm")) ? moduleCode.mid(3) : moduleCode;
}

}

QString TemplateBaseName(const QString &moduleCode, bool colorEnabled, bool sizeEnabled)
{
    // For example, "frmGoods" with colour only gives "Goods(Color).xlsx".
    return withoutFrm(moduleCode) + colourSizeSuffix(colorEnabled, sizeEnabled) + QStringLiteral(".xlsx");
}

QString TemplateFileName(const QString &moduleCode, TemplateKind kind)
{
    const LoginState &login = loginState();
    const LocalFolders &folders = LocalFolders::instance();
    const QString folder =
        kind == TemplateKind::Printing ? folders.printingTemplateFolder() : folders.exportingTemplateFolder();
    // The code comes from system data or a user-defined module: only a plain name inside the
    // folder is a template.
    return office::templatePath(folder, withoutFrm(moduleCode), colourSizeSuffix(login.GoodsColorEnabled, login.GoodsSizeEnabled))
        .value_or(QString());
}

void setDefaultTemplateWriter(DefaultTemplateWriter writer)
{
    writerStorage() = std::move(writer);
}

bool DesignTemplate(TfrmBase *form, TemplateKind kind)
{
    const QString path = checkedTemplatePath(form, kind);
    if (path.isEmpty())
        return false;
    // An existing template is opened as it is; only a missing one is written first.
    if (!QFileInfo::exists(path) && !writeTemplate(form, kind, path)) {
        showFailure(path);
        return false;
    }
    return OpenUrl(QUrl::fromLocalFile(path));
}

bool ResetTemplate(TfrmBase *form, TemplateKind kind)
{
    const QString path = checkedTemplatePath(form, kind);
    if (path.isEmpty())
        return false;
    // Reset writes the default whether or not the file already exists, so an edited template is
    // replaced.
    if (!writeTemplate(form, kind, path)) {
        showFailure(path);
        return false;
    }
    return true;
}

bool OpenTemplatePath(TfrmBase *form, TemplateKind kind)
{
    const QString path = checkedTemplatePath(form, kind);
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path) && !writeTemplate(form, kind, path)) {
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
    // The window is the context of these connections, so they end when the window is destroyed.
    QObject::connect(design, &QAction::triggered, form, [form, kind] { DesignTemplate(form, kind); });
    QObject::connect(reset, &QAction::triggered, form, [form, kind] { ResetTemplate(form, kind); });
    QObject::connect(open, &QAction::triggered, form, [form, kind] { OpenTemplatePath(form, kind); });
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        tool->setMenu(menu);
        // MenuButtonPopup keeps the main click for the button's own action and opens the menu from
        // the arrow.
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        // A push button keeps its click; the menu comes with the right mouse button.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is a child of the button and the context of this connection, so the popup goes
        // away together with the button.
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
