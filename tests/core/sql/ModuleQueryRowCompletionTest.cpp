// Row completion from the base-data library: reference chains, empty and missing keys,
// language columns, sum-from lists and the derived columns.
#include "core/data/DataSet.h"
#include "core/sql/ModuleQueryRowCompletion.h"

#include "ModuleQueryFixture.h"
#include "QStringPrinter.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::sql;
using test::addField;
using test::addModule;

namespace {

// Builds a DataSet from "name:type" specs, split at the first colon so that a type such as
// numeric(18,2) stays whole. Each spec must be one that fromSqlType accepts, because its result is
// dereferenced. A null value, written {} in the rows, leaves its cell unset, and a short row
// leaves its trailing cells unset.
DataSet table(const QStringList &columns, const QList<QVariantList> &rows)
{
    QList<FieldDef> fields;
    for (const QString &c : columns)
        fields << *FieldDef::fromSqlType(c.section(u':', 0, 0), c.section(u':', 1));
    DataSet ds(fields);
    for (const QVariantList &values : rows) {
        const int r = ds.appendRow();
        for (int c = 0; c < values.size(); ++c)
            if (!values[c].isNull())
                ds.setValue(r, c, values[c]);
    }
    return ds;
}

// Answers base-data lookups from a hash keyed by module number; a module that was never added
// gives nullptr.
class Library : public BaseDataLookup
{
public:
    const DataSet *libraryTable(int moduleNo) override
    {
        auto it = tables.find(moduleNo);
        return it == tables.end() ? nullptr : &*it;
    }
    // Key columns are column indices and are set before the table is stored. The table added under
    // 10040 uses both of its columns, {0, 1}, as the key, because one GoodsNo has several rows
    // there.
    void add(int moduleNo, DataSet ds, const QList<int> &keys)
    {
        ds.setKeyColumns(keys);
        tables.insert(moduleNo, std::move(ds));
    }
    QHash<int, DataSet> tables;
};

class RowCompletionTest : public ::testing::Test
{
protected:
    // The registry gets module 10040 with its key fields, and module 10002 gets a Colors field
    // whose SumFromModuleNo points at 10040. The library tables hold the rows the lookups find.
    // The second row of both 10001 and 10002 has a null English name, so the language fallback is
    // exercised.
    void SetUp() override
    {
        r = test::queryRegistry();
        addModule(*r, 10040, "frmGoodsColor", "BaseData", "GoodsColor", "GoodsNo,ColorNo");
        r->GetModuleByNo(10040)->FirstPrimaryKeyField = u"GoodsNo"_qs;
        addField(*r, 10040, 1, {"GoodsNo", "int"});
        addField(*r, 10040, 1, {"ColorCode", "varchar(255)"});
        TModuleFieldClass *colors = addField(*r, 10002, 1, {"Colors", "nvarchar(3072)", 0, "GoodsNo", "ColorCode"});
        colors->SumFromModuleNo = 10040;
        library.add(10001, table({u"GoodsTypeNo:int"_qs, u"GoodsTypeName:nvarchar(3072)"_qs, u"GoodsTypeName_English:nvarchar(3072)"_qs},
                                 {{1, u"上衣"_qs, u"Tops"_qs}, {2, u"裤子"_qs, QVariant()}}),
                    {0});
        library.add(10002, table({u"GoodsNo:int"_qs, u"GoodsCode:varchar(255)"_qs, u"GoodsName:nvarchar(3072)"_qs,
                                  u"GoodsName_English:nvarchar(3072)"_qs, u"GoodsTypeNo:int"_qs},
                                 {{1, u"G1"_qs, u"衬衫"_qs, u"Shirt"_qs, 1}, {2, u"G2"_qs, u"长裤"_qs, QVariant(), 2}}),
                    {0});
        library.add(40, table({u"SupplierNo:int"_qs, u"SupplierName:nvarchar(3072)"_qs}, {{3, u"甲"_qs}}), {0});
        library.add(10040, table({u"GoodsNo:int"_qs, u"ColorCode:varchar(255)"_qs}, {{1, u"R"_qs}, {2, u"G"_qs}, {1, u"B"_qs}}), {0, 1});
    }

