/*
 * A modal dialog with one button per recent module. Clicking a button stores its index in m_chosen
 * and accepts the dialog. choose returns that index after exec, or -1 when the dialog closes any
 * other way. Focus starts on the second button, and releasing Ctrl clicks whichever button has
 * focus.
 */
#include "client/windows/base/RecentModulesChooser.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

TfrmRecentModules::TfrmRecentModules(const QList<ModuleInfo> &modules, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(TranslateText("最近使用的模块"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    const int count = int(modules.size());
    // Buttons shrink as the list grows: two modules or fewer get 80 pixels, 5 modules get 80 - 3*6
    // = 62, and 10 or more get the floor of 36.
    const int height = count <= 2 ? 80 : std::max(36, 80 - (count - 2) * 6);
    for (int i = 0; i < count; ++i) {
        const ModuleInfo &module = modules.at(i);
        auto *button = new QPushButton(TranslateText(module.ModuleName), this);
        button->setIcon(TfrmBaseImage::instance().icon(module.ImageIndex));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(320, height);
        button->setAutoDefault(false);
        QFont f = button->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        button->setFont(f);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_chosen = i;
            accept();
        });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    setKeyPreview(this, true);
}

int TfrmRecentModules::choose(QWidget *parent, const QList<ModuleInfo> &modules)
{
    if (modules.isEmpty())
        return -1;
    TfrmRecentModules chooser(modules, parent);
    chooser.exec();
    return chooser.chosenIndex();
}

void TfrmRecentModules::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With a single module the first button is focused instead of the second.
    if (!m_buttons.isEmpty())
        m_buttons.at(m_buttons.size() > 1 ? 1 : 0)->setFocus();
}

void TfrmRecentModules::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing Ctrl, the key held for Ctrl+Tab, picks the focused button. Every other key release
    // goes on to QDialog.
    if (event->key() == Qt::Key_Control) {
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons.at(i)->hasFocus()) {
                m_buttons.at(i)->click();
                return;
            }
        }
    }
    QDialog::keyReleaseEvent(event);
}

}
