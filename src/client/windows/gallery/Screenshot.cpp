/*
 * Writes widget images to PNG files and derives file names beside a given one.
 */
#include "client/windows/gallery/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace tessaro {

bool grabWidgetToPng(QWidget *widget, const QString &fileName)
{
    if (!widget || fileName.isEmpty())
        return false;
    // Polishing, activating the layout and running pending events lets the grab see final sizes
    // even for a widget never shown.
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    QCoreApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    // Fails for an empty pixmap as well as a failed save.
    return !pixmap.isNull() && pixmap.save(fileName, "PNG");
}

QString siblingFileName(const QString &fileName, const QString &suffix)
{
    const QFileInfo info(fileName);
    // Without an extension, the whole name is the base and png is used; completeBaseName keeps
    // inner dots, so "a.b.png" with "x" gives "a.b-x.png".
    const QString extension = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + u'-' + suffix + u'.' + extension);
}

}
