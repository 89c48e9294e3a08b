// The user's grid column widths and their file.
#include "client/cache/UserColumnWidths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::cache;

TEST(UserColumnWidthsTest, StoredRoundTripAndZeroWidth)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("SoftwareData/frmModuleField.UserDefinedParameter"));
    // The columns of the module-field system data, more than the four used.
    DataSet moduleFields({FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
                          FieldDef::make(QStringLiteral("TableNo"), FieldKind::Int32),
                          FieldDef::make(QStringLiteral("SerialNo"), FieldKind::Int32, FieldRequired),
                          FieldDef::make(QStringLiteral("FieldName"), FieldKind::Text),
                          FieldDef::make(QStringLiteral("ColumnWidth"), FieldKind::Int32)});
    {
        UserColumnWidths widths(file);
        EXPECT_EQ(widths.load(&moduleFields), QString());  // no file yet: empty
        EXPECT_FALSE(widths.width(12001, 1, QStringLiteral("CustomerName")));
        widths.setWidth(12001, 1, QStringLiteral("CustomerName"), 120);
        widths.setWidth(12001, 1, QStringLiteral("Region"), 0);  // narrowed to nothing: 1
        widths.setWidth(12001, 1, QStringLiteral("CustomerName"), 140);
        EXPECT_EQ(widths.dataSet().rowCount(), 2);
        EXPECT_EQ(widths.save(), QString());
    }
    UserColumnWidths again(file);
    EXPECT_EQ(again.load(&moduleFields), QString());
    EXPECT_EQ(again.dataSet().fieldCount(), 5);
    EXPECT_EQ(again.width(12001, 1, QStringLiteral("CustomerName")), 140);
    EXPECT_EQ(again.width(12001, 1, QStringLiteral("Region")), 1);
    EXPECT_FALSE(again.width(12001, 2, QStringLiteral("Region")));

    // A damaged file: the widths start empty and the reason is given.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    UserColumnWidths damaged(file);
    EXPECT_FALSE(damaged.load(nullptr).isEmpty());
    EXPECT_EQ(damaged.dataSet().rowCount(), 0);
}
