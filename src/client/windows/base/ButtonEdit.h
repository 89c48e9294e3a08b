#pragma once

#include <QLineEdit>

class QAction;

namespace tessaro {

// An edit with a button at its right end (pop-up selection, calendar, colour). Read-only keeps
// the button working: typing is off, choosing is not.
class TButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *parent = nullptr);

    QAction *buttonAction() const { return m_button; }
    void setButtonIcon(const QIcon &icon);
    // Presses the button as a click on it does (when the button is enabled).
    void clickButton();

signals:
    void buttonClicked();

private:
    QAction *m_button;
};

}
