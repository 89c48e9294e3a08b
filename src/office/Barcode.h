#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro::office {

// Code 39 and QR symbols drawn by libzint, returned as PNG bytes in memory (no file is written).

// The characters a Code 39 symbol carries for `text`: upper-cased, with characters the symbology
// cannot carry dropped (spaces too, so "a b" gives "AB").
QString code39Text(const QString &text);

struct BarcodeImage
{
    QByteArray png;  // empty on failure
    QString error;
    int width = 0, height = 0;
};

// A Code 39 symbol without human-readable text: narrow bars 2 px, height 100 px, margin 8 px.
BarcodeImage code39Png(const QString &text);
// A QR code (UTF-8, error correction M) with a quiet zone of four modules; `modulePixels` per module.
BarcodeImage qrPng(const QString &text, int modulePixels = 4);

}
