// What the writer emits for each dialect, with the bound parameters, and that the SQLite form
// runs on a real database.

#include "core/sql/ConditionSql.h"
#include "core/sql/ConditionText.h"

#include "SqliteScratch.h"
#include "StatementColumns.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tessaro::sql;

namespace {

// "I:5", "N:10.5", "T:abc", "D:2024-05-01 00:00:00"
QString describe(const SqlParameterList &params)
{
    // Each parameter becomes one "tag:text" entry in list order, so comparing the joined string
    // checks the order, type and text of every bound value at once; an empty list joins to an
    // empty string, which is what rows without parameters expect.
    QStringList out;
    for (const auto &p : params) {
        // Any type other than Integer, Decimal or DateTime falls through to "T".
        const char *tag = p.type == SqlParameter::Type::Integer   ? "I"
                          : p.type == SqlParameter::Type::Decimal ? "N"
                          : p.type == SqlParameter::Type::DateTime ? "D"
                                                                   : "T";
        out << QLatin1String(tag) + u':' + p.text;
    }
    return out.join(u" | "_qs);
}

// One dialect case: the input condition, the expected SQLite and PostgreSQL where text, and the
// expected parameter description in describe()'s " | " format. A null postgres entry skips that
// dialect for the row.
struct Row
{
    const char16_t *where;
    const char16_t *sqlite;
    const char16_t *postgres;
    const char16_t *params;
};

// Traced through the second row: its leading " and " is dropped, 'O''Brien' is bound as text with
// a single quote, and the bare date '2024-05-01' becomes a DateTime parameter with 00:00:00.
// SQLite gets numbered ?N placeholders, while PostgreSQL gets $N with casts for integer, numeric
// and timestamp values and none for text. Other rows show "= null" turning into "is null", IsNull
// into coalesce, year() into strftime or extract, and a divisor expression wrapped in nullif only
// for PostgreSQL.
const Row rows[] = {
    {u"a.EmployeeNo=5 and a.ModuleNo=10",
     u"\"a\".\"EmployeeNo\" = ?1 and \"a\".\"ModuleNo\" = ?2",
     u"\"a\".\"EmployeeNo\" = cast($1 as integer) and \"a\".\"ModuleNo\" = cast($2 as integer)",
     u"I:5 | I:10"},
    {u" and a.GoodsCode like '%O''Brien%' and a.OrderDate >= '2024-05-01' and a.OrderDate <= '2024-05-31 23:59:59'",
     u"\"a\".\"GoodsCode\" like ?1 and \"a\".\"OrderDate\" >= ?2 and \"a\".\"OrderDate\" <= ?3",
     u"\"a\".\"GoodsCode\" collate \"C\" ilike $1 escape '' and \"a\".\"OrderDate\" >= cast($2 as timestamp) and \"a\".\"OrderDate\" <= cast($3 as timestamp)",
     u"T:%O'Brien% | D:2024-05-01 00:00:00 | D:2024-05-31 23:59:59"},
    {u"(SystemFlag is null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)",
     u"(\"a\".\"SystemFlag\" is null and \"a\".\"CanLoginSystem\" = ?1) or (\"a\".\"SystemFlag\" = ?2 and \"a\".\"CanLoginSystem\" = ?3)",
     u"(\"a\".\"SystemFlag\" is null and \"a\".\"CanLoginSystem\" = cast($1 as integer)) or (\"a\".\"SystemFlag\" = cast($2 as integer) and \"a\".\"CanLoginSystem\" = cast($3 as integer))",
     u"I:1 | I:0 | I:1"},
    {u"b.OrderNo=12 and IsNull(b.DetailQuantityFinishFlag,0)=0",
     u"\"b\".\"OrderNo\" = ?1 and coalesce(\"b\".\"DetailQuantityFinishFlag\", ?2) = ?3",
     u"\"b\".\"OrderNo\" = cast($1 as integer) and coalesce(\"b\".\"DetailQuantityFinishFlag\", cast($2 as integer)) = cast($3 as integer)",
     u"I:12 | I:0 | I:0"},
    {u"year(a.OrderDate)='2024'",
     u"cast(strftime('%Y', \"a\".\"OrderDate\") as integer) = ?1",
     u"cast(extract(year from \"a\".\"OrderDate\") as integer) = cast($1 as integer)",
     u"I:2024"},
    {u"a.Name = null or a.GoodsCode != NULL",
     u"\"a\".\"Name\" is null or \"a\".\"GoodsCode\" is not null",
     u"\"a\".\"Name\" is null or \"a\".\"GoodsCode\" is not null",
     u""},
    {u"[Password]=''",
     u"\"a\".\"Password\" = ?1",
     u"\"a\".\"Password\" = $1",
     u"T:"},
    {u"a.Name > N'm' and 'n' <= r1.SupplierName",
     u"\"a\".\"Name\" > ?1 and ?2 <= \"r1\".\"SupplierName\"",
     u"\"a\".\"Name\" collate \"C\" > $1 and $2 <= \"r1\".\"SupplierName\" collate \"C\"",
     u"T:m | T:n"},
    {u"a.WarehouseNo not in (1, 2) and a.Amount not between 0 and 10.5",
     u"\"a\".\"WarehouseNo\" not in (?1, ?2) and \"a\".\"Amount\" not between ?3 and ?4",
     u"\"a\".\"WarehouseNo\" not in (cast($1 as integer), cast($2 as integer)) and \"a\".\"Amount\" not between cast($3 as integer) and cast($4 as numeric)",
     u"I:1 | I:2 | I:0 | N:10.5"},
    {u"not a.EmployeeNo = 1",
     u"not (\"a\".\"EmployeeNo\" = ?1)",
     u"not (\"a\".\"EmployeeNo\" = cast($1 as integer))",
     u"I:1"},
    {u"-a.EmployeeNo - -1 > 0",
     u"-\"a\".\"EmployeeNo\" - ?1 > ?2",
     u"-\"a\".\"EmployeeNo\" - cast($1 as integer) > cast($2 as integer)",
     u"I:-1 | I:0"},
    {u"a.Amount / (a.EmployeeNo - 1) * 2 = 3",
     u"\"a\".\"Amount\" / (\"a\".\"EmployeeNo\" - ?1) * ?2 = ?3",
     u"\"a\".\"Amount\" / nullif((\"a\".\"EmployeeNo\" - cast($1 as integer)), 0) * cast($2 as integer) = cast($3 as integer)",
     u"I:1 | I:2 | I:3"},
    {u"a.GoodsCode like 5 or b.GoodsNo like '1%'",
     u"\"a\".\"GoodsCode\" like ?1 or \"b\".\"GoodsNo\" like ?2",
     u"\"a\".\"GoodsCode\" collate \"C\" ilike $1 escape '' or cast(\"b\".\"GoodsNo\" as text) collate \"C\" ilike $2 escape ''",
     u"T:5 | T:1%"},
    {u"OrderYear = '2024'",
     u"(cast(strftime('%Y', \"a\".\"OrderDate\") as integer)) = ?1",
     nullptr,  // the expression is the caller's, already in the target dialect
     u"I:2024"},
    {u"cast(a.Amount as int) = 3 and cast(null as nvarchar(10)) is null",
     u"cast(\"a\".\"Amount\" as integer) = ?1 and cast(null as text) is null",
     u"cast(trunc(\"a\".\"Amount\") as integer) = cast($1 as integer) and cast(null as varchar(10)) is null",
     u"I:3"},
    {u"case when a.EmployeeNo > 0 then 'y' else 'n' end = 'y'",
     u"case when \"a\".\"EmployeeNo\" > ?1 then ?2 else ?3 end = ?4",
     u"case when \"a\".\"EmployeeNo\" > cast($1 as integer) then $2 else $3 end = $4",
     u"I:0 | T:y | T:n | T:y"},
    {u"substring(a.Name, 2, 3) = 'bcd' and length(b.GoodsNo) = 1",
     u"substr(\"a\".\"Name\", ?1, ?2) = ?3 and length(\"b\".\"GoodsNo\") = ?4",
     u"substr(\"a\".\"Name\", cast($1 as integer), cast($2 as integer)) = $3 and length(cast(\"b\".\"GoodsNo\" as text)) = cast($4 as integer)",
     u"I:2 | I:3 | T:bcd | I:1"},
    {u"b.ProductionDate = '2024-05-01' and round(a.Amount, 1) > '2.5'",
     u"\"b\".\"ProductionDate\" = ?1 and round(\"a\".\"Amount\", ?2) > ?3",
     u"\"b\".\"ProductionDate\" = cast($1 as timestamp) and round(cast(\"a\".\"Amount\" as numeric), cast($2 as integer)) > cast($3 as numeric)",
     u"D:2024-05-01 00:00:00 | I:1 | N:2.5"},
    {u"datepart(day, a.OrderDate) between 1 and 15 and upper(a.Name) = lower(a.GoodsCode)",
     u"cast(strftime('%d', \"a\".\"OrderDate\") as integer) between ?1 and ?2 and upper(\"a\".\"Name\") = lower(\"a\".\"GoodsCode\")",
     u"cast(extract(day from \"a\".\"OrderDate\") as integer) between cast($1 as integer) and cast($2 as integer) and upper(\"a\".\"Name\" collate \"C\") = lower(\"a\".\"GoodsCode\" collate \"C\")",
     u"I:1 | I:15"},
};

// The tables behind documentColumns(), as the server would create them.
void createTables(SqliteScratch &db)
{
    // The single Orders row has EmployeeNo 5, ModuleNo 10, OrderDate 2024-05-01 09:30:00,
    // SystemFlag null and Amount 2.55, and its one detail row has ProductionDate at midnight; the
    // known-row counts in the tests below are traced against exactly these values. SQLite accepts
    // the server column type names such as bit, nvarchar and image as declared types, and exec
    // returns an empty QString on success.
    ASSERT_EQ(db.exec(u"create table \"Orders\" (\"OrderNo\" bigint, \"OrderDate\" datetime, \"EmployeeNo\" int,"
                      " \"ModuleNo\" int, \"WarehouseNo\" int, \"GoodsCode\" varchar(255), \"Name\" nvarchar(3072),"
                      " \"Password\" varchar(255), \"SystemFlag\" bit, \"CanLoginSystem\" bit,"
                      " \"MaterialSourceTypeNo\" int, \"Amount\" numeric(18,2), \"Photo\" image, \"SupplierNo\" int);"
                      "create table \"OrderDetail\" (\"OrderNo\" bigint, \"GoodsNo\" int,"
                      " \"DetailQuantityFinishFlag\" bit, \"ProductionDate\" date);"
                      "create table \"Supplier\" (\"SupplierNo\" int, \"SupplierName\" nvarchar(3072));"
                      "insert into \"Orders\" values (1, '2024-05-01 09:30:00', 5, 10, 1, 'O''Brien-1', 'abcde', '',"
                      " null, 1, 1, 2.55, null, 1);"
                      "insert into \"OrderDetail\" values (1, 7, 0, '2024-05-01 00:00:00');"
                      "insert into \"Supplier\" values (1, '红色公司');"_qs),
              QString());
}

// The two left joins let conditions on the b and r1 aliases resolve while the Orders row still
// comes back when no joined row matches; the aliases are the ones the rows use.
const QString selectHead = u"select \"a\".\"OrderNo\" from \"Orders\" \"a\""
                           " left join \"OrderDetail\" \"b\" on \"b\".\"OrderNo\" = \"a\".\"OrderNo\""
                           " left join \"Supplier\" \"r1\" on \"r1\".\"SupplierNo\" = \"a\".\"SupplierNo\""_qs;

}

