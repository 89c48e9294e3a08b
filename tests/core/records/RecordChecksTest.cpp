// The save checks of a record as rules over the shipped system data: which field fails and the
// server's hint for it.
#include "core/data/CellText.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistryBuild.h"
#include "core/records/RecordChecks.h"
#include "core/systemdata/SystemDataFiles.h"
#include "core/systemdata/SystemTablesFromFiles.h"

#include <gtest/gtest.h>

using namespace tessaro;
using Rule = RecordCheckFailure::Rule;

namespace {

const ModuleRegistry &shipped()
{
    // The registry is built once for the whole test binary from the data files under the source
    // tree. If loading fails, the failure is recorded, but the registry is still built from
    // whatever was loaded.
    static const std::unique_ptr<ModuleRegistry> registry = [] {
        systemdata::SystemDataSet files;
        systemdata::SystemDataError error;
        if (!systemdata::SystemDataFiles::load(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), &files, &error))
            ADD_FAILURE() << error.toString().toStdString();
        return BuildModuleRegistry(systemdata::SystemTablesFromFiles(files));
    }();
    return *registry;
}

// One empty row with a column for every typed field of the module's table 1.
DataSet recordOf(const TModuleClass &module)
{
    QList<FieldDef> fields;
    // Only table 1 of the module is used, and fromSqlType drops any field whose SQL type code it
    // cannot map. A test that then names such a field fails at fieldIndex in fill.
    for (const TModuleFieldClass *f : shipped().moduleFields(module.ModuleNo, 1)) {
        if (const auto def = FieldDef::fromSqlType(f->FieldName, f->FieldDataTypeCode))
            fields << *def;
    }
    DataSet ds(fields);
    // The record has exactly one row, and fill and the checks work on row 0.
    ds.appendRow();
    return ds;
}

struct Values
{
    QList<QPair<QString, QString>> cells;  // field name -> typed text
};

// Cells are written in list order, so a field that appears twice ends up with its later text.
void fill(DataSet &ds, const Values &values)
{
    for (const auto &[name, text] : values.cells) {
        const int c = ds.fieldIndex(name);
        // An ASSERT inside a void helper leaves only this helper; the calling test goes on and
        // fails at its own checks.
        ASSERT_GE(c, 0) << name.toStdString();
        ASSERT_TRUE(WriteCellText(ds, 0, c, text)) << name.toStdString();
    }
}

} // namespace

