#pragma once

#include "client/login/LoginDialogBase.h"

namespace tessaro {

class TClickLabel;

// The account-set window: name and password, with create, change password, clear record and
// (on the maker's hosted service) the demo account set. OK opens the account set on the server
// (ServerCheckDatabase); the session code is then in the login state.
class TfrmSelectUserDatabase : public TLoginDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSelectUserDatabase(QWidget *parent = nullptr);

    QLineEdit *edtDatabaseName = nullptr;
    QLineEdit *edtPassword = nullptr;
    TClickLabel *lblHelp = nullptr;
    TClickLabel *lblCreate = nullptr;   // null when the server does not allow it
    TClickLabel *lblDemo = nullptr;     // null unless the server is the hosted service
    TClickLabel *lblModifyPassword = nullptr;
    TClickLabel *lblClearRecord = nullptr;

    void pressOK() override;
    void clearRecord();
    void createUserDatabase();
    void modifyPassword();
    void enterDemo();

    // The password of the demo account set: Config.ini [Database] "DemoPassword", default "123"
    // (the server's default setting).
    static QString demoPassword();

protected:
    void showEvent(QShowEvent *event) override;
    bool mayPressOnCountDown() const override;

private:
    QString m_storedPassword;
    bool m_shown = false;
};

}
