// The in-memory filter must pick exactly the rows SQLite picks for the same condition text.

#include "core/sql/ConditionFilter.h"
#include "core/sql/ConditionSql.h"
#include "core/sql/SqlLiteral.h"

#include "core/data/DataView.h"
#include "core/data/DateTimeValue.h"

#include "QStringPrinter.h"
#include "SqliteScratch.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::sql;

namespace {

// Name and SQL type text of one test column. The same pair builds the DataSet field, the SQLite
// column definition and the allow-list entry, so all three agree on each column.
struct Column
{
    const char *name;
    const char *type;
};

// The order here is the column index used everywhere. Each rowsText row gives its 11 values in
// this order, and index 0 is Id, the value filterIds reads back with int32Value(r, 0).
const Column columns[] = {
    {"Id", "int"},
    {"GoodsCode", "varchar(255)"},
    {"GoodsName", "nvarchar(3072)"},
    {"Price", "numeric(18,2)"},
    {"Quantity", "int"},
    {"OrderDate", "datetime"},
    {"BirthDate", "date"},
    {"StopFlag", "bit"},
    {"Remark", "nvarchar(3072)"},
    {"Rate", "numeric(22,16)"},
    {"Serial", "bigint"},
};

// One row per line; "null" is NULL. Dates as the database stores them.
const char16_t *const rowsText[][11] = {
    {u"1", u"ABC-1", u"红色衬衫", u"12.50", u"1", u"2024-05-01 00:00:00", u"2024-05-01 00:00:00", u"0", u"null", u"0.5", u"10000000000"},
    {u"2", u"abc%def", u"蓝色衬衫", u"8.00", u"2", u"2024-05-31 23:59:59", u"1990-12-31 00:00:00", u"1", u"x", u"0.25", u"2"},
    {u"3", u"a_b", u"紅色長褲", u"0.10", u"3", u"2024-06-01 00:00:00", u"null", u"null", u"", u"null", u"3"},
    {u"4", u"O'Brien", u"O'Brien's coat", u"100.00", u"4", u"2024-04-30 23:59:59", u"2024-05-15 00:00:00", u"0", u"备注", u"1", u"-4"},
    {u"5", u"null", u"null", u"null", u"null", u"null", u"null", u"null", u"null", u"null", u"null"},
    {u"6", u"abc", u"Shirt_RED 100%", u"-3.25", u"5", u"2023-12-31 12:00:00", u"2023-02-28 00:00:00", u"1", u"x", u"0.1", u"6"},
    {u"7", u"a\\b", u"aXb", u"2.55", u"0", u"2024-05-10 08:30:00", u"2024-05-10 00:00:00", u"0", u"AbC", u"2", u"7"},
    {u"8", u"ÀBC", u"àbc", u"7", u"-2", u"2024-05-20 10:00:00", u"2024-05-20 00:00:00", u"1", u"abc", u"3", u"8"},
};

// Holds the same eight rows twice, once in a scratch SQLite table "Goods" and once in a DataSet.
// One condition text can then be run by SQLite and by the in-memory filter, and the picked Ids
// compared.
class Fixture
{
public:
    Fixture()
    {
        QList<FieldDef> fields;
        QStringList ddl;
        for (const Column &c : columns) {
            fields << *FieldDef::fromSqlType(QLatin1String(c.name), QLatin1String(c.type));
            // The SQLite column type comes from the dialect's columnType for the parsed type code,
            // not from the raw text, so the table declares each column the way the dialect maps
            // that type.
            ddl << SqlDialect::sqlite().quoteIdentifier(QString::fromLatin1(c.name)) + u' '
                       + SqlDialect::sqlite().columnType(*SqlType::fromCode(QString::fromLatin1(c.type)));
        }
        dataSet = DataSet(fields);
        // error holds the create-table failure, and a failing insert below replaces it. Only the
        // last failure is kept, and the test only checks that none happened.
        error = db.exec(u"create table \"Goods\" ("_qs + ddl.join(u", "_qs) + u")"_qs);
        for (const auto &row : rowsText) {
            const int r = dataSet.appendRow();
            QStringList values;
            for (int c = 0; c < int(std::size(columns)); ++c) {
                const QString v = QString::fromUtf16(row[c]);
                // The "null" marker becomes a SQL NULL and leaves the DataSet cell unset, so both
                // sides see the same missing value.
                if (v == u"null") {
                    values << u"null"_qs;
                    continue;
                }
                const FieldKind kind = dataSet.kind(c);
                // Date and time cells go into the DataSet as milliseconds from
                // parseDateTimeLiteral, but into SQLite as the quoted text. The dereference relies
                // on every non-null date text in rowsText parsing.
                if (kind == FieldKind::DateTime) {
                    dataSet.setDateTimeMs(r, c, *SqlLiteral::parseDateTimeLiteral(v));
                    values << SqlDialect::sqlite().textLiteral(v);
                } else if (kind == FieldKind::Text) {
                    dataSet.setText(r, c, v);
                    values << SqlDialect::sqlite().textLiteral(v);
                } else {
                    EXPECT_TRUE(dataSet.setValue(r, c, v)) << qPrintable(v);
                    values << v;
                }
            }
            // Each row is inserted as it is appended, so SQLite rows and DataSet rows share the
            // same Id order.
            const QString e = db.exec(u"insert into \"Goods\" values ("_qs + values.join(u", "_qs) + u")"_qs);
            if (!e.isEmpty())
                error = e;
        }
        // Every column is allowed under alias "a", matching the "a" alias in the select of
        // sqliteIds. This is why both a.GoodsName and bare GoodsName resolve in the cases.
        for (const Column &c : columns)
            allowed.add(u"a"_qs, QLatin1String(c.name), QLatin1String(c.type));
    }

