#pragma once

#include "client/login/LoginDialogBase.h"

class QComboBox;
class QPushButton;

namespace tessaro {

class TClickLabel;

// The server window: language, server address and port, with the remembered auto-login.
// Choosing another language stores it and closes the window with ReCreateForm set, so the
// caller builds the window again in the new language; nothing is sent to a server then.
class TfrmSelectServer : public TLoginDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSelectServer(QWidget *parent = nullptr);

    bool ReCreateForm = false;
    QComboBox *cmbLanguage = nullptr;
    QLineEdit *edtServerAddress = nullptr;
    QLineEdit *edtPortNo = nullptr;
    QPushButton *btnCancel = nullptr;
    TClickLabel *lblUserGuide = nullptr;

    void pressOK() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void languageChosen(int index);
    bool m_filled = false;
};

// The address of the login user guide page.
QString LoginUserGuideAddress();

}
