// A library table: first load, key look-ups, and applying deletions and changes.
#include "client/cache/BaseDataTable.h"

#include "core/data/DateTimeValue.h"

#include <gtest/gtest.h>

using namespace tessaro;
using tessaro::cache::BaseDataTable;

namespace {

// Column layout shared by rows() and deletions(): field 0 is the key CustomerNo, 1 the name and 2
// EditDate. Each fromSqlType result is dereferenced, so each type name must be one it accepts.
QList<FieldDef> customerFields()
{
    return {*FieldDef::fromSqlType(QStringLiteral("CustomerNo"), QStringLiteral("int")),
            *FieldDef::fromSqlType(QStringLiteral("CustomerName"), QStringLiteral("nvarchar(50)")),
            *FieldDef::fromSqlType(QStringLiteral("EditDate"), QStringLiteral("datetime"))};
}

// Millisecond stamp `second` seconds after 2024-05-01 08:00:00 UTC-free local build, e.g. at(12)
// shows as "20240501 08:00:12" through maxEditDateText in the tests below.
std::int64_t at(int second)
{
    return *DateTimeValue::fromDate(QDate(2024, 5, 1), QTime(8, 0, 0)) + std::int64_t(second) * 1000;
}

// One customer row for rows(): key, UTF-8 name, and the offset in seconds handed to at() for
// EditDate.
struct Row
{
    int no;
    const char *name;
    int second;
};

// Appends rows exactly in the order given, unsorted, so the tests can see whether open() sorts
// them by key.
DataSet rows(std::initializer_list<Row> list)
{
    DataSet d(customerFields());
    for (const Row &r : list) {
        const int row = d.appendRow();
        d.setInt32(row, 0, r.no);
        d.setText(row, 1, QString::fromUtf8(r.name));
        d.setDateTimeMs(row, 2, at(r.second));
    }
    return d;
}

// Deleted rows as the server sends them: the key and the deletion time.
DataSet deletions(std::initializer_list<std::pair<int, int>> list)
{
    // Only the key and EditDate columns, picked by index from customerFields(), so column 1 here
    // holds the deletion time.
    DataSet d({customerFields()[0], customerFields()[2]});
    for (const auto &[no, second] : list) {
        const int row = d.appendRow();
        d.setInt32(row, 0, no);
        d.setDateTimeMs(row, 1, at(second));
    }
    return d;
}

// Renders "key=name" pairs in row order, so one string comparison checks both content and order.
QString content(const BaseDataTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.dataSet().keyText(r, 0) + u'=' + t.dataSet().text(r, 1);
    return out.join(u' ');
}

}