    // Ids of the rows SQLite returns for the condition.
    QList<int> sqliteIds(const QString &condition, QString *failure)
    {
        ConditionError e;
        // The condition becomes a where fragment plus bound parameters, and the empty field, order
        // and group lists leave only the where part in use. On refusal the message goes to failure
        // and no Ids come back.
        const auto sql = composeReadRequest(SqlDialect::sqlite(), allowed, condition, {}, {}, {}, &e);
        if (!sql) {
            *failure = e.message();
            return {};
        }
        // Ordering by Id makes the list comparable with filterIds, which walks the DataSet in
        // append order, that is ascending Id. A failing query writes its own text into failure and
        // yields no rows.
        const auto rows = db.query(u"select \"a\".\"Id\" from \"Goods\" \"a\""_qs + whereClause({sql->where})
                                       + u" order by \"a\".\"Id\""_qs,
                                   sql->parameters, failure);
        QList<int> ids;
        if (rows) {
            for (const auto &r : *rows)
                ids << r.at(0).toInt();
        }
        return ids;
    }

    // Compiles the condition against the DataSet's fields, tests each row in order and collects
    // the column-0 Id of every match. A compile error is reported the same way as a refused
    // statement in sqliteIds.
    QList<int> filterIds(const QString &condition, QString *failure)
    {
        ConditionError e;
        const auto filter = ConditionFilter::compile(condition, dataSet, &e);
        if (!filter) {
            *failure = e.message();
            return {};
        }
        QList<int> ids;
        for (int r = 0; r < dataSet.rowCount(); ++r) {
            if (filter->matches(dataSet, r))
                ids << dataSet.int32Value(r, 0);
        }
        return ids;
    }

    SqliteScratch db;
    DataSet dataSet;
    ColumnAllowList allowed;
    // Last setup failure from the constructor; it is empty when the table and every insert
    // succeeded.
    QString error;
};

// Turns Ids into the same comma form as Case::ids. For example {1,2,6} gives "1,2,6", and an empty
// list gives "", so no match compares equal to the "" expectations.
QString idsText(const QList<int> &ids)
{
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(u',');
}

}

