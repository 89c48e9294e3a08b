/*
 * Tests ModuleRegistry only through its public calls. Modules are built by addModule and moved
 * into the registry. Fields are added per module and table with a counter kept by the caller. The
 * tests then read them back through lookups, the NextModuleField cursor, the Find searches and the
 * vocabulary tables. Each test builds its own registry, so no state carries from one test to the
 * next.
 */
#include "QtPrinters.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Sets only number, code and type on a new module and moves ownership into the registry. It
// returns whatever AddModule returns, so callers can compare that pointer with later lookups. The
// type defaults to "BaseData" when a test does not care about it.
TModuleClass *addModule(ModuleRegistry &r, int no, const char *code, const char *type = "BaseData")
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = QLatin1String(code);
    m->ModuleTypeCode = QLatin1String(type);
    return r.AddModule(std::move(m));
}

// Renders one table's fields in the order moduleFields yields them, joining name and SerialNo with
// '#'. For example, D2 with serial 2 becomes "D2#2", so one list comparison checks both order and
// numbering.
QStringList namesOf(const ModuleRegistry &r, int moduleNo, int tableNo)
{
    QStringList names;
    for (const TModuleFieldClass *f : r.moduleFields(moduleNo, tableNo))
        names << f->FieldName + QLatin1Char('#') + QString::number(f->SerialNo);
    return names;
}

// Covers every accessor's answer for a miss. That includes a code lookup before any module exists,
// numbers 0, -1 and 12345, and an unknown code. The fallback is nullptr, 0, empty text or -1,
// depending on the accessor.
TEST(ModuleRegistry, LookupsMissGracefully)
{
    ModuleRegistry r;
    EXPECT_EQ(r.GetModuleByCode(u"frmGoods"), nullptr);   // before any module exists
    addModule(r, 1, "frmModule");
    addModule(r, 9999, "frmLast");
    addModule(r, 10000, "frmUser");
    // Modules 9999 and 10000 sit on either side of the line isSystemModule draws, which the last
    // two checks pin down.
    EXPECT_EQ(r.GetModuleByNo(0), nullptr);
    EXPECT_EQ(r.GetModuleByNo(-1), nullptr);
    EXPECT_EQ(r.GetModuleByNo(12345), nullptr);
    EXPECT_EQ(r.GetModuleByCode(u"frmNothing"), nullptr);
    EXPECT_EQ(r.ModuleNoOfCode(u"frmNothing"), 0);
    EXPECT_EQ(r.ModuleTypeCodeOf(0), QString());
    EXPECT_EQ(r.ModuleImageIndexOf(4711), -1);
    EXPECT_EQ(r.GetModuleField(1, 1, u"Nothing"), nullptr);
    EXPECT_EQ(r.GetModuleSQL(1, 1), nullptr);
    ASSERT_NE(r.GetModuleByNo(1), nullptr);
    EXPECT_EQ(r.ModuleNoOfCode(u"frmUser"), 10000);
    EXPECT_TRUE(isSystemModule(*r.GetModuleByNo(9999)));
    EXPECT_FALSE(isSystemModule(*r.GetModuleByNo(10000)));
}

// Module 10 gets two tables with separate counters. AddModuleField advances the counter it is
// given, so c2 reads 4 after four fields.
TEST(ModuleRegistry, InsertAfterRenumbersOnlyTheRestOfThatTable)
{
    ModuleRegistry r;
    addModule(r, 10, "frmA", "Order");
    int c1 = 0, c2 = 0;
    for (const char *n : {"M1", "M2", "M3"})
        r.AddModuleField(10, 1, QLatin1String(n), c1);
    for (const char *n : {"D1", "D2", "D3", "D4"})
        r.AddModuleField(10, 2, QLatin1String(n), c2);
    EXPECT_EQ(c2, 4);

    // Inserting X after D2 gives X serial 3 and moves D3 and D4 to 4 and 5. Table 1 of the same
    // module keeps serials 1 to 3. Each name must still be found after the renumbering.
    TModuleFieldClass *inserted = r.InsertModuleFieldAfter(10, 2, QStringLiteral("X"), r.GetModuleField(10, 2, u"D2"));
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(namesOf(r, 10, 2), (QStringList{"D1#1", "D2#2", "X#3", "D3#4", "D4#5"}));
    EXPECT_EQ(namesOf(r, 10, 1), (QStringList{"M1#1", "M2#2", "M3#3"}));
    for (const char *n : {"D1", "D2", "X", "D3", "D4"})
        EXPECT_NE(r.GetModuleField(10, 2, QString::fromLatin1(n)), nullptr) << n;
    EXPECT_EQ(r.GetModuleField(10, 2, u"D3")->SerialNo, 4);

    // At the front, and after the last field.
    r.InsertModuleFieldAfter(10, 1, QStringLiteral("First"), nullptr);
    // AppendModuleField takes no counter and uses the serial after the current last. Here that is
    // 5, because inserting First at the front has already pushed M1 to M3 up to 2, 3 and 4.
    r.AppendModuleField(10, 1, QStringLiteral("Last"));
    EXPECT_EQ(namesOf(r, 10, 1), (QStringList{"First#1", "M1#2", "M2#3", "M3#4", "Last#5"}));
    // A field of another table is no anchor.
    EXPECT_EQ(r.InsertModuleFieldAfter(10, 1, QStringLiteral("Y"), r.GetModuleField(10, 2, u"D1")), nullptr);
}

