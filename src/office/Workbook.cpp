/*
 * Loads an .xlsx package into a Workbook of sheets, cells, merges, sizes, page setup, styles and
 * optional pictures, and turns each stored value into display text. readWorkbook and
 * readWorkbookData open the zip and hand it to readPackage. readPackage finds the workbook part
 * and reads styles and shared strings first. It then parses every worksheet part with readSheetXml
 * and, when asked, its drawing with readImages. Display text comes from a NumberFormat parsed from
 * each cell format's code and picked by the cell's style index. Cells end up sorted row-major by
 * key() so Sheet::cell can binary-search them.
 */
#include "office/Workbook.h"

#include "office/PackagePaths.h"
#include "office/ZipPackage.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace tessaro::office {

// ---- references ------------------------------------------------------------------------------

bool parseCellRef(QStringView ref, int *row, int *column)
{
    // Reads an A1 reference, with an optional $ before the column and the row, into 1-based
    // numbers. For "$AB$12" the column is 1*26+2 = 28 and the row is 12. Only ASCII letters count
    // as column letters, and case is ignored. Trailing text, a missing part, row 0, a column past
    // 16384 or a row past 1048576 fails, and the outputs are written only on success.
    int i = 0, col = 0, r = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const int colStart = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    if (i == colStart)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const int rowStart = i;
    while (i < ref.size() && ref[i].isDigit()) {
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > 1048576)
            return false;
        ++i;
    }
    if (i == rowStart || i != ref.size() || r == 0)
        return false;
    *row = r;
    *column = col;
    return true;
}

// A single reference becomes a one-cell range. For "C5:A1" each axis is swapped into order, giving
// rows 1..5 and columns 1..3. If either half fails to parse, the whole result is nullopt.
std::optional<CellRange> parseRange(QStringView ref)
{
    CellRange range;
    const qsizetype colon = ref.indexOf(u':');
    if (colon < 0) {
        if (!parseCellRef(ref, &range.firstRow, &range.firstColumn))
            return std::nullopt;
        range.lastRow = range.firstRow;
        range.lastColumn = range.firstColumn;
        return range;
    }
    if (!parseCellRef(ref.left(colon), &range.firstRow, &range.firstColumn)
        || !parseCellRef(ref.mid(colon + 1), &range.lastRow, &range.lastColumn))
        return std::nullopt;
    if (range.lastRow < range.firstRow)
        std::swap(range.lastRow, range.firstRow);
    if (range.lastColumn < range.firstColumn)
        std::swap(range.lastColumn, range.firstColumn);
    return range;
}

QString columnName(int column)
{
    // Bijective base 26 with A=1, built from the right. For 28 the remainder is 1 ('B'), then
    // column 1 gives remainder 0 ('A'), so the result is "AB". A column of zero or less gives an
    // empty string.
    QString out;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

QString cellRef(int row, int column) { return columnName(column) + QString::number(row); }

QString rangeRef(const CellRange &r)
{
    // A one-cell range is written as the bare cell, so "B2" round-trips as "B2" and not "B2:B2".
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
        return cellRef(r.firstRow, r.firstColumn);
    return cellRef(r.firstRow, r.firstColumn) + u':' + cellRef(r.lastRow, r.lastColumn);
}

// ---- sheet and workbook look-ups ---------------------------------------------------------------

static quint64 key(int row, int column) { return (quint64(row) << 20) | quint64(column); }

// key() puts the row above a 20-bit column. Columns stop at 16384, below 2^20, so key order is
// row-major order. The binary search needs cells sorted by that key, which readSheetXml ensures.
// An absent position returns nullptr.
const Cell *Sheet::cell(int row, int column) const
{
    const quint64 k = key(row, column);
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), k,
                                     [](const Cell &c, quint64 v) { return key(c.row, c.column) < v; });
    return it != cells.cend() && it->row == row && it->column == column ? &*it : nullptr;
}

QString Sheet::text(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c ? c->text : QString();
}

std::optional<CellRange> Sheet::mergeAt(int row, int column) const
{
    // A linear scan that returns the first merge covering the position.
    for (const CellRange &m : merges) {
        if (m.contains(row, column))
            return m;
    }
    return std::nullopt;
}

