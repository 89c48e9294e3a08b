/*
 * Drives a live server through its RPC methods the way the document window does, and reads or
 * writes the account set's database directly to set up and check results. SetUp starts the server,
 * creates the account set "doc", logs in employee 1 on the session kept in admin, and seeds a
 * supplier, a customer, a goods type and two goods. TearDown closes the connection before stopping
 * the server. open fetches a document, fresh builds a new one on open's empty columns,
 * recomputeTotals keeps the master sums in step with the lines, and save sends both the loaded and
 * the edited copies so the server can compare them. Each direct database helper opens its own
 * handle on the account set's file for that one call.
 */
#include "DocumentFixture.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "support/TestCalls.h"

#include <QDateTime>

#include <cstdio>

namespace tessaro::test {

using protocol::Value;

void DocumentFixture::SetUp()
{
    // TESSARO_TEST_SERVER_LOG=debug shows the server's reasons for refusals after each test.
    const QString level = qEnvironmentVariable("TESSARO_TEST_SERVER_LOG");
    // Without the variable no extra arguments are passed; with it set to, say, debug, the server
    // gets --log-level debug. A failed start stops the test and prints what the server wrote.
    ASSERT_TRUE(server.start(level.isEmpty() ? QStringList() : QStringList{QStringLiteral("--log-level"), level}))
        << server.output().toStdString();
    rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server.port());
    // createAccountSet answers an empty string on success, so any text is the reason it failed.
    // The database helpers below need the account set this creates.
    ASSERT_EQ(createAccountSet(*rpc, QStringLiteral("doc"), adminPassword()), QString());
    // login yields 0 when refused, and the next assertion makes that fatal, so no test runs
    // without the admin session.
    admin = login(1, adminPassword());
    ASSERT_GT(admin, 0);
    // The customer goes through insertOrIgnore, which keeps an existing row with that key instead
    // of failing. The appended semicolon separates its statement from the next one. Every seeded
    // number is 1 (2 for the second goods), which are the numbers fresh writes into new documents.
    exec(QStringLiteral("INSERT INTO Supplier(SupplierNo, SupplierCode, SupplierName) VALUES (1, 'S1', '甲供应商');")
         + insertOrIgnore(QStringLiteral("Customer"), QStringLiteral("CustomerNo, CustomerCode, CustomerName"),
                          QStringLiteral("1, 'C1', '甲客户'"))
         + QStringLiteral(";"

                        "INSERT INTO GoodsType(GoodsTypeNo, GoodsTypeCode, GoodsTypeName) VALUES (1, '01', '衬衫');"
                        "INSERT INTO Goods(GoodsNo, GoodsCode, GoodsName, GoodsTypeNo) VALUES (1, 'G1', '男士衬衫', 1), "
                        "(2, 'G2', '女士衬衫', 1);"));
}

QString DocumentFixture::insertOrIgnore(const QString &table, const QString &columns, const QString &values) const
{
    // The handle is opened only to ask for its dialect, so the statement's syntax follows
    // whichever database the server uses. It is dropped when the call returns.
    server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/doc.db"));
    return db.dialect().insertOrIgnore(table, columns, values);
}

void DocumentFixture::TearDown()
{
    // The connection is closed first, then the server is stopped, and its exit result must be 0.
    rpc->close();
    EXPECT_EQ(server.stop(), 0);
    if (qEnvironmentVariableIsSet("TESSARO_TEST_SERVER_LOG"))
        std::fprintf(stderr, "%s\n", qPrintable(server.output()));
}

std::int64_t DocumentFixture::login(int employeeNo, const QString &password)
{
    // Each login opens a new session with the account set's password. InterfaceEmployeeLogin then
    // checks the employee's own password, and only a result of 0 returns the session code.
    const std::int64_t code = openSession(*rpc, QStringLiteral("doc"), adminPassword());
    auto out = callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code);
    return out.ok() && out.reply.result.toInteger() == 0 ? code : 0;
}

Document DocumentFixture::open(int moduleNo, qint64 orderNo, std::int64_t session)
{
    QStringList epochs;
    for (int i = 0; i < 100; ++i)
        epochs << QStringLiteral("19700101 00:00:00");
    auto out = callMethod(*rpc, "InterfaceGetOrderModuleDataAndRefData",
                          {Value::fromInteger(moduleNo), Value::fromBoolean(false), Value::fromInt64(orderNo),
                           Value::fromString(epochs.join(u',')), Value::fromString(QString()), Value::fromString(QString()),
                           Value::fromString(QString()), Value::fromString(QString())},
                          session ? session : admin);
    // On any failure the document comes back with empty data sets, after a non-fatal failure has
    // already been recorded.
    Document doc;
    EXPECT_TRUE(out.ok()) << out.message.toStdString();
    if (!out.ok())
        return doc;
    DataSet outer;
    EXPECT_EQ(unpackDataSet(out.reply.result.toPacket(), outer), QString());
    // The reply is an outer data set whose DataBlobFieldName column holds one encoded packet per
    // row: row 0 the master, row 1 the lines, row 2 the approval steps. A missing column or fewer
    // than two rows leaves doc empty.
    const int col = outer.fieldIndex(u"DataBlobFieldName");
    EXPECT_GE(outer.rowCount(), 2);
    if (col < 0 || outer.rowCount() < 2)
        return doc;
    EXPECT_EQ(decodePacket(outer.bytesView(0, col), doc.masterLoaded), QString());
    // A null lines cell leaves detail without columns. steps also stays column-less when the third
    // row is absent or null.
    if (!outer.isNull(1, col)) {
        EXPECT_EQ(decodePacket(outer.bytesView(1, col), doc.detailLoaded), QString());
    }
    if (outer.rowCount() > 2 && !outer.isNull(2, col)) {
        EXPECT_EQ(decodePacket(outer.bytesView(2, col), doc.steps), QString());
    }
    // The edited copies start equal to the loaded ones. Tests change only master and detail, and
    // save sends both pairs.
    doc.master = doc.masterLoaded;
    doc.detail = doc.detailLoaded;
    return doc;
}

