/*
 * Builds the seed system tables from the authored text files: columns come from schema.sd and rows
 * from the module's .sd file. The result is encoded as a packet and written to the system-data
 * cache folder. FindSystemDataSourceFolder takes the first candidate of SystemDataSearchFolders
 * that holds schema.sd. InstallSeedCacheFiles calls ReadAuthoredSystemTable only for seed tables
 * whose cache file cannot be read. Each step returns empty text on success and the reason on
 * failure, and the first failure ends the call.
 */
#include "client/app/SeedCacheFiles.h"

#include "client/cache/SystemDataCache.h"
#include "core/data/DataSet.h"
#include "core/data/FieldDef.h"
#include "core/data/Packet.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tessaro {

namespace {

// Language copies follow each translated column in this order, which fixes their column order in
// the DataSet.
const QStringList &languageSuffixes()
{
    static const QStringList suffixes{QStringLiteral("English"),    QStringLiteral("French"),
                                      QStringLiteral("Spanish"),    QStringLiteral("Russian"),
                                      QStringLiteral("Arabic"),     QStringLiteral("Portuguese"),
                                      QStringLiteral("TraditionalChinese")};
    return suffixes;
}

// defaultValue is set only when the line has a word after "default"; it fills cells that a row
// leaves out.
struct SchemaColumn
{
    QString name;
    QString sqlType;
    std::optional<QString> defaultValue;
};

bool readLines(const QString &file, QStringList &lines)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Splits on \n only, so a \r from Windows line ends stays on the line; later steps trim or
    // simplify each line, which drops it.
    lines = QString::fromUtf8(f.readAll()).split(u'\n');
    return true;
}

bool isSkipped(const QString &line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(u'#');
}

// The columns of a table as schema.sd declares them.
QString schemaColumns(const QString &sourceFolder, const QString &table, QList<SchemaColumn> &columns)
{
    QStringList lines;
    if (!readLines(sourceFolder + QStringLiteral("/schema.sd"), lines))
        return QStringLiteral("schema.sd cannot be read");
    bool inTable = false;
    for (const QString &line : lines) {
        if (isSkipped(line))
            continue;
        // An unindented line is a declaration, and a table's columns are the indented lines after
        // "table <name>". The first unindented line after the wanted table ends the scan.
        if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            const QStringList words = line.simplified().split(u' ');
            if (inTable)
                break;
            inTable = words.size() >= 2 && words.at(0) == QLatin1String("table") && words.at(1) == table;
            continue;
        }
        if (!inTable)
            continue;
        const QStringList words = line.simplified().split(u' ');
        if (words.size() < 2)
            return QStringLiteral("schema.sd: a column of %1 without a type").arg(table);
        SchemaColumn column{words.at(0), words.at(1), std::nullopt};
        // E.g. "  Active bit default 1" gives name Active, type bit and default "1". Requiring d >
        // 0 keeps a column that is itself named "default" from being read as a default.
        const qsizetype d = words.indexOf(QStringLiteral("default"));
        if (d > 0 && d + 1 < words.size())
            column.defaultValue = words.at(d + 1);
        columns.append(column);
        // A translated column Name is followed by seven nvarchar(3072) columns, Name_English
        // through Name_TraditionalChinese, none of them with a default.
        if (words.contains(QStringLiteral("translated"))) {
            for (const QString &suffix : languageSuffixes())
                columns.append({column.name + u'_' + suffix, QStringLiteral("nvarchar(3072)"), std::nullopt});
        }
    }
    if (columns.isEmpty())
        return QStringLiteral("schema.sd has no table %1").arg(table);
    return QString();
}

// A value as written: trimmed, then the escapes resolved; none for "~" (NULL).
std::optional<QString> unescape(const QString &raw, QString *error)
{
    // "~" means NULL only when it is the whole trimmed value, and \~ gives a literal tilde. Since
    // values are trimmed, \s keeps a space at an edge. E.g. "a\|b\sc" becomes "a|b c".
    const QString t = raw.trimmed();
    if (t == QLatin1String("~"))
        return std::nullopt;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch != u'\\') {
            out += ch;
            continue;
        }
        // On a bad escape the error is set and an empty string returned, so callers must check the
        // error rather than the result.
        if (++i >= t.size()) {
            *error = QStringLiteral("a value ends with a backslash");
            return QString();
        }
        switch (t.at(i).unicode()) {
        case '|': out += u'|'; break;
        case '\\': out += u'\\'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 's': out += u' '; break;
        case '~': out += u'~'; break;
        case '#': out += u'#'; break;
        default:
            *error = QStringLiteral("unknown escape \\%1").arg(t.at(i));
            return QString();
        }
    }
    return out;
}

