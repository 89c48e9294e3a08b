#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tessaro {

// A colour as the system data and the settings store it: an integer 0x00BBGGRR (red in the
// low byte), written in decimal ("255" is red, "16777215" white, "13684991" is 0xD0D0FF, a light
// red). Conversion to and from 0xAARRGGBB, the layout of Qt's QRgb, keeps the core free of QtGui:
// the client turns the QRgb value into a QColor.
class BgrColor
{
public:
    constexpr BgrColor() = default;  // black
    constexpr BgrColor(int red, int green, int blue)
        : m_value(quint32(clamp(red)) | quint32(clamp(green)) << 8 | quint32(clamp(blue)) << 16)
    {
    }

    // A stored colour number; nullopt outside 0..0xFFFFFF (negative numbers name system colours
    // of the platform, which callers replace by their default).
    static constexpr std::optional<BgrColor> fromValue(qint64 value)
    {
        if (value < 0 || value > 0xFFFFFF)
            return std::nullopt;
        BgrColor c;
        c.m_value = quint32(value);
        return c;
    }
    // Decimal text as stored, blanks around it allowed; nullopt for anything else, empty included.
    static std::optional<BgrColor> parse(QStringView text);

    // From 0xAARRGGBB; alpha is dropped.
    static constexpr BgrColor fromRgb(quint32 rgb)
    {
        return BgrColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    }
    // 0xFFRRGGBB (opaque), ready for QColor::fromRgb.
    constexpr quint32 toRgb() const
    {
        return 0xFF000000u | quint32(red()) << 16 | quint32(green()) << 8 | quint32(blue());
    }

    constexpr quint32 value() const { return m_value; }
    QString toText() const { return QString::number(m_value); }

    constexpr int red() const { return int(m_value & 0xFF); }
    constexpr int green() const { return int(m_value >> 8 & 0xFF); }
    constexpr int blue() const { return int(m_value >> 16 & 0xFF); }

    // Dark: the mean of the three channels is below 127.
    constexpr bool isDark() const { return red() + green() + blue() < 3 * 127; }
    // White on a dark background, black otherwise.
    constexpr BgrColor contrastingText() const { return isDark() ? BgrColor(255, 255, 255) : BgrColor(); }
    // Every channel moves a third of the way to 255 (c + (255 - c) div 3), `times` times.
    constexpr BgrColor lightened(int times = 1) const
    {
        int r = red(), g = green(), b = blue();
        for (int i = 0; i < times; ++i) {
            r += (255 - r) / 3;
            g += (255 - g) / 3;
            b += (255 - b) / 3;
        }
        return BgrColor(r, g, b);
    }
    // Lightened step by step until it is no longer dark (used for background gradients).
    constexpr BgrColor lightenedUntilLight() const
    {
        BgrColor c = *this;
        while (c.isDark())
            c = c.lightened();
        return c;
    }

    friend constexpr bool operator==(BgrColor a, BgrColor b) { return a.m_value == b.m_value; }

private:
    static constexpr int clamp(int channel) { return channel < 0 ? 0 : channel > 255 ? 255 : channel; }

    quint32 m_value = 0;
};

}
