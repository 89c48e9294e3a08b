/*
 * Employee login window. Its list holds the cached employee rows that may log in, with the number
 * as item data and "code | name" as text. On first show it fills the remembered password and
 * settings, then runs the shared auto-login. pressOK checks the choice, logs in on the server,
 * copies the employee into the login state and stores the choices. modifyPassword and clearRecord
 * work on the same list, settings and keyring entry, and any mouse or key use of the list stops
 * the count-down.
 */
#include "client/login/TfrmEmployeeLogin.h"

#include "client/app/PasswordKeyring.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/login/TfrmModifyPassword.h"
#include "client/login/TfrmSelectServer.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

namespace {

const cache::BaseDataTable *employeeTable(const TModuleClass *module)
{
    // Without module metadata there is no table, and every helper below then treats the employee
    // as absent.
    if (!module)
        return nullptr;
    return cache::baseDataLibrary().GetModuleTable(module->ModuleNo);
}

}

TfrmEmployeeLogin::TfrmEmployeeLogin(QWidget *parent)
    : TLoginDialogBase(QString(), parent)
{
    setObjectName(QStringLiteral("frmEmployeeLogin"));
    MPEmployee = GetModuleByCode(u"frmEmployee");
    // The settings group is fixed here, before the first readSetting, because the base constructor
    // was given an empty one.
    ConfigGroupName = MPEmployee ? MPEmployee->TableName : QStringLiteral("Employee");
    setWindowTitle(TranslateText("员工登陆"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(employeeModuleName(), this));
    cbbEmployee = new QComboBox(this);
    cbbEmployee->setObjectName(QStringLiteral("cbbEmployee"));
    cbbEmployee->setToolTip(employeeModuleName());
    // Lets eventFilter stop the count-down when the user touches the list.
    cbbEmployee->installEventFilter(this);
    layout->addWidget(cbbEmployee);
    lblHelp = addLink(layout, TranslateText("帮助") + QStringLiteral(" (F1)"));
    connect(lblHelp, &TClickLabel::clicked, this, [] { QDesktopServices::openUrl(QUrl(LoginUserGuideAddress())); });
    edtPassword = addEdit(layout, QStringLiteral("密码"), true, &lblPassword);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    ckbRememberPassword = new QCheckBox(TranslateText("记住【密码】"), this);
    ckbRememberPassword->setObjectName(QStringLiteral("ckbRememberPassword"));
    layout->addWidget(ckbRememberPassword);
    btnOK = new QPushButton(TranslateText("确定") + QStringLiteral(" (Enter)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmEmployeeLogin::pressOK);
    layout->addWidget(btnOK);
    lblModifyPassword = addLink(layout, TranslateText("修改密码") + QStringLiteral(" (F6)"));
    connect(lblModifyPassword, &TClickLabel::clicked, this, &TfrmEmployeeLogin::modifyPassword);
    addAutoLoginRow(layout);
    lblClearRecord = addLink(layout, TranslateText("清除记录") + QStringLiteral(" (F8)"));
    connect(lblClearRecord, &TClickLabel::clicked, this, &TfrmEmployeeLogin::clearRecord);

    fillEmployeeList();
    const QString keyField = MPEmployee ? MPEmployee->PrimaryKeyField : QStringLiteral("EmployeeNo");
    bool ok = false;
    const int stored = readSetting(keyField).toInt(&ok);
    // A stored number that is missing, not a number or no longer listed leaves nothing chosen.
    if (!ok || !selectEmployee(stored))
        cbbEmployee->setCurrentIndex(-1);
    // Connected after the first selection, so the constructor does not run employeeChanged;
    // showEvent runs it once.
    connect(cbbEmployee, &QComboBox::currentIndexChanged, this, &TfrmEmployeeLogin::employeeChanged);
    setMinimumWidth(360);
    InitDialogForm(this);
}

QString TfrmEmployeeLogin::employeeModuleName() const
{
    return TranslateText(MPEmployee ? MPEmployee->ModuleName : QStringLiteral("员工"));
}

QString TfrmEmployeeLogin::text(int row, const QString &field) const
{
    const cache::BaseDataTable *table = employeeTable(MPEmployee);
    // Empty for a missing table, a negative row, a missing column or a null value.
    if (!table || row < 0)
        return QString();
    const int column = table->dataSet().fieldIndex(field);
    if (column < 0 || table->dataSet().isNull(row, column))
        return QString();
    return table->dataSet().displayText(row, column);
}

bool TfrmEmployeeLogin::flag(int row, const QString &field) const
{
    const cache::BaseDataTable *table = employeeTable(MPEmployee);
    if (!table || row < 0)
        return false;
    const int column = table->dataSet().fieldIndex(field);
    if (column < 0 || table->dataSet().isNull(row, column))
        return false;
    if (table->dataSet().kind(column) == FieldKind::Bool)
        return table->dataSet().boolValue(row, column);
    return TextToBool(table->dataSet().displayText(row, column));
}

int TfrmEmployeeLogin::rowOfEmployee(int employeeNo) const
{
    const cache::BaseDataTable *table = employeeTable(MPEmployee);
    // findRecord is searched with the number as text; -1 when not found or when there is no table.
    return table ? table->findRecord(QString::number(employeeNo)) : -1;
}

void TfrmEmployeeLogin::fillEmployeeList()
{
    // Blocked so clearing and refilling do not run employeeChanged for each change of index.
    const QSignalBlocker block(cbbEmployee);
    cbbEmployee->clear();
    const cache::BaseDataTable *table = employeeTable(MPEmployee);
    if (!table || !MPEmployee)
        return;
    const DataSet &rows = table->dataSet();
    const int key = rows.fieldIndex(MPEmployee->PrimaryKeyField);
    if (key < 0)
        return;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.isNull(row, key))
            continue;
        const int employeeNo = int(rows.integerValue(row, key));
        // Employee 1 is always listed; the others only when their CanLoginSystem flag is true.
        if (employeeNo != 1 && !flag(row, QStringLiteral("CanLoginSystem")))
            continue;
        cbbEmployee->addItem(text(row, MPEmployee->PrimaryCodeField) + QStringLiteral(" | ")
                                 + text(row, MPEmployee->PrimaryNameField),
                             employeeNo);
    }
}

bool TfrmEmployeeLogin::selectEmployee(int employeeNo)
{
    const int index = cbbEmployee->findData(employeeNo);
    if (index < 0)
        return false;
    cbbEmployee->setCurrentIndex(index);
    return true;
}

int TfrmEmployeeLogin::chosenEmployee() const
{
    // 0 means nothing is chosen, and every caller treats numbers up to 0 as no employee.
    return cbbEmployee->currentIndex() < 0 ? 0 : cbbEmployee->currentData().toInt();
}

void TfrmEmployeeLogin::employeeChanged()
{
    const int employeeNo = chosenEmployee();
    // Employee 1 with an empty stored password needs none, so the input is hidden and cleared. A
    // missing row gives -1, text returns empty, and the input is hidden then too.
    const bool noPassword = employeeNo == 1 && text(rowOfEmployee(1), EmployeePasswordFieldName).isEmpty();
    lblPassword->setVisible(!noPassword);
    edtPassword->setVisible(!noPassword);
    if (noPassword)
        edtPassword->clear();
}

void TfrmEmployeeLogin::showEvent(QShowEvent *event)
{
    // Runs on the first show only, before the base showEvent, so the stored values are in place
    // before any unattended press.
    if (!m_shown) {
        m_shown = true;
        IsOK = false;
        m_storedPassword = passwordKeyring().readPassword(passwordEntry(ConfigGroupName, EmployeePasswordFieldName));
        // The keyring password fills the input only when it is empty, so a preset password put in
        // before exec is kept.
        if (edtPassword->text().isEmpty())
            edtPassword->setText(m_storedPassword);
        ckbRememberPassword->setChecked(readSettingBool(QStringLiteral("RememberPassword")));
        employeeChanged();
        applyStoredAutoLogin();
    }
    TLoginDialogBase::showEvent(event);
}

bool TfrmEmployeeLogin::mayPressOnCountDown() const
{
    // The count-down presses OK only when an employee is chosen.
    return chosenEmployee() > 0;
}

bool TfrmEmployeeLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbbEmployee && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        Timer1->stop();
    return TLoginDialogBase::eventFilter(watched, event);
}

