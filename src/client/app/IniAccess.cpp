/*
 * Reads and writes single keys of INI files. Each call loads the whole file with readFile and
 * parses it with IniFile. Reads treat a missing or unreadable file as having no value. A write
 * returns early when the stored value already matches; otherwise it replaces the file through
 * QSaveFile.
 */
#include "client/app/IniAccess.h"

#include "core/util/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tessaro {

namespace {

// Reads the whole file; nullopt when it exists but cannot be read.
std::optional<QByteArray> readFile(const QString &fileName, bool *exists = nullptr)
{
    // A missing file gives empty bytes, not nullopt; only a file that exists but cannot be opened
    // gives nullopt.
    QFile file(fileName);
    const bool present = file.exists();
    if (exists)
        *exists = present;
    if (!present)
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}

QString ReadIniText(const QString &fileName, const QString &section, const QString &key)
{
    const auto bytes = readFile(fileName);
    if (!bytes || bytes->isEmpty())
        return {};
    return IniFile::fromBytes(*bytes).value(section, key).value_or(QString());
}

bool ReadIniBool(const QString &fileName, const QString &section, const QString &key)
{
    const QString text = ReadIniText(fileName, section, key).toLower();
    return !(text.isEmpty() || text == u"false" || text == u"0" || text == u"否");
}

bool WriteIniText(const QString &fileName, const QString &section, const QString &key, const QString &text)
{
    if (!IniFile::isWritable(section, key, text))
        return false;
    bool exists = false;
    const auto bytes = readFile(fileName, &exists);
    if (!bytes)
        return false;
    IniFile ini = IniFile::fromBytes(*bytes);
    const auto current = ini.value(section, key);
    // The stored value was trimmed, so " abc " matches a stored "abc" and the call returns true
    // without writing.
    if (current && *current == text.trimmed())
        return true;
    if (!ini.setValue(section, key, text))
        return false;
    // The folder is created only for a new file; an existing file already has one.
    if (!exists && !QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray out = ini.toBytes();
    // A short write returns before commit, and QSaveFile then discards its temporary file, leaving
    // the original untouched.
    if (file.write(out) != out.size())
        return false;
    return file.commit();
}

}