// Each case runs once through SQLite and once through the filter. Both must accept the text, agree
// with each other and return the listed Ids.
TEST(ConditionFilter, AgreesWithSqliteRowForRow)
{
    Fixture f;
    ASSERT_EQ(f.error, QString());

    struct Case
    {
        const char16_t *condition;
        const char *ids;  // what both must return
    };
    // Expected Ids can be traced by hand. "GoodsCode like 'abc%'" takes row 1 "ABC-1" because
    // ASCII letters ignore case, plus row 2 "abc%def" and row 6 "abc", but not row 8 "ÀBC".
    // "Quantity / 2 = 1" takes Quantity 2 and 3 because integer division turns 3 / 2 into 1.
    const Case cases[] = {
        // LIKE: % and _, ASCII letters without case, quotes, Chinese, backslash as a plain character.
        {u"GoodsCode like 'abc%'", "1,2,6"},
        {u"GoodsCode like 'ABC'", "6"},
        {u"GoodsCode like 'a_b'", "3,7"},
        {u"GoodsCode like '%''%'", "4"},
        {u"a.GoodsName like N'%衬衫'", "1,2"},
        {u"GoodsName like '_色%'", "1,2,3"},
        {u"GoodsName like '红%' or GoodsName like '紅%'", "1,3"},
        {u"GoodsName like '%100\\%'", ""},
        {u"GoodsName like '%100%'", "6"},
        {u"GoodsCode like 'a\\b'", "7"},
        {u"GoodsCode like 'àbc'", ""},  // only ASCII letters ignore case
        {u"GoodsCode like 'ÀBC' and GoodsName like 'ÀBC'", ""},
        {u"GoodsName like 'shirt_red%'", "6"},
        {u"GoodsCode not like 'a%'", "4,8"},
        {u"GoodsName like '%'", "1,2,3,4,6,7,8"},
        {u"Remark like ''", "3"},
        {u"Quantity like '1%' or Price like '%.5'", "1"},
        {u"OrderDate like '2024-05%'", "1,2,7,8"},
        // NULLs: three-valued logic, "= null" as "is null".
        {u"Remark is null", "1,5"},
        {u"Remark = null", "1,5"},
        {u"Remark <> null and Remark <> ''", "2,4,6,7,8"},
        {u"not (Remark = 'x')", "3,4,7,8"},
        {u"not (StopFlag = 1) or StopFlag is null", "1,3,4,5,7"},
        {u"IsNull(StopFlag, 0) = 0", "1,3,4,5,7"},
        {u"coalesce(Remark, GoodsCode, 'none') = 'none'", "5"},
        {u"Quantity not in (1, null)", ""},
        {u"Quantity in (1, 3, 5) or Quantity in (null)", "1,3,6"},
        {u"Quantity not in (1, 3)", "2,4,6,7,8"},
        // Dates: ranges, date columns stored with 00:00:00, date parts.
        {u"OrderDate between '2024-05-01' and '2024-05-31 23:59:59'", "1,2,7,8"},
        {u"OrderDate not between '2024-05-01' and '2024-05-31 23:59:59'", "3,4,6"},
        {u"BirthDate >= '2024-05-01' and BirthDate <= '2024-05-31 23:59:59'", "1,4,7,8"},
        {u"BirthDate = '2024-05-15'", "4"},
        {u"year(OrderDate) = '2024' and month(OrderDate) = 5", "1,2,7,8"},
        {u"day(BirthDate) = 31 or datepart(month, BirthDate) = 2", "2,6"},
        {u"cast(OrderDate as date) = '2024-05-20'", "8"},
        {u"OrderDate > '2024-05-31 23:59'", "2,3"},
        // Numbers: texts read as numbers, money, integer division, division by zero, big ints.
        {u"Price > 10.5", "1,4"},
        {u"Price = '12.50'", "1"},
        {u"Price between -5 and 2.55", "3,6,7"},
        {u"Quantity / 2 = 1", "2,3"},
        {u"Price / Quantity > 8", "1,4"},
        {u"Quantity / 0 is null", "1,2,3,4,5,6,7,8"},
        {u"-Quantity < -2 and Quantity - -1 > 4", "4,6"},
        {u"Quantity * 2 + 1 >= 7", "3,4,6"},
        {u"abs(Quantity - 3) <= 1", "2,3,4"},
        {u"round(Price, 1) = 12.5 or round(Rate, 0) = 3", "1,8"},
        {u"cast(Price as int) = 12 or cast(Price as int) = -3", "1,6"},
        {u"cast(Price as numeric(18,1)) = 8", "2"},
        {u"Serial > 9000000000 or Serial < 0", "1,4"},
        {u"Rate < 0.3", "2,6"},
        {u"StopFlag = '1'", "2,6,8"},
        // Texts: code-point order, functions.
        {u"GoodsCode < 'a'", "1,4"},
        {u"GoodsCode >= 'abc' and GoodsCode < 'b'", "2,6"},
        {u"GoodsName > '红'", "1,2"},  // by code point: 蓝 (U+84DD) > 红 (U+7EA2) > 紅 (U+7D05),
        {u"upper(GoodsCode) = 'ABC-1' or lower(Remark) = 'abc'", "1,7,8"},
        {u"length(GoodsName) = 4", "1,2,3"},
        {u"length(Quantity) = 2", "8"},
        {u"substring(GoodsName, 1, 2) = '红色' or substr(GoodsName, 3, 2) = '衬衫'", "1,2"},
        {u"cast(Quantity as varchar(10)) like '-%'", "8"},
        {u"cast(GoodsName as nvarchar(2)) = 'O'''", "4"},
        {u"GoodsCode = 5 or GoodsCode = 'O''Brien'", "4"},
        // Structure.
        {u"case when Quantity > 2 then 'big' else 'small' end = 'big'", "3,4,6"},
        {u"case when Quantity > 2 then 'big' end is null", "1,2,5,7,8"},
        {u"(StopFlag = 1 or Quantity = 1) and Remark is null", "1"},
        {u"StopFlag = 1 or Quantity = 1 and Remark is null", "1,2,6,8"},
        {u" and a.Id in (2, 4) and not not (a.Id > 2)", "4"},
        {u"", "1,2,3,4,5,6,7,8"},
    };
    for (const Case &c : cases) {
        const QString condition = QString::fromUtf16(c.condition);
        QString sqliteFailure, filterFailure;
        // Both sides run before any check, so a refusal on one side still shows what the other
        // returned.
        const QList<int> fromSqlite = f.sqliteIds(condition, &sqliteFailure);
        const QList<int> fromFilter = f.filterIds(condition, &filterFailure);
        EXPECT_EQ(sqliteFailure, QString()) << qPrintable(condition);
        EXPECT_EQ(filterFailure, QString()) << qPrintable(condition);
        // The two sides are compared with each other before the expectation, so a disagreement
        // between them is reported apart from a wrong expected list.
        EXPECT_EQ(idsText(fromFilter), idsText(fromSqlite)) << "filter and SQLite differ: " << qPrintable(condition);
        EXPECT_EQ(idsText(fromSqlite), QLatin1String(c.ids)) << qPrintable(condition);
    }
}