void TfrmEmployeeLogin::clearRecord()
{
    // Clearing the index runs employeeChanged, which shows the password input again.
    cbbEmployee->setCurrentIndex(-1);
    edtPassword->clear();
    writeSetting(MPEmployee ? MPEmployee->PrimaryKeyField : QStringLiteral("EmployeeNo"), QString());
    writeSetting(EmployeePasswordFieldName, QString());
    passwordKeyring().writePassword(passwordEntry(ConfigGroupName, EmployeePasswordFieldName), QString());
    m_storedPassword.clear();
}

void TfrmEmployeeLogin::modifyPassword()
{
    Timer1->stop();
    const int employeeNo = chosenEmployee();
    if (employeeNo <= 0) {
        ShowHintMessage(QStringLiteral("【") + employeeModuleName() + QStringLiteral("】") + TranslateText("不能为空。"));
        cbbEmployee->setFocus();
        return;
    }
    // Same rule as employeeChanged: an empty old password is allowed only for employee 1 with none
    // stored.
    const bool allowEmpty = employeeNo == 1 && text(rowOfEmployee(1), EmployeePasswordFieldName).isEmpty();
    const TfrmModifyPassword::Result answer = TfrmModifyPassword::Ask(allowEmpty, edtPassword->text(), this);
    if (!answer.ok)
        return;
    // The server changes only the password of the employee logged in on the session: the old
    // password logs the employee in first.
    const bool changed = remote::InterfaceEmployeeLogin(employeeNo, answer.oldPassword) == 0
                         && remote::InterfaceEmployeeModifyPassword(employeeNo, answer.oldPassword, answer.newPassword);
    if (!changed) {
        const QString caption = lblModifyPassword->text();
        // Takes the caption up to its first blank, for example "修改密码 (F6)" gives "修改密码" (in its
        // translated form).
        const qsizetype blank = caption.indexOf(u' ');
        ShowHintMessage(caption.left(blank < 0 ? caption.size() : blank) + loginState().LineBreak + TranslateText("失败。"));
        return;
    }
    edtPassword->setText(answer.newPassword);
    if (MPEmployee)
        cache::baseDataLibrary().syncTable(MPEmployee->ModuleNo);
    // The list is rebuilt from the synced table with signals blocked and then reselected, so
    // employeeChanged is called explicitly to update the password input.
    fillEmployeeList();
    selectEmployee(employeeNo);
    employeeChanged();
}

