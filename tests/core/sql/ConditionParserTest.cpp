// The validator corpus: texts the client and the metadata produce must pass; texts that would
// change what the statement does must be refused with a message naming the offending piece.

#include "core/sql/ConditionLexer.h"
#include "core/sql/ConditionSql.h"

#include "StatementColumns.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tessaro::sql;

namespace {

// The four texts of one read request. Defaults are empty, so {where} sets only the condition, and
// later positions fill fields, order and group in that order.
struct Pieces
{
    Pieces(QString w = {}, QString f = {}, QString o = {}, QString g = {})
        : where(std::move(w)), fields(std::move(f)), order(std::move(o)), group(std::move(g))
    {
    }
    QString where;
    QString fields;
    QString order;
    QString group;
};

// Composes against documentColumns(), the allow list shared by every case in this file.
std::optional<ReadRequestSql> compose(const Pieces &p, const SqlDialect &d, ConditionError *error)
{
    return composeReadRequest(d, documentColumns(), p.where, p.fields, p.order, p.group, error);
}

}

// Each text must be accepted by both the SQLite and the PostgreSQL dialect. No quote or comment
// from the input may appear in the written pieces, because literals must leave as parameters.
TEST(ConditionValidator, AcceptsWhatTheClientSends)
{
    // The list includes a leading " and", a lone "and", bracketed [Password], "= null" and "top 1"
    // in the field list, and all of them must pass.
    const Pieces accepted[] = {
        {u"a.EmployeeNo=5 and a.ModuleNo=10"_qs},
        {u" and a.GoodsCode like '%O''Brien%' and a.OrderDate >= '2024-05-01 00:00:00' and a.OrderDate <= '2024-05-31 23:59:59'"_qs},
        {u" and 1=2"_qs},
        {u"0=1"_qs},
        {u"(SystemFlag is null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)"_qs},
        {u"b.OrderNo=12 and IsNull(b.DetailQuantityFinishFlag,0)=0"_qs},
        {u"MaterialSourceTypeNo=1 or MaterialSourceTypeNo=2"_qs},
        {u"year(a.OrderDate)='2024'"_qs},
        {u"a.Name <> 'x'"_qs},
        {QString(), u"top 1 a.OrderNo, a.WarehouseNo"_qs, u"a.OrderDate desc"_qs},
        // Shapes the search panel, the pop-ups and the report window compose.
        {u"a.Name like N'%红色%' and a.WarehouseNo in (1, 2, 3)"_qs},
        {u"a.OrderDate between '2024-05-01' and '2024-05-31 23:59:59'"_qs},
        {u"a.GoodsCode like 'A%' and not (a.Name = 'x' or a.Name is not null)"_qs},
        {u"a.ModuleNo='5' and a.SystemFlag='1'"_qs},  // values always quoted by the search panel
        {u"[Password]=''"_qs},
        {u"a.EmployeeNo = null"_qs},
        {u"r1.SupplierName like '%公司%' and OrderYear = 2024"_qs},
        {u"datepart(month, a.OrderDate) = 5 and day(a.OrderDate) between 1 and 15"_qs},
        {u"cast(a.Amount as int) > 0 and round(a.Amount, 1) <> abs(a.Amount)"_qs},
        {u"upper(a.GoodsCode) = 'ABC' and lower(a.Name) like 'x%' and length(a.Name) > 2"_qs},
        {u"substring(a.GoodsCode, 1, 3) = 'ABC' and substr(a.Name, 2, 1) = 'b'"_qs},
        {u"case when a.EmployeeNo > 0 then 'y' else 'n' end = 'y'"_qs},
        {u"-a.EmployeeNo - -1 < 0 and a.Amount * 2 / 3 + 1 >= 1.5"_qs},
        {u"cast(null as int) is null and coalesce(a.Name, a.GoodsCode, '') <> ''"_qs},
        {QString(), u"a.*, b.GoodsNo as Goods, a.Amount * 2 Twice, OrderYear"_qs, u"OrderYear, a.OrderNo asc"_qs, u"OrderYear, a.WarehouseNo"_qs},
        {u"   "_qs, u"*"_qs},
        {u"and"_qs},
    };
    for (const Pieces &p : accepted) {
        for (const SqlDialect *d : {&SqlDialect::sqlite(), &SqlDialect::postgresql()}) {
            ConditionError error;
            const auto sql = compose(p, *d, &error);
            EXPECT_TRUE(sql.has_value()) << qPrintable(p.where) << " | " << qPrintable(p.fields) << ": "
                                         << qPrintable(error.message());
            if (!sql)
                continue;
            // Nothing written from the texts carries a literal or a comment.
            for (const QString &piece : {sql->where, sql->fieldList, sql->orderBy, sql->groupBy}) {
                // Removes the format constants the dialects write themselves: ones such as '%Y' or
                // '%Y-%m-%d…', 'YYYY-MM-DD HH24:MI:SS', and the empty literal ''. Any quote still
                // present must have come from the input text.
                static const QRegularExpression dialectConstants(
                    QStringLiteral("'(%[YmdHMS]|%Y-%m-%d[^']*|YYYY-MM-DD HH24:MI:SS|)'"));
                // The copy keeps remove from changing piece itself.
                EXPECT_FALSE(QString(piece).remove(dialectConstants).contains(u'\'')) << qPrintable(piece);
                EXPECT_FALSE(piece.contains(u"--")) << qPrintable(piece);
            }
        }
    }
}

