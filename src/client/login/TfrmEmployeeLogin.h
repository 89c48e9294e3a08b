#pragma once

#include "client/login/LoginDialogBase.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tessaro {

class TClickLabel;
class TModuleClass;

// The employee login: the employees who may log in (from the base-data library), the password
// and "记住【密码】", with the remembered auto-login. The password, the stop flag and the login
// permission are checked by the server (InterfaceEmployeeLogin), which binds the employee to the
// session; the messages are the program's own.
class TfrmEmployeeLogin : public TLoginDialogBase
{
    Q_OBJECT
public:
    explicit TfrmEmployeeLogin(QWidget *parent = nullptr);

    const TModuleClass *MPEmployee = nullptr;
    QString EmployeePasswordFieldName = QStringLiteral("Password");
    int SelectedOperatorNo = -1;

    QComboBox *cbbEmployee = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edtPassword = nullptr;
    QCheckBox *ckbRememberPassword = nullptr;
    TClickLabel *lblHelp = nullptr;
    TClickLabel *lblModifyPassword = nullptr;
    TClickLabel *lblClearRecord = nullptr;

    // Selects the employee with this key; false when the list does not hold it.
    bool selectEmployee(int employeeNo);
    // The key of the chosen employee; 0 when none.
    int chosenEmployee() const;

    void pressOK() override;
    void clearRecord();
    void modifyPassword();
    // Fills the list from the employee table.
    void fillEmployeeList();

protected:
    void showEvent(QShowEvent *event) override;
    bool mayPressOnCountDown() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void employeeChanged();
    int rowOfEmployee(int employeeNo) const;
    QString employeeModuleName() const;
    QString text(int row, const QString &field) const;
    bool flag(int row, const QString &field) const;

    QString m_storedPassword;
    bool m_shown = false;
};

}
