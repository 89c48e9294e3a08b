#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tessaro {

// Creates an account set on the server: name (validated by the account-set name rules),
// password twice, company, contact and how the user heard of us.
class TfrmCreateUserDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateUserDatabase(QWidget *parent = nullptr);

    QLineEdit *edtDatabaseName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirmPassword = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtContactInformation = nullptr;
    QLineEdit *edtChannelOfHearingAbout = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    bool IsOK = false;

    void pressOK();
};

}