// The condition is composed alone for both dialects, and both the where text and the parameter
// list are checked.
TEST(ConditionSql, EmitsEachDialectWithBoundParameters)
{
    for (const Row &r : rows) {
        const QString where = QString::fromUtf16(r.where);
        for (const SqlDialect *d : {&SqlDialect::sqlite(), &SqlDialect::postgresql()}) {
            // A null expected string means the row has no form for this dialect, as for OrderYear
            // under PostgreSQL.
            const char16_t *expected = d->isSqlite() ? r.sqlite : r.postgres;
            if (!expected)
                continue;
            ConditionError error;
            // The three empty arguments are the field list, order by and group by, in the order
            // the later test fills them.
            const auto sql = composeReadRequest(*d, documentColumns(), where, {}, {}, {}, &error);
            // On a parse failure, the ConditionError message is printed next to the input text.
            ASSERT_TRUE(sql.has_value()) << qPrintable(where) << ": " << qPrintable(error.message());
            EXPECT_EQ(sql->where, QString::fromUtf16(expected)) << d->name() << ": " << qPrintable(where);
            EXPECT_EQ(describe(sql->parameters), QString::fromUtf16(r.params)) << qPrintable(where);
        }
    }
}

// Every row's SQLite form only has to prepare and run with its bound parameters here; row counts
// are checked separately in `known`.
TEST(ConditionSql, EmittedSqliteRunsOnARealDatabase)
{
    SqliteScratch db;
    createTables(db);
    for (const Row &r : rows) {
        const QString where = QString::fromUtf16(r.where);
        const auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), where, {}, {}, {});
        ASSERT_TRUE(sql.has_value());
        QString error;
        // whereClause turns the list of pieces into " where (...)", or into an empty string when
        // every piece is empty.
        const auto result = db.query(selectHead + whereClause({sql->where}), sql->parameters, &error);
        EXPECT_TRUE(result.has_value()) << qPrintable(where) << ": " << qPrintable(error);
    }

    // A few with known answers on the one row.
    struct Known
    {
        const char16_t *where;
        int rows;
    };
    // Traced against the one row. "a.OrderDate <= '2024-05-01'" gives 0 because the literal means
    // midnight and the stored time is 09:30. The lower-case '%o''brien%' still matches
    // 'O''Brien-1' because SQLite like ignores ASCII case. "a.Amount / (a.EmployeeNo - 5) is null"
    // gives 1 because the divisor is 0, and SQLite yields null for that. "a.EmployeeNo / 2 = 2"
    // gives 1 through integer division of 5 by 2. "a.Name = null or [Password] <> ''" gives 0
    // because Name is 'abcde' and Password is empty.
    const Known known[] = {
        {u"a.EmployeeNo=5 and a.ModuleNo=10", 1},
        {u" and a.GoodsCode like '%o''brien%' and a.OrderDate >= '2024-05-01' and a.OrderDate <= '2024-05-31 23:59:59'", 1},
        {u"a.OrderDate <= '2024-05-01'", 0},
        {u"b.ProductionDate = '2024-05-01'", 1},
        {u"year(a.OrderDate) = '2024' and month(a.OrderDate) = 5 and OrderYear = 2024", 1},
        {u"a.Name = null or [Password] <> ''", 0},
        {u"a.SystemFlag = null and IsNull(a.SystemFlag, 0) = 0", 1},
        {u"r1.SupplierName like '%公司'", 1},
        {u"a.Amount / (a.EmployeeNo - 5) is null", 1},
        {u"a.EmployeeNo / 2 = 2", 1},
    };
    for (const Known &k : known) {
        const QString where = QString::fromUtf16(k.where);
        ConditionError cerror;
        const auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), where, {}, {}, {}, &cerror);
        ASSERT_TRUE(sql.has_value()) << qPrintable(where) << ": " << qPrintable(cerror.message());
        QString error;
        const auto result = db.query(selectHead + whereClause({sql->where}), sql->parameters, &error);
        ASSERT_TRUE(result.has_value()) << qPrintable(error);
        // Each left join matches at most one row here, so the count is 0 or 1.
        EXPECT_EQ(result->size(), k.rows) << qPrintable(where);
    }
}

