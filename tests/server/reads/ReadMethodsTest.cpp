// Module reads through a real server: search conditions of every operator on a real account
// set, display columns through the reference form, secrets, refusals and the row limit.
#include "ReadFixture.h"

#include "core/data/PackData.h"
#include "core/sql/ModuleQuerySearch.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using sql::SearchControl;
using test::columnTexts;

namespace {

// The SQLite registry, used to turn module codes into numbers and to compose search-panel
// conditions.
const ModuleRegistry &registry()
{
    return test::shippedRegistry(sql::SqlDialect::sqlite());
}

class ReadMethodsTest : public ::testing::Test
{
protected:
    // Starts one server for the whole suite and inserts the rows once, so every test shares them.
    // The employees added by SecretsNeverLeaveTheServer stay for any test that runs after it.
    static void SetUpTestSuite()
    {
        s_server = new test::ReadServer();
        ASSERT_TRUE(s_server->ok()) << s_server->error().toStdString();
        test::ReadServer &s = *s_server;
        s.insert(u"frmSupplier"_qs, 1, {{"SupplierNo", 1}, {"SupplierCode", "S1"}, {"SupplierName", "甲供应商"}});
        s.insert(u"frmSupplier"_qs, 1, {{"SupplierNo", 2}, {"SupplierCode", "S2"}, {"SupplierName", "乙 O'Neil 商行"}});
        s.insert(u"frmGoodsType"_qs, 1, {{"GoodsTypeNo", 1}, {"GoodsTypeCode", "01"}, {"GoodsTypeName", "上衣"}});
        // The goods are picked for edge cases. G001 has a quote, G002 a "%", G003 has "a_b" while
        // G004 has "axb", and G005 has a comma. G004 and G006 have no supplier, and only G003 is
        // stopped. Promotion dates fall on 04-30, 05-01, 05-15, 05-31, 06-01 and 07-01 of one
        // year.
        struct G
        {
            int no;
            const char *code;
            const char *name;
            QVariant supplier;
            const char *promotion;
            double price;
            int stop;
        } goods[] = {
            {1, "G001", "O'Brien 衬衫", 1, "2024-05-01 00:00:00", 10.5, 0},
            {2, "G002", "100% 棉 T恤", 2, "2024-05-31 00:00:00", 20.0, 0},
            {3, "G003", "a_b 裤子", 2, "2024-06-01 00:00:00", 5.25, 1},
            {4, "G004", "axb 裤子", QVariant(), "2024-04-30 00:00:00", 7.0, 0},
            {5, "G005", "衬衫,长袖", 1, "2024-05-15 00:00:00", 99.99, 0},
            {6, "G006", "普通 鞋", QVariant(), "2024-07-01 00:00:00", 0.0, 0},
        };
        // An invalid supplier QVariant becomes NULL, and dates are stored as texts. Every good has
        // type 1, so the type-name join finds a row for each.
        for (const G &g : goods)
            s.insert(u"frmGoods"_qs, 1,
                     {{"GoodsNo", g.no}, {"GoodsCode", g.code}, {"GoodsName", QString::fromUtf8(g.name)},
                      {"GoodsTypeNo", 1}, {"SupplierNo", g.supplier}, {"PromotionBeginDate", g.promotion},
                      {"RetailPrice", g.price}, {"StopFlag", g.stop}, {"EditDate", "2024-05-01 08:00:00"}});
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // The goods codes a condition selects, in code order.
    static QStringList goodsFor(const QString &where, QString *message = nullptr)
    {
        // Orders by code so lists compare position by position. A refusal gives the single entry
        // "<refused>", so the failing case shows in the expectation rather than crashing it.
        const auto ds = s_server->read(u"frmGoods"_qs, 1, where, {}, {}, u"a.GoodsCode"_qs, message);
        return ds ? columnTexts(*ds, u"GoodsCode"_qs) : QStringList{u"<refused>"_qs};
    }

    static test::ReadServer *s_server;
};

test::ReadServer *ReadMethodsTest::s_server = nullptr;

// helpKeyword names the field and doubles as the caption. `key` is what a pop-up (ButtonEdit)
// selects, and `checked` is what a check box uses.
SearchControl control(SearchControl::Kind kind, const char *field, const QString &text, const QString &key = {}, bool checked = false)
{
    SearchControl c;
    c.kind = kind;
    c.helpKeyword = QString::fromLatin1(field);
    c.text = text;
    c.key = key;
    c.checked = checked;
    c.caption = c.helpKeyword;
    return c;
}

TEST_F(ReadMethodsTest, TableDataHasTheRowsAndTypedEmptyDisplayColumns)
{
    const int goodsNo = registry().ModuleNoOfCode(u"frmGoods");
    // The second argument is an empty text; InjectionAttemptsAreRefusedAndChangeNothing sends
    // condition texts in the same place.
    auto out = s_server->call("InterfaceGetModuleTableData", {Value::fromInteger(goodsNo), Value::fromString(QString())});
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    DataSet ds;
    ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), ds), QString());
    EXPECT_EQ(ds.rowCount(), 6);
    // Table data carries the display column with its type but leaves it NULL, whereas the field
    // read in DisplayColumnsInAConditionUseTheReferenceJoins fills it through joins.
    const int typeName = ds.fieldIndex(u"GoodsTypeName");
    ASSERT_GE(typeName, 0);
    EXPECT_EQ(ds.field(typeName).kind, FieldKind::Text);
    EXPECT_TRUE(ds.isNull(0, typeName));  // filled by the client from its library
    const int price = ds.fieldIndex(u"RetailPrice");
    ASSERT_GE(price, 0);
    EXPECT_EQ(ds.field(price).kind, FieldKind::Currency);
    const int date = ds.fieldIndex(u"PromotionBeginDate");
    ASSERT_GE(date, 0);
    EXPECT_EQ(ds.field(date).kind, FieldKind::DateTime);
}