// A duplicate name in one table is refused with nullptr. The counter and the table's count stay at
// 1, the first field keeps its caption, and exactly one entry goes into problems().
TEST(ModuleRegistry, NameTwiceInATableKeepsTheFirst)
{
    ModuleRegistry r;
    addModule(r, 10, "frmA");
    int c = 0;
    TModuleFieldClass *first = r.AddModuleField(10, 1, QStringLiteral("Name"), c);
    first->FieldCaption = QStringLiteral("first");
    EXPECT_EQ(r.AddModuleField(10, 1, QStringLiteral("Name"), c), nullptr);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r.moduleFieldCount(10, 1), 1);
    EXPECT_EQ(r.GetModuleField(10, 1, u"Name")->FieldCaption, QStringLiteral("first"));
    EXPECT_EQ(r.problems().size(), 1);
    // The same name in the other table is another field.
    EXPECT_NE(r.AddModuleField(10, 2, QStringLiteral("Name"), c), nullptr);
}

// NextModuleField takes the cursor by reference and advances it. Once a table is exhausted it
// keeps returning nullptr on further calls.
TEST(ModuleRegistry, CursorWalksOneTableOrEverything)
{
    ModuleRegistry r;
    addModule(r, 10, "frmA");
    addModule(r, 11, "frmB");
    int c = 0;
    r.AddModuleField(10, 1, QStringLiteral("A1"), c);
    r.AddModuleField(10, 1, QStringLiteral("A2"), c);
    // Each table's counter starts again at 0 before its first field.
    c = 0;
    r.AddModuleField(11, 1, QStringLiteral("B1"), c);
    c = 0;
    r.AddModuleField(10, 2, QStringLiteral("A3"), c);

    QStringList walked;
    int cursor = 0;
    while (const TModuleFieldClass *f = r.NextModuleField(10, 1, cursor))
        walked << f->FieldName;
    EXPECT_EQ(walked, (QStringList{"A1", "A2"}));
    EXPECT_EQ(r.NextModuleField(10, 1, cursor), nullptr);

    walked.clear();
    cursor = 0;
    // Module 0 with table 0 walks every field of every module in the order they were added: A1,
    // A2, B1, A3.
    while (const TModuleFieldClass *f = r.NextModuleField(0, 0, cursor))
        walked << f->FieldName;
    EXPECT_EQ(walked, (QStringList{"A1", "A2", "B1", "A3"}));

    cursor = 0;
    // An unknown module gives nullptr on the first call.
    EXPECT_EQ(r.NextModuleField(12, 1, cursor), nullptr);
}

// CopyModuleFieldProperties leaves the target's module, table, name and serial alone. The source's
// alias r1, SumFromModuleNo 7 and ImageIndex 3 do not reach the target, which ends with empty, 0
// and -1. ReadOnlyFlag and KeyFieldName are copied.
TEST(ModuleRegistry, CopyKeepsIdentityAndFollowsTheCaptionRule)
{
    ModuleRegistry r;
    addModule(r, 10, "frmGoods");
    addModule(r, 20, "frmOrder", "Order");
    int c = 0;
    r.AddModuleField(10, 1, QStringLiteral("GoodsCode"), c)->FieldCaption = QStringLiteral("商品编号");
    c = 0;
    // Padding takes serial 1, so the source gets serial 2. This lets the clone check further down
    // show that the serial is copied rather than restarted.
    r.AddModuleField(20, 1, QStringLiteral("Padding"), c);
    TModuleFieldClass *source = r.AddModuleField(20, 1, QStringLiteral("Code"), c);
    source->RefModuleNo = 10;
    source->OriFieldName = QStringLiteral("r1.GoodsCode");
    source->KeyFieldName = QStringLiteral("GoodsNo");
    source->RefTableAlias = QStringLiteral("r1");
    source->SumFromModuleNo = 7;
    source->ImageIndex = 3;
    source->ReadOnlyFlag = true;
    c = 0;
    TModuleFieldClass *target = r.AddModuleField(20, 2, QStringLiteral("Copy"), c);
    r.CopyModuleFieldProperties(*source, *target);
    EXPECT_EQ(target->ModuleNo, 20);
    EXPECT_EQ(target->TableNo, 2);
    EXPECT_EQ(target->FieldName, QStringLiteral("Copy"));
    EXPECT_EQ(target->SerialNo, 1);
    EXPECT_EQ(target->RefTableAlias, QString());
    EXPECT_EQ(target->SumFromModuleNo, 0);
    EXPECT_EQ(target->ImageIndex, -1);
    EXPECT_TRUE(target->ReadOnlyFlag);
    EXPECT_EQ(target->KeyFieldName, QStringLiteral("GoodsNo"));
    // Empty caption: the referenced module's field named by the key name (alias part removed).
    EXPECT_EQ(target->FieldCaption, QStringLiteral("商品编号"));

    // A caption set on the source is copied as it stands and is not derived.
    source->FieldCaption = QStringLiteral("编号");
    r.CopyModuleFieldProperties(*source, *target);
    EXPECT_EQ(target->FieldCaption, QStringLiteral("编号"));

    // With no caption and an OriFieldName that names no field of the referenced module, the
    // target's caption ends up empty.
    source->FieldCaption.clear();
    source->OriFieldName = QStringLiteral("Missing");
    r.CopyModuleFieldProperties(*source, *target);
    EXPECT_EQ(target->FieldCaption, QString());

    // CloneModuleField is static: it copies every member, alias and serial included, into a new
    // object that only the caller holds.
    auto clone = ModuleRegistry::CloneModuleField(*source);
    EXPECT_EQ(clone->FieldName, QStringLiteral("Code"));
    EXPECT_EQ(clone->SerialNo, 2);
    EXPECT_EQ(clone->RefTableAlias, QStringLiteral("r1"));
    EXPECT_EQ(r.moduleFieldCount(20, 1), 2);   // the clone is not stored
}

