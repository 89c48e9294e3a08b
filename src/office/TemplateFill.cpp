/*
 * Fills a spreadsheet template inside an xlsx package and writes the result to a new file.
 * Filler::run calls its steps in a fixed order. locateSheet finds the worksheet and numbers its
 * rows and cells. shiftAndCopyRows picks a band of rows and repeats it once per extra record.
 * Next, merges, range lists, defined names and drawing anchors are moved or stretched to match.
 * fillPlaceholders replaces placeholder cells with text or queues barcode pictures, and
 * embedImages adds those pictures to a drawing. Every rewritten part collects in m_changed, keyed
 * by its path in the package, and is handed to patchPackage at the end.
 */
#include "office/TemplateFill.h"

#include "office/Barcode.h"
#include "office/PackagePaths.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QRegularExpression>

#include <cstring>
#include <sstream>

namespace tessaro::office {

namespace {

// ---- row blocks -------------------------------------------------------------------------------

// Rows first..last are repeated `copies` more times right below themselves.
struct Block
{
    // Rows are 1-based and inclusive; copies counts only the extra repetitions, so 0 means the
    // band appears once.
    int first = 0, last = 0, copies = 0;
    // Rows 5..6 give a height of 2.
    int height() const { return last - first + 1; }
    // Rows added below the band: 3 copies of a 2-row band insert 6 rows.
    int delta() const { return copies * height(); }
};

// Outcome of adjust for one range, so callers can treat ranges wholly inside the band differently.
enum class Fate { Unchanged, Moved, Grown, Inside };

// Classifies a 1-based range against the band and shifts it in place. With band 5..6 and copies 2
// (delta 4): 8..9 moves to 12..13 (Moved), 3..8 grows to 3..12 (Grown), 5..6 is left as it is
// (Inside), 2..5 is left alone (Unchanged).
Fate adjust(CellRange &r, const Block &b)
{
    if (b.delta() == 0 || r.lastRow < b.first)
        return Fate::Unchanged;
    if (r.firstRow > b.last) {
        r.firstRow += b.delta();
        r.lastRow += b.delta();
        return Fate::Moved;
    }
    // An Inside range is not modified here; each caller decides whether to repeat it, stretch it
    // or keep it.
    if (r.firstRow >= b.first && r.lastRow <= b.last)
        return Fate::Inside;
    if (r.lastRow >= b.last) {
        r.lastRow += b.delta();
        return Fate::Grown;
    }
    // Reached only by a range that starts above the band and ends inside it before its last row.
    return Fate::Unchanged;
}

// ---- references in formulas --------------------------------------------------------------------

struct Ref
{
    // Column letters are kept exactly as typed and never converted to a number, so case and
    // spelling survive a round trip.
    QString column;
    bool columnAbsolute = false, rowAbsolute = false;
    int row = 0;
    // Accepts only a whole A1 reference with optional `$` marks, 1 to 3 letters and a row from 1
    // to 1048576.
    bool parse(const QString &text)
    {
        static const QRegularExpression re(QStringLiteral(R"(^(\$?)([A-Za-z]{1,3})(\$?)(\d{1,7})$)"));
        const auto m = re.match(text);
        if (!m.hasMatch())
            return false;
        columnAbsolute = !m.captured(1).isEmpty();
        column = m.captured(2);
        rowAbsolute = !m.captured(3).isEmpty();
        row = m.captured(4).toInt();
        return row >= 1 && row <= 1048576;
    }
    // Rebuilds the reference with its original `$` marks, so only the row number can differ from
    // the input.
    QString text() const
    {
        return (columnAbsolute ? QStringLiteral("$") : QString()) + column + (rowAbsolute ? QStringLiteral("$") : QString())
            + QString::number(row);
    }
};

// Strips the surrounding quotes of a sheet prefix and undoubles inner quotes, so 'Q''s' becomes
// Q's. A bare name is returned unchanged, and a lone quote fails the size check.
QString unquoteSheet(QString s)
{
    if (s.startsWith(u'\'') && s.endsWith(u'\'') && s.size() >= 2)
        s = s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

// Rewrites every A1 reference of `formula` outside string literals through `change`.
QString rewriteRefs(const QString &formula, const std::function<bool(const QString &sheet, Ref &a, Ref *b)> &change)
{
    // Group 1 is an optional sheet prefix, quoted or bare, kept with its quotes. Group 2 is the
    // first cell and group 3 the optional second cell of a range. The lookbehind rejects matches
    // that continue a name, a number or a `$`. The lookahead rejects function names such as LOG10(
    // and text followed by `!`.
    static const QRegularExpression re(QStringLiteral(
        R"((?<![A-Za-z0-9_.$'])(?:('(?:[^']|'')+'|[A-Za-z_][A-Za-z0-9_.]*)!)?(\$?[A-Za-z]{1,3}\$?\d{1,7})(?::(\$?[A-Za-z]{1,3}\$?\d{1,7}))?(?![A-Za-z0-9_(!]))"));
    QString out;
    // Splitting on the double quote makes even pieces code and odd pieces string contents. A
    // doubled quote inside a literal yields an empty even piece, so x"a""b"y splits into x, a,
    // (empty), b, y and the parity stays right.
    const QStringList pieces = formula.split(u'"');
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        if (p > 0)
            out += u'"';
        if (p % 2 == 1) {  // inside a string literal
            out += pieces[p];
            continue;
        }
        const QString &piece = pieces[p];
        qsizetype pos = 0;
        auto it = re.globalMatch(piece);
        while (it.hasNext()) {
            const auto m = it.next();
            // Copies the text between the previous match and this one unchanged.
            out += piece.mid(pos, m.capturedStart() - pos);
            pos = m.capturedEnd();
            Ref a, b;
            const bool hasB = m.capturedLength(3) > 0;
            // When a part fails to parse or the callback declines, the matched text is copied
            // verbatim.
            if (!a.parse(m.captured(2)) || (hasB && !b.parse(m.captured(3)))
                || !change(unquoteSheet(m.captured(1)), a, hasB ? &b : nullptr)) {
                out += m.captured(0);
                continue;
            }
            // The sheet prefix is written back exactly as it appeared, quotes included.
            out += (m.capturedLength(1) ? m.captured(1) + u'!' : QString()) + a.text() + (hasB ? u':' + b.text() : QString());
        }
        out += piece.mid(pos);
    }
    return out;
}

} // namespace

// Shifts the row references of a formula for rows inserted below rows firstRow..lastRow. Only
// references to sheetName (compared case-insensitively) are changed, plus unqualified ones unless
// qualifiedOnly is set. `$` marks are ignored. With rows 5..5 and delta 3: A7 becomes A10, B2:B5
// becomes B2:B8, A5 and B1:B4 stay.
QString shiftFormulaRows(const QString &formula, const QString &sheetName, int firstRow, int lastRow, int delta,
                         bool qualifiedOnly)
{
    const Block block{firstRow, lastRow, 1};
    const int blockDelta = delta;
    return rewriteRefs(formula, [&](const QString &sheet, Ref &a, Ref *b) {
        // Unqualified references count as this sheet only when qualifiedOnly is false;
        // adjustDefinedNames passes true.
        if (sheet.isEmpty() ? qualifiedOnly : sheet.compare(sheetName, Qt::CaseInsensitive) != 0)
            return false;
        if (!b) {
            // A single cell moves only when it lies below the band; cells in or above the band
            // keep their row.
            if (a.row > block.last) {
                a.row += blockDelta;
                return true;
            }
            return false;
        }
        // A range ending above the band is untouched.
        if (b->row < block.first)
            return false;
        // A range lying wholly below the band moves as a unit.
        if (a.row > block.last) {
            a.row += blockDelta;
            b->row += blockDelta;
            return true;
        }
        if (b->row >= block.last) {  // ends in the block's last row or below it: the range grows
            b->row += blockDelta;
            return true;
        }
        return false;
    });
}

namespace {

// References in a copied row move with the copy, unless they are absolute.
QString offsetRelativeRows(const QString &formula, int offset)
{
    // Moves non-absolute rows by offset in every reference, whatever sheet it names. With offset
    // 2, A5 becomes A7 while A$5 and $A$5 stay.
    return rewriteRefs(formula, [&](const QString &, Ref &a, Ref *b) {
        if (!a.rowAbsolute)
            a.row += offset;
        if (b && !b->rowAbsolute)
            b->row += offset;
        return true;
    });
}

// ---- XML helpers --------------------------------------------------------------------------------

struct StringWriter : pugi::xml_writer
{
    // Collects pugixml's output in memory.
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

// Writes the document as UTF-8 with no indentation added, so text nodes are not padded with
// whitespace.
QByteArray serialize(const pugi::xml_document &doc)
{
    StringWriter w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(w.out);
}

// Keeps the XML declaration and whitespace-only text that is an element's only child, so a cell
// holding just spaces keeps them.
bool loadXml(pugi::xml_document &doc, const QByteArray &xml)
{
    const auto r = doc.load_buffer(xml.constData(), size_t(xml.size()),
                                   pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
    return bool(r);
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// Displayed text of a string cell. "s" looks up the shared table, "str" reads the cached formula
// string, "inlineStr" joins plain and rich-run text. Numbers, booleans and cells without "t" give
// nullopt, and so does an out-of-range shared index.
std::optional<QString> cellString(const pugi::xml_node &c, const QStringList &shared)
{
    const QString t = QString::fromUtf8(c.attribute("t").value());
    if (t == u"s") {
        const int idx = child(c, "v").text().as_int(-1);
        if (idx >= 0 && idx < shared.size())
            return shared[idx];
        return std::nullopt;
    }
    if (t == u"str")
        return QString::fromUtf8(child(c, "v").text().get());
    if (t == u"inlineStr") {
        QString text;
        const pugi::xml_node is = child(c, "is");
        for (pugi::xml_node n = is.first_child(); n; n = n.next_sibling()) {
            if (std::strcmp(localName(n), "t") == 0)
                text += QString::fromUtf8(n.text().get());
            else if (std::strcmp(localName(n), "r") == 0)
                text += QString::fromUtf8(child(n, "t").text().get());
        }
        return text;
    }
    return std::nullopt;
}

// Drops every child, including any formula and cached value, then stores the text as an inline
// string. Empty text removes "t" and leaves an empty cell with its other attributes.
void setCellText(pugi::xml_node c, const QString &text)
{
    while (pugi::xml_node n = c.first_child())
        c.remove_child(n);
    if (text.isEmpty()) {
        c.remove_attribute("t");
        return;
    }
    if (!c.attribute("t"))
        c.append_attribute("t");
    c.attribute("t").set_value("inlineStr");
    pugi::xml_node t = c.append_child("is").append_child("t");
    // Leading or trailing whitespace needs xml:space="preserve" to survive reading.
    if (text.trimmed() != text)
        t.append_attribute("xml:space").set_value("preserve");
    t.text().set(utf8(text).constData());
}

QString nodeText(const pugi::xml_attribute &a) { return QString::fromUtf8(a.value()); }

// Returns the lowest free rIdN, starting at count + 1. With rId1, rId2 and rId5 present it tries
// rId4 first and returns it.
QString newRelationshipId(const pugi::xml_node &rels)
{
    QSet<QString> used;
    for (pugi::xml_node r : rels.children())
        used.insert(QString::fromUtf8(r.attribute("Id").value()));
    for (int i = int(used.size()) + 1;; ++i) {
        const QString id = QStringLiteral("rId%1").arg(i);
        if (!used.contains(id))
            return id;
    }
}

// Lowest number for which the pattern names neither a part in the template nor one already handed
// out in this run.
QString freePart(const ZipPackage &zip, const QSet<QString> &taken, const QString &pattern)
{
    for (int i = 1;; ++i) {
        const QString name = pattern.arg(i);
        if (!zip.contains(name) && !taken.contains(name))
            return name;
    }
}

// Namespace and relationship-type URIs of the Office Open XML packaging used by the relationship
// and drawing parts written below.
const char *RelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *DrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char *ImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char *RNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Children of <worksheet> that come after <drawing> in the schema's order.
bool comesAfterDrawing(const char *name)
{
    // Only membership is tested; embedImages uses it to find the first such child in document
    // order.
    static const char *after[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                  "webPublishItems", "tableParts", "extLst"};
    for (const char *a : after) {
        if (std::strcmp(name, a) == 0)
            return true;
    }
    return false;
}

// A barcode picture waiting to be embedded: the 1-based cells it should cover and its PNG bytes.
struct ImageJob
{
    CellRange cells;
    QByteArray png;
};

// Builds a two-cell anchor. "from" takes the zero-based first column and row. "to" takes the
// 1-based last column and row, which as zero-based indices mean the next cell at offset 0. Merge
// B3:C4 therefore gives from col 1 row 2 and to col 3 row 4, covering exactly columns B..C and
// rows 3..4.
QByteArray anchorXml(const ImageJob &job, const QString &relId, int id)
{
    return QStringLiteral(
               "<xdr:twoCellAnchor editAs=\"oneCell\" "
               "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
               "<xdr:to><xdr:col>%3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
               "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"%5\" name=\"Barcode %5\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
               "<xdr:blipFill><a:blip r:embed=\"%6\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
               "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></a:xfrm>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>")
        .arg(job.cells.firstColumn - 1)
        .arg(job.cells.firstRow - 1)
        .arg(job.cells.lastColumn)
        .arg(job.cells.lastRow)
        .arg(id)
        .arg(relId)
        .toUtf8();
}

// One-shot worker for a single fill. m_error must point to a string because fail writes through
// it, and m_data must outlive the object.
class Filler
{
public:
    Filler(const FillData &data, QString *error) : m_data(data), m_error(error) {}
    bool run(const QString &templatePath, const QString &output, FillReport *report);

private:
    // Stores the message and returns false, so steps can `return fail(...)`.
    bool fail(const QString &why)
    {
        *m_error = why;
        return false;
    }
    bool locateSheet();
    void shiftAndCopyRows();
    void adjustSheetRanges();
    void adjustDefinedNames();
    bool adjustDrawing();
    void fillPlaceholders();
    bool embedImages();

    const FillData &m_data;
    QString *m_error;
    ZipPackage m_zip;
    // Part path to new bytes. A later insert for the same path replaces the earlier one, which is
    // how the sheet is stored last in run.
    QHash<QString, QByteArray> m_changed;

    QString m_workbookPart, m_sheetPart, m_sheetName;
    // Shared-string texts in table order, so a cell's "s" index can be looked up directly.
    QStringList m_shared;
    pugi::xml_document m_sheet;
    // Node inside m_sheet; valid while m_sheet is loaded.
    pugi::xml_node m_sheetData;
    bool m_labelMode = false;
    bool m_hasBlock = false;
    // Stays {0, 0, 0} when no band is found, giving a delta of 0, so the adjusting steps change
    // nothing.
    Block m_block;
    int m_records = 0;  // records of the repeated band
    // Every merge after adjustment, copies included; used for barcode areas and the dimension.
    QList<CellRange> m_merges;
    QList<ImageJob> m_images;
    QString m_drawingPart;  // existing drawing of the sheet
};

// Finds the workbook part through the root relationships, falling back to xl/workbook.xml. It
// takes the first listed sheet whose name matches the requested one case-insensitively, or the
// first usable sheet when none is requested. It then loads the shared strings and the sheet XML.
bool Filler::locateSheet()
{
    QString error;
    m_workbookPart = QStringLiteral("xl/workbook.xml");
    if (m_zip.contains(QStringLiteral("_rels/.rels"))) {
        if (const auto rels = m_zip.read(QStringLiteral("_rels/.rels"), &error)) {
            for (const Relationship &rel : parseRelationships(*rels, QString())) {
                // A later officeDocument relationship overrides an earlier one.
                if (rel.type.endsWith(u"/officeDocument") && !rel.target.isEmpty())
                    m_workbookPart = rel.target;
            }
        }
    }
    const auto workbookXml = m_zip.read(m_workbookPart, &error);
    const auto relsXml = m_zip.read(relsPartOf(m_workbookPart), &error);
    if (!workbookXml || !relsXml)
        return fail(error.isEmpty() ? QStringLiteral("not a workbook") : error);
    const QList<Relationship> rels = parseRelationships(*relsXml, m_workbookPart);
    pugi::xml_document wb;
    if (!parseXml(wb, *workbookXml))
        return fail(QStringLiteral("the workbook part is damaged XML"));
    for (pugi::xml_node s : child(wb.document_element(), "sheets").children()) {
        const QString name = QString::fromUtf8(s.attribute("name").value());
        if (!m_data.sheetName.isEmpty() && name.compare(m_data.sheetName, Qt::CaseInsensitive) != 0)
            continue;
        const QString id = QString::fromUtf8(attribute(s, "id").value());
        for (const Relationship &rel : rels) {
            // Only a worksheet relationship whose target exists counts; otherwise the search goes
            // on to the next listed sheet.
            if (rel.id == id && rel.type.endsWith(u"/worksheet") && m_zip.contains(rel.target)) {
                m_sheetPart = rel.target;
                m_sheetName = name;
            }
        }
        if (!m_sheetPart.isEmpty())
            break;
    }
    if (m_sheetPart.isEmpty())
        return fail(QStringLiteral("the template has no worksheet %1").arg(m_data.sheetName));
    for (const Relationship &rel : rels) {
        if (rel.type.endsWith(u"/sharedStrings") && m_zip.contains(rel.target)) {
            const auto xml = m_zip.read(rel.target, &error);
            if (!xml)
                return fail(error);
            pugi::xml_document sst;
            if (!parseXml(sst, *xml))
                return fail(QStringLiteral("the shared strings are damaged XML"));
            // Each entry is added even when empty, keeping positions aligned with the indices
            // stored in cells.
            for (pugi::xml_node si : sst.document_element().children()) {
                QString text;
                for (pugi::xml_node n = si.first_child(); n; n = n.next_sibling()) {
                    if (std::strcmp(localName(n), "t") == 0)
                        text += QString::fromUtf8(n.text().get());
                    else if (std::strcmp(localName(n), "r") == 0)
                        text += QString::fromUtf8(child(n, "t").text().get());
                }
                m_shared << text;
            }
        }
    }
    const auto sheetXml = m_zip.read(m_sheetPart, &error);
    if (!sheetXml)
        return fail(error);
    if (!loadXml(m_sheet, *sheetXml))
        return fail(QStringLiteral("the sheet is damaged XML"));
    m_sheetData = child(m_sheet.document_element(), "sheetData");
    if (!m_sheetData)
        return fail(QStringLiteral("the sheet has no cell data"));
    // Rows and cells without numbers get them, so that every later step can rely on "r".
    int row = 0;
    for (pugi::xml_node r : m_sheetData.children()) {
        if (std::strcmp(localName(r), "row") != 0)
            continue;
        // A row without "r" follows the previous one: rows marked 3, none, none become 3, 4, 5.
        row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
        if (!r.attribute("r"))
            r.append_attribute("r").set_value(row);
        int column = 0;
        for (pugi::xml_node c : r.children()) {
            if (std::strcmp(localName(c), "c") != 0)
                continue;
            int cr = 0, cc = 0;
            // Cells follow the same rule: a cell with no usable reference takes the column after
            // the previous cell, and an unparsable "r" is overwritten.
            if (c.attribute("r") && parseCellRef(nodeText(c.attribute("r")), &cr, &cc)) {
                column = cc;
            } else {
                ++column;
                if (!c.attribute("r"))
                    c.append_attribute("r");
                c.attribute("r").set_value(utf8(cellRef(row, column)).constData());
            }
        }
    }
    return true;
}

void Filler::shiftAndCopyRows()
{
    // Find the band: the first row with a detail placeholder, or the whole used block of a label
    // template.
    int detailRow = 0, lastUsed = 0;
    // lastUsed is the last row holding any cell, placeholder or not.
    for (pugi::xml_node r : m_sheetData.children("row")) {
        const int row = r.attribute("r").as_int();
        for (pugi::xml_node c : r.children("c")) {
            lastUsed = std::max(lastUsed, row);
            const auto text = cellString(c, m_shared);
            if (!text)
                continue;
            const auto p = parsePlaceholder(*text);
            if (!p)
                continue;
            // A band-3 placeholder anywhere puts the whole sheet in label mode, which takes
            // precedence over a detail row.
            if (p->band == 3)
                m_labelMode = true;
            if (p->band == 2 && detailRow == 0)
                detailRow = row;
        }
    }
    // Merges can reach below the last cell; counting them keeps a label's merged area inside the
    // copied block.
    for (pugi::xml_node m : child(m_sheet.document_element(), "mergeCells").children()) {
        if (const auto range = parseRange(nodeText(m.attribute("ref"))))
            lastUsed = std::max(lastUsed, range->lastRow);
    }
    if (m_labelMode) {
        m_hasBlock = true;
        // Label mode repeats rows 1..lastUsed. With lastUsed 10 and 4 labels, rows 11..40 are
        // added.
        m_block = {1, std::max(lastUsed, 1), 0};
        m_records = int(m_data.labels.size());
    } else if (detailRow > 0) {
        m_hasBlock = true;
        // The detail band is only the first row that holds a detail placeholder.
        m_block = {detailRow, detailRow, 0};
        m_records = int(m_data.detail.size());
    }
    // With zero or one record nothing is copied, but m_hasBlock stays set so fillPlaceholders can
    // still blank or fill the band.
    if (!m_hasBlock || m_records <= 1)
        return;
    // Five detail records give 4 copies and a delta of 4 × height.
    m_block.copies = m_records - 1;
    const Block &b = m_block;
    const int delta = b.delta();

    // Formulas anywhere outside the copies follow the moved rows.
    auto shiftCellFormulas = [&](pugi::xml_node c) {
        if (pugi::xml_node f = child(c, "f")) {
            const QString text = QString::fromUtf8(f.text().get());
            if (!text.isEmpty())
                f.text().set(utf8(shiftFormulaRows(text, m_sheetName, b.first, b.last, delta)).constData());
            // The range of a shared or array formula moves or grows like other ranges; one inside
            // the band stays as it is.
            if (pugi::xml_attribute ref = f.attribute("ref")) {
                if (auto range = parseRange(nodeText(ref))) {
                    adjust(*range, b);
                    ref.set_value(utf8(rangeRef(*range)).constData());
                }
            }
        }
    };
    QList<pugi::xml_node> blockRows;
    for (pugi::xml_node r : m_sheetData.children("row")) {
        const int row = r.attribute("r").as_int();
        for (pugi::xml_node c : r.children("c"))
            shiftCellFormulas(c);
        // Rows below the band are renumbered in place, cell references included, which leaves a
        // gap of exactly delta rows for the copies.
        if (row > b.last) {
            r.attribute("r").set_value(row + delta);
            for (pugi::xml_node c : r.children("c")) {
                int cr = 0, cc = 0;
                if (parseCellRef(nodeText(c.attribute("r")), &cr, &cc))
                    c.attribute("r").set_value(utf8(cellRef(cr + delta, cc)).constData());
            }
        } else if (row >= b.first) {
            blockRows << r;
        }
    }
    if (blockRows.isEmpty())
        return;
    // Copies go right after the last band row in the order copy 1, copy 2 and so on, so sheetData
    // keeps ascending row order. Band 5..6 with 2 copies adds rows 7..10, and the old row 7
    // becomes 11.
    pugi::xml_node after = blockRows.last();
    for (int copy = 1; copy <= b.copies; ++copy) {
        const int offset = copy * b.height();
        for (const pugi::xml_node &source : blockRows) {
            // The copy includes the source row's current content, with its formulas already
            // shifted.
            pugi::xml_node r = m_sheetData.insert_copy_after(source, after);
            after = r;
            r.attribute("r").set_value(source.attribute("r").as_int() + offset);
            for (pugi::xml_node c : r.children("c")) {
                int cr = 0, cc = 0;
                if (parseCellRef(nodeText(c.attribute("r")), &cr, &cc))
                    c.attribute("r").set_value(utf8(cellRef(cr + offset, cc)).constData());
                if (pugi::xml_node f = child(c, "f")) {
                    // A shared or array formula belongs to its first cell; copies keep the value.
                    if (f.attribute("t") || f.attribute("ref")) {
                        c.remove_child(f);
                    } else {
                        const QString text = QString::fromUtf8(f.text().get());
                        // Relative rows follow the copy: offset 2 turns A5 into A7 and leaves A$5
                        // as it is.
                        f.text().set(utf8(offsetRelativeRows(text, offset)).constData());
                    }
                }
            }
        }
    }
}

// Merges are handled even when nothing was copied, because m_merges must be filled for
// fillPlaceholders.
void Filler::adjustSheetRanges()
{
    const pugi::xml_node root = m_sheet.document_element();
    const Block &b = m_block;
    // Merges: inside the band they are repeated with every copy.
    if (pugi::xml_node merges = child(root, "mergeCells")) {
        QList<CellRange> added;
        for (pugi::xml_node m : merges.children()) {
            auto range = parseRange(nodeText(m.attribute("ref")));
            if (!range)
                continue;
            // A merge inside the band keeps its place and gains one copy per block copy; other
            // merges are moved or grown by adjust.
            if (adjust(*range, b) == Fate::Inside) {
                for (int copy = 1; copy <= b.copies; ++copy) {
                    CellRange c = *range;
                    c.firstRow += copy * b.height();
                    c.lastRow += copy * b.height();
                    added << c;
                }
            }
            m.attribute("ref").set_value(utf8(rangeRef(*range)).constData());
            m_merges << *range;
        }
        for (const CellRange &c : added) {
            // The new element reuses the first child's name, so any namespace prefix matches the
            // existing ones.
            merges.append_child(merges.first_child().name()).append_attribute("ref").set_value(utf8(rangeRef(c)).constData());
            m_merges << c;
        }
        // The count covers original and added merges.
        if (merges.attribute("count"))
            merges.attribute("count").set_value(int(m_merges.size()));
    }
    // The remaining ranges only need work when rows were inserted.
    if (b.delta() == 0)
        return;
    // Lists of ranges: a range inside the band stretches over its copies.
    auto adjustList = [&](pugi::xml_attribute attr) {
        QStringList out;
        for (const QString &part : nodeText(attr).split(u' ', Qt::SkipEmptyParts)) {
            auto range = parseRange(part);
            if (!range) {
                out << part;
                continue;
            }
            // A range inside the band is stretched over all copies instead of being repeated:
            // sqref B5 with band 5..5 and 3 copies becomes B5:B8.
            if (adjust(*range, b) == Fate::Inside)
                range->lastRow += b.delta();
            out << rangeRef(*range);
        }
        attr.set_value(utf8(out.join(u' ')).constData());
    };
    for (pugi::xml_node n : root.children()) {
        const char *name = localName(n);
        // Rule formulas are shifted like cell formulas, so references inside the band keep
        // pointing at its first copy.
        if (std::strcmp(name, "conditionalFormatting") == 0) {
            adjustList(n.attribute("sqref"));
            for (pugi::xml_node rule : n.children()) {
                for (pugi::xml_node f : rule.children()) {
                    if (std::strcmp(localName(f), "formula") == 0)
                        f.text().set(utf8(shiftFormulaRows(QString::fromUtf8(f.text().get()), m_sheetName, b.first, b.last, b.delta())).constData());
                }
            }
        } else if (std::strcmp(name, "dataValidations") == 0) {
            for (pugi::xml_node v : n.children())
                adjustList(v.attribute("sqref"));
        } else if (std::strcmp(name, "hyperlinks") == 0) {
            // A hyperlink inside the band keeps its original cell and is not repeated in the
            // copies.
            for (pugi::xml_node h : n.children()) {
                if (auto range = parseRange(nodeText(h.attribute("ref")))) {
                    adjust(*range, b);
                    h.attribute("ref").set_value(utf8(rangeRef(*range)).constData());
                }
            }
        } else if (std::strcmp(name, "rowBreaks") == 0) {
            for (pugi::xml_node brk : n.children()) {
                // A break's id is the row after which the page ends.
                const int id = brk.attribute("id").as_int();
                // A break at or below the band's last row moves with it: with band 5..5 and delta
                // 3, a break after row 5 now follows row 8.
                if (id >= b.last)
                    brk.attribute("id").set_value(id + b.delta());
            }
        } else if (std::strcmp(name, "printOptions") == 0 || std::strcmp(name, "autoFilter") == 0) {
            // printOptions and autoFilter carry a single "ref" range, treated like a hyperlink.
            if (pugi::xml_attribute ref = n.attribute("ref")) {
                if (auto range = parseRange(nodeText(ref))) {
                    adjust(*range, b);
                    ref.set_value(utf8(rangeRef(*range)).constData());
                }
            }
        }
    }
}

// Reads the workbook part again and shifts defined names that explicitly name this sheet. It gives
// up silently if the part cannot be read. The part is queued only when some text actually changed.
void Filler::adjustDefinedNames()
{
    if (m_block.delta() == 0)
        return;
    QString error;
    const auto xml = m_zip.read(m_workbookPart, &error);
    pugi::xml_document wb;
    if (!xml || !loadXml(wb, *xml))
        return;
    bool changed = false;
    for (pugi::xml_node n : child(wb.document_element(), "definedNames").children()) {
        const QString before = QString::fromUtf8(n.text().get());
        const QString after = shiftFormulaRows(before, m_sheetName, m_block.first, m_block.last, m_block.delta(), true);
        if (after != before) {
            n.text().set(utf8(after).constData());
            changed = true;
        }
    }
    if (changed)
        m_changed.insert(m_workbookPart, serialize(wb));
}

// Finds the sheet's drawing part even when nothing moves, so embedImages can add to it. Anchor
// rows are zero-based, hence the ±1 conversions. An anchor without "to" is treated as one row.
bool Filler::adjustDrawing()
{
    const pugi::xml_node root = m_sheet.document_element();
    const pugi::xml_node drawing = child(root, "drawing");
    if (!drawing)
        return true;
    QString error;
    const auto rels = m_zip.read(relsPartOf(m_sheetPart), &error);
    if (!rels)
        return true;
    const QString id = nodeText(attribute(drawing, "id"));
    for (const Relationship &rel : parseRelationships(*rels, m_sheetPart)) {
        if (rel.id == id && m_zip.contains(rel.target))
            m_drawingPart = rel.target;
    }
    // With no rows inserted the drawing is only located, not rewritten.
    if (m_drawingPart.isEmpty() || m_block.delta() == 0)
        return true;
    const auto xml = m_zip.read(m_drawingPart, &error);
    pugi::xml_document doc;
    if (!xml || !loadXml(doc, *xml))
        return fail(QStringLiteral("the sheet's drawing is damaged"));
    for (pugi::xml_node anchor : doc.document_element().children()) {
        pugi::xml_node from = child(anchor, "from"), to = child(anchor, "to");
        if (!from)
            continue;
        CellRange r;
        r.firstRow = child(from, "row").text().as_int() + 1;
        r.lastRow = to ? child(to, "row").text().as_int() + 1 : r.firstRow;
        // Pictures inside the band stay on the first copy and are not repeated.
        if (adjust(r, m_block) == Fate::Inside)
            continue;
        child(from, "row").text().set(r.firstRow - 1);
        if (to)
            child(to, "row").text().set(r.lastRow - 1);
    }
    // The drawing is queued even if no anchor moved.
    m_changed.insert(m_drawingPart, serialize(doc));
    return true;
}

// Replaces each placeholder with its value. The record is chosen by position in the band: with
// band 5..6, 2 copies and bandEnd 10, row 9 gives (9 − 5) / 2 = 2, the third record. It also
// tracks the last used cell to rewrite the dimension.
void Filler::fillPlaceholders()
{
    const Block &b = m_block;
    // Last row of the last copy.
    const int bandEnd = b.last + b.delta();
    int lastRow = 0, lastColumn = 0;
    for (pugi::xml_node r : m_sheetData.children("row")) {
        const int row = r.attribute("r").as_int();
        for (pugi::xml_node c : r.children("c")) {
            int cr = 0, cc = 0;
            // The result is not checked; cr and cc stay 0 for an unparsable reference.
            parseCellRef(nodeText(c.attribute("r")), &cr, &cc);
            lastRow = std::max(lastRow, cr);
            lastColumn = std::max(lastColumn, cc);
            const auto text = cellString(c, m_shared);
            if (!text)
                continue;
            const auto p = parsePlaceholder(*text);
            if (!p)
                continue;
            const bool inBand = m_hasBlock && row >= b.first && row <= bandEnd;
            const int index = inBand ? (row - b.first) / b.height() : -1;
            const Record *record = nullptr;
            // Band 2 always takes the detail list. In label mode bands 3 and 4 take the label list
            // at the same index. Otherwise bands 1 and 4 take the master record.
            if (p->band == 2 || (m_labelMode && (p->band == 3 || p->band == 4)))
                record = index >= 0 && index < m_records ? &(p->band == 2 ? m_data.detail : m_data.labels)[index] : nullptr;
            else if (p->band == 1 || p->band == 4)
                record = &m_data.master;
            QString value;
            // Band 0 needs no record: the caption, translated when a translator is set, plus the
            // suffix.
            if (p->band == 0) {
                value = (m_data.translate ? m_data.translate(p->caption) : p->caption) + p->suffix;
            } else if (p->band == 4) {
                const QString code = record ? record->value(p->caption) : QString();
                if (!code.isEmpty()) {
                    // The picture covers the merge containing the cell, or the cell alone.
                    const CellRange cells = [&] {
                        for (const CellRange &m : m_merges) {
                            if (m.contains(cr, cc))
                                return m;
                        }
                        return CellRange{cr, cc, cr, cc};
                    }();
                    // Captions listed in qrCaptions get a QR code and all others Code 39. An empty
                    // PNG queues nothing.
                    const BarcodeImage image = m_data.qrCaptions.contains(p->caption) ? qrPng(code) : code39Png(code);
                    if (!image.png.isEmpty())
                        m_images << ImageJob{cells, image.png};
                }
            } else if (record) {
                value = record->value(p->caption) + p->suffix;
            }
            // With no record (an empty detail band) the cell is blanked, suffix included.
            setCellText(c, value);
        }
    }
    for (const CellRange &m : m_merges) {
        lastRow = std::max(lastRow, m.lastRow);
        lastColumn = std::max(lastColumn, m.lastColumn);
    }
    // Only an existing dimension element is rewritten, spanning A1 to the last cell or merge: last
    // cell F40 gives A1:F40.
    if (pugi::xml_node dim = child(m_sheet.document_element(), "dimension")) {
        if (lastRow > 0 && lastColumn > 0)
            dim.attribute("ref").set_value(utf8(rangeRef({1, 1, lastRow, lastColumn})).constData());
    }
}

// Adds each queued picture to the sheet's drawing. It uses the existing drawing, or creates a
// drawing part, its relationship, the sheet's <drawing> element and a content-type override. It
// then ensures a PNG default type and writes one media part, relationship and anchor per picture.
bool Filler::embedImages()
{
    if (m_images.isEmpty())
        return true;
    QString error;
    QSet<QString> taken;
    pugi::xml_node root = m_sheet.document_element();

    // A part's relationships as stored, or new and empty when it has none; false when damaged.
    auto openRels = [&](const QString &relsPart, pugi::xml_document &rels) {
        if (m_zip.contains(relsPart)) {
            const auto xml = m_zip.read(relsPart, &error);
            return xml && loadXml(rels, *xml);
        }
        rels.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
        rels.append_child("Relationships").append_attribute("xmlns").set_value(RelsNs);
        return true;
    };

    const QString sheetRelsPart = relsPartOf(m_sheetPart);
    pugi::xml_document sheetRels;
    if (!openRels(sheetRelsPart, sheetRels))
        return fail(QStringLiteral("the sheet's relationships are damaged"));

    pugi::xml_document contentTypes;
    const auto typesXml = m_zip.read(QStringLiteral("[Content_Types].xml"), &error);
    if (!typesXml || !loadXml(contentTypes, *typesXml))
        return fail(QStringLiteral("the package's content types are missing or damaged"));
    pugi::xml_node types = contentTypes.document_element();

    pugi::xml_document drawing;
    QString drawingPart = m_drawingPart;
    if (!drawingPart.isEmpty()) {
        // The version rewritten by adjustDrawing is preferred, so its row shifts are not lost.
        const QByteArray xml = m_changed.contains(drawingPart) ? m_changed.value(drawingPart) : m_zip.read(drawingPart, &error).value_or(QByteArray());
        if (!loadXml(drawing, xml))
            return fail(QStringLiteral("the sheet's drawing is damaged"));
    } else {
        // taken keeps later media names from colliding with this name before it is written.
        drawingPart = freePart(m_zip, taken, QStringLiteral("xl/drawings/drawing%1.xml"));
        taken.insert(drawingPart);
        drawing.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
        pugi::xml_node wsDr = drawing.append_child("xdr:wsDr");
        wsDr.append_attribute("xmlns:xdr").set_value("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
        wsDr.append_attribute("xmlns:a").set_value("http://schemas.openxmlformats.org/drawingml/2006/main");
        const QString relId = newRelationshipId(sheetRels.document_element());
        pugi::xml_node rel = sheetRels.document_element().append_child("Relationship");
        rel.append_attribute("Id").set_value(utf8(relId).constData());
        rel.append_attribute("Type").set_value(DrawingType);
        // Target is relative to the sheet part's folder, built from the drawing's file name.
        rel.append_attribute("Target").set_value(utf8(QStringLiteral("../drawings/") + drawingPart.section(u'/', -1)).constData());
        // <drawing> goes before the elements the schema puts after it.
        pugi::xml_node before;
        // The first child that belongs after <drawing> marks the insertion point; with none the
        // element is appended.
        for (pugi::xml_node n : root.children()) {
            if (comesAfterDrawing(localName(n))) {
                before = n;
                break;
            }
        }
        pugi::xml_node d = before ? root.insert_child_before("drawing", before) : root.append_child("drawing");
        // The "r" prefix must be bound; declare it on the element itself when the root lacks it.
        if (!root.attribute("xmlns:r"))
            d.append_attribute("xmlns:r").set_value(RNs);
        d.append_attribute("r:id").set_value(utf8(relId).constData());
        // Overrides name parts with a leading slash.
        pugi::xml_node o = types.append_child("Override");
        o.append_attribute("PartName").set_value(utf8(u'/' + drawingPart).constData());
        o.append_attribute("ContentType").set_value("application/vnd.openxmlformats-officedocument.drawing+xml");
    }
    // Extensions are compared case-insensitively; a missing PNG default is prepended.
    bool hasPng = false;
    for (pugi::xml_node d : types.children("Default"))
        hasPng = hasPng || QString::fromUtf8(d.attribute("Extension").value()).compare(u"png", Qt::CaseInsensitive) == 0;
    if (!hasPng) {
        pugi::xml_node d = types.prepend_child("Default");
        d.append_attribute("Extension").set_value("png");
        d.append_attribute("ContentType").set_value("image/png");
    }

    const QString drawingRelsPart = relsPartOf(drawingPart);
    pugi::xml_document drawingRels;
    if (!openRels(drawingRelsPart, drawingRels))
        return fail(QStringLiteral("the drawing's relationships are damaged"));
    // Shape ids must be unique within the drawing.
    int shapeId = 0;
    // New ids start above the highest cNvPr id found three levels down; a new drawing starts at 1.
    for (pugi::xml_node anchor : drawing.document_element().children()) {
        for (pugi::xml_node shape : anchor.children()) {
            for (pugi::xml_node nv : shape.children()) {
                if (pugi::xml_node c = child(nv, "cNvPr"))
                    shapeId = std::max(shapeId, c.attribute("id").as_int());
            }
        }
    }
    for (const ImageJob &job : m_images) {
        // Each media name is new to both the template and this run, and its bytes are queued under
        // that name.
        const QString media = freePart(m_zip, taken, QStringLiteral("xl/media/image%1.png"));
        taken.insert(media);
        m_changed.insert(media, job.png);
        const QString relId = newRelationshipId(drawingRels.document_element());
        pugi::xml_node rel = drawingRels.document_element().append_child("Relationship");
        rel.append_attribute("Id").set_value(utf8(relId).constData());
        rel.append_attribute("Type").set_value(ImageType);
        rel.append_attribute("Target").set_value(utf8(QStringLiteral("../media/") + media.section(u'/', -1)).constData());
        pugi::xml_document anchor;
        // Pre-increment gives every new picture a distinct id above the existing ones.
        const QByteArray xml = anchorXml(job, relId, ++shapeId);
        anchor.load_buffer(xml.constData(), size_t(xml.size()));
        drawing.document_element().append_copy(anchor.document_element());
    }
    // All four parts are queued even when they already existed; the sheet itself is queued by run.
    m_changed.insert(drawingPart, serialize(drawing));
    m_changed.insert(drawingRelsPart, serialize(drawingRels));
    m_changed.insert(sheetRelsPart, serialize(sheetRels));
    m_changed.insert(QStringLiteral("[Content_Types].xml"), serialize(contentTypes));
    return true;
}

// Step order matters. shiftAndCopyRows sets m_block for the later steps. adjustSheetRanges fills
// m_merges for fillPlaceholders. adjustDrawing finds the drawing that embedImages extends. The
// sheet is serialized last because embedImages may add a <drawing> element.
bool Filler::run(const QString &templatePath, const QString &output, FillReport *report)
{
    if (!m_zip.openFile(templatePath, m_error))
        return false;
    if (!locateSheet())
        return false;
    shiftAndCopyRows();
    adjustSheetRanges();
    adjustDefinedNames();
    if (!adjustDrawing())
        return false;
    fillPlaceholders();
    if (!embedImages())
        return false;
    m_changed.insert(m_sheetPart, serialize(m_sheet));
    // The template path, output path and every collected part go to patchPackage together.
    if (!patchPackage(templatePath, output, m_changed, m_error))
        return false;
    if (report) {
        // Detail rows are reported as 0 in label mode; rowsInserted is the band's delta.
        report->detailRows = m_labelMode ? 0 : int(m_data.detail.size());
        report->rowsInserted = m_block.delta();
        report->images = int(m_images.size());
    }
    return true;
}

} // namespace

// Each call uses a fresh Filler; error must be non-null, report may be null.
bool fillTemplate(const QString &templatePath, const QString &output, const FillData &data, QString *error,
                  FillReport *report)
{
    Filler filler(data, error);
    return filler.run(templatePath, output, report);
}

}