// The search panel's condition for each operator, sent to the server, with quotes, "%", "_",
// "," and Chinese in the typed values.
TEST_F(ReadMethodsTest, SearchPanelConditionsSelectExactlyTheExpectedRows)
{
    const int goods = registry().ModuleNoOfCode(u"frmGoods");
    struct Case
    {
        const char *title;
        QList<SearchControl> controls;
        QStringList expected;
    };
    // Worked cases. "a_b" also matches "axb" (G003, G004). The pop-up matches on key 2, supplier
    // 2's goods G002 and G003, and contributes nothing when its text is empty. Two date controls
    // on one field form a range that includes 05-31 but not 06-01. With an invalid start date only
    // the upper bound 04-30 is applied, which leaves G004.
    const QList<Case> cases = {
        {"contains with a quote", {control(SearchControl::Kind::Edit, "GoodsName", u"O'Brien"_qs)}, {u"G001"_qs}},
        {"contains Chinese", {control(SearchControl::Kind::Edit, "GoodsName", u"衬衫"_qs)}, {u"G001"_qs, u"G005"_qs}},
        {"contains a comma stays one value", {control(SearchControl::Kind::Edit, "GoodsName", u"衬衫,长袖"_qs)}, {u"G005"_qs}},
        {"percent acts as a wildcard", {control(SearchControl::Kind::Edit, "GoodsName", u"100%"_qs)}, {u"G002"_qs}},
        {"underscore matches one character", {control(SearchControl::Kind::Edit, "GoodsName", u"a_b"_qs)},
         {u"G003"_qs, u"G004"_qs}},
        {"pop-up equal takes the selected key",
         {control(SearchControl::Kind::ButtonEdit, "SupplierName", u"乙 O'Neil 商行"_qs, u"2"_qs)}, {u"G002"_qs, u"G003"_qs}},
        {"pop-up without text adds nothing", {control(SearchControl::Kind::ButtonEdit, "SupplierName", QString(), u"2"_qs)},
         {u"G001"_qs, u"G002"_qs, u"G003"_qs, u"G004"_qs, u"G005"_qs, u"G006"_qs}},
        {"between dates, the end day included",
         {control(SearchControl::Kind::DateEdit, "PromotionBeginDate", u"2024-05-01"_qs),
          control(SearchControl::Kind::DateEdit, "PromotionBeginDate", u"2024-05-31 00:00:00"_qs)},
         {u"G001"_qs, u"G002"_qs, u"G005"_qs}},
        {"an invalid date adds nothing",
         {control(SearchControl::Kind::DateEdit, "PromotionBeginDate", u"2024-13-45"_qs),
          control(SearchControl::Kind::DateEdit, "PromotionBeginDate", u"2024-04-30"_qs)},
         {u"G004"_qs}},
        {"check box", {control(SearchControl::Kind::CheckBox, "StopFlag", QString(), QString(), true)}, {u"G003"_qs}},
        {"several controls joined with and",
         {control(SearchControl::Kind::Edit, "GoodsName", u"裤子"_qs), control(SearchControl::Kind::CheckBox, "StopFlag", {}, {}, true)},
         {u"G003"_qs}},
    };
    for (const Case &c : cases) {
        // The composed condition text is sent unchanged as the read's where piece.
        const sql::SearchCondition condition = sql::ComposeSearchCondition(registry(), goods, c.controls);
        QString message;
        EXPECT_EQ(goodsFor(condition.condition, &message), c.expected) << c.title << ": " << condition.condition.toStdString()
                                                                        << " " << message.toStdString();
    }
}

