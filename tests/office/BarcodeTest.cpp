// Code 39 and QR symbols as PNG bytes.
#include "office/Barcode.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace tessaro::office;

namespace {

bool dark(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

}

TEST(Barcode, Code39CarriesUpperCaseSymbolCharactersOnly)
{
    struct Case { const char *in, *out; };
    const Case cases[] = {{"ab-1", "AB-1"}, {"a b", "AB"}, {"x.y/z+%$", "X.Y/Z+%$"}, {"货品", ""}, {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(code39Text(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_FALSE(code39Png(QStringLiteral("货品")).error.isEmpty());
}

TEST(Barcode, Code39Geometry)
{
    const BarcodeImage b = code39Png(QStringLiteral("ab-1"));
    ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
    const QImage image = QImage::fromData(b.png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 100);
    // Margin of 8 white pixels, then bars whose narrowest run is 2 pixels.
    const int y = image.height() / 2;
    for (int x = 0; x < 8; ++x)
        EXPECT_FALSE(dark(image, x, y)) << x;
    EXPECT_TRUE(dark(image, 8, y));
    int narrowest = image.width(), run = 0;
    for (int x = 8; x < image.width(); ++x) {
        if (x > 8 && dark(image, x, y) != dark(image, x - 1, y)) {
            narrowest = std::min(narrowest, run);
            run = 0;
        }
        ++run;
    }
    EXPECT_EQ(narrowest, 2);
    // "*AB-1*": six characters of 13 modules (wide bars 2.5x) and gaps, 2 pixels a module.
    EXPECT_GT(image.width(), 6 * 12 * 2);
}

TEST(Barcode, QrHasQuietZone)
{
    const BarcodeImage q = qrPng(QStringLiteral("https://example.com/订单?id=1"), 4);
    ASSERT_TRUE(q.error.isEmpty()) << q.error.toStdString();
    const QImage image = QImage::fromData(q.png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    for (int i = 0; i < 16; ++i) {  // four modules of four pixels
        EXPECT_FALSE(dark(image, i, image.height() / 2)) << i;
        EXPECT_FALSE(dark(image, image.width() / 2, i)) << i;
    }
    EXPECT_TRUE(dark(image, 16, 16));  // the finder pattern's corner
    EXPECT_FALSE(qrPng(QString()).error.isEmpty());
}
