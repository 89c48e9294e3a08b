/*
 * Checks the SQL text that the SQLite and PostgreSQL dialects emit: quoted names, literals that
 * ignore the locale, positional parameters, column types and typed nulls, casts between value
 * types, and the spelling of functions and operators. SqlLiteral's parsers for date-times,
 * decimals and integers are tested here too. The last test shows that a decimal parameter keeps an
 * exact Currency amount next to its double. Most tests run the same expectations over both
 * dialects, and each dialect gets its own line where the output differs. Tests that change the
 * default QLocale restore it before they go on.
 */
#include "core/sql/SqlAmount.h"
#include "core/sql/SqlDialect.h"
#include "core/sql/SqlLiteral.h"

#include "core/data/DateTimeValue.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessaro;
using namespace tessaro::sql;

namespace {

// Both dialects are held by reference and shared by every test in the file.
const SqlDialect &lite = SqlDialect::sqlite();
const SqlDialect &pg = SqlDialect::postgresql();

// A code that fromCode rejects records a test failure and returns a default SqlType, so the
// calling test goes on and reports its own mismatches.
SqlType type(const char *code)
{
    const auto t = SqlType::fromCode(QString::fromLatin1(code));
    EXPECT_TRUE(t.has_value()) << code;
    return t.value_or(SqlType());
}

}

// Both dialects use double quotes. An embedded quote is doubled, an empty alias gives the bare
// column, and the schema is optional.
TEST(SqlDialect, NamesAreDoubleQuotedNeverBracketedOrDotDotPrefixed)
{
    for (const SqlDialect *d : {&lite, &pg}) {
        EXPECT_EQ(d->quoteIdentifier(u"Password"), QStringLiteral("\"Password\""));
        EXPECT_EQ(d->quoteIdentifier(u"a\"b"), QStringLiteral("\"a\"\"b\""));
        EXPECT_EQ(d->columnReference(u"a", u"GoodsNo"), QStringLiteral("\"a\".\"GoodsNo\""));
        EXPECT_EQ(d->columnReference(u"", u"GoodsNo"), QStringLiteral("\"GoodsNo\""));
        EXPECT_EQ(d->tableReference(u"Color"), QStringLiteral("\"Color\""));
        EXPECT_EQ(d->tableReference(u"Color", u"sys"), QStringLiteral("\"sys\".\"Color\""));
    }
}

// Negative numbers come back in parentheses, so "-" joined with -1 gives -(-1) and not --, which
// would start a line comment in SQL. A NaN double has no SQL literal and becomes null.
TEST(SqlDialect, LiteralsIgnoreTheLocaleAndNeverFormAComment)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // "," as decimal separator
    for (const SqlDialect *d : {&lite, &pg}) {
        EXPECT_EQ(d->integerLiteral(42), QStringLiteral("42"));
        EXPECT_EQ(d->integerLiteral(-5), QStringLiteral("(-5)"));
        EXPECT_EQ(d->currencyLiteral(*Currency::parse(u"1234.5")), QStringLiteral("1234.5"));
        EXPECT_EQ(d->currencyLiteral(*Currency::parse(u"-0.25")), QStringLiteral("(-0.25)"));
        EXPECT_EQ(d->doubleLiteral(0.1), QStringLiteral("0.1"));
        EXPECT_EQ(d->doubleLiteral(std::nan("")), QStringLiteral("null"));
        EXPECT_EQ(d->textLiteral(u"O'Brien"), QStringLiteral("'O''Brien'"));
        // "-" followed by a negative literal stays two tokens.
        EXPECT_FALSE((u'-' + d->integerLiteral(-1)).contains(QStringLiteral("--")));
    }
    QLocale::setDefault(saved);

    // ASSERT stops here if the date is rejected. PostgreSQL gets a timestamp-typed literal, SQLite
    // gets plain text, and an invalid QDateTime gives null.
    const auto ms = DateTimeValue::fromDate(QDate(2024, 5, 1), QTime(8, 5, 9));
    ASSERT_TRUE(ms);
    EXPECT_EQ(lite.dateTimeLiteral(*ms), QStringLiteral("'2024-05-01 08:05:09'"));
    EXPECT_EQ(pg.dateTimeLiteral(*ms), QStringLiteral("timestamp '2024-05-01 08:05:09'"));
    EXPECT_EQ(lite.dateTimeLiteral(QDateTime()), QStringLiteral("null"));
}

