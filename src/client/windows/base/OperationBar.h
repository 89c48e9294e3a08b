#pragma once

#include <QWidget>

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace tessaro {

class TfrmBase;

// The operation bar along the top of a module window (lists now; documents and reports next): a
// row of buttons placed left to right at fixed widths, each named, captioned and given an image
// index, registered with the window (TfrmBase::addComponent) for its images, and kept out of the
// focus chain so keys stay with the grid and the inputs. The window decides which buttons it
// has; applyRight shows a button only where the module allows the operation and the employee
// has the right.
class OperationBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 38;
    static constexpr int ButtonHeight = 36;

    explicit OperationBar(TfrmBase *form);

    // Standard button width for a screen width: width / 10, at most 104.
    static int standardButtonWidth(int screenWidth);

    QPushButton *addButton(const QString &name, const QString &caption, int image, int width);
    // A button with a menu beside it (the window sets the menu).
    QToolButton *addSplitButton(const QString &name, const QString &caption, int image, int width);
    // Where the next button goes; windows that add their own widgets move it on.
    int left() const { return m_left; }
    void setLeft(int left) { m_left = left; }

    // Enabled with the right; shown only when also allowed by the module. A null button is left.
    static void applyRight(QAbstractButton *button, bool right, bool allowed);

private:
    void place(QAbstractButton *button, const QString &name, const QString &caption, int image, int width);

    TfrmBase *m_form;
    int m_left = 0;
};

}
