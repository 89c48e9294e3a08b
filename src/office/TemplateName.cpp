/*
 * Builds the path of an .xlsx template from a module code and an optional suffix inside a folder.
 * It returns nullopt for an empty folder or code, a code over 128 characters, or any character
 * outside ASCII letters, digits, _, ( ) and -.
 */
#include "office/TemplateName.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro::office {

static bool safeName(const QString &s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'(' || u == u')' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> templatePath(const QString &folder, const QString &moduleCode, const QString &suffix)
{
    if (folder.isEmpty() || moduleCode.isEmpty() || moduleCode.size() > 128 || !safeName(moduleCode) || !safeName(suffix))
        return std::nullopt;
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(base + u'/' + moduleCode + suffix + QStringLiteral(".xlsx"));
    // A last check that the cleaned path sits directly inside the folder and not in a subfolder or
    // above it.
    if (!path.startsWith(base + u'/') || QFileInfo(path).absolutePath() != base)
        return std::nullopt;
    return path;
}

}
