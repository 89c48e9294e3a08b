/*
 * Paints the widgets of the navigation maps and converts their colours. TGradientPanel fills
 * itself top to bottom from its begin to its end colour; TMapShape draws a red badge or a white
 * outlined shape chosen by its size; MapArrowPicture renders one arrow polygon rotated by a table
 * angle. The colour helpers go through BgrColor for parsing, lightening and text.
 */
#include "client/maps/MapControls.h"

#include "core/util/BgrColor.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

namespace tessaro {

TGradientPanel::TGradientPanel(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills the whole rectangle itself.
    setAutoFillBackground(false);
}

void TGradientPanel::setColours(const QColor &begin, const QColor &end)
{
    // An invalid colour leaves that end as it was, so setColours(QColor(), c) changes only the end
    // colour.
    if (begin.isValid())
        m_begin = begin;
    if (end.isValid())
        m_end = end;
    update();
}

void TGradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // From y 0 to the height: vertical, begin colour at the top, end colour at the bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_begin);
    gradient.setColorAt(1, m_end);
    painter.fillRect(rect(), gradient);
}

TMapShape::TMapShape(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to the widgets beneath the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMapShape::setBadge(bool badge)
{
    m_badge = badge;
    update();
}

void TMapShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased one-pixel outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE0, 0x20, 0x20));
        painter.drawEllipse(r);
        return;
    }
    painter.setPen(QPen(QColor(0xC8, 0xD4, 0xE4), 1));
    painter.setBrush(Qt::white);
    // 88 x 80 is a one-cell map item and square sizes such as a 24 x 24 badge give a circle; e.g.
    // 192 x 80 gives a rounded rectangle with 12-pixel corners.
    if ((width() == 88 && height() == 80) || width() == height())
        painter.drawEllipse(r);
    else
        painter.drawRoundedRect(r, 12, 12);
}

QPixmap MapArrowPicture(int imageIndex, int size)
{
    // Direction of each arrow picture in degrees, 0 pointing right, clockwise.
    static const QHash<int, int> angles{{81, 270}, {82, 0}, {83, 90}, {84, 180}, {85, 225},
                                        {86, 135}, {87, 315}, {88, 45}, {92, 0}};
    const auto it = angles.constFind(imageIndex);
    // An unknown index or a size of zero or less gives a null picture.
    if (it == angles.constEnd() || size <= 0)
        return QPixmap();
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The polygon is drawn pointing right around the origin; moving the origin to the centre first
    // makes the rotation turn it in place, e.g. index 83 at 90 degrees points down.
    painter.translate(size / 2.0, size / 2.0);
    painter.rotate(it.value());
    // The polygon is laid out on a 32-pixel grid; size 16 gives s = 0.5 and a tip 6.5 pixels right
    // of the centre.
    const double s = size / 32.0;
    QPolygonF arrow;
    arrow << QPointF(-11 * s, -3 * s) << QPointF(3 * s, -3 * s) << QPointF(3 * s, -9 * s) << QPointF(13 * s, 0)
          << QPointF(3 * s, 9 * s) << QPointF(3 * s, 3 * s) << QPointF(-11 * s, 3 * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(imageIndex == 92 ? QColor(0x5A, 0x7A, 0xA8) : QColor(0x3C, 0x8D, 0xD8));
    painter.drawPolygon(arrow);
    return picture;
}

QColor LightMapColour(const QColor &colour)
{
    // An invalid colour is returned unchanged.
    if (!colour.isValid())
        return colour;
    const BgrColor light = BgrColor(colour.red(), colour.green(), colour.blue()).lightenedUntilLight();
    return QColor(light.red(), light.green(), light.blue());
}

QColor StoredMapColour(const QString &text)
{
    const std::optional<BgrColor> stored = BgrColor::parse(text);
    // Text that does not parse gives an invalid colour, which callers read as no stored colour.
    if (!stored)
        return QColor();
    return LightMapColour(QColor(stored->red(), stored->green(), stored->blue()));
}

QString MapColourText(const QColor &colour)
{
    // Writes the channels as they are; StoredMapColour lightens on reading back.
    return BgrColor(colour.red(), colour.green(), colour.blue()).toText();
}

}