// The field list, condition, ordering and grouping are numbered from one counter: under PostgreSQL
// the field list's 2 takes $1 before the where's 5 takes $2, hence "I:2 | I:5".
TEST(ConditionSql, FieldListOrderingGroupingAndLimitShareOneParameterList)
{
    ConditionError error;
    auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), u"a.EmployeeNo = 5",
                                  u"top 1 a.OrderNo, a.WarehouseNo", u"a.OrderDate desc", {}, &error);
    ASSERT_TRUE(sql.has_value()) << qPrintable(error.message());
    EXPECT_EQ(sql->fieldList, QStringLiteral("\"a\".\"OrderNo\", \"a\".\"WarehouseNo\""));
    EXPECT_EQ(sql->orderBy, QStringLiteral("\"a\".\"OrderDate\" desc"));
    EXPECT_EQ(sql->limit, 1);

    sql = composeReadRequest(SqlDialect::postgresql(), documentColumns(), u"a.EmployeeNo = 5",
                             u"a.*, b.GoodsNo as Goods, a.Amount * 2 Twice, OrderYear", u"OrderYear, a.OrderNo asc",
                             u"OrderYear, a.WarehouseNo", &error);
    ASSERT_TRUE(sql.has_value()) << qPrintable(error.message());
    // OrderYear is a computed column whose stored expression is emitted unchanged for both
    // dialects. In group by and order by it appears as the bare expression, and in the field list
    // it gets an alias.
    const QString year = u"(cast(strftime('%Y', \"a\".\"OrderDate\") as integer))"_qs;
    // Both "as Goods" and the bare "Twice" come out as quoted "as" aliases, and "a.*" keeps its
    // star.
    EXPECT_EQ(sql->fieldList, u"\"a\".*, \"b\".\"GoodsNo\" as \"Goods\", \"a\".\"Amount\" * cast($1 as integer) as \"Twice\", "_qs
                                  + year + u" as \"OrderYear\""_qs);
    EXPECT_EQ(sql->where, QStringLiteral("\"a\".\"EmployeeNo\" = cast($2 as integer)"));
    EXPECT_EQ(sql->groupBy, year + u", \"a\".\"WarehouseNo\""_qs);
    // The trailing "asc" is dropped from the ordering.
    EXPECT_EQ(sql->orderBy, year + u", \"a\".\"OrderNo\""_qs);
    // Without "top" in the field list, limit stays empty.
    EXPECT_FALSE(sql->limit.has_value());
    EXPECT_EQ(describe(sql->parameters), QStringLiteral("I:2 | I:5"));

    // The statement runs on SQLite with the pieces in any order.
    SqliteScratch db;
    createTables(db);
    sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), u"a.EmployeeNo = 5", u"top 1 a.Amount * 2 Twice",
                             u"a.OrderDate desc", {}, &error);
    ASSERT_TRUE(sql.has_value());
    // Numbered ?N placeholders bind by number, so the field-list parameter ?1 still binds
    // correctly even though it is assembled separately from the where's ?2. The dereference of
    // limit relies on the "top 1" just given.
    const QString statement = u"select "_qs + sql->fieldList + u" from \"Orders\" \"a\""_qs + whereClause({sql->where})
                              + u" order by "_qs + sql->orderBy + SqlDialect::sqlite().limitClause(*sql->limit);
    QString dbError;
    const auto result = db.query(statement, sql->parameters, &dbError);
    ASSERT_TRUE(result.has_value()) << qPrintable(dbError);
    ASSERT_EQ(result->size(), 1);
    // Amount 2.55 times 2 gives 5.1, which the scratch database returns as text.
    EXPECT_EQ(result->at(0).at(0), QStringLiteral("5.1"));
}