// Each search returns the earliest matching field in serial order. GoodsCode and GoodsName both
// have key GoodsNo, but only GoodsName has EditFlag set, so the edit search passes over GoodsCode.
TEST(ModuleRegistry, SearchesGiveTheFirstMatchInFieldOrder)
{
    ModuleRegistry r;
    addModule(r, 10, "frmA");
    int c = 0;
    auto add = [&](const char *name, const char *key, const char *ori, bool edit, const char *use) {
        TModuleFieldClass *f = r.AddModuleField(10, 1, QLatin1String(name), c);
        f->KeyFieldName = QLatin1String(key);
        f->OriFieldName = QLatin1String(ori);
        f->EditFlag = edit;
        // The use type is set through the registry as a code string. GoodsCode gets an empty code,
        // so the use-type search first meets GoodsName.
        r.setFieldUseType(*f, QLatin1String(use));
    };
    add("GoodsCode", "GoodsNo", "GoodsCode", false, "");
    add("GoodsName", "GoodsNo", "a.GoodsName", true, "Quantity");
    add("Qty", "", "", true, "Quantity");
    EXPECT_EQ(r.FindFieldByKeyFieldName(10, 1, u"GoodsNo")->FieldName, QStringLiteral("GoodsCode"));
    EXPECT_EQ(r.FindEditFieldByKeyFieldName(10, 1, u"GoodsNo")->FieldName, QStringLiteral("GoodsName"));
    EXPECT_EQ(r.FindFieldByUseTypeCode(10, 1, u"Quantity")->FieldName, QStringLiteral("GoodsName"));
    // GoodsCode shares the key GoodsNo, but only GoodsName matches the second argument as well.
    EXPECT_EQ(r.FindFieldByKeyFieldNameAndRefKey(10, 1, u"GoodsNo", u"GoodsName")->FieldName, QStringLiteral("GoodsName"));
    EXPECT_EQ(r.FindFieldByKeyFieldName(10, 1, u"ColorNo"), nullptr);
}

// Each vocabulary maps numbers and codes both ways, filled only through add. Numbers never added
// (0, -5, 9) give empty text, and unknown codes give 0.
TEST(ModuleRegistry, VocabularyConversions)
{
    ModuleRegistry r;
    r.operatorTypes().add(1, QStringLiteral("="));
    r.operatorTypes().add(2, QStringLiteral("Between"));
    r.fieldUseTypes().add(1, QStringLiteral("PrimaryKey"));
    r.controlTypes().add(3, QStringLiteral("PopUpBox"));
    EXPECT_EQ(r.OperatorTypeCode(2), QStringLiteral("Between"));
    EXPECT_EQ(r.OperatorTypeCode(0), QString());
    EXPECT_EQ(r.OperatorTypeCode(-5), QString());
    EXPECT_EQ(r.OperatorTypeCode(9), QString());
    EXPECT_EQ(r.OperatorTypeNo(u"Between"), 2);
    EXPECT_EQ(r.OperatorTypeNo(u"like"), 0);
    EXPECT_EQ(r.FieldUseTypeCode(0), QString());
    EXPECT_EQ(r.FieldUseTypeNo(u"PrimaryKey"), 1);
    EXPECT_EQ(r.ControlTypeNo(u"Text"), 0);
    EXPECT_EQ(r.ControlTypeCode(3), QStringLiteral("PopUpBox"));
}

}
