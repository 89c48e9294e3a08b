/*
 * Checks that ClientColumnDef turns an SQL type code into a FieldDef that keeps the given name and
 * carries the expected kind, scale and, for varchar, size.
 */
#include "core/metadata/FieldDataTypes.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

TEST(FieldDataTypes, ClientColumnsOfEachDataType)
{
    // Each case pairs a type code with its expected kind and scale; numeric codes with scale 1 to
    // 3 expect Currency, while numeric(22,16) expects Float64 with scale 16.
    const struct
    {
        const char *code;
        FieldKind kind;
        int scale;
    } cases[] = {
        {"tinyint", FieldKind::Int32, 0},         {"smallint", FieldKind::Int32, 0},
        {"int", FieldKind::Int32, 0},             {"bigint", FieldKind::Int64, 0},
        {"date", FieldKind::DateTime, 0},         {"datetime", FieldKind::DateTime, 0},
        {"bit", FieldKind::Bool, 0},              {"numeric(18,1)", FieldKind::Currency, 1},
        {"numeric(4,2)", FieldKind::Currency, 2}, {"numeric(18,3)", FieldKind::Currency, 3},
        {"numeric(22,16)", FieldKind::Float64, 16}, {"char(8)", FieldKind::Text, 0},
        {"nvarchar(3072)", FieldKind::Text, 0},   {"nvarchar(50)", FieldKind::Int32, 0},
        {"", FieldKind::Int32, 0},
    };
    for (const auto &c : cases) {
        const FieldDef f = ClientColumnDef(QStringLiteral("X"), QLatin1String(c.code));
        EXPECT_EQ(f.kind, c.kind) << c.code;
        EXPECT_EQ(f.scale, c.scale) << c.code;
        EXPECT_EQ(f.name, QStringLiteral("X"));
    }
    // The size expected for varchar(255) is 4000, not the declared length.
    EXPECT_EQ(ClientColumnDef(QStringLiteral("X"), QStringLiteral("varchar(255)")).size, 4000u);
}

}
