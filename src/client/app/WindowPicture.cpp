/*
 * Renders windows to images: a grab of the widget under a painted title band. For the main window,
 * the visible free-standing module windows are painted at their offsets over it.
 */
#include "client/app/WindowPicture.h"

#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/WindowList.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tessaro {

namespace {

void paintCaption(QPainter &painter, const QRect &band, const QString &title)
{
    painter.fillRect(band, QColor(0x2B, 0x3A, 0x4F));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(band.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
}

}

QImage WindowPicture(QWidget *window)
{
    const QPixmap contents = window->grab();
    // The image is PictureCaptionHeight taller than the grab, and the contents are drawn below the
    // band.
    QImage picture(contents.width(), contents.height() + PictureCaptionHeight, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    paintCaption(painter, QRect(0, 0, contents.width(), PictureCaptionHeight), window->windowTitle());
    painter.drawPixmap(0, PictureCaptionHeight, contents);
    return picture;
}

QImage ScreenPicture(QWidget *mainWindow)
{
    QImage picture = WindowPicture(mainWindow);
    QPainter painter(&picture);
    // origin is the screen point that image (0,0) stands for: the window's top-left raised by the
    // band. E.g. a main window at (100,200) and a map at (150,260) give the draw point (50,88).
    const QPoint origin = mainWindow->geometry().topLeft() - QPoint(0, PictureCaptionHeight);
    for (TfrmBase *form : ModuleWindows()) {
        if (!form->isWindow() || !form->isVisible())
            continue;
        const QPoint at = form->geometry().topLeft() - origin;
        painter.drawPixmap(at, form->grab());
        painter.setPen(QColor(0x8A, 0x9B, 0xB0));
        painter.drawRect(QRect(at, form->size()).adjusted(0, 0, -1, -1));
    }
    return picture;
}

}
