#pragma once

#include "client/windows/messages/MessageDialogLayout.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QWidget>

class QTimer;

namespace tessaro {

// Seconds a floating message stays: (characters - 32) / 10 + 8, the division truncating toward
// zero (10 characters: 6 s; 132 characters: 18 s; an empty text: 5 s).
int floatMessageSeconds(const QString &text);

// wrappedLineCount (the lines a text takes at a width) is MessageDialogLayout's.
// The smallest width, found by halving, at which the text takes as many lines as at `maxWidth`.
int narrowestWidth(const QString &text, const QFont &font, int maxWidth);

// A floating message: large red text without a window around it that disappears by itself
// after floatMessageSeconds, or when it loses activation.
class TfrmFloatMessage : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFloatMessage(QWidget *parent = nullptr);

    // Shows the text. `centred`: centred on the main window (text centred), otherwise with its
    // top-left corner at `globalPos` (text left-aligned).
    void showMessage(const QString &text, int pointSize, bool centred, const QPoint &globalPos,
                     bool blackBackground);

    QString text() const { return m_text; }
    int lineCount() const { return m_lines; }
    int hideAfterSeconds() const { return m_seconds; }
    bool blackBackground() const { return m_black; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click puts the message away.
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    bool m_centredText = true;
    bool m_black = false;
    class HideOnDeactivate *m_hideOnDeactivate = nullptr;
    int m_lines = 1;
    int m_seconds = 0;
    QTimer *m_hideTimer;
};

// At the main window (or the screen before it exists): centred, font size 32.
void ShowFloatMessage(const QString &text);
// A hint beside the work, not over it: 11 points, above, below, right or left of `avoid` (the
// navigation map) within the main window (the screen without one), else in its bottom right
// corner. A click puts it away.
void ShowFloatMessageAside(const QString &text, const QWidget *avoid = nullptr);
// At the grid's client point (x, y): left-aligned, font size 18.
void ShowFloatMessageAtGridCell(QWidget *grid, const QString &text, int x, int y);
// At the control's client point (x, y): left-aligned, font size 8, black background.
void ShowFloatMessageAtControl(QWidget *control, const QString &text, int x, int y);

// The pool: windows are reused when not showing; the pool only grows.
QList<TfrmFloatMessage *> floatMessagePool();

}
