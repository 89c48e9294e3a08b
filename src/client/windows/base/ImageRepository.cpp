/*
 * Draws the program's shared icon list in code, at 32 x 32 pixels, and caches each picture per
 * index on first request. A fixed table gives some indexes a glyph, a colour and a hot flag; every
 * other index falls back to a numbered tile. draw paints the glyph from that table onto a
 * transparent 32-pixel picture. image32 and image16 keep the results in two hashes of the single
 * instance, and the 16-pixel picture is always scaled from the 32-pixel one. icon combines both
 * sizes.
 */
#include "client/windows/base/ImageRepository.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaro {

namespace {

// One row of the named-index table; colour is an ARGB value.
struct NamedImage
{
    int index;
    TfrmBaseImage::Glyph glyph;
    QRgb colour;
    bool hot;       // the highlighted variant of the index before it
    bool disabled;  // grey variant
};

// The indexes the windows name, with their glyphs. Hot images are index + 1.
constexpr NamedImage NamedImages[] = {
    {0, TfrmBaseImage::Document, 0xff4a7ab8, false, false},
    {1, TfrmBaseImage::Add, 0xff2e8b57, false, false},
    {2, TfrmBaseImage::Edit, 0xff2f6fb0, false, false},
    {3, TfrmBaseImage::Delete, 0xffc0392b, false, false},
    {4, TfrmBaseImage::Search, 0xff2f6fb0, false, false},
    {5, TfrmBaseImage::Print, 0xff555555, false, false},
    {6, TfrmBaseImage::Export, 0xff2e8b57, false, false},
    {7, TfrmBaseImage::Import, 0xff8e44ad, false, false},
    {8, TfrmBaseImage::Audit, 0xffd35400, false, false},
    {9, TfrmBaseImage::Refresh, 0xff16a085, false, false},
    {10, TfrmBaseImage::Close, 0xff7f8c8d, false, false},
    {12, TfrmBaseImage::Save, 0xff2f6fb0, false, false},
    {13, TfrmBaseImage::Save, 0xff4f9fe0, true, false},
    {16, TfrmBaseImage::Check, 0xff2e8b57, false, false},
    {17, TfrmBaseImage::Check, 0xff3cb371, true, false},
    {20, TfrmBaseImage::Refresh, 0xffd35400, false, false},
    {24, TfrmBaseImage::ArrowUp, 0xff2f6fb0, false, false},
    {25, TfrmBaseImage::ArrowDown, 0xff2f6fb0, false, false},
    {32, TfrmBaseImage::Chart, 0xff8e44ad, false, false},
    {40, TfrmBaseImage::Gear, 0xff555555, false, false},
    {48, TfrmBaseImage::Cross, 0xffc0392b, false, false},
    {49, TfrmBaseImage::Cross, 0xffe74c3c, true, false},
    {50, TfrmBaseImage::Cross, 0xff9e9e9e, false, true},
    {64, TfrmBaseImage::Person, 0xff2f6fb0, false, false},
    {72, TfrmBaseImage::Folder, 0xffd4a017, false, false},
    {96, TfrmBaseImage::Map, 0xff16a085, false, false},
    {152, TfrmBaseImage::Question, 0xff2f6fb0, false, false},
    {156, TfrmBaseImage::Calendar, 0xffc0392b, false, false},
    {224, TfrmBaseImage::Info, 0xff2f6fb0, false, false},
    {312, TfrmBaseImage::Design, 0xff8e44ad, false, false},
};

// Linear search of the static table, first match wins. The returned pointer points into the table
// itself, which lives for the whole program. Null means the index gets a tile.
const NamedImage *namedImage(int index)
{
    for (const NamedImage &n : NamedImages) {
        if (n.index == index)
            return &n;
    }
    return nullptr;
}

// Every shape is drawn in the coordinates of a 32 x 32 picture. light is the base colour lightened
// to 175 %, used as a fill next to the full colour. index is used only by the tile.
void drawGlyph(QPainter &p, TfrmBaseImage::Glyph glyph, const QColor &c, int index)
{
    const QColor light = c.lighter(175);
    switch (glyph) {
    case TfrmBaseImage::Check:
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
        break;
    case TfrmBaseImage::Cross:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case TfrmBaseImage::Info:
    case TfrmBaseImage::Question: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter,
                   glyph == TfrmBaseImage::Info ? QStringLiteral("i") : QStringLiteral("?"));
        break;
    }
    case TfrmBaseImage::Save:
        // A floppy disk: a coloured body, a white label strip at the top and a light shutter at
        // the bottom.
        p.setPen(QPen(c.darker(130), 2));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 5, 14, 8));
        p.setBrush(light);
        p.drawRect(QRectF(9, 17, 14, 10));
        break;
    case TfrmBaseImage::Add:
        p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
    case TfrmBaseImage::Delete:
        p.setPen(QPen(c, 2));
        p.setBrush(light);
        p.drawRect(QRectF(9, 10, 14, 17));
        p.drawLine(QPointF(6, 9), QPointF(26, 9));
        p.drawLine(QPointF(13, 6), QPointF(19, 6));
        p.drawLine(QPointF(13, 13), QPointF(13, 24));
        p.drawLine(QPointF(19, 13), QPointF(19, 24));
        break;
    case TfrmBaseImage::Edit:
    case TfrmBaseImage::Design: {
        p.setPen(QPen(c.darker(140), 1.5));
        p.setBrush(glyph == TfrmBaseImage::Edit ? QColor(0xf1c40f) : light);
        QPolygonF pencil({QPointF(7, 25), QPointF(9, 19), QPointF(22, 6), QPointF(26, 10), QPointF(13, 23)});
        p.drawPolygon(pencil);
        if (glyph == TfrmBaseImage::Design) {
            p.setPen(QPen(c, 2));
            p.drawLine(QPointF(4, 28), QPointF(28, 28));
            // Five ruler ticks under the pencil, at x = 6, 11, 16, 21 and 26.
            for (int x = 6; x <= 26; x += 5)
                p.drawLine(QPointF(x, 28), QPointF(x, 25));
        }
        break;
    }
    case TfrmBaseImage::Print:
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(light);
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 9));
        break;
    case TfrmBaseImage::Folder:
        p.setPen(QPen(c.darker(140), 1.5));
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(15, 11), QPointF(29, 11),
                                 QPointF(29, 26), QPointF(3, 26)}));
        p.setBrush(c.lighter(130));
        p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(7, 15), QPointF(31, 15), QPointF(29, 26)}));
        break;
    case TfrmBaseImage::Search:
        p.setPen(QPen(c, 3));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 5, 15, 15));
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
        break;
    case TfrmBaseImage::Refresh: {
        // Qt arc angles are in sixteenths of a degree. The arc starts at 30° and runs through
        // 280°, leaving a 80° gap near the top right where the arrowhead is drawn.
        p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygonF({QPointF(20, 4), QPointF(28, 10), QPointF(19, 13)}));
        break;
    }
    case TfrmBaseImage::Calendar:
        p.setPen(QPen(c.darker(130), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 24, 22));
        p.setBrush(c);
        p.drawRect(QRectF(4, 6, 24, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x555555));
        // A grid of 3 rows by 4 small day cells under the coloured header band.
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 4; ++k)
                p.drawRect(QRectF(7 + k * 5.5, 15 + r * 4.2, 3, 2.6));
        }
        break;
    case TfrmBaseImage::Document:
        p.setPen(QPen(c.darker(130), 1.5));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(7, 29)}));
        p.setPen(QPen(c, 2));
        // Four text lines, at y = 12, 16, 20 and 24.
        for (int y = 12; y <= 24; y += 4)
            p.drawLine(QPointF(10, y), QPointF(23, y));
        break;
    case TfrmBaseImage::Close:
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case TfrmBaseImage::ArrowUp:
    case TfrmBaseImage::ArrowDown: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF arrow({QPointF(16, 4), QPointF(28, 17), QPointF(20, 17), QPointF(20, 28), QPointF(12, 28),
                         QPointF(12, 17), QPointF(4, 17)});
        if (glyph == TfrmBaseImage::ArrowDown) {
            // The transform maps (x, y) to (x, 32 − y), so the tip at (16, 4) of the up arrow
            // lands at (16, 28).
            QTransform t;
            t.translate(0, 32);
            t.scale(1, -1);
            arrow = t.map(arrow);
        }
        p.drawPolygon(arrow);
        break;
    }
    case TfrmBaseImage::Chart:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(5, 16, 6, 12));
        p.setBrush(c.lighter(140));
        p.drawRect(QRectF(13, 8, 6, 20));
        p.setBrush(c.darker(130));
        p.drawRect(QRectF(21, 12, 6, 16));
        break;
    case TfrmBaseImage::Gear: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Eight teeth, one every 45°. Each is drawn rotated about the centre (16, 16) and reaches
        // from 8 to 14 pixels above that centre, so it sticks out past the 10-pixel-radius body.
        for (int k = 0; k < 8; ++k) {
            p.save();
            p.translate(16, 16);
            p.rotate(k * 45);
            p.drawRect(QRectF(-2.5, -14, 5, 6));
            p.restore();
        }
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        break;
    }
    case TfrmBaseImage::Map:
        p.setPen(QPen(c.darker(130), 1.5));
        p.setBrush(light);
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(11, 4), QPointF(21, 8), QPointF(29, 5), QPointF(29, 26),
                                 QPointF(21, 29), QPointF(11, 25), QPointF(3, 28)}));
        p.drawLine(QPointF(11, 4), QPointF(11, 25));
        p.drawLine(QPointF(21, 8), QPointF(21, 29));
        break;
    case TfrmBaseImage::Export:
    case TfrmBaseImage::Import: {
        p.setPen(QPen(c.darker(130), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 16, 22));
        p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (glyph == TfrmBaseImage::Export) {
            p.drawLine(QPointF(12, 17), QPointF(28, 17));
            p.drawPolyline(QPolygonF({QPointF(23, 12), QPointF(28, 17), QPointF(23, 22)}));
        } else {
            p.drawLine(QPointF(28, 17), QPointF(12, 17));
            p.drawPolyline(QPolygonF({QPointF(17, 12), QPointF(12, 17), QPointF(17, 22)}));
        }
        break;
    }
    case TfrmBaseImage::Audit:
        p.setPen(QPen(c, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(14, 21), QPointF(22, 11)}));
        break;
    case TfrmBaseImage::Person:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(10, 3, 12, 12));
        // The upper half of an ellipse whose rectangle runs to y = 42. The picture cuts it off at
        // 32, which leaves the shoulders.
        p.drawChord(QRectF(4, 16, 24, 26), 0, 180 * 16);
        break;
    case TfrmBaseImage::Tile: {
        // The hue changes by 47° per index and wraps at 360. For example, index 11 gives (11 × 47)
        // mod 360 = 157. The colour passed in is ignored.
        const QColor tile = QColor::fromHsv((index * 47) % 360, 120, 200);
        p.setPen(QPen(tile.darker(130), 1));
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        QFont f = p.font();
        // Three-digit indexes use an 11-pixel font so that they fit the 28-pixel tile.
        f.setPixelSize(index >= 100 ? 11 : 14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QString::number(index));
        break;
    }
    }
}

}

