#pragma once

#include <QByteArray>
#include <QLabel>

namespace tessaro {

// A picture input: shows the picture held in a blob field scaled into its size; a click asks
// for a picture file (clicked signal).
class TPictureBox : public QLabel
{
    Q_OBJECT
public:
    explicit TPictureBox(QWidget *parent = nullptr);

    // Shows the picture of the bytes (JPEG, PNG ...); nothing for empty or unreadable bytes.
    void setPictureBytes(const QByteArray &bytes);
    bool hasPicture() const { return m_hasPicture; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_hasPicture = false;
};

}