// SQLite takes ?N with no type. PostgreSQL takes $N wrapped in a cast by parameter type, except
// for text. Integers are typed by size: 7 fits integer, while 1<<40 = 1099511627776 exceeds 32
// bits and takes bigint.
TEST(SqlDialect, ParametersArePositionalAndTypedOnPostgres)
{
    EXPECT_EQ(lite.parameter(3, SqlParameter::fromInteger(1)), QStringLiteral("?3"));
    EXPECT_EQ(lite.parameter(1, SqlParameter::fromText(u"x"_qs)), QStringLiteral("?1"));
    EXPECT_EQ(pg.parameter(1, SqlParameter::fromText(u"x"_qs)), QStringLiteral("$1"));
    EXPECT_EQ(pg.parameter(2, SqlParameter::fromInteger(7)), QStringLiteral("cast($2 as integer)"));
    EXPECT_EQ(pg.parameter(2, SqlParameter::fromInteger(1LL << 40)), QStringLiteral("cast($2 as bigint)"));
    EXPECT_EQ(pg.parameter(4, SqlParameter::fromDecimal(u"1.50"_qs)), QStringLiteral("cast($4 as numeric)"));
    EXPECT_EQ(pg.parameter(5, SqlParameter::fromDateTime(0)), QStringLiteral("cast($5 as timestamp)"));
}

// SQLite typed nulls fall back to its storage classes integer, real and text, while PostgreSQL
// keeps the declared type. Column types turn nvarchar and nchar into varchar and char and drop the
// space in numeric(18, 3); PostgreSQL also maps datetime to timestamp(0).
TEST(SqlDialect, TypesCastsAndTypedNulls)
{
    struct Row
    {
        const char *code;
        const char *sqliteColumn;
        const char *pgColumn;
        const char *sqliteNull;
        const char *pgNull;
    };
    const Row rows[] = {
        {"int", "int", "integer", "cast(null as integer)", "cast(null as integer)"},
        {"tinyint", "tinyint", "smallint", "cast(null as integer)", "cast(null as smallint)"},
        {"bit", "bit", "smallint", "cast(null as integer)", "cast(null as smallint)"},
        {"bigint", "bigint", "bigint", "cast(null as integer)", "cast(null as bigint)"},
        {"numeric(18,2)", "numeric(18,2)", "numeric(18,2)", "cast(null as real)", "cast(null as numeric(18,2))"},
        {"numeric(18, 3)", "numeric(18,3)", "numeric(18,3)", "cast(null as real)", "cast(null as numeric(18,3))"},
        {"nvarchar(3072)", "varchar(3072)", "varchar(3072)", "cast(null as text)", "cast(null as varchar(3072))"},
        {"nchar(8)", "char(8)", "char(8)", "cast(null as text)", "cast(null as char(8))"},
        {"date", "date", "date", "cast(null as text)", "cast(null as date)"},
        {"datetime", "datetime", "timestamp(0)", "cast(null as text)", "cast(null as timestamp(0))"},
    };
    for (const Row &r : rows) {
        const SqlType t = type(r.code);
        EXPECT_EQ(lite.columnType(t), QLatin1String(r.sqliteColumn)) << r.code;
        EXPECT_EQ(pg.columnType(t), QLatin1String(r.pgColumn)) << r.code;
        EXPECT_EQ(lite.typedNull(t), QLatin1String(r.sqliteNull)) << r.code;
        EXPECT_EQ(pg.typedNull(t), QLatin1String(r.pgNull)) << r.code;
    }
    // money(3) has no typed null. fromCode rejects a length of zero, and a scale of 3 above a
    // precision of 2.
    EXPECT_FALSE(lite.typedNull(u"money(3)").has_value());
    EXPECT_FALSE(SqlType::fromCode(u"varchar(0)").has_value());
    EXPECT_FALSE(SqlType::fromCode(u"numeric(2,3)").has_value());

    // For Decimal to int, SQLite's cast truncates but PostgreSQL's rounds, so PostgreSQL applies
    // trunc first and both give 2 for 2.7. On SQLite, Integer to numeric(18,2) rounds a real to
    // the scale. A varchar(10) target cuts the text to ten characters, and a date target keeps the
    // day with the time 00:00:00.
    EXPECT_EQ(lite.cast(u"x"_qs, ValueType::Decimal, type("int")), QStringLiteral("cast(x as integer)"));
    EXPECT_EQ(pg.cast(u"x"_qs, ValueType::Decimal, type("int")), QStringLiteral("cast(trunc(x) as integer)"));
    EXPECT_EQ(lite.cast(u"x"_qs, ValueType::Integer, type("numeric(18,2)")), QStringLiteral("round(cast(x as real), 2)"));
    EXPECT_EQ(lite.cast(u"x"_qs, ValueType::Integer, type("varchar(10)")), QStringLiteral("substr(cast(x as text), 1, 10)"));
    EXPECT_EQ(lite.cast(u"x"_qs, ValueType::Text, type("date")), QStringLiteral("strftime('%Y-%m-%d 00:00:00', x)"));
    EXPECT_EQ(pg.cast(u"x"_qs, ValueType::DateTime, type("varchar(10)")),
              QStringLiteral("cast(to_char(x, 'YYYY-MM-DD HH24:MI:SS') as varchar(10))"));
    EXPECT_EQ(pg.cast(u"x"_qs, ValueType::Text, type("datetime")), QStringLiteral("cast(x as timestamp(0))"));
}