TEST(RecordChecksTest, FieldsNamedWithTheServersHint)
{
    struct Case
    {
        const char *name;
        const char *module;
        Values values;
        std::optional<Rule> rule;
        const char *field;
        const char *hint;
        qint64 bound;
    };
    // These fields satisfy every required check for goods, so each variant below triggers one rule
    // at most.
    const Values goods{{{"GoodsTypeNo", "1"}, {"GoodsCode", "A1"}, {"GoodsName", "衬衫"}, {"RetailPrice", "5"}}};
    // The field is appended, not replaced. with(goods, "RetailPrice", "-5") writes "5" and then
    // "-5", and the cell ends up -5.
    auto with = [&](Values v, const char *field, const char *text) {
        v.cells.append({QString::fromLatin1(field), QString::fromUtf8(text)});
        return v;
    };
    const Case cases[] = {
        {"a complete goods record", "frmGoods", goods, std::nullopt, "", "", 0},
        {"a price of 0", "frmGoods", with(goods, "RetailPrice", "0"), std::nullopt, "", "", 0},
        {"a negative retail price", "frmGoods", with(goods, "RetailPrice", "-5"), Rule::BelowMinimum, "RetailPrice",
         "SaveHint_InvalidValue", 0},
        {"a cent below zero", "frmGoods", with(goods, "PurchasePrice", "-0.01"), Rule::BelowMinimum, "PurchasePrice",
         "SaveHint_InvalidValue", 0},
        {"a negative tax rate", "frmGoods", with(goods, "TaxRate", "-1"), Rule::BelowMinimum, "TaxRate",
         "SaveHint_InvalidValue", 0},
        {"a negative quantity per box", "frmGoods", with(goods, "QuantityInBox", "-2"), Rule::BelowMinimum,
         "QuantityInBox", "SaveHint_InvalidValue", 0},
        {"a negative material price", "frmMaterial", Values{{{"Price", "-3"}}}, Rule::BelowMinimum, "Price",
         "SaveHint_InvalidValue", 0},
        {"a customer's open balance may be negative", "frmCustomer", Values{{{"UnFinishAmount", "-5"}}},
         std::nullopt, "", "", 0},
        {"no goods type", "frmGoods", Values{{{"GoodsCode", "A1"}, {"GoodsName", "衬衫"}}}, Rule::Required,
         "GoodsTypeName", "SaveHint_RequiredFieldEmpty", 0},
        {"goods type 0", "frmGoods", with(Values{{{"GoodsCode", "A1"}, {"GoodsName", "衬衫"}}}, "GoodsTypeNo", "0"),
         Rule::Required, "GoodsTypeName", "SaveHint_RequiredFieldEmpty", 0},
        {"a storage strategy above its maximum", "frmWarehouseStorageLocationInOutStrategy",
         Values{{{"InOutDirection", "3"}}}, Rule::AboveMaximum, "InOutDirection", "SaveHint_InvalidValue", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TModuleClass *module = shipped().GetModuleByCode(QString::fromLatin1(c.module));
        ASSERT_NE(module, nullptr);
        DataSet ds = recordOf(*module);
        fill(ds, c.values);
        const RecordCheckInput input{shipped(), *module, ds};
        // Required first, as a save runs them (the goods cases fill every required field).
        std::optional<RecordCheckFailure> found;
        // The required-field check runs only for goods; the other modules are checked for ranges
        // alone.
        if (std::string(c.module) == "frmGoods")
            found = RecordChecks::requiredFields(input);
        if (!found)
            found = RecordChecks::ranges(input);
        // On a mismatch, the message shows the field that failed, if any.
        ASSERT_EQ(found.has_value(), c.rule.has_value()) << (found ? found->field.toStdString() : std::string());
        if (!found)
            continue;
        EXPECT_EQ(found->rule, *c.rule);
        EXPECT_EQ(found->field, QString::fromLatin1(c.field));
        EXPECT_EQ(found->hint, QString::fromLatin1(c.hint));
        // The bound is compared only for range rules; for InOutDirection it is the maximum, 2,
        // that "3" exceeds.
        if (c.rule == Rule::BelowMinimum || c.rule == Rule::AboveMaximum)
            EXPECT_EQ(found->bound, c.bound);
    }
}

TEST(RecordChecksTest, ATypeCannotBecomeItsOwnAncestor)
{
    const TModuleClass *types = shipped().GetModuleByCode(u"frmGoodsType");
    ASSERT_NE(types, nullptr);
    // The first primary-key field is used as the type number column when rows are stored.
    const QString key = types->primaryKeyFields().value(0);
    ASSERT_FALSE(key.isEmpty());
    // Stored: 1 <- 2 <- 3 (3's parent is 2, 2's parent is 1).
    DataSet stored = recordOf(*types);
    // recordOf adds an empty row, which is dropped here so that only the three rows of the chain
    // remain.
    stored.clearRows();
    for (const auto &[no, parent] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 2}}) {
        const int r = stored.appendRow();
        stored.setValue(r, stored.fieldIndex(key), no);
        stored.setValue(r, stored.fieldIndex(QStringLiteral("ParentNo")), parent);
    }
    struct Case
    {
        const char *own;
        int parent;
        std::optional<Rule> rule;
    };
    // own is the key text of the record being saved, and parent is its new ParentNo. An empty own
    // stands for a type with no stored descendants, so no cycle is possible.
    const Case cases[] = {
        {"1", 3, Rule::ParentCycle},     // 1 under its grandchild
        {"2", 2, Rule::ParentIsItself},
        {"3", 1, std::nullopt},          // moving up is fine
        {"", 3, std::nullopt},           // a new type has no descendants
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.own);
        DataSet ds = recordOf(*types);
        ds.setValue(0, ds.fieldIndex(QStringLiteral("ParentNo")), c.parent);
        // The stored rows are passed by pointer so that parentNo can follow the ParentNo links of
        // the stored rows.
        const RecordCheckInput input{shipped(), *types, ds, 0, 1, QString::fromLatin1(c.own), &stored};
        const auto found = RecordChecks::parentNo(input);
        ASSERT_EQ(found.has_value(), c.rule.has_value());
        if (found) {
            EXPECT_EQ(found->rule, *c.rule);
            // The failure is reported on ParentName and not on ParentNo.
            EXPECT_EQ(found->field, QStringLiteral("ParentName"));
            EXPECT_EQ(found->hint, QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
        }
    }
}
