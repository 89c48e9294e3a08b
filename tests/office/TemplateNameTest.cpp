/*
 * Checks that templatePath joins folder, code, suffix and ".xlsx" only for codes of ASCII letters,
 * digits, underscores and hyphens, and returns nothing for codes with dots, slashes, backslashes,
 * spaces or non-ASCII characters, or an empty code.
 */
#include "office/TemplateName.h"

#include <gtest/gtest.h>

using namespace tessaro::office;

TEST(TemplateName, OnlySafeCodesResolveInsideTheFolder)
{
    struct Case { const char *code, *suffix, *path; };
    const Case cases[] = {
        {"frmSaleOrder", "", "/data/PrintingTemplate/frmSaleOrder.xlsx"},
        {"SaleOrder", "(Color-Size)", "/data/PrintingTemplate/SaleOrder(Color-Size).xlsx"},
        {"frm_Goods-2", "", "/data/PrintingTemplate/frm_Goods-2.xlsx"},
        {"../evil", "", nullptr},
        {"..", "", nullptr},
        {"a/b", "", nullptr},
        {"a\\b", "", nullptr},
        {"/etc/passwd", "", nullptr},
        {"sale order", "", nullptr},
        {"单据", "", nullptr},
        {"", "", nullptr},
        {"x", "/../y", nullptr},
        {"frmSaleOrder.xlsx", "", nullptr},
    };
    // The suffix may hold parentheses and a hyphen, but "/../y" is refused, and so is a code
    // already ending in .xlsx.
    for (const Case &c : cases) {
        const auto p = templatePath(QStringLiteral("/data/PrintingTemplate/"), QString::fromUtf8(c.code), QString::fromUtf8(c.suffix));
        if (c.path) {
            ASSERT_TRUE(p) << c.code;
            EXPECT_EQ(*p, QString::fromUtf8(c.path)) << c.code;
        } else {
            EXPECT_FALSE(p) << c.code;
        }
    }
}
