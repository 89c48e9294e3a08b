#pragma once

#include <QImage>

class QWidget;

namespace tessaro {

// Height of the caption band of window pictures.
inline constexpr int PictureCaptionHeight = 28;

// A picture of a top-level window as a person sees it: a caption band with the window title
// (the platform draws none in a grab) over the window's contents.
QImage WindowPicture(QWidget *window);

// The main window's picture with the free windows (maps) painted where they stand over it.
QImage ScreenPicture(QWidget *mainWindow);

}
