#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tessaro {

// The shared window that shows or edits a long text ("详细内容"): a memo over the window, OK and
// Cancel below. Created once at login (TfrmEditText::shared()) and used by any window.
class TfrmEditText : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditText(QWidget *parent = nullptr);

    QPlainTextEdit *TextContentMemo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QString TextContent;
    bool TextContentReadOnly = false;
    bool IsOK = false;

    // Shows the text modally; true (and the edited text in TextContent) when confirmed.
    bool run(const QString &text, bool readOnly);

    static TfrmEditText &shared();

protected:
    void showEvent(QShowEvent *event) override;
};

}
