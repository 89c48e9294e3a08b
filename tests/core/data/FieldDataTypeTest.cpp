// One reading of field data type texts, and what each reader of it accepts.
#include "core/data/FieldDataType.h"
#include "core/sql/SqlType.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaro;
using Base = FieldDataType::Base;

// One table drives three readers of the same text: FieldDataType::parse, FieldDef::fromSqlType and
// sql::SqlType::fromCode. Each row states whether the text parses at all and whether each reader
// accepts it.
TEST(FieldDataTypeTest, TextsReadOnceForEveryReader)
{
    struct Case
    {
        const char *text;
        std::optional<Base> base;      // nullopt: no data type at all
        bool field;                    // FieldDef::fromSqlType accepts it
        bool cast;                     // sql::SqlType::fromCode accepts it
        // The integer range reported for the parsed base; the table gives 0 for both ends on types
        // that are not integers.
        std::int64_t min, max;         // integer range
    };
    const Case cases[] = {
        {"int", Base::Int, true, true, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {" INTEGER ", Base::Int, true, true, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {"tinyint", Base::TinyInt, true, true, 0, 255},
        {"smallint", Base::SmallInt, true, true, -32768, 32767},
        {"bigint", Base::BigInt, true, true, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        {"bit", Base::Bit, true, true, 0, 1},
        {"int(4)", Base::Int, false, false, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {"numeric(18, 2)", Base::Numeric, true, true, 0, 0},
        {"decimal", Base::Numeric, true, true, 0, 0},
        {"numeric(max)", Base::Numeric, false, false, 0, 0},
        {"numeric(39,2)", Base::Numeric, false, false, 0, 0},
        {"money", Base::Money, true, false, 0, 0},
        {"time", Base::Time, true, false, 0, 0},
        {"packet", Base::Packet, true, false, 0, 0},
        {"smalldatetime", Base::DateTime, true, true, 0, 0},
        {"nvarchar(max)", Base::VarChar, true, true, 0, 0},
        {"varchar(123456)", Base::VarChar, true, false, 0, 0},  // casts take sizes of five digits at most
        {"char(2,1)", Base::Char, false, false, 0, 0},
        {"image", Base::Blob, true, true, 0, 0},
        {"nonsense", std::nullopt, false, false, 0, 0},
        {"int;drop", std::nullopt, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const auto t = FieldDataType::parse(text);
        // When parse refuses, the base and range are not checked, but both readers are still
        // asked.
        ASSERT_EQ(t.has_value(), c.base.has_value());
        if (t) {
            EXPECT_EQ(t->base, *c.base);
            EXPECT_EQ(t->minInteger(), c.min);
            EXPECT_EQ(t->maxInteger(), c.max);
        }
        EXPECT_EQ(FieldDef::fromSqlType(QStringLiteral("F"), text).has_value(), c.field);
        EXPECT_EQ(sql::SqlType::fromCode(text).has_value(), c.cast);
    }
}