// PostgreSQL raises an error on division by zero, so nullif turns b = 0 into a null result, which
// is what SQLite gives. round casts its argument to numeric because PostgreSQL's two-argument
// round takes numeric.
TEST(SqlDialect, FunctionsAndOperators)
{
    EXPECT_EQ(lite.coalesce({u"a"_qs, u"0"_qs}), QStringLiteral("coalesce(a, 0)"));
    EXPECT_EQ(pg.coalesce({u"a"_qs, u"0"_qs}), QStringLiteral("coalesce(a, 0)"));
    EXPECT_EQ(lite.concat({u"a"_qs, u"b"_qs}), QStringLiteral("(a || b)"));
    EXPECT_EQ(lite.limitClause(1), QStringLiteral(" limit 1"));
    EXPECT_EQ(pg.limitClause(20), QStringLiteral(" limit 20"));

    EXPECT_EQ(lite.datePart(DatePart::Year, u"d"_qs, ValueType::DateTime), QStringLiteral("cast(strftime('%Y', d) as integer)"));
    EXPECT_EQ(lite.datePart(DatePart::Day, u"d"_qs, ValueType::DateTime), QStringLiteral("cast(strftime('%d', d) as integer)"));
    EXPECT_EQ(pg.datePart(DatePart::Month, u"d"_qs, ValueType::DateTime), QStringLiteral("cast(extract(month from d) as integer)"));
    EXPECT_EQ(pg.datePart(DatePart::Month, u"d"_qs, ValueType::Text),
              QStringLiteral("cast(extract(month from cast(d as timestamp)) as integer)"));

    // On PostgreSQL, like becomes a case-insensitive ilike under the C collation, with escape ''
    // so that a backslash in the pattern is taken literally. Non-text operands are cast to text,
    // and date-times go through to_char as YYYY-MM-DD HH24:MI:SS.
    EXPECT_EQ(lite.like(u"c"_qs, ValueType::Text, u"?1"_qs, false), QStringLiteral("c like ?1"));
    EXPECT_EQ(pg.like(u"c"_qs, ValueType::Text, u"$1"_qs, true), QStringLiteral("c collate \"C\" not ilike $1 escape ''"));
    EXPECT_EQ(pg.like(u"n"_qs, ValueType::Integer, u"$1"_qs, false), QStringLiteral("cast(n as text) collate \"C\" ilike $1 escape ''"));
    EXPECT_EQ(pg.like(u"d"_qs, ValueType::DateTime, u"$1"_qs, false),
              QStringLiteral("to_char(d, 'YYYY-MM-DD HH24:MI:SS') collate \"C\" ilike $1 escape ''"));

    EXPECT_EQ(lite.divide(u"a"_qs, u"b"_qs), QStringLiteral("a / b"));
    EXPECT_EQ(pg.divide(u"a"_qs, u"b"_qs), QStringLiteral("a / nullif(b, 0)"));
    EXPECT_EQ(pg.round(u"x"_qs, u"2"_qs), QStringLiteral("round(cast(x as numeric), 2)"));
    EXPECT_EQ(lite.substring(u"x"_qs, ValueType::Text, u"1"_qs, u"2"_qs), QStringLiteral("substr(x, 1, 2)"));
    EXPECT_EQ(pg.length(u"x"_qs, ValueType::Integer), QStringLiteral("length(cast(x as text))"));
    EXPECT_EQ(pg.binaryCollation(u"x"_qs), QStringLiteral("x collate \"C\""));
    EXPECT_EQ(lite.binaryCollation(u"x"_qs), QStringLiteral("x"));
}

