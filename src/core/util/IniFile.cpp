/*
 * Holds an ini file as Line records, each keeping its raw bytes and line ending beside the parsed
 * kind, name and value, so toBytes reproduces the input by joining them after the saved byte-order
 * mark. fromBytes splits the bytes at LF and parseLine classifies each line. value, keys and
 * sections scan these records, with findSection and sectionEnd bounding one section. setValue
 * checks isWritable, then edits one line's bytes or inserts lines, parsing whatever it writes
 * again so each record's fields match its text.
 */
#include "core/util/IniFile.h"

namespace tessaro {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

}

IniFile::Line IniFile::parseLine(QByteArray text, QByteArray ending)
{
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    const QString decoded = QString::fromUtf8(line.text);
    const QString trimmed = decoded.trimmed();
    // No closing bracket is required: "[Main" names Main, and anything after "]" is ignored.
    if (trimmed.startsWith(u'[')) {
        line.kind = Kind::Section;
        const qsizetype close = trimmed.indexOf(u']');
        line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        return line;
    }
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    // The search runs on raw bytes; a UTF-8 multi-byte character never contains the "=" byte, so
    // the offset is also a valid split for decoding.
    const qsizetype equals = line.text.indexOf('=');
    if (equals < 0)
        return line;
    line.name = QString::fromUtf8(line.text.left(equals)).trimmed();
    if (line.name.isEmpty())
        return line;
    line.kind = Kind::Key;
    qsizetype start = equals + 1;
    // Only spaces and tabs after "=" are skipped, so valueStart keeps that spacing for setValue,
    // while the stored value is also trimmed at its end.
    while (start < line.text.size() && isBlank(line.text[start]))
        ++start;
    line.valueStart = start;
    line.value = QString::fromUtf8(line.text.mid(start)).trimmed();
    return line;
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile file;
    qsizetype pos = 0;
    if (bytes.startsWith(Utf8Bom)) {
        file.m_bom = Utf8Bom;
        pos = Utf8Bom.size();
    }
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        if (lf < 0) {
            // A last line without LF keeps an empty ending; input ending in LF adds no empty line,
            // since the loop stops when pos reaches the end.
            file.m_lines.append(parseLine(bytes.mid(pos), {}));
            break;
        }
        // The lf > pos check keeps an empty line from looking back into the previous line's bytes;
        // a CR not directly before LF stays part of the text.
        const bool crlf = lf > pos && bytes[lf - 1] == '\r';
        const qsizetype end = crlf ? lf - 1 : lf;
        file.m_lines.append(parseLine(bytes.mid(pos, end - pos), crlf ? QByteArray("\r\n") : QByteArray("\n")));
        pos = lf + 1;
    }
    return file;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out = m_bom;
    for (const Line &line : m_lines) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

qsizetype IniFile::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    // A later header with the same name also ends the section, so keys under that second header
    // are never found by value or keys.
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype start = findSection(section);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = sectionEnd(start);
    for (qsizetype i = start + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, key))
            return m_lines[i].value;
    }
    return std::nullopt;
}

QStringList IniFile::keys(QStringView section) const
{
    QStringList result;
    const qsizetype start = findSection(section);
    if (start < 0)
        return result;
    const qsizetype end = sectionEnd(start);
    for (qsizetype i = start + 1; i < end; ++i) {
        // Names differing only in case are listed once, spelled as they first appear.
        if (m_lines[i].kind == Kind::Key && !result.contains(m_lines[i].name, Qt::CaseInsensitive))
            result.append(m_lines[i].name);
    }
    return result;
}

QStringList IniFile::sections() const
{
    QStringList result;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Section && !result.contains(line.name, Qt::CaseInsensitive))
            result.append(line.name);
    }
    return result;
}

bool IniFile::isWritable(QStringView section, QStringView key, QStringView value)
{
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    // Names are trimmed when read and end at "]", so blanks around a section name or a "]" inside
    // it would not read back the same.
    if (section.contains(u']') || section.trimmed().size() != section.size())
        return false;
    // A key starting with "[" or ";" would be read back as a section or comment, and an "=" would
    // split the name.
    if (key.isEmpty() || key.trimmed().size() != key.size() || key.contains(u'=') || key.startsWith(u'[')
        || key.startsWith(u';'))
        return false;
    return true;
}

QByteArray IniFile::newline() const
{
    // The ending of the first line that has one; "\n" for an empty file or a single line without
    // an ending.
    for (const Line &line : m_lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return QByteArrayLiteral("\n");
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (!isWritable(section, key, value))
        return false;
    const QByteArray eol = newline();
    const qsizetype start = findSection(section);
    if (start >= 0) {
        const qsizetype end = sectionEnd(start);
        for (qsizetype i = start + 1; i < end; ++i) {
            Line &line = m_lines[i];
            if (line.kind == Kind::Key && sameName(line.name, key)) {
                // Keeps the bytes up to the value and replaces the rest: "Name = old  ; x" becomes
                // "Name = new".
                QByteArray text = line.text.left(line.valueStart) + value.toUtf8();
                line = parseLine(std::move(text), line.ending);
                return true;
            }
        }
        // After the last line of the section that is not blank.
        qsizetype at = end;
        // Moves back over trailing blank lines so the new key goes before them, but never above
        // the line right after the header.
        while (at > start + 1 && m_lines[at - 1].text.trimmed().isEmpty())
            --at;
        // The line before the insertion may be the file's last line without an ending; it gets one
        // so the two lines do not run together.
        if (m_lines[at - 1].ending.isEmpty())
            m_lines[at - 1].ending = eol;
        m_lines.insert(at, parseLine(key.toUtf8() + '=' + value.toUtf8(), eol));
        return true;
    }
    // An unterminated last line gets an ending before the new section is appended; an empty one is
    // dropped instead.
    if (!m_lines.isEmpty() && m_lines.last().ending.isEmpty()) {
        if (m_lines.last().text.isEmpty())
            m_lines.removeLast();
        else
            m_lines.last().ending = eol;
    }
    m_lines.append(parseLine('[' + section.toUtf8() + ']', eol));
    m_lines.append(parseLine(key.toUtf8() + '=' + value.toUtf8(), eol));
    return true;
}

}
