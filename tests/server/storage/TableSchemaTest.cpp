/*
 * Exercises schema upkeep and typed reads on a SQLite file in a temporary directory. syncTables
 * creates or widens tables from TableSpec entries and returns one line per change, or throws
 * std::invalid_argument on names or types that could carry SQL. queryToPacket turns a prepared
 * query into a packet that decodePacket reads back with field kinds taken from the declared column
 * types. parseStoredDateTime parses stored date-time text strictly into milliseconds since the
 * epoch.
 */
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/storage/TableSchema.h"

#include "core/data/Packet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::server;

namespace {

TableSpec goodsSpec()
{
    // The table name, its columns as name and SQL type pairs, then the key columns.
    return {QStringLiteral("Goods"),
            {{QStringLiteral("GoodsNo"), QStringLiteral("int")},
             {QStringLiteral("GoodsCode"), QStringLiteral("nvarchar(3072)")},
             {QStringLiteral("Price"), QStringLiteral("numeric(18,2)")},
             {QStringLiteral("EditDate"), QStringLiteral("datetime")}},
            {QStringLiteral("GoodsNo")}};
}

TEST(TableSchemaTest, CreatesThenAddsColumnsKeepingRows)
{
    test::TempDir dir;
    Database db = Database::open(dir.file(QStringLiteral("a.db")), Database::Mode::ReadWriteCreate);
    EXPECT_EQ(syncTables(db, {goodsSpec()}), QStringList{QStringLiteral("created table Goods")});
    // A row inserted before the widening must survive it. Price has three decimals although the
    // column is numeric(18,2).
    db.exec("INSERT INTO Goods VALUES (1, 'G-1', 12.345, '2024-02-29 13:05:00')");

    TableSpec wider = goodsSpec();
    wider.columns.append({QStringLiteral("Remark"), QStringLiteral("nvarchar(3072)")});
    // Only the missing column is reported; existing columns and the row stay.
    EXPECT_EQ(syncTables(db, {wider}), QStringList{QStringLiteral("added column Goods.Remark")});
    EXPECT_TRUE(syncTables(db, {wider}).isEmpty()) << "a second run changes nothing";

    // Reads learn the declared types: money rounded to its scale, dates as date-times.
    auto q = db.prepare("SELECT * FROM Goods");
    const QueryPacketResult r = queryToPacket(q);
    DataSet rows;
    ASSERT_EQ(decodePacket(r.packet, rows), QString());
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.kind(rows.fieldIndex(u"Price")), FieldKind::Currency);
    // Half to even keeps 12.34, since 4 is even; the raw value 123400 is what Currency::fromRaw is
    // compared with.
    EXPECT_EQ(rows.currencyValue(0, rows.fieldIndex(u"Price")), Currency::fromRaw(123400)) << "12.345 to 2 places, half to even";
    EXPECT_EQ(rows.kind(rows.fieldIndex(u"EditDate")), FieldKind::DateTime);
    EXPECT_EQ(rows.displayText(0, rows.fieldIndex(u"EditDate")), QStringLiteral("2024-02-29 13:05:00"));
    // The column added after the insert reads as null for the old row.
    EXPECT_TRUE(rows.isNull(0, rows.fieldIndex(u"Remark")));
}

TEST(TableSchemaTest, RefusesNamesThatAreNotPlainIdentifiers)
{
    test::TempDir dir;
    Database db = Database::open(dir.file(QStringLiteral("a.db")), Database::Mode::ReadWriteCreate);
    // Covers a statement separator, a quote, a leading digit, the empty name and non-ASCII
    // letters. Each is tried as a table name and as a column name.
    const char *badNames[] = {"Goods; DROP TABLE x", "a\"b", "1abc", "", "名称"};
    for (const char *n : badNames) {
        TableSpec t = goodsSpec();
        t.name = QString::fromUtf8(n);
        EXPECT_THROW(syncTables(db, {t}), std::invalid_argument) << n;
        t = goodsSpec();
        t.columns[1].name = QString::fromUtf8(n);
        EXPECT_THROW(syncTables(db, {t}), std::invalid_argument) << n;
    }
    TableSpec t = goodsSpec();
    // A column type carrying SQL is refused just as a bad name is.
    t.columns[1].sqlType = QStringLiteral("text); DROP TABLE Goods; --");
    EXPECT_THROW(syncTables(db, {t}), std::invalid_argument);
}

TEST(QueryPacketTest, StoredDateTimesAreReadStrictly)
{
    struct Case
    {
        const char *text;
        bool ok;
    };
    // 29 February passes only in the leap year 2024. Hour 24 and a single-digit month fail, while
    // a T separator and fractional seconds pass.
    const Case cases[] = {{"2024-02-29", true},          {"2023-02-29", false}, {"2024-12-31 23:59:59", true},
                          {"2024-12-31 24:00:00", false}, {"2024-1-1", false},   {"2024-06-01T08:00:00", true},
                          {"2024-06-01 08:00:00.5", true}, {"", false},          {"abc", false}};
    for (const Case &c : cases)
        EXPECT_EQ(parseStoredDateTime(c.text, int(strlen(c.text))).has_value(), c.ok) << c.text;
    // One day is 86400 s; plus 1 s gives 86401 s = 86401000 ms. 19 is the text's length.
    EXPECT_EQ(*parseStoredDateTime("1970-01-02 00:00:01", 19), 86401000);
    // Half a second before the epoch gives -500 ms; the text is 21 characters long.
    EXPECT_EQ(*parseStoredDateTime("1969-12-31 23:59:59.5", 21), -500);
}

}
