/*
 * Puts a trailing action inside a line edit as its button, showing image 4 of the shared
 * repository by default. Triggering it, by mouse or through clickButton, emits buttonClicked.
 */
#include "client/windows/base/ButtonEdit.h"

#include "client/windows/base/ImageRepository.h"

#include <QAction>

namespace tessaro {

TButtonEdit::TButtonEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_button(new QAction(this))
{
    m_button->setIcon(TfrmBaseImage::instance().icon(4));
    addAction(m_button, QLineEdit::TrailingPosition);
    connect(m_button, &QAction::triggered, this, &TButtonEdit::buttonClicked);
}

void TButtonEdit::setButtonIcon(const QIcon &icon)
{
    m_button->setIcon(icon);
}

void TButtonEdit::clickButton()
{
    // A disabled button emits nothing.
    if (m_button->isEnabled())
        m_button->trigger();
}

}