void TfrmEmployeeLogin::pressOK()
{
    Timer1->stop();
    const int employeeNo = chosenEmployee();
    if (employeeNo <= 0) {
        ShowHintMessage(QStringLiteral("【") + employeeModuleName() + QStringLiteral("】") + TranslateText("不能为空。"));
        cbbEmployee->setFocus();
        return;
    }
    // The trimmed password is written back, so the same text is sent and later remembered.
    edtPassword->setText(edtPassword->text().trimmed());
    const int row = rowOfEmployee(employeeNo);
    if (row < 0 || !MPEmployee) {
        ShowHintMessage(employeeModuleName() + QStringLiteral("【") + cbbEmployee->currentText() + QStringLiteral("】")
                        + TranslateText("不存在。"));
        return;
    }
    const int result = remote::InterfaceEmployeeLogin(employeeNo, edtPassword->text());
    // 0 means logged in. Other codes are compared with the named hints and otherwise shown as
    // text, but only when the call itself succeeded; a failed call shows nothing here.
    if (result != 0) {
        if (result == remote::HintCodeOf(QStringLiteral("LoginHint_PasswordWrong"))) {
            ShowHintMessage(bracketed(QStringLiteral("密码"), QStringLiteral("不正确。")));
            edtPassword->setFocus();
        } else if (result == remote::HintCodeOf(QStringLiteral("LoginHint_EmployeeStopped"))) {
            ShowHintMessage(TranslateText("该账号已经被停用。"));
        } else if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok) {
            // Any other refusal of the server (no login permission, too many attempts).
            ShowHintMessage(remote::HintTextOf(result));
        }
        return;
    }
    LoginState &login = loginState();
    login.EmployeeNo = employeeNo;
    login.EmployeeCode = text(row, MPEmployee->PrimaryCodeField);
    login.EmployeeName = text(row, MPEmployee->PrimaryNameField);
    login.EmployeeSystemFlag = flag(row, QStringLiteral("SystemFlag"));
    // A system employee may always view finance figures.
    login.EmployeeCanViewFinance = login.EmployeeSystemFlag || flag(row, QStringLiteral("CanViewFinanceField"));
    SelectedOperatorNo = employeeNo;
    IsOK = true;
    writeSetting(MPEmployee->PrimaryKeyField, QString::number(employeeNo));
    // The password setting in the ini file is always cleared; a remembered password lives only in
    // the keyring.
    writeSetting(EmployeePasswordFieldName, QString());
    const QString remembered = ckbRememberPassword->isChecked() ? edtPassword->text() : QString();
    // The keyring is written only on a change, so unticking the box writes an empty password that
    // removes the stored one.
    if (remembered != m_storedPassword)
        passwordKeyring().writePassword(passwordEntry(ConfigGroupName, EmployeePasswordFieldName), remembered);
    writeSetting(QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSetting(QStringLiteral("RememberPassword"),
                 ckbRememberPassword->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    accept();
}

}
