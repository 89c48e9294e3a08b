// Search conditions of search panels, value literals, record equality and condition joins.
#include "core/data/DataSet.h"
#include "core/sql/ConditionParser.h"
#include "core/sql/ModuleQuerySearch.h"

#include "ModuleQueryFixture.h"
#include "QStringPrinter.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::sql;
using test::addField;

namespace {

// Builds a control whose helpKeyword and caption both carry the field name. The key is needed only
// by composite-key pop-up controls.
SearchControl control(SearchControl::Kind kind, const char *field, const QString &text, const QString &key = {})
{
    SearchControl c;
    c.kind = kind;
    c.helpKeyword = QString::fromLatin1(field);
    c.text = text;
    c.key = key;
    c.caption = QString::fromLatin1(field);
    return c;
}

// Adds fields to module 10010 with their control kind and search operator. AuditDate uses Between,
// and UserOrderNo and Note use the starts-with and ends-with patterns. SKU is a composite key
// under alias b, and OrderYear is an expression column.
std::unique_ptr<ModuleRegistry> searchRegistry()
{
    auto r = test::queryRegistry();
    addField(*r, 10010, 1, {"AuditDate", "datetime", 0, "", "", "", false, "", "DateBox", "Between"});
    addField(*r, 10010, 1, {"SKU", "varchar(255)", 10002, "GoodsNo,ColorNo", "SKU", "b", false, "", "PopUpBox", "="});
    addField(*r, 10010, 1, {"OrderYear", "int", 0, "", "year(a.OrderDate)", "a", false, "", "Text", "="});
    addField(*r, 10010, 1, {"UserOrderNo", "varchar(255)", 0, "", "", "a", false, "", "Text", "ABC****"});
    addField(*r, 10010, 1, {"Note", "varchar(255)", 0, "", "", "", false, "", "Text", "****ABC"});
    addField(*r, 10010, 1, {"Closed", "bit", 0, "", "", "", false, "", "CheckBox", "="});
    addField(*r, 10010, 1, {"Kind", "varchar(255)", 0, "", "", "", false, "", "RadioButton", "="});
    return r;
}

// Each case lists the controls of one panel and the condition they compose. Every non-empty
// condition must also parse with Condition::parse, so the composed text stays within the condition
// grammar.
TEST(ModuleQuerySearchTest, PanelConditionsForSql)
{
    auto r = searchRegistry();
    using K = SearchControl::Kind;
    struct Case
    {
        const char *title;
        QList<SearchControl> controls;
        QString condition;
    };
    // A check box contributes its checked flag as '1' even though its text is empty.
    SearchControl checked = control(K::CheckBox, "Closed", {});
    checked.checked = true;
    // A hidden control contributes nothing, even with text.
    SearchControl hidden = control(K::Edit, "Remark", u"x"_qs);
    hidden.visible = false;
    // In the first case a start value is kept as typed, while an end value of 00:00:00 becomes
    // 23:59:59. In the second case the empty first AuditDate control adds nothing but still takes
    // the >= place, so the filled control becomes <=. A composite key "1,2" is split at the comma
    // and paired with GoodsNo and ColorNo in order; a key with too few parts drops the control.
    const QList<Case> cases = {
        {"three Between controls alternate >=, <=, >= and the end date covers its day",
         {control(K::DateEdit, "OrderDate", u"2024-05-01"_qs), control(K::DateEdit, "OrderDate", u"2024-05-31 00:00:00"_qs),
          control(K::DateEdit, "AuditDate", u"2024-06-01 00:00:00"_qs)},
         u"OrderDate >= '2024-05-01' and OrderDate <= '2024-05-31 23:59:59' and AuditDate >= '2024-06-01 00:00:00'"_qs},
        {"a date-only end date covers its day", {control(K::DateEdit, "AuditDate", {}), control(K::DateEdit, "AuditDate", u"2024-02-29"_qs)},
         u"AuditDate <= '2024-02-29 23:59:59'"_qs},
        {"an invalid date adds nothing", {control(K::DateEdit, "OrderDate", u"2024-02-30"_qs)}, QString()},
        {"a quote is doubled", {control(K::Edit, "Remark", u"O'Brien"_qs)}, u"Remark like '%O''Brien%'"_qs},
        {"a comma stays in a single-field value", {control(K::Edit, "Remark", u"长袖,短袖"_qs)}, u"Remark like '%长袖,短袖%'"_qs},
        {"starts with, qualified", {control(K::Edit, "UserOrderNo", u"PO-1"_qs)}, u"a.UserOrderNo like 'PO-1%'"_qs},
        {"ends with", {control(K::Edit, "Note", u"_x"_qs)}, u"Note like '%_x'"_qs},
        {"a composite key pairs with its key fields", {control(K::ButtonEdit, "SKU", u"G1-红"_qs, u"1,2"_qs)},
         u"b.GoodsNo = '1' and b.ColorNo = '2'"_qs},
        {"a composite key that does not fit adds nothing", {control(K::ButtonEdit, "SKU", u"G1"_qs, u"1"_qs)}, QString()},
        {"an expression column is not qualified again", {control(K::Edit, "OrderYear", u"2024"_qs)}, u"year(a.OrderDate) = '2024'"_qs},
        {"check box and radio group", {checked, control(K::RadioGroup, "Kind", u"零售"_qs)}, u"Closed = '1' and Kind = '零售'"_qs},
        {"empty and hidden controls add nothing", {control(K::Edit, "Remark", {}), hidden, control(K::Label, "Remark", u"x"_qs)}, QString()},
    };
    for (const Case &c : cases) {
        const SearchCondition s = ComposeSearchCondition(*r, 10010, c.controls);
        EXPECT_EQ(s.condition, c.condition) << c.title;
        if (!s.condition.isEmpty()) {
            ConditionError e;
            // e receives the parser's message, which is streamed when the parse fails.
            EXPECT_TRUE(Condition::parse(s.condition, &e)) << c.title << ": " << e.message().toStdString();
        }
    }
}

// When a dataset is given, only controls whose field is one of its columns count. The lambda
// translates the joining word that is placed before each bracketed part of the summary.
TEST(ModuleQuerySearchTest, PanelConditionsForADatasetFilterAndTheSummary)
{
    auto r = searchRegistry();
    DataSet rows({*FieldDef::fromSqlType(u"Remark"_qs, u"nvarchar(3072)"_qs), *FieldDef::fromSqlType(u"OrderNo"_qs, u"bigint"_qs)});
    const QList<SearchControl> controls{control(SearchControl::Kind::Edit, "Remark", u"O'Brien"_qs),
                                        control(SearchControl::Kind::Edit, "Note", u"x"_qs)};
    const SearchCondition s = ComposeSearchCondition(*r, 10010, controls, &rows,
                                                     [](const QString &t) { return t == u"并且"_qs ? u"and"_qs : t; });
    // "Note" is no column of the dataset: its control is left out.
    EXPECT_EQ(s.condition, u"Remark like '%O''Brien%'"_qs);
    // The summary keeps the text as typed, O'Brien with a single quote and no surrounding quotes,
    // while the condition doubles the quote.
    EXPECT_EQ(s.summary, u"and【Remark like %O'Brien%】"_qs);
}

TEST(ModuleQuerySearchTest, ValueLiteralsAndRecordEquality)
{
    // A locale with a decimal comma changes nothing.
    const QLocale before;
    // German uses a decimal comma, so -12.5 and 0.25 would come out with commas if the literals
    // followed the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DataSet ds({*FieldDef::fromSqlType(u"No"_qs, u"int"_qs), *FieldDef::fromSqlType(u"Big"_qs, u"bigint"_qs),
                *FieldDef::fromSqlType(u"Flag"_qs, u"bit"_qs), *FieldDef::fromSqlType(u"Day"_qs, u"date"_qs),
                *FieldDef::fromSqlType(u"At"_qs, u"datetime"_qs), *FieldDef::fromSqlType(u"Money"_qs, u"numeric(18,2)"_qs),
                *FieldDef::fromSqlType(u"Rate"_qs, u"float"_qs), *FieldDef::fromSqlType(u"Name"_qs, u"nvarchar(3072)"_qs),
                *FieldDef::fromSqlType(u"Password"_qs, u"varchar(255)"_qs), FieldDef::make(u"Photo"_qs, FieldKind::Blob),
                *FieldDef::fromSqlType(u"Empty"_qs, u"int"_qs)});
    const int row = ds.appendRow();
    ds.setValue(row, 0, 5);
    ds.setValue(row, 1, qlonglong(9000000000));
    ds.setValue(row, 2, true);
    ds.setValue(row, 3, u"2024-05-01"_qs);
    ds.setValue(row, 4, u"2024-05-01 08:30:00"_qs);
    ds.setValue(row, 5, u"-12.5"_qs);
    ds.setValue(row, 6, 0.25);
    ds.setValue(row, 7, u"O'Brien \"x\" \\ 甲"_qs);
    ds.setValue(row, 8, u"p'w"_qs);
    ds.setBlob(row, 9, QByteArray("\x01\x02", 2));
    const QStringList sql = {u"5"_qs, u"9000000000"_qs, u"1"_qs, u"'2024-05-01'"_qs, u"'2024-05-01 08:30:00'"_qs,
                             u"-12.5"_qs, u"0.25"_qs, u"'O''Brien \"x\" \\ 甲'"_qs, u"'p''w'"_qs, u"null"_qs, u"null"_qs};
    const QStringList text = {u"5"_qs, u"\"9000000000\""_qs, u"1"_qs, u"\"2024-05-01\""_qs, u"\"2024-05-01 08:30:00\""_qs,
                              u"-12.5"_qs, u"0.25"_qs, u"\"O'Brien \\\"x\\\" \\\\ 甲\""_qs, u"\"p'w\""_qs, u"null"_qs, u"null"_qs};
    for (int c = 0; c < ds.fieldCount(); ++c) {
        EXPECT_EQ(FieldValueLiteral(ds, row, c, true), sql[c]) << ds.field(c).name.toStdString();
        EXPECT_EQ(FieldValueLiteral(ds, row, c, false), text[c]) << ds.field(c).name.toStdString();
    }
    // NULL is "is null", never "= null"; blobs stay out; the password column is bracketed.
    QLocale::setDefault(before);
    // Photo is a blob and Missing is not a column, so both are skipped. The remaining fields keep
    // the order of the list, and each pair is written without spaces around =.
    const QString equality = RecordEqualityCondition(ds, row, u"No,Empty,Photo,Password,Day,Missing"_qs);
    EXPECT_EQ(equality, u"No=5 and Empty is null and [Password]='p''w' and Day='2024-05-01'"_qs);
    ConditionError e;
    EXPECT_TRUE(Condition::parse(equality, &e)) << e.message().toStdString();
}

// An empty side yields the other side alone, trimmed. A side that contains or is put in
// parentheses, so the and joining the two sides applies to whole groups, while a.X=1 is left bare.
TEST(ModuleQuerySearchTest, JoiningConditionsKeepsOrInsideParentheses)
{
    EXPECT_EQ(JoinConditions(u"a.X=1", u""), u"a.X=1"_qs);
    EXPECT_EQ(JoinConditions(u"", u" b=2 or c=3 "), u"(b=2 or c=3)"_qs);
    EXPECT_EQ(JoinConditions(u"a=1 or d=4", u"b=2 or c=3"), u"(a=1 or d=4) and (b=2 or c=3)"_qs);
}

}