// Operators the goods list does not offer in its panel, written as the client writes them.
TEST_F(ReadMethodsTest, EveryOperatorOfTheVocabularyRunsWithBoundValues)
{
    // A quoted '10.5' against the price column picks 10.5, 20.0 and 99.99, so it is compared as a
    // number. "= null" picks the NULL suppliers. The 23:59:59 end keeps only the 05-01 good.
    // JoinConditions gives G004 alone, because G003 is stopped, so the or-part is grouped
    // together.
    const QList<QPair<QString, QStringList>> cases = {
        {u"a.GoodsName like 'O''Brien%'"_qs, {u"G001"_qs}},                 // ABC****
        {u"a.GoodsName like '%鞋'"_qs, {u"G006"_qs}},                        // ****ABC
        {u"a.GoodsName like '%棉%'"_qs, {u"G002"_qs}},                       // **ABC**
        {u"a.RetailPrice >= '10.5'"_qs, {u"G001"_qs, u"G002"_qs, u"G005"_qs}},
        {u"a.RetailPrice <= '7'"_qs, {u"G003"_qs, u"G004"_qs, u"G006"_qs}},
        {u"a.GoodsCode = 'G004'"_qs, {u"G004"_qs}},
        {u"a.GoodsCode <> 'G001' and a.GoodsCode<>'G002' and a.GoodsCode<>'G003'"_qs, {u"G004"_qs, u"G005"_qs, u"G006"_qs}},
        {u"a.SupplierNo = null"_qs, {u"G004"_qs, u"G006"_qs}},                // never "= null"
        {u" and a.GoodsName = 'O''Brien 衬衫'"_qs, {u"G001"_qs}},             // a leading "and"
        {u"a.PromotionBeginDate >= '2024-05-01' and a.PromotionBeginDate <= '2024-05-01 23:59:59'"_qs, {u"G001"_qs}},
        {sql::JoinConditions(u"a.StopFlag=0", u"a.GoodsCode='G003' or a.GoodsCode='G004'"), {u"G004"_qs}},
        {QString(), {u"G001"_qs, u"G002"_qs, u"G003"_qs, u"G004"_qs, u"G005"_qs, u"G006"_qs}},
    };
    for (const auto &c : cases) {
        QString message;
        EXPECT_EQ(goodsFor(c.first, &message), c.second) << c.first.toStdString() << " " << message.toStdString();
    }
}

TEST_F(ReadMethodsTest, DisplayColumnsInAConditionUseTheReferenceJoins)
{
    QString message;
    // SupplierName is not a goods column; the server resolves it through the supplier reference
    // join, and the doubled quote stands for one quote.
    const auto ds = s_server->read(u"frmGoods"_qs, 1, u"SupplierName like '%O''Neil%'"_qs, {}, {}, u"a.GoodsCode"_qs, &message);
    ASSERT_TRUE(ds) << message.toStdString();
    EXPECT_EQ(columnTexts(*ds, u"GoodsCode"_qs), (QStringList{u"G002"_qs, u"G003"_qs}));
    EXPECT_EQ(columnTexts(*ds, u"SupplierName"_qs), (QStringList{u"乙 O'Neil 商行"_qs, u"乙 O'Neil 商行"_qs}));
    EXPECT_EQ(columnTexts(*ds, u"GoodsTypeName"_qs), (QStringList{u"上衣"_qs, u"上衣"_qs}));
}

