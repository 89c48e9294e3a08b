// The statements of module tables: null-reference and reference forms, the join memo, chains,
// typed placeholders and the columns a read may name.
#include "core/data/DataSet.h"
#include "core/sql/ModuleQuery.h"
#include "core/sql/ModuleQueryHooks.h"
#include "core/sql/ModuleQueryPlaceholder.h"

#include "ModuleQueryFixture.h"
#include "QStringPrinter.h"
#include "SqliteScratch.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::sql;
using test::addField;
using test::addModule;

namespace {

// The line break the composer puts before "from" and between joins, as the expected texts show.
const QString lb = QStringLiteral("\r\n");

// Composes with SQLite unless a dialect is given.
ComposedStatement compose(const ModuleRegistry &r, int module, int table, StatementForm form,
                          const SqlDialect &d = SqlDialect::sqlite())
{
    return ModuleQueryComposer(r, d).compose(module, table, form);
}

// In this form, the reference display column is read from a left join to TempTable "on 0=1", which
// never matches. The column is picked by the referenced field's type, nvarchar(3072) giving
// "nvarchar3072", so the name and type survive without joining module 10001.
TEST(ModuleQueryComposeTest, GoodsListInNullReferenceForm)
{
    auto r = test::queryRegistry();
    const ComposedStatement s = compose(*r, 10002, 1, StatementForm::NullReference);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.statement, u"select \"a\".*,\"tt\".\"nvarchar3072\" as \"GoodsTypeName\""_qs + lb
                               + u" from \"Goods\" \"a\" left join \"TempTable\" \"tt\" on 0=1"_qs);
    // plainStatement names only the stored columns, with no joins.
    EXPECT_EQ(s.plainStatement, u"select \"GoodsNo\",\"GoodsCode\",\"GoodsName\",\"GoodsTypeNo\""_qs + lb + u" from \"Goods\" \"a\""_qs);
    // The display column stays out of what a read may name; the stored columns are in.
    const AllowedColumn *found = nullptr;
    // Display columns are Unknown to the allow list, while stored columns are found by alias and
    // name with their declared type.
    EXPECT_EQ(s.columns.find(u"", u"GoodsTypeName", &found), ColumnAllowList::Match::Unknown);
    EXPECT_EQ(s.columns.find(u"a", u"GoodsCode", &found), ColumnAllowList::Match::Found);
    EXPECT_EQ(found->dataType, u"varchar(255)"_qs);
}

// Each referenced module is joined once per key field. GoodsCode and GoodsName both go through
// GoodsNo to module 10002 and share r1. GoodsTypeName in 10002 is itself a reference through
// GoodsTypeNo, so its join r2 hangs off r1 rather than b.
TEST(ModuleQueryComposeTest, ReferenceFormSharesJoinsAndFollowsChains)
{
    auto r = test::queryRegistry();
    const ComposedStatement s = compose(*r, 10010, 2, StatementForm::Reference);
    ASSERT_TRUE(s.valid);
    // GoodsCode and GoodsName share the goods join; the goods type is reached through the
    // goods (r1 then r2); the system supplier list lives in the system schema.
    EXPECT_EQ(s.statement,
              u"select \"b\".*,\"r1\".\"GoodsCode\",\"r1\".\"GoodsName\",\"r2\".\"GoodsTypeName\",\"r3\".\"SupplierName\""_qs + lb
                  + u" from \"PurchaseOrderDetail\" \"b\" left join \"Goods\" \"r1\" on \"b\".\"GoodsNo\"=\"r1\".\"GoodsNo\" "_qs + lb
                  + u"left join \"GoodsType\" \"r2\" on \"r1\".\"GoodsTypeNo\"=\"r2\".\"GoodsTypeNo\" "_qs + lb
                  + u"left join \"sys\".\"Supplier\" \"r3\" on \"b\".\"SupplierNo\"=\"r3\".\"SupplierNo\""_qs);
    // referenceAliases maps a display field to the alias of the join that supplies it.
    EXPECT_EQ(s.referenceAliases.value(u"GoodsTypeName"_qs), u"r2"_qs);
    EXPECT_EQ(s.referenceAliases.value(u"GoodsName"_qs), u"r1"_qs);
    // Display columns are named by their expressions here.
    const AllowedColumn *found = nullptr;
    // A display column is found with an empty table alias, and its expression names the joined
    // column with the referenced field's type.
    ASSERT_EQ(s.columns.find(u"", u"SupplierName", &found), ColumnAllowList::Match::Found);
    EXPECT_EQ(found->expression, u"\"r3\".\"SupplierName\""_qs);
    EXPECT_EQ(found->dataType, u"nvarchar(3072)"_qs);

    // The build hook writes all three statements and the aliases into the records.
    ComposeModuleStatements(*r, SqlDialect::sqlite());
    const TModuleSQLClass *sql = r->GetModuleSQL(10010, 2);
    EXPECT_EQ(sql->RefFieldSQLStatement, s.statement);
    EXPECT_TRUE(sql->NullRefFieldSQLStatement.startsWith(u"select \"b\".*,\"tt\".\"varchar255\" as \"GoodsCode\""_qs))
        << sql->NullRefFieldSQLStatement.toStdString();
    EXPECT_EQ(r->GetModuleField(10010, 2, u"SupplierName")->RefTableAlias, u"r3"_qs);
}

