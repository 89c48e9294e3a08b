/*
 * Draws Code 39 and QR symbols through libzint. Each public function fills a fresh zint_symbol
 * with its options, then render encodes it, rasterizes it to zint's RGB bitmap, copies that into a
 * QImage and saves it as grayscale PNG bytes. The unique_ptr with SymbolDeleter frees the symbol
 * on every return path. Failures come back as a BarcodeImage with empty png and the library's
 * error text.
 */
#include "office/Barcode.h"

#include <QBuffer>
#include <QImage>

#include <zint.h>

#include <memory>

namespace tessaro::office {

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

BarcodeImage render(zint_symbol *symbol, const QByteArray &data)
{
    BarcodeImage out;
    // Return codes below ZINT_ERROR are warnings, so drawing goes on after them.
    int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer(symbol, 0);
    // A missing or empty bitmap counts as failure even when both calls passed.
    if (rc >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0) {
        out.error = QString::fromUtf8(symbol->errtxt);
        if (out.error.isEmpty())
            out.error = QStringLiteral("the symbol cannot be drawn");
        return out;
    }
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    // zint's bitmap is packed at three bytes per pixel, while QImage scan lines may be padded, so
    // rows are copied one at a time.
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + size_t(y) * size_t(symbol->bitmap_width) * 3, size_t(symbol->bitmap_width) * 3);
    QBuffer buffer(&out.png);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_Grayscale8).save(&buffer, "PNG");
    out.width = image.width();
    out.height = image.height();
    return out;
}

} // namespace

QString code39Text(const QString &text)
{
    static const QString allowed = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.$/+%");
    QString out;
    for (QChar c : text.toUpper()) {
        if (allowed.contains(c))
            out += c;
    }
    return out;
}

BarcodeImage code39Png(const QString &text)
{
    // Filtering first drops characters Code 39 cannot carry instead of letting the encode fail on
    // them.
    const QString data = code39Text(text);
    if (data.isEmpty())
        return {QByteArray(), QStringLiteral("no characters a Code 39 symbol can carry"), 0, 0};
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0;
    symbol->scale = 1.0f;       // two pixels per module
    symbol->height = 50.0f;     // modules: 100 pixels
    symbol->whitespace_width = 4;
    // toLatin1 is exact here because code39Text leaves only ASCII characters.
    return render(symbol.get(), data.toLatin1());
}

BarcodeImage qrPng(const QString &text, int modulePixels)
{
    if (text.isEmpty())
        return {QByteArray(), QStringLiteral("nothing to encode"), 0, 0};
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    symbol->option_1 = 2;  // error correction M
    symbol->output_options |= BARCODE_QUIET_ZONES;
    // At two pixels per module for scale 1, modulePixels 4 gives scale 2.0; values below 1 are
    // raised to 1.
    symbol->scale = float(std::max(1, modulePixels)) / 2.0f;
    return render(symbol.get(), text.toUtf8());
}

}
