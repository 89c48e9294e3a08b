/*
 * Gets a password from one of three sources, tried in this order: standard input when the file
 * name is "-", the named file, or a prompt on the terminal. File and pipe input keep only the
 * first line without its ending. Terminal input goes through promptHidden, which turns echo off
 * around one getline and restores it afterwards; the password is asked for a second time when
 * confirmation is requested. error must point to a QString, as it is written on every failure.
 */
#include "core/util/PasswordInput.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tessaro {

namespace {

QString firstLine(const QByteArray &data)
{
    QByteArray line = data;
    // Without a newline the whole data is the line; a CR before the LF is removed below.
    const int nl = int(line.indexOf('\n'));
    if (nl >= 0)
        line.truncate(nl);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

std::optional<QString> promptHidden(const QString &prompt)
{
    // The prompt goes to standard error, not standard output.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    // tcgetattr fails when standard input is no terminal; echo is then left as it is.
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios noEcho = old;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed before the prompt and not yet read.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    std::string line;
    const bool ok = bool(std::getline(std::cin, line));
    if (tty) {
        // Echo is restored before the read result is checked, so end of input also restores it;
        // the newline stands in for the Enter key that was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    if (!ok)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

}

std::optional<QString> readPassword(const QString &passwordFile, const QString &prompt, bool confirm, QString *error)
{
    if (passwordFile == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read standard input");
            return std::nullopt;
        }
        // readLine stops at the first newline, so nothing after the first line is consumed.
        return firstLine(in.readLine());
    }
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read password file %1").arg(passwordFile);
            return std::nullopt;
        }
        return firstLine(f.readAll());
    }
    // Without a file and without a terminal there is no way to ask, so this fails instead of
    // reading blindly.
    if (!isatty(STDIN_FILENO)) {
        *error = QStringLiteral("no terminal to ask for the password: use --password-file FILE (or - for standard input)");
        return std::nullopt;
    }
    auto first = promptHidden(prompt);
    if (!first) {
        *error = QStringLiteral("no password given");
        return std::nullopt;
    }
    if (confirm) {
        auto second = promptHidden(QStringLiteral("Repeat the password: "));
        // A failed second read counts as a mismatch.
        if (!second || *second != *first) {
            *error = QStringLiteral("the passwords differ");
            return std::nullopt;
        }
    }
    return first;
}

}
