#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tessaro {

// An ini file held as its lines, for reading values and changing one value while every other
// byte of the file (comments, blank lines, order, spelling, line endings, a UTF-8 byte-order
// mark) stays as it was. The format is described in docs/ini-files.md:
// - UTF-8 text; "[Section]" lines open sections; "Key=Value" lines inside a section hold values;
//   lines starting with ";" are comments; other lines are kept but mean nothing.
// - Section and key names match without regard to letter case; the first matching section, and
//   the first matching key inside it, count.
// - A value is everything after the first "=", blanks around it removed, returned as written
//   (no quotes removed, no escapes, ";" and "=" are part of the value).
class IniFile
{
public:
    IniFile() = default;
    static IniFile fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // Nullopt when the section or the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Keys of the first matching section, in file order (duplicates only once).
    QStringList keys(QStringView section) const;
    QStringList sections() const;

    // Sets a value: replaces the text after "=" of an existing key line (keeping its spelling and
    // the blanks after "="), appends the key at the end of an existing section, or appends the
    // section with the key at the end of the file. Returns false, changing nothing, when a name or
    // the value cannot be written (see isWritable).
    bool setValue(const QString &section, const QString &key, const QString &value);

    // Whether section, key and value can be stored so that reading gives them back: no line
    // breaks anywhere, a non-empty key without "=" that does not start with "[" or ";", a section
    // without "]", and no blanks around names.
    static bool isWritable(QStringView section, QStringView key, QStringView value);

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        QByteArray text;      // without the line ending
        QByteArray ending;    // "\r\n", "\n" or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;         // section or key name
        QString value;        // key lines: the value as read
        qsizetype valueStart = 0;  // key lines: byte offset of the value in text
    };
    static Line parseLine(QByteArray text, QByteArray ending);
    qsizetype findSection(QStringView section) const;
    // Index of the line after the last line of the section that starts at sectionLine.
    qsizetype sectionEnd(qsizetype sectionLine) const;
    QByteArray newline() const;

    QByteArray m_bom;
    QList<Line> m_lines;
};

}