// A condition of only blanks and "and" parses to an empty where and an empty field list.
TEST(ConditionSql, EmptyConditionsNeverLeaveAnEmptyWhere)
{
    const auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), u"  and  ", {}, {}, {});
    ASSERT_TRUE(sql.has_value());
    EXPECT_TRUE(sql->where.isEmpty());
    EXPECT_TRUE(sql->fieldList.isEmpty());
    EXPECT_EQ(whereClause({sql->where}), QString());
    // Empty pieces are skipped, and each remaining piece is wrapped in parentheses and joined with
    // " and ", so an "or" inside one piece keeps its grouping.
    EXPECT_EQ(whereClause({u"\"a\".\"AuditFlag\" = 1"_qs, sql->where}), QStringLiteral(" where (\"a\".\"AuditFlag\" = 1)"));
    EXPECT_EQ(whereClause({u"x = 1 or y = 2"_qs, u"z = ?1"_qs}), QStringLiteral(" where (x = 1 or y = 2) and (z = ?1)"));

    const QString statement = u"select a.* from (select * from T where %s group by x) a"_qs;
    // With an empty condition, %s becomes "1=1", so the inner "where" stays valid; otherwise the
    // condition goes in parentheses.
    EXPECT_EQ(substituteCondition(statement, sql->where), u"select a.* from (select * from T where 1=1 group by x) a"_qs);
    EXPECT_EQ(substituteCondition(statement, u"x = ?1 or y = ?2"_qs),
              u"select a.* from (select * from T where (x = ?1 or y = ?2) group by x) a"_qs);
}

