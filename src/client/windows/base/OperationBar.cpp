/*
 * Builds the row of operation buttons on a module window. Each add call creates a child button,
 * and place sets its name, caption, image index, geometry and font, then moves the running left
 * edge m_left on by the button's width.
 */
#include "client/windows/base/OperationBar.h"

#include "client/windows/base/TfrmBase.h"

#include <QFont>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace tessaro {

OperationBar::OperationBar(TfrmBase *form)
    : QWidget(form)
    , m_form(form)
{
    setFixedHeight(BarHeight);
}

int OperationBar::standardButtonWidth(int screenWidth)
{
    // One tenth of the screen width, with a cap: 1920 gives 104 and 800 gives 80.
    return std::min(104, screenWidth / 10);
}

void OperationBar::place(QAbstractButton *button, const QString &name, const QString &caption, int image, int width)
{
    button->setObjectName(name);
    button->setText(caption);
    button->setProperty("ImageIndex", image);
    // y = 1 centres the 36-pixel button in the 38-pixel bar.
    button->setGeometry(m_left, 1, width, ButtonHeight);
    QFont font = button->font();
    font.setPointSize(9);
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    m_left += width;
    // A bar made without a window still places its buttons but registers none of them.
    if (m_form)
        m_form->addComponent(button);
}

QPushButton *OperationBar::addButton(const QString &name, const QString &caption, int image, int width)
{
    auto *button = new QPushButton(this);
    place(button, name, caption, image, width);
    return button;
}

QToolButton *OperationBar::addSplitButton(const QString &name, const QString &caption, int image, int width)
{
    auto *button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    place(button, name, caption, image, width);
    return button;
}

void OperationBar::applyRight(QAbstractButton *button, bool right, bool allowed)
{
    if (!button)
        return;
    button->setEnabled(right);
    // Without the right a button is both disabled and hidden. With the right but not allowed by
    // the module, it stays enabled but hidden.
    button->setVisible(allowed && right);
}

}