// Refusals carry a code and, for unknown names, the offending piece. Whitespace-only text compiles
// to an empty filter that passes rows, and a compiled filter plugs into DataView as its row
// predicate.
TEST(ConditionFilter, RefusesWhatTheServerRefusesAndWorksAsAViewFilter)
{
    Fixture f;
    ConditionError error;
    EXPECT_FALSE(ConditionFilter::compile(u"Missing = 1", f.dataSet, &error));
    EXPECT_EQ(error.code, ConditionErrorCode::UnknownColumn);
    EXPECT_EQ(error.piece, QStringLiteral("Missing"));
    EXPECT_FALSE(ConditionFilter::compile(u"Quantity = 1; delete from Goods", f.dataSet, &error));
    EXPECT_EQ(error.code, ConditionErrorCode::StatementSeparator);
    // A text that is not a number, compared with the numeric Price column, is refused at compile
    // time instead of matching nothing.
    EXPECT_FALSE(ConditionFilter::compile(u"Price = 'cheap'", f.dataSet, &error));
    EXPECT_EQ(error.code, ConditionErrorCode::NotANumber);

    // Called without the error argument; whitespace-only text yields a filter that reports itself
    // empty.
    const auto empty = ConditionFilter::compile(u"  ", f.dataSet);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->matches(f.dataSet, 0));

    // Only row 1 passes. Rows 1 and 2 are the GoodsName values containing '衬衫', and of those only
    // row 1 has Price above 10 (12.50 against 8.00).
    const auto filter = ConditionFilter::compile(u"GoodsName like '%衬衫%' and Price > 10", f.dataSet);
    ASSERT_TRUE(filter);
    DataView view(&f.dataSet);
    view.setFilter(filter->predicate());
    // The count and the row mapping are read only after refresh.
    view.refresh();
    ASSERT_EQ(view.count(), 1);
    // sourceRow maps the view's first row back to its DataSet row, whose Id in column 0 must be 1.
    EXPECT_EQ(f.dataSet.int32Value(view.sourceRow(0), 0), 1);
}
