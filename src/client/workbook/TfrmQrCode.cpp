/*
 * Shows a text as a QR code picture beside the text itself, with buttons to copy the text, save
 * the picture and close. The constructor builds the widgets and wires the buttons. setContent
 * stores the text and calls redraw, which renders the code at one pixel per module and then
 * enlarges it by a whole factor that fits the picture label. resizeEvent calls redraw again, so
 * the code keeps fitting the label. Saving writes m_image as a JPEG through saveTo, and ShowQrCode
 * runs the dialog modally.
 */
#include "client/workbook/TfrmQrCode.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/workbook/WorkbookFiles.h"
#include "office/Barcode.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tessaro {

TfrmQrCode::TfrmQrCode(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQrCode"));
    resize(752, 512);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *caption = new QLabel(QStringLiteral("【") + TranslateText("二维码") + QStringLiteral("】") + TranslateText("内容"), this);
    btnCopy = new QPushButton(TranslateText("复制到剪贴板"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    MemoQrCode = new QPlainTextEdit(this);
    MemoQrCode->setObjectName(QStringLiteral("MemoQrCode"));
    // The memo is only for display; encoding and copying use QrCodeContent, so the memo cannot
    // drift from what the picture holds.
    MemoQrCode->setReadOnly(true);
    btnSave = new QPushButton(TranslateText("保存") + QStringLiteral(" (F5)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(TranslateText("关闭") + QStringLiteral(" (Esc)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    left->addWidget(caption);
    left->addWidget(btnCopy);
    left->addWidget(MemoQrCode, 1);
    left->addWidget(btnSave);
    left->addWidget(btnClose);
    layout->addLayout(left, 1);
    ImageQrCode = new QLabel(this);
    ImageQrCode->setObjectName(QStringLiteral("ImageQrCode"));
    ImageQrCode->setAlignment(Qt::AlignCenter);
    ImageQrCode->setMinimumSize(200, 200);
    layout->addWidget(ImageQrCode, 2);
    // Copies the stored content, not the memo's text, so the clipboard always gets exactly what
    // was encoded.
    connect(btnCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(QrCodeContent); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // The proposed file name is the window title with the characters file names may not hold
        // removed: a title "A/B" proposes "AB.jpg".
        QString path = QFileDialog::getSaveFileName(this, TranslateText("保存"), workbook::SafeFileTitle(windowTitle()) + QStringLiteral(".jpg"),
                                                    QStringLiteral("JPEG (*.jpg)"));
        // An empty path means the user cancelled, so nothing is written and no error is shown.
        if (path.isEmpty())
            return;
        // The check ignores case, so "x.JPG" is kept as it is, while "x.png" becomes "x.png.jpg".
        if (!path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            path += QStringLiteral(".jpg");
        // saveTo returns an empty string on success; any other string is the reason, shown to the
        // user.
        if (const QString error = saveTo(path); !error.isEmpty())
            ShowErrorMessage(error);
    });
    // F5 clicks the save button, so the key and the mouse share one save path.
    auto *save = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(save, &QShortcut::activated, btnSave, &QPushButton::click);
}

void TfrmQrCode::setContent(const QString &title, const QString &text)
{
    setWindowTitle(title);
    QrCodeContent = text;
    MemoQrCode->setPlainText(text);
    // Redrawing here sizes the code from the picture label's current size; a later resize redraws
    // it again.
    redraw();
}

void TfrmQrCode::redraw()
{
    // The old image is cleared first, so an empty or unencodable text leaves m_image null and
    // saveTo answers that there is no data.
    m_image = QImage();
    if (QrCodeContent.isEmpty()) {
        ImageQrCode->clear();
        return;
    }
    // Modules of (picture height / module count, at least 1) pixels: draw one pixel per module
    // first, then scale by a whole factor.
    const office::BarcodeImage one = office::qrPng(QrCodeContent, 1);
    QImage modules;
    // An empty PNG or one that cannot be parsed means encoding failed; the label then shows the
    // encoder's error text instead of a picture.
    if (one.png.isEmpty() || !modules.loadFromData(one.png, "PNG")) {
        ImageQrCode->setText(one.error);
        return;
    }
    // The whole scale factor comes from the label's shorter side divided by the module count. For
    // example, a 300×250 label and a 29-module code give 250/29 = 8, so the picture is 232 px
    // square. When the label is smaller than the module count, the factor stays 1. The inner max
    // also guards against dividing by zero.
    const int side = std::max(1, std::min(ImageQrCode->width(), ImageQrCode->height()) / std::max(1, modules.height()));
    // FastTransformation copies each pixel as a block without blending, so with a whole factor
    // every module stays a sharp square.
    m_image = modules.convertToFormat(QImage::Format_RGB32).scaled(modules.width() * side, modules.height() * side,
                                                                    Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ImageQrCode->setPixmap(QPixmap::fromImage(m_image));
}

QString TfrmQrCode::saveTo(const QString &path) const
{
    if (m_image.isNull())
        return TranslateText("没有数据。");
    // Saves as JPEG at quality 95; on failure, the reason includes the path.
    return m_image.save(path, "JPG", 95) ? QString() : TranslateText("保存失败。") + QStringLiteral(" ") + path;
}

void TfrmQrCode::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first; redraw then uses the label's new size.
    QDialog::resizeEvent(event);
    redraw();
}

void ShowQrCode(const QString &title, const QString &text, QWidget *parent)
{
    // The dialog lives on the stack, so it is destroyed as soon as exec returns.
    TfrmQrCode dialog(parent);
    dialog.setContent(title, text);
    dialog.exec();
}

}