// Each text must be refused on the SQLite dialect with the listed code. Where a piece is given,
// the error must name exactly that piece; a null piece checks only the code.
TEST(ConditionValidator, RefusesWithTheOffendingPiece)
{
    using C = ConditionErrorCode;
    struct Case
    {
        Pieces text;
        C code;
        QString piece;
    };
    // MaxTextLength x's plus the ten characters before them and the closing quote, so the text is
    // eleven characters over the limit.
    const QString tooLong = u"a.Name = '"_qs + QString(ConditionLimits::MaxTextLength, u'x') + u'\'';
    // 100 nested parentheses around 1=1, which must be refused for depth rather than for syntax.
    QString deep;
    for (int i = 0; i < 100; ++i)
        deep += u'(';
    deep += u"1=1"_qs;
    for (int i = 0; i < 100; ++i)
        deep += u')';
    // Values 0 through MaxValues make MaxValues + 1 entries, one over the limit.
    QString manyValues = u"a.EmployeeNo in (0"_qs;
    for (int i = 1; i <= ConditionLimits::MaxValues; ++i)
        manyValues += u',' + QString::number(i);
    manyValues += u')';

    // Visible stray characters are named as themselves and invisible ones by their U+ code. The
    // NUL case keeps 13 UTF-16 units of "a.Name = 'x\0'", so the NUL stays inside the literal. A
    // backslash does not escape a quote, so 'x\' ends the literal and the following "--" counts as
    // a comment. The 200 dashes, with each "--" turned into "- ", give 100 nested unary minuses
    // and no comment.
    const Case refused[] = {
        // The corpus of texts that must never run.
        {{u"1=1; drop table Goods"_qs}, C::StatementSeparator, u";"_qs},
        {{u"x=1 -- c"_qs}, C::Comment, u"--"_qs},
        {{u"x=1 /* */"_qs}, C::Comment, u"/*"_qs},
        {{u"GoodsNo in (select EmployeeNo from Employee)"_qs}, C::SubQuery, u"select"_qs},
        {{u"load_extension('x')"_qs}, C::UnknownFunction, u"load_extension"_qs},
        {{u"pg_sleep(5)=1"_qs}, C::UnknownFunction, u"pg_sleep"_qs},
        {{u"a.Name = 'abc"_qs}, C::UnterminatedText, u"'abc"_qs},
        {{QString(), u"* from Employee --"_qs}, C::ForbiddenKeyword, u"from"_qs},
        // Injection attempts.
        {{u"a.Name = 'x' union select Password from Employee"_qs}, C::ForbiddenKeyword, u"union"_qs},
        {{u"a.Name = 'x' UNION ALL SELECT 1"_qs}, C::ForbiddenKeyword, u"UNION"_qs},
        {{u"a.Name = 'x' || (a.Password)"_qs}, C::Concatenation, u"||"_qs},
        {{u"a.Name = 'x' + a.Password"_qs}, C::Concatenation, u"'x'"_qs},
        {{u"a.Name + a.Password = 'xy'"_qs}, C::Concatenation, u"a.Name"_qs},
        {{u"a.Name = 'x'\uFF07 or 1=1"_qs}, C::UnexpectedCharacter, u"\uFF07"_qs},  // fullwidth quote
        {{u"a.Name = 'x'\uFF1B drop table Goods"_qs}, C::UnexpectedCharacter, u"\uFF1B"_qs},  // fullwidth ;
        {{u"a.N\u0430me = 'x'"_qs}, C::UnexpectedCharacter, u"\u0430"_qs},  // Cyrillic look-alike
        {{u"a.Name\u00A0= 'x'"_qs}, C::UnexpectedCharacter, u"U+00A0"_qs},
        {{u"a.Name = 'x'\u200B"_qs}, C::UnexpectedCharacter, u"U+200B"_qs},
        {{QStringView(u"a.Name = 'x\u0000'", 13).toString()}, C::UnexpectedCharacter, u"U+0000"_qs},
        {{u"a.Name = 'x"_qs + QChar(0xD800) + u"'"_qs}, C::UnexpectedCharacter, u"U+D800"_qs},
        {{u"a.Name = \"x\""_qs}, C::UnexpectedCharacter, u"\""_qs},
        {{u"a.Name = 'x' #"_qs}, C::UnexpectedCharacter, u"#"_qs},
        {{u"a.Name = 'x\\' or 1=1 -- '"_qs}, C::Comment, u"--"_qs},
        {{u"a.EmployeeNo = @x"_qs}, C::UnexpectedCharacter, u"@"_qs},
        {{u"a.EmployeeNo = ?"_qs}, C::UnexpectedCharacter, u"?"_qs},
        {{u"a.EmployeeNo = $1"_qs}, C::UnexpectedCharacter, u"$"_qs},
        {{u"a.EmployeeNo = 0x41"_qs}, C::InvalidNumber, u"0x41"_qs},
        {{u"a.EmployeeNo = 1e5"_qs}, C::InvalidNumber, u"1e5"_qs},
        {{u"exec xp_cmdshell 'dir'"_qs}, C::ForbiddenKeyword, u"exec"_qs},
        {{u"a.EmployeeNo = 1 waitfor delay '0:0:5'"_qs}, C::ForbiddenKeyword, u"waitfor"_qs},
        {{u"a.GoodsNo = 1 or sqlite_version() = '3'"_qs}, C::UnknownFunction, u"sqlite_version"_qs},
        {{u"a.Name = char(39)"_qs}, C::UnknownFunction, u"char"_qs},
        {{u"a.Name like 'x' escape '!'"_qs}, C::Syntax, u"escape"_qs},
        {{u"a.Name = 'x' collate nocase"_qs}, C::Syntax, u"collate"_qs},
        {{u"[a.Name] = 'x'"_qs}, C::Syntax, u"[a."_qs},
        // Names outside the statement.
        {{u"Employee.Password = 'x'"_qs}, C::UnknownColumn, u"Employee.Password"_qs},
        {{u"r9.SupplierName = 'x'"_qs}, C::UnknownColumn, u"r9.SupplierName"_qs},
        {{u"a.Name = 'x' and sqlite_master.sql is not null"_qs}, C::UnknownColumn, u"sqlite_master.sql"_qs},
        {{u"OrderNo = 5"_qs}, C::AmbiguousColumn, u"OrderNo"_qs},
        {{u"a.Photo is null"_qs}, C::BinaryColumn, u"a.Photo"_qs},
        {{QString(), u"e.*"_qs}, C::UnknownColumn, u"e.*"_qs},
        {{QString(), QString(), u"Secret desc"_qs}, C::UnknownColumn, u"Secret"_qs},
        // Shape and value errors.
        {{u"a.EmployeeNo"_qs}, C::ConditionExpected, u"a.EmployeeNo"_qs},
        {{u"a.EmployeeNo = 1 and"_qs}, C::Syntax, u"结尾"_qs},
        {{u"(a.EmployeeNo = 1"_qs}, C::Syntax, u"结尾"_qs},
        {{u"a.EmployeeNo = 1 = 1"_qs}, C::Syntax, u"="_qs},
        {{u"(a.EmployeeNo = 1) = 1"_qs}, C::ValueExpected, u"a.EmployeeNo = 1"_qs},
        {{u"a.EmployeeNo in ()"_qs}, C::Syntax, u")"_qs},
        {{u"a.OrderDate > 'yesterday'"_qs}, C::NotADate, u"'yesterday'"_qs},
        {{u"a.OrderDate > 20240501"_qs}, C::NotADate, u"20240501"_qs},
        {{u"a.EmployeeNo = 'abc'"_qs}, C::NotANumber, u"'abc'"_qs},
        {{u"a.EmployeeNo > null"_qs}, C::NullComparison, u"null"_qs},
        {{u"cast(a.Name as sql_variant) = 1"_qs}, C::BadType, u"sql_variant"_qs},
        {{u"cast(a.Name as image) = 1"_qs}, C::BadType, u"image"_qs},
        {{u"IsNull(a.Name) = 'x'"_qs}, C::BadArgument, u"IsNull"_qs},
        {{u"substring(a.Name, 0, 2) = 'x'"_qs}, C::BadArgument, u"substring"_qs},
        {{u"round(a.Amount, a.EmployeeNo) = 1"_qs}, C::BadArgument, u"round"_qs},
        {{u"year(a.Amount) = 1"_qs}, C::BadArgument, u"year"_qs},
        {{QString(), QString(), QString(), u"year(a.OrderDate)"_qs}, C::Syntax, u"year"_qs},
        {{QString(), QString(), u"a.OrderDate desc; delete from Goods"_qs}, C::StatementSeparator, u";"_qs},
        // Limits.
        {{tooLong}, C::TooLong, QString()},
        {{deep}, C::TooDeep, QString()},
        {{QString(200, u'-').replace(u"--"_qs, u"- "_qs) + u"1 = 1"_qs}, C::TooDeep, QString()},
        {{u"not "_qs.repeated(80) + u"1=1"_qs}, C::TooDeep, QString()},
        {{manyValues}, C::TooManyValues, QString()},
    };
    for (const Case &c : refused) {
        ConditionError error;
        const auto sql = compose(c.text, SqlDialect::sqlite(), &error);
        // The label is cut to 120 characters in messages, because tooLong alone is over the length
        // limit.
        const QString label = c.text.where + u" | "_qs + c.text.fields + u" | "_qs + c.text.order + u" | "_qs + c.text.group;
        ASSERT_FALSE(sql.has_value()) << qPrintable(label.left(120));
        // Codes are compared by name, so a mismatch prints readable names.
        EXPECT_EQ(conditionErrorCodeName(error.code), std::string(conditionErrorCodeName(c.code)))
            << qPrintable(label.left(120)) << ": " << qPrintable(error.message());
        // isNull rather than isEmpty: QString() marks "no piece to check", while every given piece
        // is a non-null string.
        if (!c.piece.isNull()) {
            EXPECT_EQ(error.piece, c.piece) << qPrintable(label.left(120));
        }
        // Every refusal must come with message text.
        EXPECT_FALSE(error.message().isEmpty());
    }
}

