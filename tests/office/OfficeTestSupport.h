/*
 * Builds test inputs for the office reader and filler: named byte entries packed into an in-memory
 * zip, the smallest workbook parts around one worksheet, plus readers for one part of a saved
 * package and for fixture paths. Typical use chains sheetXml into minimalWorkbook into makeZip and
 * writes the bytes to a file.
 */
#pragma once

#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace tessaro::office::test {

using Entries = QList<QPair<QString, QByteArray>>;

// A zip package in memory with exactly the given entries (names are not checked).
inline QByteArray makeZip(const Entries &entries)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    // Keeping the buffer lets it outlive zip_close, which writes the archive into it; it is read
    // back below and freed at the end.
    zip_source_keep(buffer);
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    for (const auto &e : entries) {
        // The source points at the entry's bytes without owning them, so they must live until
        // zip_close; the loop references entries directly for that reason.
        zip_source_t *src = zip_source_buffer(zip, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        // A repeated name replaces the earlier entry.
        const zip_int64_t index = zip_file_add(zip, e.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);  // fast: fixtures can be large
    }
    zip_close(zip);
    QByteArray out;
    zip_stat_t st;
    // If the buffer cannot be stat'ed or opened, an empty array is returned.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&err);
    return out;
}

// The smallest workbook around one sheet's XML (and optional shared strings).
inline Entries minimalWorkbook(const QByteArray &sheetXml, const QByteArray &sharedStrings = {})
{
    Entries e;
    e << qMakePair(QStringLiteral("[Content_Types].xml"),
                   QByteArray("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"));
    e << qMakePair(QStringLiteral("_rels/.rels"),
                   QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
    e << qMakePair(QStringLiteral("xl/workbook.xml"),
                   QByteArray("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"));
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The shared-strings relationship (rId2) and its part are added only for non-empty input.
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";
    e << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    e << qMakePair(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml);
    if (!sharedStrings.isEmpty())
        e << qMakePair(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
    return e;
}

// after lands between sheetData and the closing tag, for elements that follow the rows, such as
// merges.
inline QByteArray sheetXml(const QByteArray &sheetData, const QByteArray &after = {})
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + sheetData
        + "</sheetData>" + after + "</worksheet>";
}

// Empty when the package cannot be opened or the part cannot be read, so a missing part and an
// empty one look alike.
inline QByteArray entry(const QString &package, const QString &name)
{
    ZipPackage zip;
    QString error;
    if (!zip.openFile(package, &error))
        return {};
    return zip.read(name, &error).value_or(QByteArray());
}

// Joined under the directory named by the TESSARO_OFFICE_FIXTURES build definition.
inline QString fixture(const char *name) { return QStringLiteral(TESSARO_OFFICE_FIXTURES "/") + QString::fromUtf8(name); }

}