// A function-local static, so the one repository and its caches are created on the first call.
TfrmBaseImage &TfrmBaseImage::instance()
{
    static TfrmBaseImage repository;
    return repository;
}

// Does not check the range: any index missing from the table, including one outside the list,
// gives Tile.
TfrmBaseImage::Glyph TfrmBaseImage::glyphOf(int index)
{
    const NamedImage *named = namedImage(index);
    return named ? named->glyph : Tile;
}

QPixmap TfrmBaseImage::draw(int index) const
{
    // The picture starts transparent, so only the glyph (and the glow of a hot entry) is visible
    // around it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const NamedImage *named = namedImage(index);
    if (named) {
        QColor c = QColor::fromRgba(named->colour);
        // The glow is painted first so that the glyph lies on top of it.
        if (named->hot) {
            // highlighted variant: a soft glow behind the glyph
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 230, 120, 110));
            p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
        }
        drawGlyph(p, named->glyph, c, index);
    } else {
        // The tile takes its colour from the index, so an invalid colour is passed.
        drawGlyph(p, Tile, QColor(), index);
    }
    return pixmap;
}

QPixmap TfrmBaseImage::image32(int index)
{
    // An invalid index returns a null picture and is not cached.
    if (!isValidIndex(index))
        return QPixmap();
    auto it = m_images32.find(index);
    if (it == m_images32.end())
        it = m_images32.insert(index, draw(index));
    return *it;
}

QPixmap TfrmBaseImage::image16(int index)
{
    if (!isValidIndex(index))
        return QPixmap();
    auto it = m_images16.find(index);
    // Making the small picture also draws and caches the 32-pixel one through image32.
    if (it == m_images16.end()) {
        QPixmap small(16, 16);
        small.fill(Qt::transparent);
        QPainter p(&small);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, 16, 16), image32(index));
        // The painter is ended before the picture is stored, so the stored copy holds the finished
        // drawing.
        p.end();
        it = m_images16.insert(index, small);
    }
    return *it;
}

QIcon TfrmBaseImage::icon(int index)
{
    if (!isValidIndex(index))
        return QIcon();
    // Holding both sizes lets the icon hand a requested size the picture drawn for it instead of
    // one scaled on the fly.
    QIcon icon;
    icon.addPixmap(image32(index));
    icon.addPixmap(image16(index));
    return icon;
}

}
