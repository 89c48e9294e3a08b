/*
 * Computes the message dialog's geometry from line counts, and counts wrapped lines for it.
 */
#include "client/windows/messages/MessageDialogLayout.h"

#include <QFont>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace tessaro {

MessageDialogLayout messageDialogLayout(int titleLines, int detailLines, bool withCancel)
{
    MessageDialogLayout l;
    l.width = 512;
    l.titleHeight = std::max(1, titleLines) * 24;
    if (detailLines > 0) {
        l.detailHeight = std::max(120, detailLines * 14);
        // Example: 30 detail lines give 420, which is over 360, so the detail becomes 400 and the
        // dialog 600 wide. 5 lines give 70, raised to the 120 minimum.
        if (l.detailHeight > 360) {
            l.detailHeight = 400;
            l.width = 600;
        }
    }
    l.topPanelHeight = l.titleHeight + 32;
    l.outerHeight = l.detailHeight + l.titleHeight + l.bottomPanelHeight + 55;
    l.clientHeight = l.topPanelHeight + l.detailHeight + l.bottomPanelHeight;
    l.titleRect = QRect(64, 16, l.width - 96, l.titleHeight);
    // The icon sits at the title's top, 12 pixels higher when the title is shorter than it.
    const int iconTop = l.titleHeight < 32 ? 16 - 12 : 16;
    l.iconRect = QRect(8, iconTop, 32, 32);
    if (withCancel) {
        l.okRect = QRect(l.width / 2 - 160, 6, 160, 48);
        // With width 512, OK spans 96..255 and Cancel starts at 256 + 32 = 288.
        l.cancelRect = QRect(l.okRect.right() + 1 + 32, 6, 112, 48);
    } else {
        l.okRect = QRect((l.width - 160) / 2, 6, 160, 48);
    }
    return l;
}

int wrappedLineCount(const QString &text, const QFont &font, int width)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    int lines = 0;
    for (const QString &paragraph : t.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width is clamped to 1 pixel, so a zero or negative width still gives the layout
            // a positive line width.
            line.setLineWidth(std::max(1, width));
            ++count;
        }
        layout.endLayout();
        // A paragraph that yields no line still counts as one, so blank lines between paragraphs
        // add height.
        lines += std::max(1, count);
    }
    return lines;
}

}
