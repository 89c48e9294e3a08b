/*
 * Shared modal window for showing or editing a long text. run stores the text and the read-only
 * choice and resets IsOK before exec; showEvent then moves them into the memo, which is why run's
 * values reach the window. OK copies the memo back into TextContent and sets IsOK, while Cancel
 * only rejects.
 */
#include "client/login/TfrmEditText.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

TfrmEditText::TfrmEditText(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditText"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(TranslateText("详细内容"));
    auto *layout = new QVBoxLayout(this);
    TextContentMemo = new QPlainTextEdit(this);
    QFont font = TextContentMemo->font();
    font.setPointSize(12);
    TextContentMemo->setFont(font);
    layout->addWidget(TextContentMemo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(TranslateText("取消"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The edited text is copied only on OK; Cancel leaves TextContent as it was given.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        TextContent = TextContentMemo->toPlainText();
        IsOK = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 480);
    InitDialogForm(this);
}

void TfrmEditText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TextContentMemo->setPlainText(TextContent);
    TextContentMemo->setReadOnly(TextContentReadOnly);
    // In read-only use only Cancel is offered, so IsOK stays false.
    btnOK->setVisible(!TextContentReadOnly);
}

bool TfrmEditText::run(const QString &text, bool readOnly)
{
    TextContent = text;
    TextContentReadOnly = readOnly;
    IsOK = false;
    exec();
    return IsOK;
}

TfrmEditText &TfrmEditText::shared()
{
    // Built on the first call with no parent; each later call returns that same window.
    static TfrmEditText *window = new TfrmEditText;
    return *window;
}

}
