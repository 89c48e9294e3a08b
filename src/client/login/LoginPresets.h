#pragma once

#include <QString>

#include <optional>

namespace tessaro {

// Values given on the command line for an unattended start. Each login window takes its values
// from here when they are set and then presses OK by itself once; a window whose OK does not
// succeed is cancelled, so an unattended start never waits for input.
struct LoginPresets
{
    std::optional<int> language;            // language index, instead of the stored one
    std::optional<QString> serverAddress;
    std::optional<int> portNo;
    std::optional<QString> accountSet;
    std::optional<QString> accountSetPassword;
    std::optional<QString> employee;        // employee number or code
    std::optional<QString> employeePassword;
    // Pictures of the login windows: file name prefix; each window is written as prefix +
    // "-server.png", "-account-set.png" or "-employee.png" right before its OK is pressed.
    QString screenshotPrefix;
    // Every login window presses OK by itself, with the given values or else the remembered ones.
    bool unattended = false;

    // Whether a window presses OK by itself.
    bool hasServer() const { return unattended || serverAddress || portNo; }
    bool hasAccountSet() const { return unattended || accountSet.has_value() || accountSetPassword.has_value(); }
    bool hasEmployee() const { return unattended || employee.has_value() || employeePassword.has_value(); }
};

LoginPresets &loginPresets();

}
