/*
 * Checks two ways of reading metadata tables. FillFromDataSetRow copies one DataSet row into a
 * TModuleClass, matching columns to properties by name and converting each value to the property's
 * type. CodeList::fromDataSet builds a list from a vocabulary table that maps each number to its
 * code.
 */
#include "MetadataFixture.h"
#include "QtPrinters.h"

#include "core/metadata/CodeList.h"
#include "core/metadata/FillFromDataSetRow.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

TEST(FillFromDataSetRow, ConvertsEachColumnToThePropertyType)
{
    // Untyped columns become nvarchar(3072) in makeTable; IsForeign is declared but never given a
    // value, so its cell stays null.
    const DataSet rows = makeTable(
        {"modulecode", "ModuleNo:bigint", "UpdateInventoryFlag", "ImageIndex:numeric(18,2)", "CanAdd:bit",
         "CanEdit", "CanDelete:int", "VisibleFlag", "RequireAudit", "Unknown", "TableName:int", "IsForeign"},
        {{{"modulecode", "frmGoods"}, {"ModuleNo", "11006"}, {"UpdateInventoryFlag", "-1"}, {"ImageIndex", "2.5"},
          {"CanAdd", "1"}, {"CanEdit", "FALSE"}, {"CanDelete", "2"}, {"VisibleFlag", QString::fromUtf8("否")},
          {"RequireAudit", "x"}, {"Unknown", "y"}, {"TableName", "7"}}});
    TModuleClass m;
    // Set beforehand because the table has no CanAddDetail column, so the fill must leave this
    // value as it was.
    m.CanAddDetail = true;
    FillFromDataSetRow(m, rows, 0);
    EXPECT_EQ(m.ModuleCode, QStringLiteral("frmGoods"));   // names match ignoring case
    EXPECT_EQ(m.ModuleNo, 11006);
    EXPECT_EQ(m.UpdateInventoryFlag, -1);                  // text read as a number
    EXPECT_EQ(m.ImageIndex, 0);                            // "2.5" holds no integer
    EXPECT_TRUE(m.CanAdd);
    EXPECT_FALSE(m.CanEdit);
    EXPECT_TRUE(m.CanDelete);                              // an integer 2 reads as true
    EXPECT_FALSE(m.VisibleFlag);
    EXPECT_TRUE(m.RequireAudit);
    // A column declared int still fills a text property, with the text "7".
    EXPECT_EQ(m.TableName, QStringLiteral("7"));
    EXPECT_FALSE(m.IsForeign);                             // null
    EXPECT_TRUE(m.CanAddDetail);                           // no column: untouched
}

TEST(CodeList, BuildsFromTheNoAndCodeColumns)
{
    const DataSet rows = makeTable({"ControlTypeNo:int", "ControlTypeCode", "ControlTypeName"},
                                   {{{"ControlTypeNo", "3"}, {"ControlTypeCode", "PopUpBox"}},
                                    {{"ControlTypeNo", "3"}, {"ControlTypeCode", "Other"}},
                                    {{"ControlTypeCode", "NoNumber"}},
                                    {{"ControlTypeNo", "5"}, {"ControlTypeCode", "Text"}, {"ControlTypeName", QString::fromUtf8("文本")}}});
    // Of the four rows, the one without a number is dropped, and the second row numbered 3 does
    // not replace the first, leaving two entries: 3 and 5.
    const CodeList list = CodeList::fromDataSet(rows, QStringLiteral("frmControlType"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.code(3), QStringLiteral("PopUpBox"));
    EXPECT_EQ(list.number(u"Text"), 5);
    EXPECT_EQ(list.number(u"NoNumber"), 0);
    // A third argument picks the column read as the code.
    EXPECT_EQ(CodeList::fromDataSet(rows, QStringLiteral("frmControlType"), QStringLiteral("ControlTypeName")).code(5),
              QString::fromUtf8("文本"));
    // The rows hold no OperatorType columns, so a list for frmOperatorType comes out empty.
    EXPECT_TRUE(CodeList::fromDataSet(rows, QStringLiteral("frmOperatorType")).isEmpty());
}

}