TEST_F(ReadMethodsTest, FieldListTopAndOrdering)
{
    QString message;
    // Ordered by price descending, 99.99 (G005) and 20.0 (G002) come first; "top 2" keeps those
    // two rows and only the two listed fields.
    const auto ds = s_server->read(u"frmGoods"_qs, 1, {}, {}, u"top 2 a.GoodsCode, a.RetailPrice"_qs, u"a.RetailPrice desc"_qs, &message);
    ASSERT_TRUE(ds) << message.toStdString();
    EXPECT_EQ(ds->fieldCount(), 2);
    EXPECT_EQ(columnTexts(*ds, u"GoodsCode"_qs), (QStringList{u"G005"_qs, u"G002"_qs}));
}

TEST_F(ReadMethodsTest, SecretsNeverLeaveTheServer)
{
    const int employee = registry().ModuleNoOfCode(u"frmEmployee");
    // Employee 1 has the account set's password; 2 has one, 3 none.
    s_server->insert(u"frmEmployee"_qs, 1, {{"EmployeeNo", 2}, {"EmployeeCode", "0002"}, {"EmployeeName", "乙"},
                                            {"Password", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"}});
    s_server->insert(u"frmEmployee"_qs, 1, {{"EmployeeNo", 3}, {"EmployeeCode", "0003"}, {"EmployeeName", "丙"}, {"Password", ""}});
    // Both the default field list and "a.*" mask. Employees 1 and 2 have passwords and come back
    // as eight asterisks, while employee 3's empty password stays empty.
    for (const QString &fields : {QString(), u"a.*"_qs}) {
        QString message;
        const auto ds = s_server->read(u"frmEmployee"_qs, 1, {}, {}, fields, u"a.EmployeeNo"_qs, &message);
        ASSERT_TRUE(ds) << message.toStdString();
        EXPECT_EQ(columnTexts(*ds, u"Password"_qs), (QStringList{u"********"_qs, u"********"_qs, QString()})) << fields.toStdString();
    }
    auto table = s_server->call("InterfaceGetModuleTableData", {Value::fromInteger(employee), Value::fromString(QString())});
    ASSERT_TRUE(table.ok());
    DataSet ds;
    ASSERT_EQ(unpackDataSet(table.reply.result.toPacket(), ds), QString());
    // No '$' in any Password text shows the stored hash does not appear in table data either.
    EXPECT_FALSE(columnTexts(ds, u"Password"_qs).join(QString()).contains(u'$'));
    // The secret cannot be probed through a condition, a field, an ordering or a grouping.
    const QList<QStringList> probes = {
        {u"a.Password like '$argon2%'"_qs, {}, {}, {}},
        {u"Password is not null"_qs, {}, {}, {}},
        {{}, {}, u"a.Password as P"_qs, {}},
        {{}, {}, {}, u"[Password]"_qs},
        {{}, u"Password"_qs, {}, {}},
    };
    // Each probe gives where, group by, field list and order by in read's parameter order. Status
    // starts at 0, so the refusal must set 422, and the message must name the column.
    for (const QStringList &p : probes) {
        QString message;
        int status = 0;
        EXPECT_FALSE(s_server->read(u"frmEmployee"_qs, 1, p[0], p[1], p[2], p[3], &message, &status)) << p.join(u'|').toStdString();
        EXPECT_EQ(status, 422);
        EXPECT_TRUE(message.contains(u"Password")) << message.toStdString();
    }
}

// Attempts to change what runs, through every text parameter: each is refused with a message,
// nothing changes and the server keeps serving.
TEST_F(ReadMethodsTest, InjectionAttemptsAreRefusedAndChangeNothing)
{
    // The attempts cover statement separators, comments, subqueries, union, functions outside the
    // vocabulary, an unterminated quote, an extra closing parenthesis, a column of another table,
    // and limit inside an ordering.
    const QList<QStringList> attempts = {
        // where, group by, field list, order by
        {u"1=1; drop table Goods"_qs, {}, {}, {}},
        {u"a.GoodsCode='x' -- comment"_qs, {}, {}, {}},
        {u"a.GoodsCode='x' /* c */"_qs, {}, {}, {}},
        {u"a.GoodsNo in (select EmployeeNo from Employee)"_qs, {}, {}, {}},
        {u"a.GoodsCode='x' union select * from Employee"_qs, {}, {}, {}},
        {u"load_extension('x')=1"_qs, {}, {}, {}},
        {u"a.GoodsCode = 'x''"_qs, {}, {}, {}},
        {u"a.GoodsCode = char(65)"_qs, {}, {}, {}},
        {u"sqlite_version()='3'"_qs, {}, {}, {}},
        {u"Employee.Password like 'a%'"_qs, {}, {}, {}},
        {u"a.GoodsCode = 'x' or 1=1) --"_qs, {}, {}, {}},
        {{}, u"GoodsCode; delete from Goods"_qs, {}, {}},
        {{}, u"GoodsCode union select 1"_qs, {}, {}},
        {{}, {}, u"* from Employee --"_qs, {}},
        {{}, {}, u"(select Password from Employee)"_qs, {}},
        {{}, {}, u"a.GoodsCode, pg_sleep(5)"_qs, {}},
        {{}, {}, {}, u"a.GoodsCode; drop table Goods"_qs},
        {{}, {}, {}, u"(select 1)"_qs},
        {{}, {}, {}, u"1 desc limit 1"_qs},
    };
    for (const QStringList &a : attempts) {
        QString message;
        int status = 0;
        EXPECT_FALSE(s_server->read(u"frmGoods"_qs, 1, a[0], a[1], a[2], a[3], &message, &status)) << a.join(u'|').toStdString();
        EXPECT_EQ(status, 422) << a.join(u'|').toStdString();
        EXPECT_FALSE(message.isEmpty());
    }
    // Module and table numbers out of range are refusals too, not failures.
    for (auto [module, table] : {std::pair{-1, 1}, std::pair{999999, 1}, std::pair{registry().ModuleNoOfCode(u"frmGoods"), 7}}) {
        // The four arguments are module, table, where and group by. Table 7 is outside the
        // module's tables, and -1 and 999999 name no module.
        auto out = s_server->call("InterfaceGetModuleSqlData", {Value::fromInteger(module), Value::fromInteger(table),
                                                                Value::fromString(QString()), Value::fromString(QString())});
        EXPECT_EQ(out.httpStatus, 422) << module << " " << table << " " << out.message.toStdString();
    }
    // The other two read methods refuse the same texts in their own parameters.
    const int goods = registry().ModuleNoOfCode(u"frmGoods");
    // Each text goes to table data's text parameter and to both text parameters of
    // InterfaceGetModuleSqlData.
    for (const QString &text : {u"1=1; drop table Goods"_qs, u"GoodsNo in (select EmployeeNo from Employee)"_qs}) {
        auto table = s_server->call("InterfaceGetModuleTableData", {Value::fromInteger(goods), Value::fromString(text)});
        EXPECT_EQ(table.httpStatus, 422) << text.toStdString();
        auto where = s_server->call("InterfaceGetModuleSqlData", {Value::fromInteger(goods), Value::fromInteger(1),
                                                                  Value::fromString(text), Value::fromString(QString())});
        EXPECT_EQ(where.httpStatus, 422) << text.toStdString();
        auto group = s_server->call("InterfaceGetModuleSqlData", {Value::fromInteger(goods), Value::fromInteger(1),
                                                                  Value::fromString(QString()), Value::fromString(text)});
        EXPECT_EQ(group.httpStatus, 422) << text.toStdString();
        EXPECT_FALSE(group.message.isEmpty());
    }
    // The server still answers and all six goods remain. Counting Employee through the direct
    // connection, which bypasses the server, shows that table was not dropped.
    EXPECT_EQ(goodsFor(QString()).size(), 6);
    auto q = s_server->db().prepare("SELECT count(*) FROM Employee");
    ASSERT_TRUE(q.step());
    EXPECT_GE(q.int64(0), 1);
}

TEST(ReadLimitsTest, ReadsOverTheRowLimitAreRefused)
{
    // A separate server with max_rows=3 gets four colours; the unconditioned read exceeds the cap
    // and is refused with a message naming 3, while selecting exactly three passes.
    test::ReadServer s({}, u"[reads]\nmax_rows=3\n"_qs);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    for (int i = 1; i <= 4; ++i)
        s.insert(u"frmColor"_qs, 1, {{"ColorNo", i}, {"ColorCode", QString::number(i)}, {"ColorName", QString::number(i)}});
    QString message;
    int status = 0;
    EXPECT_FALSE(s.read(u"frmColor"_qs, 1, {}, {}, {}, {}, &message, &status));
    EXPECT_EQ(status, 422);
    EXPECT_TRUE(message.contains(u"3")) << message.toStdString();
    const auto three = s.read(u"frmColor"_qs, 1, u"a.ColorNo <= 3"_qs, {}, {}, {}, &message);
    ASSERT_TRUE(three) << message.toStdString();
    EXPECT_EQ(three->rowCount(), 3);
}

}
