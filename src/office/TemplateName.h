#pragma once

#include <QString>

#include <optional>

namespace tessaro::office {

// The template file for a module code inside `folder`: "<code><suffix>.xlsx". Only codes made
// of A-Z a-z 0-9 _ ( ) - are accepted, so a code from system data or a user-defined module can
// never name a file outside the folder; nullopt for anything else.
std::optional<QString> templatePath(const QString &folder, const QString &moduleCode, const QString &suffix = {});

}
