#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QStringList>

#include <functional>

class QToolButton;

namespace tessaro {

// Where the buttons of the item chooser go: height h = 160 / count kept between 36 and 80, width
// 4h, margin (h / 37) * 8 between buttons, font size h / 4 + 1; buttons stacked downwards from 16
// pixels, a new column starting when the next button would pass the work-area height - 96; the
// client area is the buttons plus 16 pixels.
struct SelectItemLayout
{
    int height = 0;
    int width = 0;
    int margin = 0;
    int fontSize = 0;
    QList<QRect> buttons;
    QSize client;
};
SelectItemLayout selectItemLayout(int itemCount, int workAreaHeight);

// The item chooser: one large button per item of a list of "image index=caption" lines (the icon
// from the image repository, its hot picture index + 1, its disabled picture index + 2; no icon
// for a negative index). The second button has the focus when there are several, so the
// recent-modules chooser opens on the module used before. Tab and Shift+Tab move the focus round;
// releasing Ctrl or pressing Enter presses the focused button; Esc closes without a choice.
// One window serves the process; its buttons are kept and reused.
class TfrmSelectItem : public QDialog
{
    Q_OBJECT
public:
    static TfrmSelectItem &instance();

    QString FormTitle;
    QStringList ItemList;
    bool IsSelected = false;
    int SelectedIndex = -1;
    // The buttons of the current items (ButtonArray; more may exist, hidden, for reuse).
    QList<QToolButton *> ButtonArray;
    // Called with the index when a button is clicked, besides closing (ButtonOnClickEventArray).
    QList<std::function<void(int index)>> ButtonOnClickEventArray;

    // Builds the buttons for ItemList, sizes and centres the window (without showing it).
    void prepare(bool withBorder);
    // prepare, then runs the window modally; true when an item was clicked.
    bool execute(bool withBorder);
    // The buttons of the current items.
    QList<QToolButton *> visibleButtons() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TfrmSelectItem();
    void buttonClicked(int index);

    int m_count = 0;
};

// Runs the item chooser (`items`: "image index=caption" lines); true and the index when one was
// chosen. Without border the window is a plain frameless box (the Ctrl+Tab chooser).
bool SelectItem(const QString &title, const QStringList &items, bool withBorder, int &selectedIndex);

}