TEST(BaseDataTableTest, FirstLoadSortsIndexesAndTakesTheNewestDate)
{
    BaseDataTable t(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
    EXPECT_FALSE(t.isOpen());
    // Before any load the newest date is the start of the epoch.
    EXPECT_EQ(t.maxEditDateText(), QStringLiteral("19700101 00:00:00"));
    EXPECT_EQ(t.findRecord(u"1"), -1);  // empty table: no look-up at all

    // Keys arrive as 3,1,2 with seconds 5,9,1: open sorts them to 1,2,3, and the newest date is
    // second 9 from key 1, not the last row's second 1.
    EXPECT_EQ(t.open(rows({{3, "丙", 5}, {1, "甲", 9}, {2, "乙", 1}})), QString());
    EXPECT_EQ(content(t), QStringLiteral("1=甲 2=乙 3=丙"));
    EXPECT_EQ(t.findRecord(u"3"), 2);
    // An empty key finds nothing even in a loaded table.
    EXPECT_EQ(t.findRecord(u""), -1);
    EXPECT_EQ(t.findRecord(u"4"), -1);
    EXPECT_EQ(t.maxEditDateText(), QStringLiteral("20240501 08:00:09"));

    // A table kept in arrival order still finds its keys.
    BaseDataTable unsorted(10003, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"), false);
    unsorted.open(rows({{3, "丙", 5}, {1, "甲", 9}}));
    EXPECT_EQ(content(unsorted), QStringLiteral("3=丙 1=甲"));
    EXPECT_EQ(unsorted.findRecord(u"1"), 1);
}

TEST(BaseDataTableTest, ChangesAndDeletionsApplyIdempotently)
{
    BaseDataTable t(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
    t.open(rows({{1, "甲", 0}, {3, "丙", 0}, {5, "戊", 0}}));
    // Key 99 is absent: the removed count below is 1, so a deletion for a missing key is skipped
    // without error.
    const DataSet gone = deletions({{3, 10}, {99, 10}});  // 99 was never here
    const DataSet changed = rows({{1, "甲改", 11}, {4, "丁", 12}, {7, "庚", 12}});

    // Expected counts: key 3 removed, key 1 updated, keys 4 and 7 appended; the newest date
    // becomes second 12, the latest of all rows received.
    BaseDataTable::ApplyResult r = t.applyChanges(&gone, &changed);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.appended, 2);
    // A key added between others takes its place in key order, and every key is found.
    EXPECT_EQ(content(t), QStringLiteral("1=甲改 4=丁 5=戊 7=庚"));
    for (const char *key : {"1", "4", "5", "7"})
        EXPECT_EQ(t.dataSet().keyText(t.findRecord(QString::fromLatin1(key)), 0), QString::fromLatin1(key));
    EXPECT_EQ(t.findRecord(u"3"), -1);
    EXPECT_EQ(t.maxEditDateText(), QStringLiteral("20240501 08:00:12"));

    // The same answer again (the server's overlap) changes nothing.
    r = t.applyChanges(&gone, &changed);
    EXPECT_FALSE(r.changed());
    EXPECT_EQ(content(t), QStringLiteral("1=甲改 4=丁 5=戊 7=庚"));
}

TEST(BaseDataTableTest, TheLaterOfChangeAndDeletionWins)
{
    struct Case
    {
        const char *what;
        int changeSecond;
        int deletionSecond;
        bool present;
    };
    // The middle case makes a tie in the same second go to the change, not the deletion.
    const Case cases[] = {
        {"changed after the deletion", 20, 10, true},
        {"changed in the same second", 10, 10, true},
        {"deleted after the change", 10, 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BaseDataTable t(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
        t.open(rows({{1, "甲", 0}, {2, "乙", 0}}));
        const DataSet gone = deletions({{2, c.deletionSecond}});
        const DataSet changed = rows({{2, "乙改", c.changeSecond}});
        t.applyChanges(&gone, &changed);
        EXPECT_EQ(t.findRecord(u"2") >= 0, c.present);
        if (c.present) {
            EXPECT_EQ(t.dataSet().text(t.findRecord(u"2"), 1), QStringLiteral("乙改"));
        }
        // The date comes from everything received, whichever event won.
        EXPECT_EQ(t.maxEditDateText(), QStringLiteral("20240501 08:00:%1").arg(std::max(c.changeSecond, c.deletionSecond)));
    }
}

TEST(BaseDataTableTest, NewestOfRepeatedChangesWins)
{
    BaseDataTable t(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
    t.open(rows({{1, "甲", 0}}));
    // Two changes for key 1 in one answer with the newer listed first: the result follows EditDate
    // (12 over 11), not the order in the set.
    const DataSet changed = rows({{1, "新", 12}, {1, "旧", 11}});
    t.applyChanges(nullptr, &changed);
    EXPECT_EQ(content(t), QStringLiteral("1=新"));
}

TEST(BaseDataTableTest, RefusesRowsWithoutTheKeyAndOpensAClosedTable)
{
    BaseDataTable t(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
    t.open(rows({{1, "甲", 0}}));
    // A set lacking CustomerNo makes applyChanges return an error and leaves both rows and newest
    // date untouched.
    DataSet noKey({customerFields()[1], customerFields()[2]});
    noKey.appendRow();
    const BaseDataTable::ApplyResult r = t.applyChanges(nullptr, &noKey);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(content(t), QStringLiteral("1=甲"));
    EXPECT_EQ(t.maxEditDateText(), QStringLiteral("20240501 08:00:00"));

    // A table never opened is opened by applyChanges, and its rows come out in key order: 2,1
    // becomes 1,2.
    BaseDataTable closed(12001, QStringLiteral("CustomerNo"), QStringLiteral("EditDate"));
    const DataSet changed = rows({{2, "乙", 3}, {1, "甲", 2}});
    closed.applyChanges(nullptr, &changed);
    EXPECT_TRUE(closed.isOpen());
    EXPECT_EQ(content(closed), QStringLiteral("1=甲 2=乙"));
}

TEST(BaseDataTableTest, CompositeKeys)
{
    QList<FieldDef> fields = {FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32),
                              FieldDef::make(QStringLiteral("ColorNo"), FieldKind::Int32),
                              FieldDef::make(QStringLiteral("SKU"), FieldKind::Text)};
    DataSet d(fields);
    // Rows go in as (2,1), (1,2), (1,1); sorting on both key fields puts "1-1" at row 0.
    for (auto [g, c] : {std::pair{2, 1}, {1, 2}, {1, 1}}) {
        const int r = d.appendRow();
        d.setInt32(r, 0, g);
        d.setInt32(r, 1, c);
        d.setText(r, 2, QStringLiteral("%1-%2").arg(g).arg(c));
    }
    // The key is a comma-separated field list and there is no edit-date field; findRecord and
    // keyTextOf use the same comma-joined form, e.g. "2,1".
    BaseDataTable t(11007, QStringLiteral("GoodsNo,ColorNo"), QString());
    t.open(d);
    EXPECT_EQ(t.dataSet().text(0, 2), QStringLiteral("1-1"));
    EXPECT_EQ(t.dataSet().text(t.findRecord(u"2,1"), 2), QStringLiteral("2-1"));
    EXPECT_EQ(t.keyTextOf(1), QStringLiteral("1,2"));
}