// For both forms, the PostgreSQL output must contain none of the listed fragments.
TEST(ModuleQueryComposeTest, PostgreSqlFormHasNoEngineSpecificText)
{
    auto r = test::queryRegistry();
    for (StatementForm form : {StatementForm::NullReference, StatementForm::Reference}) {
        const ComposedStatement s = compose(*r, 10010, 2, form, SqlDialect::postgresql());
        for (const char *bad : {"IsNull(", "..", "[", " top ", "--"})
            EXPECT_FALSE(s.statement.contains(QLatin1String(bad))) << bad << " in " << s.statement.toStdString();
    }
}

// Placeholders for every default: valid integer and flag defaults give constants, anything
// else a typed NULL; the statement runs.
TEST(ModuleQueryComposeTest, PlaceholdersGiveTypedNullsOrTheirConstant)
{
    // Defaults are checked per type. Bit defaults give 0 or 1, and an empty or unrecognised one
    // gives 0. Integer defaults that are whole numbers give their value, and anything else gives a
    // typed null from a TempTable column named after the type.
    auto r = test::queryRegistry();
    addModule(*r, 10020, "frmDefaults", "BaseData", "Defaults", "Id");
    addField(*r, 10020, 1, {"Id", "int"});
    const struct
    {
        const char *name;
        const char *type;
        const char *value;
        const char *expected;
    } cases[] = {
        {"FlagEmpty", "bit", "", "0"},          {"FlagOne", "bit", "1", "1"},
        {"FlagTrue", "bit", "True", "1"},       {"FlagWord", "bit", "否", "0"},
        {"CountEmpty", "int", "", "<null>"},    {"CountZero", "int", "0", "0"},
        {"CountMinus", "int", "-1", "-1"},      {"CountBad", "smallint", "1;drop table x", "<null>"},
        {"CountHalf", "int", "0.5", "<null>"},  {"Note", "nvarchar(3072)", "abc", "<null>"},
        {"Day", "date", "", "<null>"},          {"Money", "numeric(18, 2)", "", "<null>"},
    };
    // Each case is added as a temporary field with its default value.
    for (const auto &c : cases)
        addField(*r, 10020, 1, {c.name, c.type, 0, "", "", "", true, c.value});
    const ComposedStatement s = compose(*r, 10020, 1, StatementForm::NullReference);
    // Integer constants come from joining TempTableInteger on SerialNo equal to the value, here -1
    // from CountMinus.
    EXPECT_TRUE(s.statement.contains(u"left join \"TempTableInteger\" \"im1\" on \"im1\".\"SerialNo\"=(-1)"_qs))
        << s.statement.toStdString();
    EXPECT_TRUE(s.statement.contains(u"\"tt\".\"numeric18_2\" as \"Money\""_qs));
    EXPECT_TRUE(s.statement.contains(u"\"tt\".\"DateField\" as \"Day\""_qs));
    // The non-numeric smallint default becomes a null, and none of its text reaches the statement.
    EXPECT_FALSE(s.statement.contains(u"drop"_qs));

    SqliteScratch db;
    // placeholderSeed supplies the TempTable columns and the integers the statement joins on, so
    // the scratch tables match what the composer expects.
    const PlaceholderSeed seed = placeholderSeed(*r);
    QStringList general;
    for (const auto &c : seed.generalColumns)
        general << u'"' + c.name + u"\" "_qs + c.dataType;
    ASSERT_EQ(db.exec(u"CREATE TABLE Defaults (Id int); INSERT INTO Defaults VALUES (7);"_qs
                      u"CREATE TABLE TempTableCheckBox (CheckedFlag bit); INSERT INTO TempTableCheckBox VALUES (0),(1);"_qs
                      u"CREATE TABLE TempTable ("_qs + general.join(u',') + u");"_qs
                      u"CREATE TABLE TempTableInteger (SerialNo int);"_qs),
              QString());
    // Without these rows the integer-constant joins would find nothing.
    for (auto v : seed.integers)
        db.exec(u"INSERT INTO TempTableInteger VALUES ("_qs + QString::number(v) + u')');
    QString error;
    // Null values come back rendered as "<null>", as the expected values show.
    const auto rows = db.query(s.statement, {}, &error);
    ASSERT_TRUE(rows) << error.toStdString() << "\n" << s.statement.toStdString();
    ASSERT_EQ(rows->size(), 1);
    const QStringList row = rows->front();
    // Id (7) comes first, then one column per case in the order the fields were added.
    ASSERT_EQ(row.size(), 1 + int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(row[i + 1], QString::fromUtf8(cases[i].expected)) << cases[i].name;
}

// A field with the "PasswordText" control is listed in secretColumns and left out of the allow
// list. Expression fields are translated to the dialect and wrapped in parentheses before
// aliasing.
TEST(ModuleQueryComposeTest, SecretColumnsAreNeverNamedAndExpressionsAreTranslated)
{
    auto r = test::queryRegistry();
    addField(*r, 10002, 1, {"Password", "varchar(255)", 0, "", "", "", false, "", "PasswordText"});
    addField(*r, 10002, 1, {"NameYear", "int", 0, "", "year(a.CreateDate)"});
    addField(*r, 10002, 1, {"Shown", "int", 0, "", "coalesce(a.GoodsTypeNo,0)"});
    const ComposedStatement s = compose(*r, 10002, 1, StatementForm::Reference);
    EXPECT_EQ(s.secretColumns, QStringList{u"Password"_qs});
    const AllowedColumn *found = nullptr;
    EXPECT_EQ(s.columns.find(u"a", u"Password", &found), ColumnAllowList::Match::Unknown);
    EXPECT_TRUE(s.statement.contains(u"(cast(strftime('%Y', \"a\".\"CreateDate\") as integer)) as \"NameYear\""_qs))
        << s.statement.toStdString();
    EXPECT_TRUE(s.statement.contains(u"(coalesce(\"a\".\"GoodsTypeNo\", 0)) as \"Shown\""_qs)) << s.statement.toStdString();
    ASSERT_EQ(s.columns.find(u"", u"NameYear", &found), ColumnAllowList::Match::Found);
    EXPECT_FALSE(found->expression.isEmpty());
}

// A report module's TableName is a whole from clause and is used verbatim. Its SQLCondition has
// its identifiers quoted, but literals stay inline in fixedCondition rather than becoming
// parameters.
TEST(ModuleQueryComposeTest, FromClauseTablesAndFixedConditions)
{
    auto r = test::queryRegistry();
    addModule(*r, 10030, "frmReportGoods", "Report", "", "");
    TModuleSQLClass *sql = r->AddModuleSQL(10030, 1);
    sql->TableName = u"\"Goods\" \"a\"\r\n left join \"GoodsType\" \"t\" on \"a\".\"GoodsTypeNo\"=\"t\".\"GoodsTypeNo\""_qs;
    sql->SQLCondition = u"a.GoodsNo > 0 or t.GoodsTypeName = 'x'"_qs;
    addField(*r, 10030, 1, {"GoodsCode", "varchar(255)", 0, "", "", "a"});
    addField(*r, 10030, 1, {"GoodsTypeName", "nvarchar(3072)", 0, "", "", "t"});
    addField(*r, 10030, 1, {"SupplierName", "", 40, "SupplierNo", "SupplierName", "a"});
    const ComposedStatement s = compose(*r, 10030, 1, StatementForm::NullReference);
    // Fields with their own keyAlias are selected through that alias. The reference's key
    // "a"."SupplierNo" is selected before its display column even though it is not a field of the
    // table.
    EXPECT_EQ(s.statement, u"select \"a\".\"GoodsCode\",\"t\".\"GoodsTypeName\",\"a\".\"SupplierNo\",\"tt\".\"nvarchar3072\" as \"SupplierName\""_qs
                               + lb + u" from "_qs + sql->TableName + u" left join \"TempTable\" \"tt\" on 0=1"_qs);
    EXPECT_EQ(s.fixedCondition, u"\"a\".\"GoodsNo\" > 0 or \"t\".\"GoodsTypeName\" = 'x'"_qs);
    // A report field with its own alias starts its reference chain there.
    const ComposedStatement ref = compose(*r, 10030, 1, StatementForm::Reference);
    EXPECT_TRUE(ref.fromClause.contains(u"left join \"sys\".\"Supplier\" \"r1\" on \"a\".\"SupplierNo\"=\"r1\".\"SupplierNo\""_qs))
        << ref.fromClause.toStdString();
}

// clientColumns returns the reference display fields whose key fields are all in the dataset, each
// with the type of the field it finally reads.
TEST(ModuleQueryComposeTest, ClientColumnsOfADataset)
{
    auto r = test::queryRegistry();
    DataSet rows({*FieldDef::fromSqlType(u"OrderNo"_qs, u"bigint"_qs), *FieldDef::fromSqlType(u"GoodsNo"_qs, u"int"_qs)});
    QStringList names;
    for (const FieldDef &f : ModuleQueryComposer(*r, SqlDialect::sqlite()).clientColumns(10010, 2, rows))
        names << f.name + u':' + f.sqlType;
    // The supplier columns need SupplierNo, which the dataset lacks.
    EXPECT_EQ(names, (QStringList{u"GoodsCode:varchar(255)"_qs, u"GoodsName:nvarchar(3072)"_qs, u"GoodsTypeName:nvarchar(3072)"_qs}));
}

// QualifiedFieldList pairs names with aliases by position and adds "as" only where they differ.
// JoinCondition equates each key on the two aliases and joins them with " and ".
TEST(ModuleQueryComposeTest, ListHelpersAndPartnerKeys)
{
    EXPECT_EQ(QualifiedFieldList(u"a"_qs, u"GoodsNo,ColorNo"_qs, u"GoodsNo,Color"_qs), u"a.GoodsNo,a.ColorNo as Color"_qs);
    EXPECT_EQ(JoinCondition(u"a"_qs, u"b"_qs, u"OrderNo,SerialNo"_qs), u"a.OrderNo=b.OrderNo and a.SerialNo=b.SerialNo"_qs);
    auto r = test::queryRegistry();
    TModuleClass &m = *r->GetModuleByNo(10010);
    m.SupplierNoField = u"SupplierNo"_qs;
    const ModuleQueryComposer c(*r, SqlDialect::postgresql());
    // A configured partner field gives its column, an unconfigured CustomerNo gives a typed null,
    // and EmployeeNo gives no value at all.
    EXPECT_EQ(c.partnerKeyExpression(m, u"SupplierNo", u"a"_qs), u"\"a\".\"SupplierNo\""_qs);
    EXPECT_EQ(c.partnerKeyExpression(m, u"CustomerNo", u"a"_qs), u"cast(null as integer)"_qs);
    EXPECT_FALSE(c.partnerKeyExpression(m, u"EmployeeNo", u"a"_qs));
}

}

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/sql/ModuleQueryRequest.h"

