#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace tessaro {

// A panel with a vertical two-colour gradient (the background of maps and of the main window).
class TGradientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TGradientPanel(QWidget *parent = nullptr);
    void setColours(const QColor &begin, const QColor &end);
    QColor beginColour() const { return m_begin; }
    QColor endColour() const { return m_end; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_begin{0xE8, 0xF0, 0xFA};
    QColor m_end{0xFF, 0xFF, 0xFF};
};

// A map shape: a white circle (88 x 80 or square) or rounded rectangle, or a badge (a red
// ellipse without outline).
class TMapShape : public QWidget
{
    Q_OBJECT
public:
    explicit TMapShape(QWidget *parent = nullptr);
    void setBadge(bool badge);
    bool isBadge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_badge = false;
};

// The arrow pictures of the maps and module paths (images 81 up, 82 right, 83 down, 84 left,
// 85 left-up, 86 left-down, 87 right-up, 88 right-down, 92 the path arrow); a null picture for
// any other index.
QPixmap MapArrowPicture(int imageIndex, int size);

// A stored background colour made light: while the mean of its channels is below 127, every
// channel c becomes c + (255 - c) div 3. An empty or invalid text gives an invalid colour.
QColor LightMapColour(const QColor &colour);
QColor StoredMapColour(const QString &text);
QString MapColourText(const QColor &colour);

}
