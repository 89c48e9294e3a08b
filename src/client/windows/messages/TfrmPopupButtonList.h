#pragma once

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QPushButton;
class QTimer;

namespace tessaro {

class TClickLabel;

// Column and row of item k on the square spiral: b = isqrt(k), c = k - b*b; c < b gives column b,
// row c, otherwise column c - b, row b (0 -> 0,0; 1 -> 1,0; 2 -> 0,1; 3 -> 1,1; 4 -> 2,0 ...).
QPoint popupSpiralCell(int k);
// The spiral cells the items use: 0, 1, 2 ...; exactly two items with more than two controls in
// the window use cells 0 and 2, so they stand one above the other.
QList<int> popupSlots(int itemCount, int existingControls);

// A pop-up next to a control or under the pointer that offers either copies of a window's
// buttons (button mode) or clickable text items (text mode). It hides when an item is clicked,
// when it loses activation, and with auto close after 3 seconds.
class TfrmPopupButtonList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 88;
    static constexpr int RowHeight = 36;

    static TfrmPopupButtonList &instance();

    // Button mode: each copy takes the source's caption up to its first " (" followed by
    // " (A)", " (B)" ... (so the letter key presses it), the source's hint and icon; clicking a
    // copy hides the pop-up and clicks the source button.
    void popupButtons(QWidget *sender, const QList<QAbstractButton *> &buttons, int buttonWidth,
                      bool centreOnPointer, bool autoClose);
    // Text mode: lines "name=value"; item k reads "k value" (from 1), hint value, property
    // "HelpKeyword" = name; clicking hides the pop-up and calls the handler with the label.
    void popupTexts(QWidget *sender, const QStringList &nameValueLines, int itemWidth, bool centreOnPointer,
                    std::function<void(TClickLabel *label)> clickHandler, bool autoClose);

    const QList<QPushButton *> &buttonControls() const { return m_buttons; }
    const QList<TClickLabel *> &labelControls() const { return m_labels; }
    QList<QWidget *> visibleControls() const;
    bool isTextMode() const { return m_textMode; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TfrmPopupButtonList();
    void place(QWidget *sender, bool centreOnPointer, const QList<int> &cells);
    void finishShow(QWidget *sender, bool centreOnPointer, bool autoClose, const QList<int> &cells);

    // Controls of each mode, created on demand and reused.
    QList<QPushButton *> m_buttons;
    QList<TClickLabel *> m_labels;
    bool m_textMode = false;
    class HideOnDeactivate *m_hideOnDeactivate = nullptr;
    QTimer *m_autoClose;
};

// The operations other windows call.
void PopupButtonList(QWidget *sender, const QList<QAbstractButton *> &buttons, int buttonWidth = 84,
                     bool centreOnPointer = false, bool autoClose = false);
void PopupButtonList(QWidget *sender, const QStringList &nameValueLines, int itemWidth, bool centreOnPointer,
                     std::function<void(TClickLabel *label)> clickHandler, bool autoClose = false);

}
