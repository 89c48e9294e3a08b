/*
 * Turns a left mouse press, or a call to click, into the clicked signal; other buttons get
 * QLabel's normal handling.
 */
#include "client/windows/base/ClickLabel.h"

#include <QMouseEvent>

namespace tessaro {

TClickLabel::TClickLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

void TClickLabel::click()
{
    emit clicked();
}

void TClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mousePressEvent(event);
}

}
