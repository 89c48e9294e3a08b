#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaro {

class TModuleClass;
class TfrmBase;

// Opens the module named by the control's "HelpKeyword" property as a free window (after the
// module-right check) and places it centred under the control, inside the screen. A map's
// fade-out is stopped (`startFade` false) or started (`startFade` true: a map opened from a
// module path). Returns the window, null when nothing opened.
TfrmBase *ShowFloatModuleForm(QWidget *control, bool startFade = false);

// Where a window of `size` goes under `controlRect` (global coordinates) on a screen of
// `screenWidth`: centred horizontally under the control, left not below 0 and not beyond
// screen width - window width, top at the control's bottom edge.
QPoint FloatWindowPosition(const QRect &controlRect, const QSize &size, int screenWidth);

// The module path pop-up: a borderless row of map buttons ("Button_" + k) with arrows
// ("image_" + k) before every button but the first; hides itself when it loses activation.
class TModulePathPopup : public QWidget
{
    Q_OBJECT
public:
    explicit TModulePathPopup(int maxPathLength, QWidget *parent = nullptr);

    // Shows the path of a module centred at the pointer; the pointer moves onto the last button.
    void ShowModulePath(const TModuleClass &module, const QPoint &pointer);
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    const QList<QLabel *> &arrows() const { return m_arrows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<QPushButton *> m_buttons;
    QList<QLabel *> m_arrows;
    bool m_opening = false;
};

// The process-wide pop-up, built at login with the longest module path; null before.
TModulePathPopup *ModulePathPopup();
void CreateModulePathPopup();

// Shows the module path of the window that holds `sender`.
void ShowModulePath(QWidget *sender);

// Adds the module's path to `panel` as buttons (112 wide, the translated module name and image)
// with an arrow (image 92, 32 x 32) before every button but the first, vertically centred in
// `height` at `top`, from `left`; clicking a button opens its map under it. Returns the left
// edge after the last control.
int AddModulePathBar(const TModuleClass &module, QWidget *panel, int height, int top, int left);

}
