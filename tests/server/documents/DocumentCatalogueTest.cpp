// Every kind of document of the shipped system data can be created with one line, saved, loaded
// back and removed.
#include "DocumentFixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// A document kind read from a module file: its number and its code.
struct Kind
{
    int moduleNo = 0;
    QString code;
};

// Walks every `*.sd` file under `systemdata/modules`, subfolders included. Only files with a
// `ModuleTypeNo: Order` line are kept. Unreadable files are skipped, and a file without `ModuleNo`
// yields number 0.
QList<Kind> documentKinds()
{
    QList<Kind> kinds;
    QDirIterator it(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata/modules"), {QStringLiteral("*.sd")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // Multiline mode lets `^` match at the start of each line of the file.
    static const QRegularExpression number(QStringLiteral("^ModuleNo:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression code(QStringLiteral("^ModuleCode:\\s*(\\S+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression order(QStringLiteral("^ModuleTypeNo:\\s*Order\\s*$"), QRegularExpression::MultilineOption);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (!order.match(text).hasMatch())
            continue;
        kinds.append({number.match(text).captured(1).toInt(), code.match(text).captured(1)});
    }
    return kinds;
}

// Every reference key of a row points at record 1; dates are today's.
void fill(DataSet &d, int row, const QStringList &skip)
{
    // Only null columns outside `skip` are filled, so values set before the call stay. Columns
    // that match no rule below stay null.
    for (int c = 0; c < d.fieldCount(); ++c) {
        const QString name = d.field(c).name;
        // `skip` is matched without regard to case.
        if (skip.contains(name, Qt::CaseInsensitive) || !d.isNull(row, c))
            continue;
        // Currency columns named Sum… and `TotalAmount` are left alone for `recomputeTotals`;
        // other currency columns become 0, quantities 1.
        const FieldKind kind = d.kind(c);
        if ((kind == FieldKind::Int32 || kind == FieldKind::Int64) && name.endsWith(QLatin1String("No")))
            d.setValue(row, c, 1);
        else if (kind == FieldKind::DateTime && name.endsWith(QLatin1String("Date")))
            d.setValue(row, c, QDateTime::currentDateTime());
        else if (kind == FieldKind::Currency && name.endsWith(QLatin1String("Quantity")))
            d.setValue(row, c, 1);
        else if (kind == FieldKind::Currency && !name.startsWith(QLatin1String("Sum")) && name != QLatin1String("TotalAmount"))
            d.setValue(row, c, 0);
        else if (kind == FieldKind::Text && (name.endsWith(QLatin1String("Code")) || name.endsWith(QLatin1String("No"))))
            d.setValue(row, c, QStringLiteral("1234567890"));
    }
}

class DocumentCatalogueTest : public DocumentFixture
{
};

TEST_F(DocumentCatalogueTest, EveryKindOfDocumentSavesAndReloadsALine)
{
    const QList<Kind> kinds = documentKinds();
    // Requires more than 20 kinds, so a wrong source path or empty folder fails instead of passing
    // with nothing checked.
    ASSERT_GT(kinds.size(), 20);
    // Columns the server fills on save; `fill` leaves them null.
    const QStringList serverColumns{QStringLiteral("OrderNo"), QStringLiteral("CreatorNo"), QStringLiteral("EditorNo"),
                                    QStringLiteral("AuditorNo"), QStringLiteral("CreateDate"), QStringLiteral("EditDate"),
                                    QStringLiteral("AuditDate"), QStringLiteral("SerialNo")};
    // Each kind gets its own business year, 2001, 2002 and so on.
    int year = 2000;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.code.toStdString());
        Document doc = open(k.moduleNo, 0);
        // A kind with no master columns is reported and skipped.
        if (doc.master.fieldCount() == 0) {
            ADD_FAILURE() << "no columns";
            continue;
        }
        // Drops the loaded master rows and appends one empty row, so the save goes in as a new
        // document.
        doc.masterLoaded.clearRows();
        doc.master.appendRow();
        set(doc.master, QStringLiteral("BusinessYear"), ++year);
        set(doc.master, QStringLiteral("BusinessMonth"), 1);
        fill(doc.master, 0, serverColumns);
        // Only kinds with detail columns get a line: quantity 1, price 10, amount 10.
        const bool lines = doc.detail.fieldCount() > 0;
        if (lines) {
            doc.detail.appendRow();
            set(doc.detail, QStringLiteral("SerialNo"), 1);
            set(doc.detail, QStringLiteral("Quantity"), 1);
            set(doc.detail, QStringLiteral("Price"), QStringLiteral("10"));
            set(doc.detail, QStringLiteral("Amount"), QStringLiteral("10"));
            fill(doc.detail, 0, serverColumns);
        }
        recomputeTotals(doc);
        // The server names a column only it fills: leave it empty, as the window does.
        Reply saved = save(k.moduleNo, doc);
        // While the save returns 400 with the marker naming a server-filled column, takes the
        // column name after it and clears it in the master and every line. It then recomputes and
        // retries, at most 20 times.
        for (int tries = 0; tries < 20 && saved.status == 400 && saved.message.contains(QStringLiteral("字段由服务器填写：")); ++tries) {
            const QString column = saved.message.section(QStringLiteral("字段由服务器填写："), 1).trimmed();
            set(doc.master, column, QVariant());
            for (int row = 0; row < doc.detail.rowCount(); ++row)
                set(doc.detail, column, QVariant(), row);
            recomputeTotals(doc);
            saved = save(k.moduleNo, doc);
        }
        // After the retries the save must succeed; otherwise reload and removal are skipped for
        // this kind.
        EXPECT_EQ(saved.status, 200) << saved.message.toStdString();
        EXPECT_EQ(saved.result, 0);
        if (saved.result != 0)
            continue;
        // Reloading by the new order number must give back the one master row and, if lines were
        // used, the one line.
        const Document back = open(k.moduleNo, saved.orderNo);
        EXPECT_EQ(back.master.rowCount(), 1);
        if (lines) {
            EXPECT_EQ(back.detail.rowCount(), 1);
        }
        // Removal of the saved document must succeed too, leaving nothing behind for the next
        // kind.
        const Reply gone = remove(k.moduleNo, saved.orderNo);
        EXPECT_EQ(gone.status, 200) << gone.message.toStdString();
        EXPECT_EQ(gone.result, 0);
    }
}

}
