#pragma once

#include <QString>

class QWidget;

namespace tessaro {

// Renders a widget (shown or not) with its children into a PNG file; false when the file cannot
// be written. Works without a display (QT_QPA_PLATFORM=offscreen).
bool grabWidgetToPng(QWidget *widget, const QString &fileName);

// The file name next to `fileName` with a suffix before the extension:
// ("/tmp/a.png", "message") -> "/tmp/a-message.png".
QString siblingFileName(const QString &fileName, const QString &suffix);

}
