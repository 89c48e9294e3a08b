#pragma once

#include <QRect>
#include <QString>

class QFont;

namespace tessaro {

// Sizes of the message dialog for a message of `titleLines` lines and a detail of
// `detailLines` lines (0 = no detail):
//   title height = lines x 24; detail height = lines x 14, at least 120, and 400 with a dialog
//   600 wide when it would pass 360 (else the dialog is 512 wide); top panel = title + 32;
//   outer height = detail + title + 60 (bottom panel) + 55. The client area is the top panel,
//   the detail and the bottom panel.
// OK is 160 x 48 and Cancel 112 x 48, 6 pixels down the bottom panel: with both, OK ends at the
// middle of the panel and Cancel starts 32 pixels right of it; OK alone is centred.
struct MessageDialogLayout
{
    int width = 512;
    int titleHeight = 0;
    int detailHeight = 0;
    int topPanelHeight = 0;
    int bottomPanelHeight = 60;
    int outerHeight = 0;   // the dialog's height with caption bar and borders
    int clientHeight = 0;  // top panel + detail + bottom panel
    QRect titleRect;       // in the top panel
    QRect iconRect;        // in the top panel
    QRect okRect;          // in the bottom panel
    QRect cancelRect;      // in the bottom panel; empty when Cancel is hidden
};

MessageDialogLayout messageDialogLayout(int titleLines, int detailLines, bool withCancel);

// Number of lines `text` takes at `width` pixels in `font` (word wrap, else anywhere; "\r\n",
// "\r" and "\n" each start a line; an empty paragraph is one line). The message dialog and the
// floating message size themselves with it.
int wrappedLineCount(const QString &text, const QFont &font, int width);

}