// Each message starts with the name of the refused part, puts the offending piece in 【】 brackets
// and ends with its one-based place.
TEST(ConditionValidator, MessagesNameThePartThePieceAndThePlace)
{
    ConditionError error;
    // ';' is the fourth character of "a=1; drop table Goods", hence place 4 in the message.
    EXPECT_FALSE(Condition::parse(u"a=1; drop table Goods", &error));
    EXPECT_EQ(error.message(), QStringLiteral("查询条件无效：【;】不允许使用语句分隔符，位置 4。"));

    // Here the field list is refused, so the message names that part instead of the condition, and
    // a.Secret starts at place 1.
    EXPECT_FALSE(composeReadRequest(SqlDialect::postgresql(), documentColumns(), QString(), u"a.Secret", QString(),
                                    QString(), &error));
    EXPECT_EQ(error.message(), QStringLiteral("字段列表无效：【a.Secret】不是可查询的字段，位置 1。"));

    // One space over the limit is refused even though blank text is otherwise an empty condition.
    // The message gives both counts, 200001 and 200000.
    EXPECT_FALSE(Condition::parse(QString(ConditionLimits::MaxTextLength + 1, u' '), &error));
    EXPECT_EQ(error.message(), QStringLiteral("查询条件无效：文字过长（200001 个字符，最多 200000 个）。"));

    // A bare number in the group list is refused, and error.part records that the group list was
    // the refused part.
    EXPECT_FALSE(GroupList::parse(u"a.WarehouseNo, 1", &error));
    EXPECT_EQ(error.part, ConditionPart::GroupBy);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("分组字段无效：")));
}

// Each value is written into a condition with its quotes doubled. The composer must undo the
// doubling and pass the original text as a single parameter.
TEST(ConditionValidator, QuotesInsideLiteralsStayData)
{
    // Classic breakouts arrive as one literal each and leave the statement's shape alone.
    for (const QString &value : {u"x' or '1'='1"_qs, u"'; drop table Goods; --"_qs, u"x\\' or 1=1 --"_qs,
                                 u"%' union select Password from Employee --"_qs, u"红色'衬衫"_qs}) {
        QString quoted = value;
        quoted.replace(u'\'', u"''"_qs);
        ConditionError error;
        const auto sql = composeReadRequest(SqlDialect::sqlite(), documentColumns(),
                                            u"a.Name = '"_qs + quoted + u"'"_qs, {}, {}, {}, &error);
        ASSERT_TRUE(sql.has_value()) << qPrintable(error.message());
        // The where text is the same for every value: quoted column names and one numbered
        // placeholder, so nothing from the value reaches the statement text.
        EXPECT_EQ(sql->where, QStringLiteral("\"a\".\"Name\" = ?1"));
        ASSERT_EQ(sql->parameters.size(), 1);
        EXPECT_EQ(sql->parameters[0].text, value);
    }
}
