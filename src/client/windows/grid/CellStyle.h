#pragma once

#include <QColor>
#include <QPixmap>

namespace tessaro {

// How a grid cell is painted beyond its default look. Cell painters fill it in; the grid's
// delegate applies it: background, then the bar (from the cell's left edge, over its height),
// then the text in the given colour and style (unless suppressed), then the picture at the cell's
// right end.
struct CellStyle
{
    QColor background;      // invalid: the default background
    QColor textColour;      // invalid: the default text colour
    bool bold = false;
    bool underline = false;
    bool italic = false;
    int barWidth = 0;       // pixels; 0 or less: no bar
    QColor barColour;
    QPixmap picture;        // drawn right-aligned at the cell's top
    bool suppressText = false;

    bool isDefault() const
    {
        return !background.isValid() && !textColour.isValid() && !bold && !underline && !italic && barWidth <= 0
            && picture.isNull() && !suppressText;
    }
};

}