namespace {

// A field list or an ordering selects the field-data method; a condition and grouping alone select
// the plain one.
TEST(ModuleQueryRequestTest, MethodChoiceAndClientColumns)
{
    ModuleDataRequest r;
    r.moduleNo = 10010;
    r.tableNo = 2;
    r.where = u"b.OrderNo=1"_qs;
    r.groupBy = u"GoodsName"_qs;
    EXPECT_EQ(moduleDataMethodFor(r), ModuleDataMethod::SqlData);
    r.fieldList = u"top 1 b.GoodsNo"_qs;
    EXPECT_EQ(moduleDataMethodFor(r), ModuleDataMethod::SqlFieldData);
    r.fieldList.clear();
    r.orderBy = u"b.GoodsNo desc"_qs;
    EXPECT_STREQ(moduleDataMethodName(moduleDataMethodFor(r)), "InterfaceGetModuleSqlFieldData");

    auto registry = test::queryRegistry();
    // One packed row with OrderNo 1 and GoodsNo 7.
    PacketWriter w({*FieldDef::fromSqlType(u"OrderNo"_qs, u"bigint"_qs), *FieldDef::fromSqlType(u"GoodsNo"_qs, u"int"_qs)});
    w.beginRow();
    w.addInt64(1);
    w.addInt32(7);
    w.endRow();
    DataSet rows;
    // loadModuleData returns an empty string on success and adds the client display columns next
    // to the packed ones.
    ASSERT_EQ(loadModuleData(*registry, r, PackData(w.finish()), rows), QString());
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_GE(rows.fieldIndex(u"GoodsName"), 0);
    EXPECT_GE(rows.fieldIndex(u"GoodsTypeName"), 0);
    EXPECT_LT(rows.fieldIndex(u"SupplierName"), 0);  // its key is not in the rows
}

}
