#pragma once

#include <QString>

#include <optional>

namespace tessaro {

// Reads a password for an administrator command: from a file (its first line; "-" is standard
// input) or, without a file, from the terminal with echo off. Never from the command line.
// `confirm` asks twice on a terminal. Returns nullopt with `error` set on failure.
std::optional<QString> readPassword(const QString &passwordFile, const QString &prompt, bool confirm, QString *error);

}
