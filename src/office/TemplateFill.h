#pragma once

#include "office/Placeholder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace tessaro::office {

using Record = QHash<QString, QString>;  // caption -> display text

struct FillData
{
    // Translates a caption for band 0; empty: the caption as written.
    std::function<QString(const QString &)> translate;
    Record master;          // band 1 (and band 4 outside label blocks)
    QList<Record> detail;   // band 2: one record per document row
    QList<Record> labels;   // band 3 (and band 4 inside label blocks): one record per label
    // Band-4 captions drawn as QR codes instead of Code 39.
    QSet<QString> qrCaptions;
    QString sheetName;      // empty: the first sheet
};

struct FillReport
{
    int detailRows = 0;     // rows of the detail band after filling
    int rowsInserted = 0;   // rows added below the band or label block
    int images = 0;         // barcode pictures embedded
};

// Fills a template workbook into `output` (which may equal `templatePath`). Only the sheet, its
// relationships and drawing, the workbook part (defined names), the content types and new images
// are rewritten; every other part is carried over unchanged. The detail band row is repeated once
// per detail record; everything below it (rows, merges, row heights, pictures, hyperlinks,
// conditional formats, data validations, page breaks, defined names, the print area and cell
// references in formulas) moves down with it. With no detail records the band's placeholders
// are blanked and nothing moves. Label templates repeat their whole used block per label.
bool fillTemplate(const QString &templatePath, const QString &output, const FillData &data, QString *error,
                  FillReport *report = nullptr);

// Moves the row references of a formula or defined-name text for rows inserted below `lastRow`:
// rows after it move down by `delta`; ranges that end in or after the block and start at or
// before its end grow. References to other sheets are left alone; `sheetName` empty: only
// unqualified references move, `qualifiedOnly`: only references naming `sheetName` move.
QString shiftFormulaRows(const QString &formula, const QString &sheetName, int firstRow, int lastRow, int delta,
                         bool qualifiedOnly = false);

}
