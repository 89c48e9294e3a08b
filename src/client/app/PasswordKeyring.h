#pragma once

#include <QString>

#include <memory>

namespace tessaro {

// Where the login dialogs keep remembered passwords. Passwords never go to Config.ini: its
// "Password" keys keep their names and stay empty. With a desktop keyring the passwords are
// stored there; without one nothing is stored, and the "remember" boxes still remember names and
// auto-login (a remembered account set then needs its password typed, or given on the command
// line). See docs/client-start.md.
class PasswordKeyring
{
public:
    virtual ~PasswordKeyring();
    // Whether passwords can be kept at all.
    virtual bool isAvailable() const = 0;
    // The password kept under the entry; empty when there is none.
    virtual QString readPassword(const QString &entry) = 0;
    // Keeps (or, with an empty password, removes) the entry; false when it could not.
    virtual bool writePassword(const QString &entry, const QString &password) = 0;
};

// Keeps nothing.
class NoPasswordKeyring : public PasswordKeyring
{
public:
    bool isAvailable() const override { return false; }
    QString readPassword(const QString &) override { return QString(); }
    bool writePassword(const QString &, const QString &) override { return false; }
};

// The keyring of the process: the desktop keyring when the program was built with QtKeychain
// support (TESSARO_HAVE_QTKEYCHAIN), else NoPasswordKeyring. Tests install their own.
PasswordKeyring &passwordKeyring();
void setPasswordKeyring(std::unique_ptr<PasswordKeyring> keyring);

// The entry of a remembered password: the server, the Config.ini section and key, so that the
// same account-set name on two servers keeps two passwords ("tessaro/127.0.0.1:6050/Database/
// Password").
QString passwordEntry(const QString &section, const QString &key);

}