// Cells of a table row: split at every "|" that is not escaped.
QStringList splitCells(const QString &line)
{
    QStringList cells;
    QString current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        // Escapes are kept as written for unescape to resolve later, and only an unescaped |
        // splits. E.g. "1|a\|b|" gives three cells: "1", "a\|b" and "".
        if (ch == u'\\' && i + 1 < line.size()) {
            current += ch;
            current += line.at(++i);
        } else if (ch == u'|') {
            cells.append(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    cells.append(current);
    return cells;
}

bool isTextType(const QString &sqlType)
{
    const QString t = sqlType.toLower();
    return t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("nvarchar"))
           || t.startsWith(QLatin1String("char")) || t.startsWith(QLatin1String("nchar"));
}

bool setCell(DataSet &out, int row, int column, const std::optional<QString> &value)
{
    // A missing value becomes NULL, and so does an empty value in any non-text column; text
    // columns keep the empty string.
    if (!value || (value->isEmpty() && out.kind(column) != FieldKind::Text)) {
        out.setNull(row, column);
        return true;
    }
    bool ok = true;
    switch (out.kind(column)) {
    case FieldKind::Bool:
        // Any text other than "0" is true, "false" included.
        out.setBool(row, column, *value != QLatin1String("0"));
        break;
    case FieldKind::Int32:
        // A number that does not parse sets ok to false, which the caller reports as a value that
        // does not fit the column.
        out.setInt32(row, column, value->toInt(&ok));
        break;
    case FieldKind::Int64:
        out.setInt64(row, column, value->toLongLong(&ok));
        break;
    case FieldKind::Text:
        ok = out.setText(row, column, *value);
        break;
    default:
        ok = out.setValue(row, column, *value);
        break;
    }
    return ok;
}

QString findModuleFile(const QString &sourceFolder, const QString &moduleCode)
{
    // Searches every subfolder of modules/ for <moduleCode>.sd and takes the first match; when
    // several exist, iteration order decides which one.
    QDirIterator it(sourceFolder + QStringLiteral("/modules"), {moduleCode + QStringLiteral(".sd")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

}

QStringList SeedCacheTableNames()
{
    return {QStringLiteral("frmApplicationType"), QStringLiteral("frmSystemLanguage")};
}

QStringList SystemDataSearchFolders()
{
    QStringList folders;
    // Candidates are returned whether they exist or not. Duplicates are checked only for folders
    // added after the first three.
    const QString fromEnv = qEnvironmentVariable("TESSARO_SYSTEMDATA_DIR");
    if (!fromEnv.isEmpty())
        folders << QDir::cleanPath(fromEnv);
    const QString appDir = QCoreApplication::applicationDirPath();
    folders << QDir::cleanPath(appDir + QStringLiteral("/systemdata"))
            << QDir::cleanPath(appDir + QStringLiteral("/../share/tessaro/systemdata"));
    QDir dir(appDir);
    // Walks from the program's folder up to the root, adding the systemdata folder of each
    // ancestor.
    while (dir.cdUp()) {
        const QString up = QDir::cleanPath(dir.filePath(QStringLiteral("systemdata")));
        if (!folders.contains(up))
            folders << up;
    }
#ifdef TESSARO_SOURCE_SYSTEMDATA
    // The checkout this program was built from, for a build folder outside it.
    if (const QString source = QDir::cleanPath(QStringLiteral(TESSARO_SOURCE_SYSTEMDATA)); !folders.contains(source))
        folders << source;
#endif
    for (const QString &installed : {QStringLiteral("/usr/local/share/tessaro/systemdata"), QStringLiteral("/usr/share/tessaro/systemdata")}) {
        if (!folders.contains(installed))
            folders << installed;
    }
    return folders;
}

QString FindSystemDataSourceFolder()
{
    for (const QString &folder : SystemDataSearchFolders()) {
        if (QFileInfo::exists(folder + QStringLiteral("/schema.sd")))
            return folder;
    }
    return QString();
}

QString ReadAuthoredSystemTable(const QString &sourceFolder, const QString &moduleCode, DataSet &out)
{
    const QString file = findModuleFile(sourceFolder, moduleCode);
    if (file.isEmpty())
        return QStringLiteral("%1.sd is not in %2").arg(moduleCode, sourceFolder);
    QStringList lines;
    if (!readLines(file, lines))
        return QStringLiteral("%1 cannot be read").arg(file);

    // The module's table: the "TableName" of its [Module] record.
    QString table;
    // The first line anywhere in the file that starts with "TableName:" names the table, whichever
    // block it sits in.
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("TableName:"))) {
            table = t.mid(10).trimmed();
            break;
        }
    }
    if (table.isEmpty())
        return QStringLiteral("%1 names no TableName").arg(file);

    QList<SchemaColumn> columns;
    if (const QString error = schemaColumns(sourceFolder, table, columns); !error.isEmpty())
        return error;
    QList<FieldDef> fields;
    for (const SchemaColumn &c : columns) {
        std::optional<FieldDef> def = FieldDef::fromSqlType(c.name, c.sqlType);
        if (!def)
            return QStringLiteral("schema.sd: %1 has the unknown type %2").arg(c.name, c.sqlType);
        fields.append(*def);
    }
    // out is replaced entirely. Rows are appended before their cells are checked, so after a
    // failure out keeps the rows read so far, the failing one included.
    out = DataSet(fields);

    auto addRow = [&](const QHash<int, std::optional<QString>> &values, int lineNo) -> QString {
        const int row = out.appendRow();
        // Each schema column is filled from an explicit value first, then the schema default, else
        // NULL.
        for (int c = 0; c < columns.size(); ++c) {
            std::optional<QString> value;
            if (values.contains(c))
                value = values.value(c);
            else
                value = columns.at(c).defaultValue;
            if (value && value->isEmpty() && isTextType(columns.at(c).sqlType))
                value = QString();
            if (!setCell(out, row, c, value))
                return QStringLiteral("%1:%2: %3 does not fit %4").arg(file).arg(lineNo).arg(*value, columns.at(c).name);
        }
        return QString();
    };
    auto columnOf = [&](const QString &name) {
        for (int c = 0; c < columns.size(); ++c) {
            if (columns.at(c).name == name)
                return c;
        }
        return -1;
    };

    // Other ignores lines until the next header. Table reads one row per line in the header's
    // column order. Record gathers "Column: value" lines into one row, added when the next header
    // or the file end arrives.
    enum class Block { Other, Table, Record };
    Block block = Block::Other;
    QList<int> tableColumns;
    QHash<int, std::optional<QString>> record;
    int recordLine = 0;
    auto flushRecord = [&]() -> QString {
        if (block != Block::Record)
            return QString();
        block = Block::Other;
        return addRow(record, recordLine);
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (isSkipped(line))
            continue;
        const QString t = line.trimmed();
        // [Table] opens a record, and [Table|ColA|ColB] opens a row block for those columns. A
        // header for any other table is skipped together with its lines. A pending record is added
        // first, so it keeps its own line number.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            if (const QString error = flushRecord(); !error.isEmpty())
                return error;
            const QStringList parts = splitCells(t.mid(1, t.size() - 2));
            if (parts.first().trimmed() != table) {
                block = Block::Other;
                continue;
            }
            if (parts.size() == 1) {
                block = Block::Record;
                record.clear();
                recordLine = i + 1;
                continue;
            }
            block = Block::Table;
            tableColumns.clear();
            for (qsizetype p = 1; p < parts.size(); ++p) {
                const int c = columnOf(parts.at(p).trimmed());
                if (c < 0)
                    return QStringLiteral("%1:%2: %3 has no column %4").arg(file).arg(i + 1).arg(table, parts.at(p).trimmed());
                tableColumns.append(c);
            }
            continue;
        }
        QString error;
        if (block == Block::Table) {
            const QStringList cells = splitCells(line);
            // A row needs exactly as many cells as the header names. E.g. under [T|A|B], "1|x"
            // passes and "1|x|y" fails with 3 cells where 2 are named.
            if (cells.size() != tableColumns.size())
                return QStringLiteral("%1:%2: %3 cells where %4 are named").arg(file).arg(i + 1).arg(cells.size()).arg(tableColumns.size());
            QHash<int, std::optional<QString>> values;
            for (int c = 0; c < cells.size(); ++c) {
                values.insert(tableColumns.at(c), unescape(cells.at(c), &error));
                if (!error.isEmpty())
                    return QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(error);
            }
            if (const QString e = addRow(values, i + 1); !e.isEmpty())
                return e;
        } else if (block == Block::Record) {
            // A record line needs a column name before its first colon, and later colons belong to
            // the value. Naming a column twice keeps the last value.
            const qsizetype colon = t.indexOf(u':');
            const int c = colon > 0 ? columnOf(t.left(colon).trimmed()) : -1;
            if (c < 0)
                return QStringLiteral("%1:%2: not a column of %3").arg(file).arg(i + 1).arg(table);
            record.insert(c, unescape(t.mid(colon + 1), &error));
            if (!error.isEmpty())
                return QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(error);
        }
    }
    // A record still open at the end of the file is added here.
    return flushRecord();
}

QString InstallSeedCacheFiles(const QString &cacheFolder, const QString &sourceFolder, QStringList *written)
{
    cache::SystemDataCache files(cacheFolder);
    for (const QString &name : SeedCacheTableNames()) {
        QByteArray packet;
        DataSet existing;
        // Empty error text means the cache file was read, so a present, readable table is never
        // overwritten.
        if (files.readCacheFile(name, packet, existing).isEmpty())
            continue;
        // An empty source folder is an error only when some seed table actually has to be written.
        if (sourceFolder.isEmpty())
            return QStringLiteral("%1.dataset is missing and no system data is installed").arg(name);
        DataSet rows;
        if (const QString error = ReadAuthoredSystemTable(sourceFolder, name, rows); !error.isEmpty())
            return error;
        if (const QString error = files.writeCacheFile(name, encodePacket(rows)); !error.isEmpty())
            return error;
        if (written)
            written->append(name);
    }
    return QString();
}

}