const Sheet *Workbook::sheet(const QString &name) const
{
    // Names match without regard to case, and the first such sheet wins. No match returns nullptr.
    for (const Sheet &s : sheets) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

// ---- number formats ---------------------------------------------------------------------------

QString builtinFormatCode(int id)
{
    // Covers only the ids listed here, with the date ids given as ISO-style codes. Any other id
    // returns an empty code, which NumberFormat::parse reads as General. readStyles uses this only
    // when the workbook defines no custom code for that id.
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

// Rounds a plain decimal text ("-12.345") half away from zero to `places` decimals.
static QString roundDecimalText(QString digits, int places)
{
    // Works on the digit text, so no binary rounding creeps in. For "-12.345" at 2 places, intPart
    // is "12" and frac is "345". The third digit '5' sets up, so the digits "1234" become "1235",
    // giving "-12.35".
    bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    qsizetype dot = digits.indexOf(u'.');
    QString intPart = dot < 0 ? digits : digits.left(dot);
    QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    const bool up = frac.size() > places && frac.at(places) >= u'5';
    frac = frac.left(places).leftJustified(places, u'0');
    QString all = intPart + frac;
    // The carry walks left through nines. For "9.996" at 2 places, "999" turns into "000" and a
    // '1' is prepended, giving "10.00".
    if (up) {
        int i = int(all.size()) - 1;
        while (i >= 0) {
            if (all[i] == u'9') {
                all[i] = u'0';
                --i;
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(u'1');
    }
    intPart = all.left(all.size() - places);
    frac = all.right(places);
    // Leading zeros are dropped, but one digit always stays. So ".5" at 0 places becomes "0" plus
    // a carry, giving "1".
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    QString out = places > 0 ? intPart + u'.' + frac : intPart;
    // The minus is restored only when a non-zero digit survives. So "-0.001" at 2 places prints
    // "0.00", not "-0.00".
    if (negative && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        out.prepend(u'-');
    return out;
}

static QString plainDecimal(double d)
{
    // 15 significant digits: what the file's binary value stands for.
    QString s = QString::number(d, 'g', 15);
    // Very small or large values come out of 'g' in exponent form. Fixed notation with 15 decimals
    // keeps the text plain for roundDecimalText; for example, 1e-7 becomes "0.000000100000000".
    if (s.contains(u'e'))
        s = QString::number(d, 'f', 15);
    return s;
}

static QString groupThousands(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    QString body = negative ? text.mid(1) : text;
    qsizetype dot = body.indexOf(u'.');
    QString intPart = dot < 0 ? body : body.left(dot);
    const QString rest = dot < 0 ? QString() : body.mid(dot);
    // The sign and fraction are set aside first, then a comma goes in every three digits counting
    // from the right. So "-1234567.5" becomes "-1,234,567.5".
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + intPart + rest;
}

NumberFormat NumberFormat::parse(const QString &formatCode)
{
    NumberFormat f;
    // Only the first section, the one for positive numbers, is read. Bracketed tags, quoted
    // literals, backslash escapes and the _x and *x spacing pairs are stripped, so their letters
    // cannot be taken for date or number tokens.
    QString code = formatCode.section(u';', 0, 0);
    static const QRegularExpression noise(QStringLiteral(R"(\[[^\]]*\]|"[^"]*"|\\.|_.|\*.)"));
    code.remove(noise);
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0)
        return f;
    if (code == u"@") {
        f.kind = Text;
        return f;
    }
    const QString lower = code.toLower();
    // Any y or d marks a date, and any h or s marks a time. An m alone counts as a date only when
    // no 0 or # shows a number format. So "h:mm" is time only, while "mm" is a date.
    f.date = lower.contains(u'y') || lower.contains(u'd');
    f.time = lower.contains(u'h') || lower.contains(u's');
    if (f.date || f.time || (lower.contains(u'm') && !lower.contains(u'0') && !lower.contains(u'#'))) {
        f.kind = DateTime;
        f.date = f.date || !f.time;
        f.seconds = lower.contains(u's');
        return f;
    }
    // Anything else is fixed-point. A % anywhere means percent, and a comma anywhere turns on
    // grouping. places counts the 0 and # right after the first dot, so "#,##0.00" gives grouping
    // with 2 places and "0%" gives percent with 0 places.
    f.kind = Fixed;
    f.percent = code.contains(u'%');
    f.grouping = code.contains(u',');
    const qsizetype dot = code.indexOf(u'.');
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < code.size() && (code[i] == u'0' || code[i] == u'#'); ++i)
            ++f.places;
    }
    return f;
}

static bool isPlainDecimal(const QString &v)
{
    // -?digits(.digits)? with at most 15 digits on each side
    qsizetype i = v.startsWith(u'-') ? 1 : 0;
    // Accepts only -digits with an optional .digits part, each part at most 15 digits. "12.",
    // ".5", "1e5" and "+3" fail, which sends those values down the double path in format().
    const qsizetype intStart = i;
    while (i < v.size() && v[i].isDigit())
        ++i;
    if (i == intStart || i - intStart > 15)
        return false;
    if (i == v.size())
        return true;
    if (v[i] != u'.')
        return false;
    const qsizetype fracStart = ++i;
    while (i < v.size() && v[i].isDigit())
        ++i;
    return i == v.size() && i > fracStart && i - fracStart <= 15;
}

QString NumberFormat::format(const QString &value) const
{
    if (kind == Text)
        return value;
    // General keeps a plain decimal's text and only trims fractional zeros. "12.500" gives "12.5"
    // and "3.0" gives "3", while "100" stays whole because it has no dot.
    if (kind == General && isPlainDecimal(value)) {
        QString t = value;
        if (t.contains(u'.')) {
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
        }
        return t;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    // For every kind except Text, text that does not convert to a number comes back unchanged.
    if (!ok)
        return value;
    // Exponent-form or over-long General values are printed with 11 significant digits.
    if (kind == General)
        return QString::number(d, 'g', 11);
    if (kind == DateTime) {
        // The value is a day serial counted from 1899-12-30, with the fraction as time of day. For
        // example, 1.25 is day 1899-12-31 plus 0.25*86400 = 21600 seconds, shown as "1899-12-31
        // 06:00". Serials below 0 or above 2958465 come back as raw text. A fraction that rounds
        // to 86400 seconds carries into the next day through addSecs.
        if (d < 0 || d > 2958465)
            return value;
        const double whole = std::floor(d);
        const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
        const qint64 secs = qint64(std::llround((d - whole) * 86400.0));
        const QDateTime at = QDateTime(day, QTime(0, 0)).addSecs(secs);
        QString out;
        if (date)
            out = at.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (time) {
            const QString t = at.time().toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
            out = out.isEmpty() ? t : out + u' ' + t;
        }
        return out;
    }
    // Non-percent plain decimals are rounded straight from their text. Percent values and other
    // numbers go through the double, scaled by 100 first. For example, "0.125" with "0%" becomes
    // 12.5, rounds to "13", and gets its % sign after any grouping.
    QString out = roundDecimalText(!percent && isPlainDecimal(value) ? value : plainDecimal(percent ? d * 100.0 : d), places);
    if (grouping)
        out = groupThousands(out);
    if (percent)
        out += u'%';
    return out;
}

QString formatNumber(const QString &value, const QString &formatCode)
{
    // Parses the code on every call; readSheetXml parses each style's code once per sheet instead.
    return NumberFormat::parse(formatCode).format(value);
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// An 8-character value is ARGB and loses its first two characters, the alpha; 6 characters are
// plain RGB. Indexed colors 0-7 and 8-15 map onto the same eight basic colors, and 23 maps to
// grey. Anything else, including a null node or one carrying neither attribute, yields an invalid
// QColor.
QColor parseColor(const pugi::xml_node &node)
{
    if (!node)
        return {};
    const QString rgb = QString::fromUtf8(node.attribute("rgb").value());
    if (rgb.size() == 8)
        return QColor(QStringLiteral("#") + rgb.mid(2));
    if (rgb.size() == 6)
        return QColor(QStringLiteral("#") + rgb);
    if (node.attribute("indexed")) {
        static const char *palette[] = {"#000000", "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00",
                                        "#FF00FF", "#00FFFF"};
        int idx = node.attribute("indexed").as_int(-1);
        if (idx >= 8 && idx < 16)
            return QColor(palette[idx - 8]);
        if (idx == 16 + 7)  // grey in the legacy palette
            return QColor(QStringLiteral("#808080"));
        if (idx >= 0 && idx < 8)
            return QColor(palette[idx]);
    }
    return {};
}

// Maps an edge style onto a 0-4 weight: none or missing is 0, hair and dotted are 1, medium
// variants and thick are 3, and double is 4. Every other named style, such as thin or dashed, is
// 2. A null edge node reads as an empty style, so it is 0.
int borderWeight(const pugi::xml_node &edge)
{
    const QString style = QString::fromUtf8(edge.attribute("style").value());
    if (style.isEmpty() || style == u"none")
        return 0;
    if (style == u"hair" || style == u"dotted")
        return 1;
    if (style == u"medium" || style == u"thick" || style.startsWith(u"medium"))
        return 3;
    if (style == u"double")
        return 4;
    return 2;
}

// A parse failure returns with nothing added and no error. Fonts are appended in file order, so a
// format's font index points into wb.fonts. Fills and borders are copied into each CellFormat by
// value, and an out-of-range id leaves the default. wb.formats keeps cellXfs order, which is what
// a cell's s attribute indexes.
void readStyles(const QByteArray &xml, Workbook &wb)
{
    pugi::xml_document doc;
    if (!parseXml(doc, xml))
        return;
    const pugi::xml_node root = doc.document_element();
    QHash<int, QString> custom;
    for (pugi::xml_node n : child(root, "numFmts").children())
        custom.insert(n.attribute("numFmtId").as_int(), QString::fromUtf8(n.attribute("formatCode").value()));
    for (pugi::xml_node f : child(root, "fonts").children()) {
        Font font;
        font.name = QString::fromUtf8(attribute(child(f, "name"), "val").value());
        if (pugi::xml_node sz = child(f, "sz"))
            font.size = sz.attribute("val").as_double(11);
        // The b and i elements count as on unless their val is exactly "0".
        font.bold = child(f, "b") && QString::fromUtf8(child(f, "b").attribute("val").value()) != u"0";
        font.italic = child(f, "i") && QString::fromUtf8(child(f, "i").attribute("val").value()) != u"0";
        font.underline = bool(child(f, "u"));
        font.color = parseColor(child(f, "color"));
        wb.fonts << font;
    }
    QList<QColor> fills;
    for (pugi::xml_node f : child(root, "fills").children()) {
        const pugi::xml_node p = child(f, "patternFill");
        const QString type = QString::fromUtf8(p.attribute("patternType").value());
        // none and gray125 count as no fill; otherwise the pattern's foreground color is the fill.
        fills << (type.isEmpty() || type == u"none" || type == u"gray125" ? QColor() : parseColor(child(p, "fgColor")));
    }
    QList<Border> borders;
    for (pugi::xml_node b : child(root, "borders").children()) {
        Border border;
        border.left = borderWeight(child(b, "left"));
        border.right = borderWeight(child(b, "right"));
        border.top = borderWeight(child(b, "top"));
        border.bottom = borderWeight(child(b, "bottom"));
        borders << border;
    }
    for (pugi::xml_node x : child(root, "cellXfs").children()) {
        CellFormat fmt;
        fmt.numberFormat = x.attribute("numFmtId").as_int();
        // A custom code with the same id wins over the built-in one.
        fmt.formatCode = custom.value(fmt.numberFormat, builtinFormatCode(fmt.numberFormat));
        fmt.font = x.attribute("fontId").as_int();
        const int fill = x.attribute("fillId").as_int();
        if (fill >= 0 && fill < fills.size())
            fmt.fill = fills[fill];
        const int border = x.attribute("borderId").as_int();
        if (border >= 0 && border < borders.size())
            fmt.border = borders[border];
        if (pugi::xml_node a = child(x, "alignment")) {
            fmt.horizontal = QString::fromUtf8(a.attribute("horizontal").value());
            fmt.vertical = QString::fromUtf8(a.attribute("vertical").value());
            fmt.wrap = a.attribute("wrapText").as_bool();
            fmt.shrink = a.attribute("shrinkToFit").as_bool();
        }
        wb.formats << fmt;
    }
}

// Each si becomes one entry: the concatenation of every t inside it, rich-text runs included. t
// inside rPh phonetic runs is skipped. The limit is checked after each append, so exactly
// maxSharedStrings entries still pass. Damaged XML fails with the reader's message, and out may
// already hold entries by then.
bool readSharedStrings(const QByteArray &xml, const ReadOptions &options, QStringList &out, QString *error)
{
    QXmlStreamReader r(xml);
    QString current;
    bool inSi = false, inPhonetic = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.name();
            if (name == u"si") {
                inSi = true;
                current.clear();
            } else if (name == u"rPh") {
                inPhonetic = true;
            } else if (name == u"t" && inSi && !inPhonetic) {
                current += r.readElementText();
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"si") {
                inSi = false;
                out << current;
                if (out.size() > options.maxSharedStrings) {
                    *error = QStringLiteral("the workbook holds more than %1 shared strings").arg(options.maxSharedStrings);
                    return false;
                }
            } else if (r.name() == u"rPh") {
                inPhonetic = false;
            }
        }
    }
    if (r.hasError()) {
        *error = QStringLiteral("the shared strings are damaged: %1").arg(r.errorString());
        return false;
    }
    return true;
}

// Numbers are formatted through the format at the cell's style index, or a default-constructed
// format when the index is out of range. Booleans print as TRUE or FALSE, and every other type
// shows its value as stored.
QString displayText(const Cell &c, const QList<NumberFormat> &formats)
{
    if (c.type == CellType::Number)
        return c.style >= 0 && c.style < formats.size() ? formats[c.style].format(c.value) : NumberFormat().format(c.value);
    if (c.type == CellType::Boolean)
        return c.value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return c.value;
}

bool readSheetXml(const QByteArray &xml, const QStringList &shared, const Workbook &wb, const ReadOptions &options,
                  Sheet &sheet, QString *drawingRel, QString *error)
{
    // One NumberFormat per cell format, in the same order, so a cell's style index picks its
    // format without reparsing.
    QList<NumberFormat> formats;
    for (const CellFormat &f : wb.formats)
        formats << NumberFormat::parse(f.formatCode);
    // sorted stays true only while each cell's key is strictly greater than the previous one. A
    // repeated position also clears it, which sends the sheet through the sort-and-dedupe step
    // below.
    bool sorted = true;
    QXmlStreamReader r(xml);
    int row = 0, column = 0;
    auto fail = [&](const QString &what) {
        *error = QStringLiteral("sheet %1: %2").arg(sheet.name, what);
        return false;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (name == u"dimension") {
            sheet.dimension = a.value(QLatin1String("ref")).toString();
        } else if (name == u"col") {
            const int first = a.value(QLatin1String("min")).toInt(), last = a.value(QLatin1String("max")).toInt();
            const double width = a.value(QLatin1String("width")).toDouble();
            const bool hidden = a.value(QLatin1String("hidden")) == u"1" || a.value(QLatin1String("hidden")) == u"true";
            // At most 1025 columns from first are written per col element. Hidden columns are
            // stored with width 0.
            if (first >= 1 && last >= first && last <= 16384) {
                for (int c = first; c <= std::min(last, first + 1024); ++c)
                    sheet.columnWidths.insert(c, hidden ? 0.0 : width);
            }
        } else if (name == u"row") {
            const int given = a.value(QLatin1String("r")).toInt();
            // A row without r follows the previous one. Heights are kept only when marked custom,
            // and a hidden row overrides any height with 0.
            row = given > 0 ? given : row + 1;
            if (row > 1048576)
                return fail(QStringLiteral("row number out of range"));
            // The column restarts so cells without r count from column 1 in this row.
            column = 0;
            if (a.hasAttribute(QLatin1String("ht")) && (a.value(QLatin1String("customHeight")) == u"1" || a.value(QLatin1String("customHeight")) == u"true"))
                sheet.rowHeights.insert(row, a.value(QLatin1String("ht")).toDouble());
            if (a.value(QLatin1String("hidden")) == u"1")
                sheet.rowHeights.insert(row, 0.0);
        } else if (name == u"c") {
            Cell cell;
            const QStringView ref = a.value(QLatin1String("r"));
            if (!ref.isEmpty()) {
                if (!parseCellRef(ref, &cell.row, &cell.column))
                    return fail(QStringLiteral("bad cell reference %1").arg(ref.toString()));
            } else {
                // Without r, a cell takes the next column of the current row, and at least row 1
                // if no row element came first. Either way the trackers follow this cell, so the
                // next unreferenced cell lands after it.
                cell.row = std::max(row, 1);
                cell.column = column + 1;
            }
            row = cell.row;
            column = cell.column;
            cell.style = a.value(QLatin1String("s")).toInt();
            const QString t = a.value(QLatin1String("t")).toString();
            QString v;
            bool haveValue = false;
            // Reads the cell's children up to its end tag. v holds the stored value; is holds
            // inline text whose t elements, direct or inside r runs, are concatenated. Formulas
            // and anything else are skipped.
            while (r.readNextStartElement()) {
                const auto inner = r.name();
                if (inner == u"v") {
                    v = r.readElementText();
                    haveValue = true;
                } else if (inner == u"is") {
                    QString text;
                    while (r.readNextStartElement()) {
                        if (r.name() == u"t") {
                            text += r.readElementText();
                        } else if (r.name() == u"r") {
                            while (r.readNextStartElement()) {
                                if (r.name() == u"t")
                                    text += r.readElementText();
                                else
                                    r.skipCurrentElement();
                            }
                        } else {
                            r.skipCurrentElement();
                        }
                    }
                    v = text;
                    haveValue = true;
                } else {
                    r.skipCurrentElement();
                }
            }
            // A cell with neither value nor style is dropped. A styled empty cell is kept as
            // Empty, so its format is still known at that position.
            if (!haveValue && cell.style == 0)
                continue;
            if (!haveValue) {
                cell.type = CellType::Empty;
            } else if (t == u"s") {
                // Shared-string cells store an index. A non-number or an index outside the table
                // fails the whole sheet.
                bool ok = false;
                const int idx = v.toInt(&ok);
                if (!ok || idx < 0 || idx >= shared.size())
                    return fail(QStringLiteral("cell %1 names a missing shared string").arg(cellRef(cell.row, cell.column)));
                cell.type = CellType::String;
                cell.value = shared[idx];
            } else if (t == u"inlineStr" || t == u"str") {
                cell.type = CellType::String;
                cell.value = v;
            } else if (t == u"b") {
                cell.type = CellType::Boolean;
                // Booleans are normalised to "1" or "0"; only "1" or "true", after trimming, count
                // as true.
                cell.value = v.trimmed() == u"1" || v.trimmed() == u"true" ? QStringLiteral("1") : QStringLiteral("0");
            } else if (t == u"e") {
                cell.type = CellType::Error;
                cell.value = v;
            } else if (t == u"d") {
                cell.type = CellType::String;  // ISO date text as stored
                cell.value = v;
            } else {
                // No t, or any unrecognised t, is treated as a number with its text trimmed, and
                // displayText then formats it.
                cell.type = CellType::Number;
                cell.value = v.trimmed();
            }
            cell.text = displayText(cell, formats);
            // The check comes before the append, so a sheet may hold exactly maxCells cells.
            if (sheet.cells.size() >= options.maxCells)
                return fail(QStringLiteral("more than %1 cells; the sheet is too large to load").arg(options.maxCells));
            if (!sheet.cells.isEmpty() && sorted)
                sorted = key(sheet.cells.last().row, sheet.cells.last().column) < key(cell.row, cell.column);
            // rowCount includes styled empty cells, while columnCount grows only for cells with
            // content. Merges extend both after the loop.
            sheet.rowCount = std::max(sheet.rowCount, cell.row);
            if (cell.type != CellType::Empty)
                sheet.columnCount = std::max(sheet.columnCount, cell.column);
            sheet.cells << cell;
        } else if (name == u"mergeCell") {
            if (const auto range = parseRange(a.value(QLatin1String("ref"))))
                sheet.merges << *range;
        } else if (name == u"pageMargins") {
            sheet.page.left = a.value(QLatin1String("left")).toDouble();
            sheet.page.right = a.value(QLatin1String("right")).toDouble();
            sheet.page.top = a.value(QLatin1String("top")).toDouble();
            sheet.page.bottom = a.value(QLatin1String("bottom")).toDouble();
            sheet.page.header = a.value(QLatin1String("header")).toDouble();
            sheet.page.footer = a.value(QLatin1String("footer")).toDouble();
        } else if (name == u"pageSetup") {
            if (a.hasAttribute(QLatin1String("paperSize")))
                sheet.page.paperSize = a.value(QLatin1String("paperSize")).toInt();
            sheet.page.landscape = a.value(QLatin1String("orientation")) == u"landscape";
        } else if (name == u"drawing") {
            // The drawing's relationship id is taken from the attribute whose local name is id,
            // whatever its prefix.
            for (const QXmlStreamAttribute &attr : a) {
                if (attr.name() == u"id")
                    *drawingRel = attr.value().toString();
            }
        }
    }
    if (r.hasError())
        return fail(QStringLiteral("damaged XML: %1").arg(r.errorString()));
    // Cells arrive in file order, which is normally row-major. Otherwise sort them; a position
    // written twice keeps its last cell.
    if (!sorted) {
        // stable_sort keeps file order among cells at the same position, so the dedupe that
        // follows keeps the one written last.
        std::stable_sort(sheet.cells.begin(), sheet.cells.end(), [](const Cell &x, const Cell &y) {
            return key(x.row, x.column) < key(y.row, y.column);
        });
        QList<Cell> unique;
        unique.reserve(sheet.cells.size());
        for (const Cell &c : sheet.cells) {
            if (!unique.isEmpty() && unique.last().row == c.row && unique.last().column == c.column)
                unique.last() = c;
            else
                unique << c;
        }
        sheet.cells = std::move(unique);
    }
    // A merge reaching past the last stored cell still counts toward the sheet's size.
    for (const CellRange &m : sheet.merges) {
        sheet.rowCount = std::max(sheet.rowCount, m.lastRow);
        sheet.columnCount = std::max(sheet.columnCount, m.lastColumn);
    }
    return true;
}

// Failures here only drop pictures. An unreadable drawing or relationships part, damaged XML or a
// missing target leaves the sheet without those images, and nothing is reported.
void readImages(ZipPackage &zip, const QString &drawingPart, Sheet &sheet)
{
    QString error;
    const auto xml = zip.read(drawingPart, &error);
    if (!xml)
        return;
    QHash<QString, QString> targets;
    if (zip.contains(relsPartOf(drawingPart))) {
        if (const auto rels = zip.read(relsPartOf(drawingPart), &error)) {
            for (const Relationship &rel : parseRelationships(*rels, drawingPart))
                targets.insert(rel.id, rel.target);
        }
    }
    pugi::xml_document doc;
    if (!parseXml(doc, *xml))
        return;
    for (pugi::xml_node anchor : doc.document_element().children()) {
        const char *kind = localName(anchor);
        if (std::strcmp(kind, "twoCellAnchor") != 0 && std::strcmp(kind, "oneCellAnchor") != 0)
            continue;
        const pugi::xml_node from = child(anchor, "from"), to = child(anchor, "to");
        SheetImage image;
        // Anchor rows and columns are 0-based, hence the +1. A oneCellAnchor has no to element and
        // covers just its from cell.
        image.cells.firstRow = child(from, "row").text().as_int() + 1;
        image.cells.firstColumn = child(from, "col").text().as_int() + 1;
        image.cells.lastRow = to ? child(to, "row").text().as_int() + 1 : image.cells.firstRow;
        image.cells.lastColumn = to ? child(to, "col").text().as_int() + 1 : image.cells.firstColumn;
        // A "to" cell with a zero offset ends the picture at that cell's top-left corner.
        if (to && child(to, "rowOff").text().as_llong() == 0 && image.cells.lastRow > image.cells.firstRow)
            --image.cells.lastRow;
        // The same trim as for rows. For example, from col 2 and to col 5 with colOff 0 give
        // columns 3..6, trimmed to 3..5. A span already one column wide is left as it is.
        if (to && child(to, "colOff").text().as_llong() == 0 && image.cells.lastColumn > image.cells.firstColumn)
            --image.cells.lastColumn;
        const pugi::xml_node blip = child(child(child(anchor, "pic"), "blipFill"), "blip");
        // The blip's embed id is looked up in the drawing's relationships. A picture whose target
        // is unknown or missing from the package is skipped.
        const QString target = targets.value(QString::fromUtf8(attribute(blip, "embed").value()));
        if (target.isEmpty() || !zip.contains(target))
            continue;
        if (const auto data = zip.read(target, &error)) {
            image.data = *data;
            sheet.images << image;
        }
    }
}

ReadResult readPackage(ZipPackage &zip, const ReadOptions &options)
{
    ReadResult result;
    QString error;
    auto failed = [&](const QString &why) {
        result.error = why;
        return result;
    };
    // The workbook part is the target of the root relationship of type officeDocument, the last
    // one winning if several exist. Without root relationships, xl/workbook.xml is assumed.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (zip.contains(QStringLiteral("_rels/.rels"))) {
        const auto rels = zip.read(QStringLiteral("_rels/.rels"), &error);
        if (!rels)
            return failed(error);
        for (const Relationship &rel : parseRelationships(*rels, QString())) {
            if (rel.type.endsWith(u"/officeDocument") && !rel.target.isEmpty())
                workbookPart = rel.target;
        }
    }
    if (!zip.contains(workbookPart))
        return failed(QStringLiteral("not a workbook: %1 is missing").arg(workbookPart));
    const auto workbookXml = zip.read(workbookPart, &error);
    if (!workbookXml)
        return failed(error);
    QList<Relationship> rels;
    if (zip.contains(relsPartOf(workbookPart))) {
        const auto relsXml = zip.read(relsPartOf(workbookPart), &error);
        if (!relsXml)
            return failed(error);
        rels = parseRelationships(*relsXml, workbookPart);
    }
    Workbook wb;
    QStringList shared;
    // Styles and shared strings must be loaded before any sheet, because readSheetXml resolves
    // shared-string indexes and style formats against them. Relationships pointing at missing
    // parts are ignored.
    for (const Relationship &rel : rels) {
        if (rel.target.isEmpty() || !zip.contains(rel.target))
            continue;
        if (rel.type.endsWith(u"/styles")) {
            const auto xml = zip.read(rel.target, &error);
            if (!xml)
                return failed(error);
            readStyles(*xml, wb);
        } else if (rel.type.endsWith(u"/sharedStrings")) {
            const auto xml = zip.read(rel.target, &error);
            if (!xml)
                return failed(error);
            if (!readSharedStrings(*xml, options, shared, &error))
                return failed(error);
        }
    }
    pugi::xml_document doc;
    if (!parseXml(doc, *workbookXml))
        return failed(QStringLiteral("the workbook part is damaged XML"));
    const pugi::xml_node root = doc.document_element();
    wb.activeSheet = child(child(root, "bookViews"), "workbookView").attribute("activeTab").as_int();
    for (pugi::xml_node s : child(root, "sheets").children()) {
        Sheet sheet;
        sheet.name = QString::fromUtf8(s.attribute("name").value());
        // Any state other than empty or visible, such as hidden or veryHidden, marks the sheet
        // hidden.
        sheet.hidden = QString::fromUtf8(s.attribute("state").value()) != u"" && QString::fromUtf8(s.attribute("state").value()) != u"visible";
        const QString id = QString::fromUtf8(attribute(s, "id").value());
        // The last workbook relationship whose id matches sets the sheet's part.
        for (const Relationship &rel : rels) {
            if (rel.id == id)
                sheet.part = rel.target;
        }
        if (sheet.part.isEmpty() || !zip.contains(sheet.part))
            continue;  // chart sheets and dangling entries carry no cells
        const auto xml = zip.read(sheet.part, &error);
        if (!xml)
            return failed(error);
        QString drawingRel;
        if (!readSheetXml(*xml, shared, wb, options, sheet, &drawingRel, &error))
            return failed(error);
        // Pictures are read only when asked for and the sheet names a drawing. Only the sheet
        // relationship with that id is followed, and if the sheet's relationships cannot be read,
        // its pictures are dropped without an error.
        if (options.withImages && !drawingRel.isEmpty() && zip.contains(relsPartOf(sheet.part))) {
            if (const auto sheetRels = zip.read(relsPartOf(sheet.part), &error)) {
                for (const Relationship &rel : parseRelationships(*sheetRels, sheet.part)) {
                    if (rel.id == drawingRel && !rel.target.isEmpty() && zip.contains(rel.target))
                        readImages(zip, rel.target, sheet);
                }
            }
        }
        wb.sheets << std::move(sheet);
    }
    if (wb.sheets.isEmpty())
        return failed(QStringLiteral("the workbook has no worksheet"));
    // An active tab outside the loaded sheets falls back to the first sheet.
    if (wb.activeSheet < 0 || wb.activeSheet >= wb.sheets.size())
        wb.activeSheet = 0;
    result.workbook = std::move(wb);
    return result;
}

} // namespace

ReadResult readWorkbook(const QString &path, const ReadOptions &options)
{
    ZipPackage zip;
    ReadResult result;
    // An opening failure comes back in result.error with no workbook; everything after opening is
    // readPackage's work.
    if (!zip.openFile(path, &result.error))
        return result;
    return readPackage(zip, options);
}

ReadResult readWorkbookData(const QByteArray &data, const ReadOptions &options)
{
    ZipPackage zip;
    ReadResult result;
    // The same as readWorkbook, for a package already held in memory.
    if (!zip.openData(data, &result.error))
        return result;
    return readPackage(zip, options);
}

}
