/*
 * A framed label that shows picture bytes scaled to its current size and emits clicked on a left
 * press while it is enabled.
 */
#include "client/windows/controls/widgets/TPictureBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

namespace tessaro {

TPictureBox::TPictureBox(QWidget *parent)
    : QLabel(parent)
{
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void TPictureBox::setPictureBytes(const QByteArray &bytes)
{
    QImage image;
    // Empty or undecodable bytes leave m_hasPicture false and the label cleared.
    m_hasPicture = !bytes.isEmpty() && image.loadFromData(bytes);
    if (!m_hasPicture) {
        clear();
        return;
    }
    // Scaled to the size at the time of the call; a later resize does not rescale it.
    setPixmap(QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TPictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        emit clicked();
    // The base handler still runs after clicked is emitted.
    QLabel::mousePressEvent(event);
}

}