// A date-time literal may be a date alone, a date with hh:mm, or a date with hh:mm:ss, and spaces
// around it are trimmed; missing seconds become zero. An impossible date, unpadded fields, missing
// separators, hour 24, a T separator and empty text are all rejected.
TEST(SqlLiteral, DateLiteralsAndNumbers)
{
    using namespace SqlLiteral;
    EXPECT_EQ(dateTimeText(*parseDateTimeLiteral(u"2024-05-01")), QStringLiteral("2024-05-01 00:00:00"));
    EXPECT_EQ(dateTimeText(*parseDateTimeLiteral(u" 2024-05-31 23:59 ")), QStringLiteral("2024-05-31 23:59:00"));
    EXPECT_EQ(dateTimeText(*parseDateTimeLiteral(u"2024-05-31 23:59:59")), QStringLiteral("2024-05-31 23:59:59"));
    for (const char *bad : {"2024-02-30", "2024-5-1", "20240501", "2024-05-01 24:00:00", "2024-05-01T08:00:00", ""})
        EXPECT_FALSE(parseDateTimeLiteral(QString::fromLatin1(bad))) << bad;

    // Decimal text needs a digit before any point and allows neither an exponent nor a comma.
    // integerOf accepts the full int64 range down to its minimum, and rejects one past the maximum
    // and a leading plus. quotedText drops the NUL: a, NUL, ', b gives 'a''b'.
    EXPECT_TRUE(isDecimalText(u"-12.50"));
    EXPECT_FALSE(isDecimalText(u"1e5"));
    EXPECT_FALSE(isDecimalText(u"1,5"));
    EXPECT_FALSE(isDecimalText(u".5"));
    EXPECT_EQ(integerOf(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(integerOf(u"9223372036854775808"));
    EXPECT_FALSE(integerOf(u"+1"));
    EXPECT_EQ(quotedText(QStringView(u"a\u0000'b", 4)), QStringLiteral("'a''b'"));
}

// A decimal the server binds carries its exact amount, also where the nearest double is another
// number (the largest amount, or one that differs in the fourth place at that size).
TEST(SqlDialect, ADecimalParameterBindsItsExactAmount)
{
    // For example, 1.50 gives 15000 and 12.3456 gives 123456. The first two cases are exactly the
    // int64 limits, so one past the maximum has no amount.
    const struct
    {
        const char *text;
        std::optional<std::int64_t> raw; // ten-thousandths; nullopt: no amount
    } cases[] = {
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"922337203685477.5800", 9223372036854775800},
        {"0.3", 3000},
        {"1.50", 15000},
        {"12.3456", 123456},
        {"0.00001", std::nullopt},            // more places than an amount has
        {"922337203685477.5808", std::nullopt}, // beyond the range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SqlParameter p = SqlParameter::fromDecimal(QString::fromLatin1(c.text));
        const std::optional<Currency> amount = exactAmount(p);
        // ASSERT ends the test on a mismatch, so *c.raw is never read when no amount was expected.
        ASSERT_EQ(amount.has_value(), c.raw.has_value());
        if (amount)
            EXPECT_EQ(amount->raw(), *c.raw);
    }
    // The double the parameter also carries cannot tell the two largest apart.
    EXPECT_EQ(SqlParameter::fromDecimal(u"922337203685477.5807"_qs).decimal, SqlParameter::fromDecimal(u"922337203685477.5800"_qs).decimal);
    // An integer parameter counts as whole units, so 42 gives 420000. A text parameter has no
    // amount even when it reads as a number.
    EXPECT_EQ(exactAmount(SqlParameter::fromInteger(42))->raw(), 420000);
    EXPECT_FALSE(exactAmount(SqlParameter::fromText(u"1.5"_qs)));
}
