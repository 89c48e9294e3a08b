#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tessaro {

class TClickLabel;

// What the login dialogs share: the remembered "自动登陆" box with its count-down (a 1000 ms
// timer that presses OK at 0), the settings section in Config.ini, IsOK, and the unattended
// start (inputs filled from the command line, OK pressed once right after the dialog shows; when
// that does not close the dialog, it is cancelled).
class TLoginDialogBase : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginDialogBase(const QString &configGroupName, QWidget *parent = nullptr);

    QString ConfigGroupName;
    bool IsOK = false;

    QCheckBox *CheckBoxAutoLogin = nullptr;
    QLineEdit *edtCountDown = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *btnOK = nullptr;

    // Presses OK once the dialog has shown (an unattended start); the window is first written
    // to `screenshotFile` as a PNG when that is set.
    QString screenshotFile;
    void setPressOkOnShow(bool on) { m_pressOkOnShow = on; }

    // The count-down as a number (0 when not a number).
    int countDown() const;
    // One tick of the count-down timer.
    void countDownTick();

    // Config.ini of the local folders.
    static QString configFile();
    QString readSetting(const QString &key) const;
    bool readSettingBool(const QString &key) const;
    void writeSetting(const QString &key, const QString &value) const;

    // Runs OK as the button does.
    virtual void pressOK() = 0;

protected:
    // Adds the count-down edit, "秒" and "自动登陆" as one row to the layout; reads the count-down
    // from "AutoLoginAfterSeconds" (default 3, shown as at least 1).
    void addAutoLoginRow(QVBoxLayout *layout);
    // Sets the box from the stored "AutoLogin" (starting the count-down when it is set).
    void applyStoredAutoLogin();
    // Whether the count-down may press OK when it reaches 0.
    virtual bool mayPressOnCountDown() const { return true; }

    // A caption with its input below it; the input's hint (tool tip and placeholder) is the caption.
    QLineEdit *addEdit(QVBoxLayout *layout, const QString &caption, bool masked, QLabel **label = nullptr);
    TClickLabel *addLink(QVBoxLayout *layout, const QString &caption);

    void showEvent(QShowEvent *event) override;

private:
    void autoLoginToggled(bool checked);

    bool m_pressOkOnShow = false;
    bool m_pressedOnShow = false;
};

// "【" + translated name + "】" + translated sentence.
QString bracketed(const QString &name, const QString &sentence);

}
