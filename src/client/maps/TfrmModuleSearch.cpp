/*
 * A modal picker for business modules: the constructor lists every registered module whose number
 * is above 9999, whose visible flag is set and whose type number is at most 10, and keeps each
 * one's module number on its list item. Typing drives filter(), which hides the items that do not
 * match and makes the first visible one current. Enter, or activating an item, accepts the dialog.
 * choose() runs it and reads the answer through chosenModuleNo().
 */
#include "client/maps/TfrmModuleSearch.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace tessaro {

TfrmModuleSearch::TfrmModuleSearch(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModuleSearch"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(TranslateText("搜索") + QStringLiteral("【") + TranslateText("模块") + QStringLiteral("】"));
    auto *layout = new QVBoxLayout(this);
    edtSearch = new QLineEdit(this);
    edtSearch->setPlaceholderText(TranslateText("模块"));
    lstModules = new QListWidget(this);
    layout->addWidget(edtSearch);
    layout->addWidget(lstModules);
    if (ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleClass *m : registry->modules()) {
            // Modules numbered 9999 or below, hidden modules and module types above 10 get no
            // item.
            if (m->ModuleNo <= 9999 || !m->VisibleFlag || m->ModuleTypeNo > 10)
                continue;
            auto *item = new QListWidgetItem(TfrmBaseImage::instance().icon(m->ImageIndex),
                                             TranslateText(m->ModuleName) + QStringLiteral("  ") + m->ModuleCode, lstModules);
            // The number rides on the item under Qt::UserRole, so chosenModuleNo() never has to
            // parse the shown text.
            item->setData(Qt::UserRole, m->ModuleNo);
        }
    }
    connect(edtSearch, &QLineEdit::textChanged, this, &TfrmModuleSearch::filter);
    // Enter accepts only while a visible item is current; with no match it does nothing.
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] {
        if (chosenModuleNo() > 0)
            accept();
    });
    connect(lstModules, &QListWidget::itemActivated, this, &QDialog::accept);
    resize(420, 480);
    InitDialogForm(this);
    // Empty text shows every item and makes the first one current before the dialog opens.
    filter(QString());
}

void TfrmModuleSearch::filter(const QString &text)
{
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < lstModules->count(); ++i) {
        QListWidgetItem *item = lstModules->item(i);
        // The translated name and the code share one item text, so typing part of either one
        // matches, in any letter case.
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // When nothing matches, first stays null and the current item is cleared, so chosenModuleNo()
    // gives 0.
    lstModules->setCurrentItem(first);
}

int TfrmModuleSearch::chosenModuleNo() const
{
    const QListWidgetItem *item = lstModules->currentItem();
    return item && !item->isHidden() ? item->data(Qt::UserRole).toInt() : 0;
}

int TfrmModuleSearch::choose(QWidget *parent)
{
    TfrmModuleSearch dialog(parent);
    // Cancel or closing gives 0, and so does an accept while no visible item is current.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenModuleNo() : 0;
}

}