    std::unique_ptr<ModuleRegistry> r;
    Library library;
};

// The rows cover a found key, key 0 with stale texts, and an unknown key 9. GoodsTypeName is
// reached through the goods row's GoodsTypeNo, a chain over two tables.
TEST_F(RowCompletionTest, ReferenceChainsAndEmptyKeys)
{
    DataSet lines = table({u"GoodsNo:int"_qs, u"GoodsCode:varchar(255)"_qs, u"GoodsName:nvarchar(3072)"_qs,
                           u"GoodsTypeName:nvarchar(3072)"_qs, u"SupplierNo:int"_qs, u"SupplierName:nvarchar(3072)"_qs},
                          {{1, {}, {}, {}, 3, {}}, {2, {}, {}, {}, 0, {}}, {0, u"stale"_qs, {}, {}, 9, u"stale"_qs}, {9, {}, {}, {}, {}, {}}});
    RowCompletion completion(*r, library);
    EXPECT_TRUE(completion.complete(lines, 10010, 2).isEmpty());
    // Reads one column as key texts, so a null cell compares as an empty QString.
    auto column = [&](const char *name) {
        QStringList out;
        const int c = lines.fieldIndex(QString::fromLatin1(name));
        for (int row = 0; row < lines.rowCount(); ++row)
            out << lines.keyText(row, c);
        return out;
    };
    // Row 3 shows that key 0 clears the "stale" text rather than keeping it; row 4 has no goods
    // record 9.
    EXPECT_EQ(column("GoodsName"), (QStringList{u"衬衫"_qs, u"长裤"_qs, QString(), QString()}));
    EXPECT_EQ(column("GoodsCode"), (QStringList{u"G1"_qs, u"G2"_qs, QString(), QString()}));
    EXPECT_EQ(column("GoodsTypeName"), (QStringList{u"上衣"_qs, u"裤子"_qs, QString(), QString()}));
    // Key 0 and a key without a record leave the display column empty.
    EXPECT_EQ(column("SupplierName"), (QStringList{u"甲"_qs, QString(), QString(), QString()}));

    // In English the name column of the language is read, falling back to the Chinese one.
    RowCompletionOptions english;
    english.language = u"English"_qs;
    // This second call overwrites the Chinese texts that the first call filled in. Row 2's English
    // name is null in both the goods table and the type table, so both of its columns fall back.
    completion.complete(lines, 10010, 2, english);
    EXPECT_EQ(column("GoodsName"), (QStringList{u"Shirt"_qs, u"长裤"_qs, QString(), QString()}));
    EXPECT_EQ(column("GoodsTypeName"), (QStringList{u"Tops"_qs, u"裤子"_qs, QString(), QString()}));
}

TEST_F(RowCompletionTest, SumFromListsAndDerivedColumns)
{
    // Goods 1 has colour rows R and B, which are joined with ", " in table order. Goods 0 matches
    // no row, and its Colors stays null rather than empty text.
    DataSet goods = table({u"GoodsNo:int"_qs, u"Colors:nvarchar(3072)"_qs}, {{1, {}}, {2, {}}, {0, {}}});
    RowCompletion completion(*r, library);
    completion.complete(goods, 10002, 1);
    EXPECT_EQ(goods.keyText(0, 1), u"R, B"_qs);
    EXPECT_EQ(goods.keyText(1, 1), u"G"_qs);
    EXPECT_TRUE(goods.isNull(2, 1));

    DataSet people = table({u"BirthDate:date"_qs, u"Age:int"_qs, u"SalesPersonNo:int"_qs, u"IsPublicCustomer:bit"_qs,
                            u"ObtainDate:date"_qs, u"HoldDays:int"_qs, u"OriginalAmount:numeric(18,2)"_qs,
                            u"DepreciationRate:numeric(18,2)"_qs, u"CurrentAmount:numeric(18,2)"_qs},
                           {{u"2000-06-02"_qs, {}, 0, {}, u"2024-01-01"_qs, {}, u"36525"_qs, u"10"_qs, {}},
                            {u"2000-06-01"_qs, {}, 5, {}, u"2000-01-01"_qs, {}, u"100"_qs, u"10"_qs, {}}});
    RowCompletionOptions o;
    // A fixed today makes the age and holding-day results independent of the clock.
    o.today = QDate(2024, 6, 1);
    completion.complete(people, 10002, 1, o);
    // Age counts full years. From 2000-06-02 to 2024-06-01 is one day short of the birthday, which
    // gives 23, while the row born on 2000-06-01 reaches 24 that day.
    EXPECT_EQ(people.keyText(0, 1), u"23"_qs);
    EXPECT_EQ(people.keyText(1, 1), u"24"_qs);
    // IsPublicCustomer follows SalesPersonNo: 0 gives 1 and 5 gives 0.
    EXPECT_EQ(people.keyText(0, 3), u"1"_qs);
    EXPECT_EQ(people.keyText(1, 3), u"0"_qs);
    EXPECT_EQ(people.keyText(0, 5), u"153"_qs);  // 152 days + 1
    // 36525 x (1 - 153 x 10 / 100 / 365.25) = 36525 - 1530; never below 0.
    EXPECT_EQ(people.keyText(0, 8), u"34995"_qs);
    // Row 2 has been held since 2000, over 24 years at 10 per year, so its depreciation exceeds
    // the original amount and the result is clamped to 0.
    EXPECT_EQ(people.keyText(1, 8), u"0"_qs);
}

}
