#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tessaro {

// Shows a text as a QR code (UTF-8, quiet zone of four modules, black on white): the text on the
// left with "复制到剪贴板", "保存 (F5)" (the picture as .jpg through a save dialog named after the
// title) and "关闭 (Esc)"; the code fills the rest.
class TfrmQrCode : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQrCode(QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &text);
    QString QrCodeContent;
    // The code as drawn (empty when the text could not be encoded).
    const QImage &image() const { return m_image; }
    // Saves the picture; "" on success, else the reason.
    QString saveTo(const QString &path) const;

    QPlainTextEdit *MemoQrCode = nullptr;
    QLabel *ImageQrCode = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    QImage m_image;
};

// Shows the QR window modally.
void ShowQrCode(const QString &title, const QString &text, QWidget *parent = nullptr);

}
