/*
 * Loads a folder of .sd text files into a SystemDataSet. schema.sd declares the tables and
 * columns; every other .sd file below the folder, taken in sorted relative-path order, holds rows
 * as one-record blocks or bar-separated table blocks. Loader reads the schema into TableSpecs
 * first, then collects RawRows per table while tracking the current file's module, the serial
 * counters and the block order. It finally resolves code references and checks types, required
 * values, keys and unique columns over all rows. The first error throws LoadFailure, which load()
 * turns into false and a SystemDataError.
 */
#include "core/systemdata/SystemDataFiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace tessaro::systemdata {

// Linear search by exact, case-sensitive name; -1 when there is no such column.
int SystemDataTable::columnIndex(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == column)
            return i;
    }
    return -1;
}

SystemDataValue SystemDataTable::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // An unknown column or an out-of-range row gives nullopt, the same as a stored NULL.
    if (c < 0 || row < 0 || row >= rows.size())
        return std::nullopt;
    return rows.at(row).at(c);
}

const SystemDataTable *SystemDataSet::table(const QString &name) const
{
    for (const SystemDataTable &t : tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

QString SystemDataError::toString() const
{
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

namespace {

// A column marked translated gets one extra nvarchar(3072) column per entry here, named
// Column_Language: Name gets Name_English through Name_TraditionalChinese, seven in all.
const QStringList kOtherLanguages = {
    QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("Spanish"),
    QStringLiteral("Russian"), QStringLiteral("Arabic"), QStringLiteral("Portuguese"),
    QStringLiteral("TraditionalChinese")};

// One column as schema.sd declares it. refTable names the table whose single key column the value
// refers to; refLenient (option "ref?") skips the existence check for numbers.
struct ColumnSpec
{
    QString name;
    QString type;
    bool required = false;
    bool unique = false;
    SystemDataValue defaultValue;
    QString refTable;
    bool refLenient = false;
};

// One table of the schema. index maps column names to positions and must be rebuilt with reindex()
// after any change to columns. The key, code, owner and serial names are only checked against the
// columns by checkTableSpec, after the whole schema is read.
struct TableSpec
{
    QString name;
    QList<ColumnSpec> columns;
    QStringList keyColumns;
    QString codeColumn;
    QString ownerColumn;
    QString serialColumn;
    QStringList serialPer;
    QHash<QString, int> index;

    int columnIndex(const QString &n) const { return index.value(n, -1); }
    void reindex()
    {
        index.clear();
        for (int i = 0; i < columns.size(); ++i)
            index.insert(columns.at(i).name, i);
    }
};

// A row while loading: its values, and where each value (or the record) was written.
struct RawRow
{
    QString file;
    QList<SystemDataValue> values;
    // The line of each column's value, 0 while the column has not been written; one extra last
    // entry holds the line where the row begins.
    QList<int> lines;
};

// Thrown by fail() and caught only in SystemDataFiles::load, so the first error ends the whole
// load.
struct LoadFailure
{
    SystemDataError error;
};

[[noreturn]] void fail(const QString &file, int line, const QString &message)
{
    throw LoadFailure{SystemDataError{file, line, message}};
}

bool isIdentifier(const QString &s)
{
    // The pattern is static, so it is compiled once. An identifier is a letter or '_' followed by
    // letters, digits or '_'.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

bool isTextType(const QString &type)
{
    // Only sized text types count. Columns of these types keep an empty cell as empty text, while
    // setCell turns an empty cell of any other type into NULL.
    return type.startsWith(QLatin1String("varchar(")) || type.startsWith(QLatin1String("nvarchar("))
        || type.startsWith(QLatin1String("char(")) || type.startsWith(QLatin1String("nchar("));
}

// Checks that TYPE is a type the loader knows; returns an empty text or the reason.
QString checkTypeName(const QString &type)
{
    // Only these exact lowercase spellings with no blanks are accepted: "numeric(18,2)" passes,
    // but "numeric(18, 2)" and "INT" do not.
    static const QRegularExpression re(QStringLiteral(
        "^(tinyint|smallint|int|bigint|bit|date|datetime|numeric\\(\\d+,\\d+\\)|n?varchar\\(\\d+\\)|n?char\\(\\d+\\))$"));
    if (!re.match(type).hasMatch())
        return QStringLiteral("unknown column type '%1'").arg(type);
    return {};
}

// Checks VALUE against TYPE; returns an empty text or the reason.
QString checkValue(const QString &type, const QString &value)
{
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    if (type == QLatin1String("tinyint") || type == QLatin1String("smallint") || type == QLatin1String("int")
        || type == QLatin1String("bigint")) {
        bool ok = false;
        // The pattern and toLongLong must both agree. The pattern refuses "+5" and " 5", and
        // toLongLong refuses values beyond 64 bits.
        const qlonglong v = value.toLongLong(&ok);
        if (!integer.match(value).hasMatch() || !ok)
            return QStringLiteral("'%1' is not an integer").arg(value);
        // int is the default range. tinyint is 0..255, so "-1" fails for a tinyint column.
        qlonglong lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (type == QLatin1String("tinyint")) {
            lo = 0;
            hi = 255;
        } else if (type == QLatin1String("smallint")) {
            lo = -32768;
            hi = 32767;
        } else if (type == QLatin1String("bigint")) {
            lo = std::numeric_limits<qint64>::min();
            hi = std::numeric_limits<qint64>::max();
        }
        if (v < lo || v > hi)
            return QStringLiteral("%1 is out of the range of %2").arg(value, type);
        return {};
    }
    if (type == QLatin1String("bit")) {
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            return QStringLiteral("'%1' is not 0 or 1").arg(value);
        return {};
    }
    if (type == QLatin1String("date")) {
        static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        // The pattern fixes the shape and QDate refuses impossible days, so "2023-02-30" fails.
        if (!re.match(value).hasMatch() || !QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid())
            return QStringLiteral("'%1' is not a date YYYY-MM-DD").arg(value);
        return {};
    }
    if (type == QLatin1String("datetime")) {
        static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        if (!re.match(value).hasMatch()
            || !QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            return QStringLiteral("'%1' is not a date-time YYYY-MM-DD HH:MM:SS").arg(value);
        return {};
    }
    static const QRegularExpression numeric(QStringLiteral("^numeric\\((\\d+),(\\d+)\\)$"));
    if (const auto m = numeric.match(type); m.hasMatch()) {
        const int precision = m.captured(1).toInt();
        const int scale = m.captured(2).toInt();
        static const QRegularExpression number(QStringLiteral("^-?([0-9]+)(?:\\.([0-9]+))?$"));
        const auto n = number.match(value);
        if (!n.hasMatch())
            return QStringLiteral("'%1' is not a number").arg(value);
        // The integer digits are limited to precision minus scale. For numeric(5,2), "123.45"
        // fits, "1234.5" fails with four integer digits, and "1.234" fails with three fraction
        // digits.
        if (n.captured(2).size() > scale || n.captured(1).size() > precision - scale)
            return QStringLiteral("'%1' does not fit %2").arg(value, type);
        return {};
    }
    static const QRegularExpression text(QStringLiteral("^n?(?:var)?char\\((\\d+)\\)$"));
    if (const auto m = text.match(type); m.hasMatch()) {
        // Length counts UTF-16 units, as QString::size does.
        if (value.size() > m.captured(1).toInt())
            return QStringLiteral("text longer than %1 characters").arg(m.captured(1));
        return {};
    }
    return QStringLiteral("unknown column type '%1'").arg(type);
}

// Splits S at bars that are not escaped; keeps escapes for unescape().
QStringList splitCells(const QString &s)
{
    // A backslash and the character after it are copied together, so "a\|b|c" splits into "a\|b"
    // and "c". A trailing lone backslash stays in its cell for unescape() to report, and an empty
    // input gives one empty cell.
    QStringList cells;
    QString current;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            current += c;
            current += s.at(++i);
        } else if (c == QLatin1Char('|')) {
            cells << current;
            current.clear();
        } else {
            current += c;
        }
    }
    cells << current;
    return cells;
}

// Turns a trimmed raw value into its value: "~" is NULL, escapes are replaced.
SystemDataValue unescape(const QString &raw, const QString &file, int line)
{
    // Only the whole value "~" is NULL; "\~" unescapes to a literal tilde.
    if (raw == QLatin1String("~"))
        return std::nullopt;
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 >= raw.size())
            fail(file, line, QStringLiteral("a value ends with a lone backslash"));
        switch (raw.at(++i).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '|': out += QLatin1Char('|'); break;
        case '~': out += QLatin1Char('~'); break;
        case '#': out += QLatin1Char('#'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        // Cells are trimmed before they get here, so "\s" is the only way to keep a leading or
        // trailing blank.
        case 's': out += QLatin1Char(' '); break;
        default: fail(file, line, QStringLiteral("unknown escape '\\%1'").arg(raw.at(i)));
        }
    }
    return out;
}

QStringList readLines(const QString &path, const QString &file)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(file, 0, QStringLiteral("cannot read the file: %1").arg(f.errorString()));
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 sequences are replaced while decoding, so re-encoding them no longer gives the
    // same bytes.
    if (text.toUtf8() != bytes)
        fail(file, 0, QStringLiteral("the file is not valid UTF-8"));
    // A leading byte order mark is dropped. Lines are split on '\n' and lose a trailing '\r', so
    // CRLF files read the same as LF files.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    return lines;
}

class Loader
{
public:
    explicit Loader(const QString &folder) : m_folder(QDir(folder).absolutePath()) {}

    // The schema must come first, because data files look tables up in m_specs. Sorting the
    // relative paths fixes the order in which rows are appended; that order decides serial numbers
    // and which of two duplicate keys is reported as the first.
    SystemDataSet run()
    {
        readSchema();
        QStringList files;
        QDirIterator it(m_folder, {QStringLiteral("*.sd")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(m_folder).relativeFilePath(path);
            // Only the top-level schema.sd is skipped; every other .sd file is read as data.
            if (rel != QLatin1String("schema.sd"))
                files << rel;
        }
        files.sort();
        for (const QString &rel : files)
            readDataFile(rel);
        return finish();
    }

private:
    // ------------------------------------------------------------------ schema
    void readSchema()
    {
        const QString file = QStringLiteral("schema.sd");
        const QStringList lines = readLines(QDir(m_folder).filePath(file), file);
        // Column lines attach to the last "table" line seen, and a column line before any table
        // line fails.
        TableSpec *current = nullptr;
        for (int i = 0; i < lines.size(); ++i) {
            const int line = i + 1;
            const QString text = lines.at(i).trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                continue;
            const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
            if (words.first() == QLatin1String("table")) {
                current = startTable(words, file, line);
                continue;
            }
            if (!current)
                fail(file, line, QStringLiteral("a column outside a table"));
            addColumn(*current, words, file, line);
        }
        // These checks run only after the whole schema is read, so a ref may name a table declared
        // further down.
        for (const TableSpec &t : m_specs)
            checkTableSpec(t, file);
    }

    TableSpec *startTable(const QStringList &words, const QString &file, int line)
    {
        // Expected shape: table <Name> key <Col[,Col...]>, then any of the options code <Col>,
        // owner <Col>, serial <Col> per <Cols> and like <Table> [drop <Cols>].
        if (words.size() < 4 || words.at(2) != QLatin1String("key"))
            fail(file, line, QStringLiteral("expected 'table <Name> key <columns> ...'"));
        TableSpec t;
        t.name = words.at(1);
        if (!isIdentifier(t.name))
            fail(file, line, QStringLiteral("bad table name '%1'").arg(t.name));
        if (m_specIndex.contains(t.name))
            fail(file, line, QStringLiteral("table %1 is declared twice").arg(t.name));
        t.keyColumns = words.at(3).split(QLatin1Char(','));
        for (int w = 4; w < words.size(); ++w) {
            const QString &word = words.at(w);
            auto next = [&]() -> QString {
                if (w + 1 >= words.size())
                    fail(file, line, QStringLiteral("'%1' needs a value").arg(word));
                return words.at(++w);
            };
            if (word == QLatin1String("code")) {
                t.codeColumn = next();
            } else if (word == QLatin1String("owner")) {
                t.ownerColumn = next();
            } else if (word == QLatin1String("serial")) {
                t.serialColumn = next();
                if (next() != QLatin1String("per"))
                    fail(file, line, QStringLiteral("expected 'serial <column> per <columns>'"));
                t.serialPer = next().split(QLatin1Char(','));
            } else if (word == QLatin1String("like")) {
                // like copies the columns of a table declared earlier, except those listed after
                // drop. The copies come before any columns declared on the lines that follow.
                const QString base = next();
                if (!m_specIndex.contains(base))
                    fail(file, line, QStringLiteral("'like' names unknown table %1").arg(base));
                QStringList dropped;
                if (w + 1 < words.size() && words.at(w + 1) == QLatin1String("drop")) {
                    ++w;
                    dropped = next().split(QLatin1Char(','));
                }
                for (const ColumnSpec &c : m_specs.at(m_specIndex.value(base)).columns) {
                    if (!dropped.contains(c.name))
                        t.columns << c;
                }
            } else {
                fail(file, line, QStringLiteral("unknown table option '%1'").arg(word));
            }
        }
        // The index must be rebuilt, because like may have added columns.
        t.reindex();
        m_specIndex.insert(t.name, m_specs.size());
        m_specs << t;
        // The pointer stays valid only until another table is appended; readSchema replaces it at
        // each table line.
        return &m_specs.last();
    }

    void addColumn(TableSpec &t, const QStringList &words, const QString &file, int line)
    {
        if (words.size() < 2)
            fail(file, line, QStringLiteral("expected '<Column> <type> [options]'"));
        ColumnSpec c;
        c.name = words.at(0);
        c.type = words.at(1);
        if (!isIdentifier(c.name))
            fail(file, line, QStringLiteral("bad column name '%1'").arg(c.name));
        if (const QString why = checkTypeName(c.type); !why.isEmpty())
            fail(file, line, why);
        bool translated = false;
        for (int w = 2; w < words.size(); ++w) {
            const QString &word = words.at(w);
            if (word == QLatin1String("required")) {
                c.required = true;
            } else if (word == QLatin1String("unique")) {
                c.unique = true;
            } else if (word == QLatin1String("translated")) {
                translated = true;
            } else if (word == QLatin1String("default") || word == QLatin1String("ref")
                       || word == QLatin1String("ref?")) {
                if (w + 1 >= words.size())
                    fail(file, line, QStringLiteral("'%1' needs a value").arg(word));
                const QString arg = words.at(++w);
                if (word == QLatin1String("default")) {
                    // A default is unescaped like any cell, so "~" gives NULL and "\s" gives a
                    // blank.
                    c.defaultValue = unescape(arg, file, line);
                } else {
                    c.refTable = arg;
                    c.refLenient = word == QLatin1String("ref?");
                }
            } else {
                fail(file, line, QStringLiteral("unknown column option '%1'").arg(word));
            }
        }
        // The check covers the columns declared so far, including those copied by like.
        if (t.columnIndex(c.name) >= 0)
            fail(file, line, QStringLiteral("column %1 is declared twice").arg(c.name));
        t.columns << c;
        // The translated copies follow their column directly and carry no options, so they are
        // never required, unique or references.
        if (translated) {
            for (const QString &language : kOtherLanguages) {
                ColumnSpec copy;
                copy.name = c.name + QLatin1Char('_') + language;
                copy.type = QStringLiteral("nvarchar(3072)");
                t.columns << copy;
            }
        }
        t.reindex();
    }

    void checkTableSpec(const TableSpec &t, const QString &file)
    {
        const auto mustHave = [&](const QString &column, const char *role) {
            if (t.columnIndex(column) < 0)
                fail(file, 0, QStringLiteral("table %1: %2 column %3 is not a column").arg(t.name,
                    QLatin1String(role), column));
        };
        for (const QString &k : t.keyColumns)
            mustHave(k, "key");
        if (!t.codeColumn.isEmpty())
            mustHave(t.codeColumn, "code");
        if (!t.ownerColumn.isEmpty())
            mustHave(t.ownerColumn, "owner");
        if (!t.serialColumn.isEmpty()) {
            mustHave(t.serialColumn, "serial");
            for (const QString &p : t.serialPer)
                mustHave(p, "serial");
        }
        for (const ColumnSpec &c : t.columns) {
            if (c.refTable.isEmpty())
                continue;
            if (!m_specIndex.contains(c.refTable))
                fail(file, 0, QStringLiteral("table %1: column %2 refers to unknown table %3").arg(t.name,
                    c.name, c.refTable));
            // A reference is resolved to a single value, so the referenced table must have exactly
            // one key column.
            if (m_specs.at(m_specIndex.value(c.refTable)).keyColumns.size() != 1)
                fail(file, 0, QStringLiteral("table %1: column %2 refers to table %3 whose key is not one column")
                                  .arg(t.name, c.name, c.refTable));
        }
    }

    // ------------------------------------------------------------------ data files
    void readDataFile(const QString &file)
    {
        const QStringList lines = readLines(QDir(m_folder).filePath(file), file);
        // Each file under modules/ holds one module and must start with a [Module] block. The
        // per-file module state below is reset for every file.
        const bool inModules = file.startsWith(QLatin1String("modules/"));
        m_fileModuleNo.reset();
        m_fileModuleCode.reset();
        m_fileHasModule = false;
        m_firstBlock = true;

        enum class Block { None, Record, Table } block = Block::None;
        const TableSpec *spec = nullptr;
        RawRow record;
        int recordTable = -1;
        QList<int> blockColumns;   // table block: column index per cell

        // A record block is stored only when the next header or the end of the file closes it,
        // while table block rows are stored line by line.
        auto closeRecord = [&]() {
            if (block == Block::Record)
                finishRow(recordTable, record, file);
            block = Block::None;
        };

        for (int i = 0; i < lines.size(); ++i) {
            const int line = i + 1;
            const QString text = lines.at(i).trimmed();
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                continue;
            if (text.startsWith(QLatin1Char('['))) {
                closeRecord();
                if (!text.endsWith(QLatin1Char(']')))
                    fail(file, line, QStringLiteral("a header must end with ']'"));
                // The text between the brackets is split like a row. "[Table]" opens a record
                // block; "[Table|ColA|ColB]" opens a table block whose rows give those columns in
                // that order.
                const QStringList parts = splitCells(text.mid(1, text.size() - 2));
                const QString tableName = parts.first().trimmed();
                // spec points into m_specs, which no longer changes once the data files are being
                // read.
                recordTable = m_specIndex.value(tableName, -1);
                if (recordTable < 0)
                    fail(file, line, QStringLiteral("unknown table '%1'").arg(tableName));
                spec = &m_specs.at(recordTable);
                checkBlockOrder(file, line, inModules, tableName);
                if (parts.size() == 1) {
                    block = Block::Record;
                    record = newRow(*spec, file, line);
                } else {
                    block = Block::Table;
                    blockColumns.clear();
                    for (int p = 1; p < parts.size(); ++p) {
                        const QString column = parts.at(p).trimmed();
                        const int c = spec->columnIndex(column);
                        if (c < 0)
                            fail(file, line, QStringLiteral("table %1 has no column '%2'").arg(spec->name, column));
                        if (blockColumns.contains(c))
                            fail(file, line, QStringLiteral("column %1 is named twice").arg(column));
                        blockColumns << c;
                    }
                }
                continue;
            }
            if (block == Block::None)
                fail(file, line, QStringLiteral("a line outside any block"));
            if (block == Block::Table) {
                const QStringList cells = splitCells(text);
                if (cells.size() != blockColumns.size())
                    fail(file, line, QStringLiteral("the row has %1 cells, the header names %2 columns")
                                         .arg(cells.size()).arg(blockColumns.size()));
                // Every row starts from the column defaults, so the columns a header leaves out
                // keep their defaults.
                RawRow row = newRow(*spec, file, line);
                for (int c = 0; c < cells.size(); ++c)
                    setCell(*spec, row, blockColumns.at(c), cells.at(c).trimmed(), file, line);
                finishRow(recordTable, row, file);
                continue;
            }
            // A record line is split at its first colon, so the value may hold more colons: "Time:
            // 08:00" gives column Time and value "08:00".
            const int colon = text.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                fail(file, line, QStringLiteral("expected 'Column: value'"));
            const QString column = text.left(colon).trimmed();
            const int c = spec->columnIndex(column);
            if (c < 0)
                fail(file, line, QStringLiteral("table %1 has no column '%2'").arg(spec->name, column));
            // A non-zero line means the column was already written in this record; defaults leave
            // it at 0.
            if (record.lines.at(c) != 0)
                fail(file, line, QStringLiteral("column %1 is written twice in one record").arg(column));
            setCell(*spec, record, c, text.mid(colon + 1).trimmed(), file, line);
        }
        closeRecord();
        // This catches a module file with no block at all, because checkBlockOrder only runs at
        // headers.
        if (inModules && !m_fileHasModule)
            fail(file, 1, QStringLiteral("a module file must begin with a [Module] block"));
    }

    // Only the first block of a file may be [Module], and under modules/ it must be. A second
    // [Module] gets its own message when the file already has one.
    void checkBlockOrder(const QString &file, int line, bool inModules, const QString &tableName)
    {
        const bool isModule = tableName == QLatin1String("Module");
        if (m_firstBlock) {
            m_firstBlock = false;
            if (inModules && !isModule)
                fail(file, line, QStringLiteral("a module file must begin with a [Module] block"));
            if (isModule)
                m_fileHasModule = true;
            return;
        }
        if (isModule && m_fileHasModule)
            fail(file, line, QStringLiteral("a module file holds one module"));
        if (isModule)
            fail(file, line, QStringLiteral("a [Module] block must be the first block of its file"));
    }

    RawRow newRow(const TableSpec &spec, const QString &file, int line)
    {
        RawRow row;
        row.file = file;
        row.values.reserve(spec.columns.size());
        for (const ColumnSpec &c : spec.columns)
            row.values << c.defaultValue;
        row.lines = QList<int>(spec.columns.size(), 0);
        row.lines.append(line);   // the last entry: where the row begins
        return row;
    }

    void setCell(const TableSpec &spec, RawRow &row, int c, const QString &raw, const QString &file, int line)
    {
        SystemDataValue v = unescape(raw, file, line);
        // An empty cell of a non-text column becomes NULL. Text columns keep empty text and need
        // "~" for NULL.
        if (v && v->isEmpty() && !isTextType(spec.columns.at(c).type))
            v.reset();
        row.values[c] = v;
        row.lines[c] = line;
    }

    // An error about a column that was never written points at the line where its row begins.
    int lineOf(const RawRow &row, int c) const { return row.lines.at(c) ? row.lines.at(c) : row.lines.last(); }

    void finishRow(int tableIndex, RawRow &row, const QString &file)
    {
        const TableSpec &spec = m_specs.at(tableIndex);
        // A Module row sets the number and code that the owner columns of later rows in the same
        // file are filled from or checked against. This relies on the Module table declaring
        // ModuleNo and ModuleCode.
        if (spec.name == QLatin1String("Module")) {
            const int noCol = spec.columnIndex(QStringLiteral("ModuleNo"));
            const int codeCol = spec.columnIndex(QStringLiteral("ModuleCode"));
            m_fileModuleNo = row.values.at(noCol);
            m_fileModuleCode = row.values.at(codeCol);
            const QString code = row.values.at(codeCol).value_or(QString());
            static const QRegularExpression codeRe(QStringLiteral("^[A-Za-z0-9_]+$"));
            if (!codeRe.match(code).hasMatch())
                fail(file, lineOf(row, codeCol), QStringLiteral("module code '%1' may hold only letters, digits and '_'").arg(code));
            // modules/Sales.sd must hold module code Sales; completeBaseName drops only the last
            // suffix.
            if (file.startsWith(QLatin1String("modules/")) && QFileInfo(file).completeBaseName() != code)
                fail(file, lineOf(row, codeCol), QStringLiteral("the file of module %1 must be named %1.sd").arg(code));
        }
        // In a file with a module, an unwritten owner column takes the module number, even over
        // its default. A written one must equal that number or the module's code.
        if (!spec.ownerColumn.isEmpty() && m_fileHasModule) {
            const int c = spec.columnIndex(spec.ownerColumn);
            if (row.lines.at(c) == 0)
                row.values[c] = m_fileModuleNo;
            else if (row.values.at(c) != m_fileModuleNo && !isModuleCodeOf(row.values.at(c)))
                fail(file, lineOf(row, c), QStringLiteral("%1 %2 is not the module of this file")
                                               .arg(spec.ownerColumn, row.values.at(c).value_or(QStringLiteral("~"))));
        }
        if (!spec.serialColumn.isEmpty()) {
            const int c = spec.columnIndex(spec.serialColumn);
            QString group;
            for (const QString &p : spec.serialPer)
                group += row.values.at(spec.columnIndex(p)).value_or(QStringLiteral("~")) + QChar(0x1f);
            int &counter = m_serials[spec.name][group];
            // An unwritten NULL serial gets the next number of its group. A set one raises the
            // counter, so three rows with serial 5, none and none get 5, 6 and 7. A value that is
            // not a number reads as 0 and leaves the counter alone.
            if (row.lines.at(c) == 0 && !row.values.at(c)) {
                row.values[c] = QString::number(++counter);
            } else if (row.values.at(c)) {
                counter = qMax(counter, row.values.at(c)->toInt());
            }
        }
        m_rows[tableIndex] << row;
    }

    // A module file may write its owner column as its own module code.
    bool isModuleCodeOf(const SystemDataValue &v) const { return v && m_fileModuleCode && *v == *m_fileModuleCode; }

    // ------------------------------------------------------------------ checks over all rows
    SystemDataSet finish()
    {
        // Code and key indexes of every table, from the values as written.
        QList<QHash<QString, QString>> codeToKey(m_specs.size());
        QList<QSet<QString>> keys(m_specs.size());
        for (int t = 0; t < m_specs.size(); ++t) {
            const TableSpec &spec = m_specs.at(t);
            const int codeCol = spec.codeColumn.isEmpty() ? -1 : spec.columnIndex(spec.codeColumn);
            const int keyCol = spec.keyColumns.size() == 1 ? spec.columnIndex(spec.keyColumns.first()) : -1;
            // Only tables with a one-column key get key and code indexes, which is all references
            // need, since checkTableSpec demands one-column keys for them. The indexes use the
            // values as written, before any references in them are resolved.
            for (const RawRow &row : m_rows.value(t)) {
                if (keyCol >= 0 && row.values.at(keyCol))
                    keys[t].insert(*row.values.at(keyCol));
                if (codeCol >= 0 && keyCol >= 0 && row.values.at(codeCol) && row.values.at(keyCol))
                    codeToKey[t].insert(*row.values.at(codeCol), *row.values.at(keyCol));
            }
        }

        // Resolve references written as codes and check those written as numbers.
        for (int t = 0; t < m_specs.size(); ++t) {
            const TableSpec &spec = m_specs.at(t);
            for (RawRow &row : m_rows[t]) {
                for (int c = 0; c < spec.columns.size(); ++c) {
                    const ColumnSpec &col = spec.columns.at(c);
                    if (col.refTable.isEmpty() || !row.values.at(c))
                        continue;
                    const QString v = *row.values.at(c);
                    const int r = m_specIndex.value(col.refTable);
                    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
                    // An integer is taken as a key number. 0 means no reference and fails only for
                    // a required, non-lenient column, and any other number must be a key of the
                    // referenced table unless the reference is lenient. Anything else, lenient or
                    // not, must be a code and is replaced by the key of the row holding that code.
                    if (integer.match(v).hasMatch()) {
                        if (!col.refLenient && v != QLatin1String("0") && !keys.at(r).contains(v))
                            fail(row.file, lineOf(row, c), QStringLiteral("%1: no %2 numbered %3").arg(col.name, col.refTable, v));
                        if (!col.refLenient && v == QLatin1String("0") && col.required)
                            fail(row.file, lineOf(row, c), QStringLiteral("%1 must name a %2").arg(col.name, col.refTable));
                        continue;
                    }
                    const auto found = codeToKey.at(r).constFind(v);
                    if (found == codeToKey.at(r).constEnd())
                        fail(row.file, lineOf(row, c), QStringLiteral("%1: no %2 with code '%3'").arg(col.name, col.refTable, v));
                    row.values[c] = found.value();
                }
            }
        }

        // Types, required columns, keys, codes and unique columns.
        for (int t = 0; t < m_specs.size(); ++t) {
            const TableSpec &spec = m_specs.at(t);
            // seenKeys keeps the file and line of the first row with each key, for the duplicate
            // message.
            QHash<QString, QPair<QString, int>> seenKeys;
            QList<QHash<QString, int>> seenUnique(spec.columns.size());
            QList<int> keyCols;
            for (const QString &k : spec.keyColumns)
                keyCols << spec.columnIndex(k);
            for (const RawRow &row : m_rows.value(t)) {
                for (int c = 0; c < spec.columns.size(); ++c) {
                    const ColumnSpec &col = spec.columns.at(c);
                    const SystemDataValue &v = row.values.at(c);
                    // Key columns need a value even when they are not declared required.
                    if (!v) {
                        if (col.required || keyCols.contains(c))
                            fail(row.file, lineOf(row, c), QStringLiteral("column %1 of table %2 needs a value").arg(col.name, spec.name));
                        continue;
                    }
                    // Type checks run after reference resolution, so a code that was written is
                    // checked as the key it became.
                    if (const QString why = checkValue(col.type, *v); !why.isEmpty())
                        fail(row.file, lineOf(row, c), QStringLiteral("%1: %2").arg(col.name, why));
                    const bool isCode = col.name == spec.codeColumn;
                    // The code column is unique even without the unique option. NULLs never reach
                    // this point, so several rows may leave it empty.
                    if (col.unique || isCode) {
                        if (seenUnique[c].contains(*v))
                            fail(row.file, lineOf(row, c), QStringLiteral("duplicate %1 '%2' in table %3").arg(col.name, *v, spec.name));
                        seenUnique[c].insert(*v, 1);
                    }
                }
                QStringList keyParts;
                // Each key value is set here, because a NULL key column failed above.
                for (int c : keyCols)
                    keyParts << *row.values.at(c);
                // Joining with 0x1F keeps composite keys apart: (1,23) and (12,3) give different
                // texts.
                const QString key = keyParts.join(QChar(0x1f));
                if (const auto it = seenKeys.constFind(key); it != seenKeys.constEnd())
                    fail(row.file, lineOf(row, keyCols.last()), QStringLiteral("duplicate key %1 = %2 in table %3 (first in %4:%5)")
                                                         .arg(spec.keyColumns.join(QLatin1Char(',')), keyParts.join(QLatin1Char(',')),
                                                              spec.name, it->first)
                                                         .arg(it->second));
                seenKeys.insert(key, qMakePair(row.file, lineOf(row, keyCols.last())));
            }
        }

        // Tables come out in schema order and rows in file order, with references already replaced
        // by keys; of the table options only the key and code columns are carried over.
        SystemDataSet out;
        for (int t = 0; t < m_specs.size(); ++t) {
            const TableSpec &spec = m_specs.at(t);
            SystemDataTable table;
            table.name = spec.name;
            table.keyColumns = spec.keyColumns;
            table.codeColumn = spec.codeColumn;
            for (const ColumnSpec &c : spec.columns)
                table.columns << SystemDataColumn{c.name, c.type};
            for (const RawRow &row : m_rows.value(t))
                table.rows << row.values;
            out.tables << table;
        }
        return out;
    }

    QString m_folder;
    QList<TableSpec> m_specs;
    // Table name to position in m_specs.
    QHash<QString, int> m_specIndex;
    // Rows per table position, in the order they were finished.
    QHash<int, QList<RawRow>> m_rows;
    // Serial counters by table name, then by the per-column group text built in finishRow.
    QHash<QString, QHash<QString, int>> m_serials;
    // Per-file module state, reset by readDataFile at the start of each file.
    SystemDataValue m_fileModuleNo;
    SystemDataValue m_fileModuleCode;
    bool m_fileHasModule = false;
    bool m_firstBlock = true;
};

}

// On failure result is left unchanged and error, when given, receives the first problem found; no
// partly loaded set is returned.
bool SystemDataFiles::load(const QString &folder, SystemDataSet *result, SystemDataError *error)
{
    try {
        Loader loader(folder);
        SystemDataSet set = loader.run();
        if (result)
            *result = std::move(set);
        return true;
    } catch (const LoadFailure &failure) {
        if (error)
            *error = failure.error;
        return false;
    }
}

}
