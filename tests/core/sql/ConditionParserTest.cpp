#include "core/sql/ConditionParser.h"

#include <gtest/gtest.h>

using namespace tessaro::sql;

TEST(ConditionParser, Placeholder)
{
    EXPECT_TRUE(Condition::parse(u"a.EmployeeNo=5 and a.ModuleNo=10").has_value());
}
