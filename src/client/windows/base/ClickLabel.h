#pragma once

#include <QLabel>

namespace tessaro {

// A label with a click handler (link captions, map items). The shared key handler clicks it when
// its caption or hint ends with the pressed hot key.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // Runs the click handler as a mouse click does.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

}