Document DocumentFixture::fresh(int moduleNo, const QList<int> &quantities)
{
    // Order number 0 opens an empty document that still carries every column of the module's
    // master and lines.
    Document doc = open(moduleNo, 0);
    EXPECT_EQ(doc.master.rowCount(), 0);
    EXPECT_GT(doc.master.fieldCount(), 0) << "an empty document still carries its columns";
    // The loaded master is sent without rows, as for a document never saved.
    doc.masterLoaded.clearRows();
    // This becomes row 0, the row set writes by default.
    doc.master.appendRow();
    set(doc.master, QStringLiteral("SupplierNo"), 1);
    set(doc.master, QStringLiteral("CustomerNo"), 1);
    // Every warehouse of the document (a return names its own) is the default one.
    for (int c = 0; c < doc.master.fieldCount(); ++c)
        if (doc.master.field(c).name.endsWith(QLatin1String("WarehouseNo")))
            set(doc.master, doc.master.field(c).name, 1);
    set(doc.master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    set(doc.master, QStringLiteral("Remark"), QStringLiteral("新单据"));
    // Example: quantities {3, 4} give serials 1 and 2, goods 1 and 2 (alternating through i % 2)
    // and amounts 30 and 40. recomputeTotals then puts SumQuantity 7, SumAmount 70 and TotalAmount
    // 70 into the master.
    for (int i = 0; i < quantities.size(); ++i) {
        const int row = doc.detail.appendRow();
        set(doc.detail, QStringLiteral("SerialNo"), i + 1, row);
        set(doc.detail, QStringLiteral("GoodsNo"), 1 + i % 2, row);
        set(doc.detail, QStringLiteral("ColorNo"), 1, row);
        set(doc.detail, QStringLiteral("SizeNo"), 1, row);
        set(doc.detail, QStringLiteral("Quantity"), quantities[i], row);
        // Plans name their quantity after themselves ("PurchasePlanQuantity").
        for (int c = 0; c < doc.detail.fieldCount(); ++c) {
            const QString name = doc.detail.field(c).name;
            // Matched by suffix over the columns actually present, since only the prefix differs
            // between kinds of document.
            if (name.endsWith(QLatin1String("PlanQuantity")))
                set(doc.detail, name, quantities[i], row);
            else if (name.endsWith(QLatin1String("PlanPrice")))
                set(doc.detail, name, QStringLiteral("10"), row);
            else if (name.endsWith(QLatin1String("PlanAmount")))
                set(doc.detail, name, QString::number(quantities[i] * 10), row);
        }
        set(doc.detail, QStringLiteral("Price"), QStringLiteral("10"), row);
        set(doc.detail, QStringLiteral("Amount"), QString::number(quantities[i] * 10), row);
    }
    recomputeTotals(doc);
    return doc;
}

void DocumentFixture::recomputeTotals(Document &doc)
{
    // Without a master row there is no row 0 for set to write.
    if (doc.master.rowCount() == 0)
        return;
    // A null cell, or text Currency cannot parse, counts as zero.
    auto number = [](const DataSet &d, int row, int c) {
        if (d.isNull(row, c))
            return Currency();
        return Currency::parse(d.keyText(row, c)).value_or(Currency());
    };
    for (int c = 0; c < doc.detail.fieldCount(); ++c) {
        // Each line column X is summed into a master column named SumX when one exists, e.g.
        // Quantity into SumQuantity. Columns without such a partner are skipped.
        const int mc = doc.master.fieldIndex(QStringLiteral("Sum") + doc.detail.field(c).name);
        if (mc < 0)
            continue;
        Currency sum;
        for (int row = 0; row < doc.detail.rowCount(); ++row)
            sum = *sum.checkedAdd(number(doc.detail, row, c));
        set(doc.master, doc.master.field(mc).name, sum.toString());
    }
    // This runs after the sums, so the SumAmount read below already holds the new figure.
    // TotalAmount = SumAmount + OtherExpense (when the master has it), rounded to 2 places:
    // SumAmount 70 and OtherExpense 5 give 75.
    const int total = doc.master.fieldIndex(QStringLiteral("TotalAmount"));
    const int amount = doc.master.fieldIndex(QStringLiteral("SumAmount"));
    if (total >= 0 && amount >= 0) {
        const int other = doc.master.fieldIndex(QStringLiteral("OtherExpense"));
        Currency value = number(doc.master, 0, amount);
        if (other >= 0)
            value = *value.checkedAdd(number(doc.master, 0, other));
        set(doc.master, QStringLiteral("TotalAmount"), value.rounded(2).toString());
    }
}

namespace {

Value packetOf(const DataSet &data)
{
    // Encodes the data set into the packet value the server's methods take.
    return Value::fromPacket(PackData(encodePacket(data)));
}

}

DocumentFixture::Reply DocumentFixture::save(int moduleNo, const Document &doc, std::int64_t session, protocol::RpcTransport *via)
{
    auto out = callMethod(via ? *via : *rpc, "InterfaceApplyUpdateOrder",
                          {Value::fromInteger(moduleNo), packetOf(doc.masterLoaded), packetOf(doc.master),
                           packetOf(doc.detailLoaded), packetOf(doc.detail), Value::fromInt64(0)},
                          session ? session : admin);
    // result stays -1 unless the HTTP call succeeds. A refusal at transport level keeps only the
    // status and message.
    Reply r{out.httpStatus, -1, 0, 0, {}, out.message};
    if (out.ok()) {
        r.result = out.reply.result.toInteger();
        r.orderNo = replyParam("InterfaceApplyUpdateOrder", out, "intNewOrderNo").toInt64();
    }
    return r;
}

DocumentFixture::Reply DocumentFixture::remove(int moduleNo, qint64 orderNo, std::int64_t session, int operatorNo)
{
    // The order number goes as text. When the server refuses because another document uses this
    // one, useModule and key name that other document.
    auto out = callMethod(*rpc, "ServerDeleteOrder",
                          {Value::fromInteger(moduleNo), Value::fromInteger(operatorNo), Value::fromString(QString::number(orderNo)),
                           Value::fromInteger(0), Value::fromString(QString())},
                          session ? session : admin);
    Reply r{out.httpStatus, -1, 0, 0, {}, out.message};
    if (out.ok()) {
        r.result = out.reply.result.toInteger();
        r.useModule = replyParam("ServerDeleteOrder", out, "intUseModuleNo").toInteger();
        r.key = replyParam("ServerDeleteOrder", out, "strKeyFieldValue").toString();
    }
    return r;
}

DocumentFixture::Reply DocumentFixture::call(const char *method, std::vector<protocol::Value> args, std::int64_t session)
{
    auto out = callMethod(*rpc, method, std::move(args), session ? session : admin);
    Reply r{out.httpStatus, -1, 0, 0, {}, out.message};
    if (out.ok()) {
        const Value &v = out.reply.result;
        // The result may arrive as a 64-bit or a 32-bit integer. Any other type gives 0, even on
        // success.
        r.result = v.type() == protocol::WireType::Int64 ? v.toInt64() : v.type() == protocol::WireType::Integer ? v.toInteger() : 0;
    }
    return r;
}

void DocumentFixture::set(DataSet &data, const QString &field, const QVariant &value, int row)
{
    const int c = data.fieldIndex(field);
    if (c < 0)
        return; // the kind of document has no such field
    // An invalid QVariant, as in set(..., QVariant()), writes NULL. This is how tests clear a
    // field.
    if (!value.isValid())
        data.setNull(row, c);
    else
        EXPECT_TRUE(data.setValue(row, c, value)) << field.toStdString();
}

QString DocumentFixture::scalar(const QString &sql) const
{
    server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/doc.db"));
    auto q = db.prepare(sql);
    return q.step() ? (q.isNull(0) ? QStringLiteral("<null>") : q.text(0)) : QStringLiteral("<none>");
}

QStringList DocumentFixture::rows(const QString &sql, const QString &separator, const QString &null) const
{
    server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/doc.db"));
    auto q = db.prepare(sql);
    QStringList lines;
    while (q.step()) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << (q.isNull(c) ? null : q.text(c));
        lines << cells.join(separator);
    }
    return lines;
}

void DocumentFixture::exec(const QString &sql) const
{
    server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/doc.db"));
    // The SQL is passed as UTF-8 so non-ASCII literals arrive intact. SetUp passes several
    // statements in one string.
    db.exec(sql.toUtf8().constData());
}

QString DocumentFixture::dump(const QString &table) const
{
    server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/doc.db"));
    // Ordered by the first two columns, so two dumps of the same rows come out in the same order.
    // Cells are joined by | and rows by newlines, which makes before-and-after comparisons a plain
    // string check.
    auto q = db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table));
    QStringList rows;
    while (q.step()) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << (q.isNull(c) ? QStringLiteral("<null>") : q.text(c));
        rows << cells.join(u'|');
    }
    return rows.join(u'\n');
}

}
