#pragma once

#include "tessaro/version.h"

#include <QDateTime>
#include <QString>

namespace tessaro {

// The process-wide values of the current login: set by the start-up and login steps, read
// everywhere in the client. Empty until the login sequence fills them; never cleared during a
// run. Used on the user-interface thread only. ClientVersionNo (tessaro/version.h) is the
// interface version sent with every server call.
struct LoginState
{
    // User-interface language: index of the language column of the phrase table (0 = Chinese,
    // texts unchanged); TranslateEnabled is LanguageFlag > 0. Set both with setLanguageFlag.
    int LanguageFlag = 0;
    bool TranslateEnabled = false;

    // The own application server.
    QString ServerHostName;
    int ServerPortNo = 0;
    // The server is the maker's hosted service (demo account set, online upgrade).
    bool ServerIsOnCloud = false;

    // Account set: name trimmed and lower-cased; the session code sent as intCode with every
    // account-set call; the public key and user name of the data account.
    QString UserDatabaseName;
    qint64 UserDatabaseCode = 0;
    qint64 DataAccountPublicKey = 0;
    QString DataAccountUserName;

    // Company (first row of the company module).
    QString CompanyName;
    QString TaxpayerId;
    bool ManufacturingEnabled = false;
    bool UniqueCodeEnabled = true;  // always on

    // The logged-in employee.
    int EmployeeNo = 0;
    QString EmployeeCode;
    QString EmployeeName;
    bool EmployeeSystemFlag = false;      // system administrator
    bool EmployeeCanViewFinance = false;  // administrator or finance-field right

    // Edition of the build (application type).
    QString BuildApplicationTypeCode;
    QString ApplicationTypeName;
    bool GoodsColorEnabled = false;
    bool GoodsSizeEnabled = false;
    bool ShelfLifeEnabled = false;
    bool GoodsColorOrSizeEnabled = false;
    QString ExeFileName;
    QString DemoUserDatabaseName;

    // The server's clock (a wall-clock value, see makeDateTime), advanced every second.
    QDateTime ServerDateTime;
    // Joins the lines of messages.
    QString LineBreak = QStringLiteral("\r\n");
    // Developer mode: extra timing and test functions, shorter timed notices.
    bool DeveloperMode = false;
    // Width of the screen at login, in pixels.
    int ScreenWidth = 0;
};

// The one login state of the process.
LoginState &loginState();

// A stored language index: a text that is not a whole number, or a negative number, gives 0.
int parseLanguageFlag(const QString &text);

// Sets LanguageFlag (negative values count as 0) and TranslateEnabled together.
void setLanguageFlag(LoginState &state, int languageFlag);

}