// A blank side is dropped, and a leading "and" word is removed. A right side is always
// parenthesised, while a lone left side is not, as the first cases show.
TEST(ConditionText, JoinKeepsOrInsideItsOwnParentheses)
{
    using ConditionText::join;
    EXPECT_EQ(join(u"", u""), QString());
    EXPECT_EQ(join(u"a.X=1", u"  "), QStringLiteral("a.X=1"));
    EXPECT_EQ(join(u"", u" b=2 "), QStringLiteral("(b=2)"));
    EXPECT_EQ(join(u"", u" and b=2"), QStringLiteral("(b=2)"));
    EXPECT_EQ(join(u"a=1 or b=2", u"c=3"), QStringLiteral("(a=1 or b=2) and (c=3)"));
    EXPECT_EQ(join(u" and a=1", u"c=3 or d=4"), QStringLiteral("(a=1) and (c=3 or d=4)"));
    // "andrew" is not stripped, since only a whole leading word "and" is removed.
    EXPECT_EQ(join(u"andrew=1", u""), QStringLiteral("andrew=1"));

    // The joined text keeps its meaning: a row with a=1, c=0 does not match.
    const QString joined = join(u"a.EmployeeNo=1 or a.EmployeeNo=5", u"a.ModuleNo=3");
    SqliteScratch db;
    createTables(db);
    const auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(), joined, {}, {}, {});
    ASSERT_TRUE(sql.has_value());
    const auto result = db.query(selectHead + whereClause({sql->where}), sql->parameters);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), 0);
}
