#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tessaro {

// The password change window: old, new and confirmed new password. OK checks the inputs only;
// the caller sends the change to the server.
class TfrmModifyPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmModifyPassword(QWidget *parent = nullptr);

    bool AllowEmptyPassword = false;
    bool IsOK = false;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtConfirmNewPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void pressOK();

    struct Result
    {
        bool ok = false;
        QString oldPassword;
        QString newPassword;
    };
    // Shows the window modally with the old password filled in.
    static Result Ask(bool allowEmptyPassword, const QString &currentPassword, QWidget *parent = nullptr);
};

}
