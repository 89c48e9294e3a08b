// The QR window: the code of the text drawn black on white with its quiet zone, whole pixels per
// module, copied and saved as a picture.
#include "client/workbook/TfrmQrCode.h"
#include "office/Barcode.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaro;

TEST(QrCodeWindow, DrawsTheTextWithItsQuietZoneAndSavesIt)
{
    TfrmQrCode w;
    w.resize(752, 512);
    w.show();
    w.setContent(QStringLiteral("进度"), QStringLiteral("https://example.org/progress?o=12&名=客户"));
    const QImage &img = w.image();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), img.height());
    EXPECT_EQ(w.MemoQrCode->toPlainText(), w.QrCodeContent);
    // Version sizes are 21 + 4k modules, plus 4 quiet modules each side.
    const office::BarcodeImage one = office::qrPng(w.QrCodeContent, 1);
    QImage modules;
    ASSERT_TRUE(modules.loadFromData(one.png, "PNG"));
    ASSERT_EQ((modules.width() - 8 - 21) % 4, 0);
    const int side = img.width() / modules.width();
    ASSERT_GE(side, 1);
    EXPECT_EQ(img.width(), modules.width() * side);
    // The quiet zone is white, the finder pattern's corner black.
    EXPECT_EQ(QColor(img.pixel(4 * side - 1, 4 * side - 1)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(4 * side, 4 * side)), QColor(Qt::black));

    w.btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), w.QrCodeContent);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.jpg"));
    EXPECT_EQ(w.saveTo(file), QString());
    EXPECT_FALSE(QImage(file).isNull());

    w.setContent(QStringLiteral("x"), QString());
    EXPECT_TRUE(w.image().isNull());
    EXPECT_FALSE(w.saveTo(file).isEmpty());
}
