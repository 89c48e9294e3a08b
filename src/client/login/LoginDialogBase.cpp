/*
 * Holds the count-down, auto-login and unattended-press logic shared by the login dialogs. The
 * 1000 ms timer calls countDownTick, which lowers the number in edtCountDown and, at 0, calls the
 * subclass's pressOK when mayPressOnCountDown allows it. Ticking the box starts or stops that
 * timer and stores the count-down under "AutoLoginAfterSeconds". Subclasses call addAutoLoginRow
 * while building the window and applyStoredAutoLogin on first show. The setting helpers all read
 * and write Config.ini under whatever ConfigGroupName holds at the time of the call.
 */
#include "client/login/LoginDialogBase.h"

#include "client/app/WindowPicture.h"

#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

// Each part is translated on its own. For example, ("密码", "不能为空。") gives 【密码】不能为空。, built from the
// translated words.
QString bracketed(const QString &name, const QString &sentence)
{
    return QStringLiteral("【") + TranslateText(name) + QStringLiteral("】") + TranslateText(sentence);
}

TLoginDialogBase::TLoginDialogBase(const QString &configGroupName, QWidget *parent)
    : QDialog(parent)
    , ConfigGroupName(configGroupName)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The timer is a child of the dialog, so it is deleted with it. It only starts when the box is
    // ticked, and its first tick comes one second later.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TLoginDialogBase::countDownTick);
}

QString TLoginDialogBase::configFile()
{
    return LocalFolders::instance().configIni();
}

QString TLoginDialogBase::readSetting(const QString &key) const
{
    // ConfigGroupName is public and may be reset after construction (the employee window does so
    // in its constructor), so every call uses the group as it stands then.
    return ReadIniText(configFile(), ConfigGroupName, key);
}

bool TLoginDialogBase::readSettingBool(const QString &key) const
{
    return ReadIniBool(configFile(), ConfigGroupName, key);
}

void TLoginDialogBase::writeSetting(const QString &key, const QString &value) const
{
    WriteIniText(configFile(), ConfigGroupName, key, value);
}

int TLoginDialogBase::countDown() const
{
    bool ok = false;
    // Surrounding blanks are ignored; any text that is not an integer counts as 0.
    const int value = edtCountDown->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TLoginDialogBase::countDownTick()
{
    // From "3" the ticks show 2, 1 and then 0, so OK is pressed three seconds after the box is
    // ticked. Text that is not a number reads as 0, so the first tick shows -1 and stops at once.
    // The timer is stopped before pressOK so a failing OK is not pressed again.
    const int next = countDown() - 1;
    edtCountDown->setText(QString::number(next));
    if (next > 0)
        return;
    Timer1->stop();
    if (mayPressOnCountDown())
        pressOK();
}

void TLoginDialogBase::addAutoLoginRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    edtCountDown = new QLineEdit(this);
    edtCountDown->setObjectName(QStringLiteral("edtCountDown"));
    edtCountDown->setProperty(NoFirstFocusProperty, true);
    edtCountDown->setFixedWidth(40);
    QFont small = edtCountDown->font();
    // A 9 pt font becomes 6.5 pt, keeping the narrow input readable.
    small.setPointSizeF(small.pointSizeF() / 2 + 2);
    edtCountDown->setFont(small);
    bool ok = false;
    int seconds = readSetting(QStringLiteral("AutoLoginAfterSeconds")).trimmed().toInt(&ok);
    // Only a missing or blank setting gets the default 3. Text that is present but not a number
    // keeps 0, and a negative stored value stays as read. Both are then shown as 1 by qMax, which
    // also turns a stored "0" into 1.
    if (!ok && readSetting(QStringLiteral("AutoLoginAfterSeconds")).trimmed().isEmpty())
        seconds = 3;
    edtCountDown->setText(QString::number(qMax(1, seconds)));
    auto *seconds_ = new QLabel(TranslateText("秒"), this);
    CheckBoxAutoLogin = new QCheckBox(TranslateText("自动登陆"), this);
    CheckBoxAutoLogin->setObjectName(QStringLiteral("CheckBoxAutoLogin"));
    connect(CheckBoxAutoLogin, &QCheckBox::toggled, this, &TLoginDialogBase::autoLoginToggled);
    row->addWidget(edtCountDown);
    row->addWidget(seconds_);
    row->addWidget(CheckBoxAutoLogin);
    row->addStretch();
    layout->addLayout(row);
}

void TLoginDialogBase::autoLoginToggled(bool checked)
{
    // A count-down below 1 would press OK on the first tick, so it is reset to 3 before being
    // stored. The setting is written on both ticking and unticking.
    if (countDown() < 1)
        edtCountDown->setText(QStringLiteral("3"));
    writeSetting(QStringLiteral("AutoLoginAfterSeconds"), edtCountDown->text().trimmed());
    if (checked)
        Timer1->start();
    else
        Timer1->stop();
}

void TLoginDialogBase::applyStoredAutoLogin()
{
    const bool stored = readSettingBool(QStringLiteral("AutoLogin"));
    {
        // Setting the box from the stored value counts as ticking it.
        const QSignalBlocker block(CheckBoxAutoLogin);
        CheckBoxAutoLogin->setChecked(stored);
    }
    // Signals were blocked while setting the box, so this explicit call is the only run of
    // autoLoginToggled here; it starts the timer when the stored value is set.
    autoLoginToggled(stored);
    // In an unattended start, showEvent presses OK itself, so the count-down must not press it a
    // second time.
    if (m_pressOkOnShow)
        Timer1->stop();
    // Focus: the auto-login box while it counts down (to stop it), else the first empty input, so
    // typing starts where the user expects; OK when every input is filled.
    if (stored)
        CheckBoxAutoLogin->setFocus();
    else if (!FocusFirstEmptyInput(this) && btnOK)
        btnOK->setFocus();
}

QLineEdit *TLoginDialogBase::addEdit(QVBoxLayout *layout, const QString &caption, bool masked, QLabel **label)
{
    auto *captionLabel = new QLabel(TranslateText(caption), this);
    auto *edit = new QLineEdit(this);
    edit->setToolTip(TranslateText(caption));
    edit->setPlaceholderText(TranslateText(caption));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    captionLabel->setBuddy(edit);
    layout->addWidget(captionLabel);
    layout->addWidget(edit);
    if (label)
        *label = captionLabel;
    return edit;
}

TClickLabel *TLoginDialogBase::addLink(QVBoxLayout *layout, const QString &caption)
{
    auto *link = new TClickLabel(caption, this);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
    layout->addWidget(link);
    return link;
}

void TLoginDialogBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_pressedOnShow keeps the unattended press to the first show only, even if the dialog is
    // hidden and shown again.
    if (!m_pressOkOnShow || m_pressedOnShow)
        return;
    m_pressedOnShow = true;
    QPointer<TLoginDialogBase> self(this);
    // The zero-delay call runs once control is back in the event loop, after the window has been
    // drawn, so the picture shows it. The QPointer turns into null if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (!self->screenshotFile.isEmpty())
            WindowPicture(self).save(self->screenshotFile, "PNG");
        self->pressOK();
        // self is checked again because the dialog may be gone after pressOK. A dialog still open
        // without IsOK is rejected, so exec returns instead of waiting for input.
        if (self && self->isVisible() && !self->IsOK)
            self->reject();
    });
}

}
