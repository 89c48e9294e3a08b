#pragma once

#include "client/windows/messages/MessageDialogLayout.h"

#include <QColor>
#include <QDialog>
#include <QPoint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tessaro {

// The program's message dialog: information, question, three-way question and error, with the
// type's icon, the message, an optional scrollable detail and a countdown that confirms by
// itself. Used through the operations of MessageOperations.h.
class TfrmMessageDialog : public QDialog
{
    Q_OBJECT
public:
    enum DialogType { Information = 0, Question = 2, YesNoCancel = 3, Error = 9 };

    struct Request
    {
        int dialogType = Information;
        QString caption;
        QString message;
        int okImageIndex = -1;   // -1: image 16
        QString okCaption;       // empty: "OK"
        int countdownSeconds = 0;
        QString detail;
        QColor messageColour;    // invalid: the window-text colour
    };

    explicit TfrmMessageDialog(QWidget *parent = nullptr);

    // Sets the dialog up for a request (caption, texts, buttons, sizes, icon, countdown state)
    // without showing it.
    void prepare(const Request &request);
    // prepare + modal show; the answer (ReturnResult) after the dialog closed.
    QString run(const Request &request);

    int DialogType = Information;
    QString ReturnResult;
    int SecondsCountdown = 0;

    QPushButton *okButton() const { return btnOK; }
    QPushButton *cancelButton() const { return btnCancel; }
    QPlainTextEdit *titleMemo() const { return txtTitle; }
    QPlainTextEdit *detailMemo() const { return txtDetail; }
    const MessageDialogLayout &currentLayout() const { return m_layout; }
    // One countdown step (what the one-second timer runs).
    void countdownTick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void okClicked();
    void cancelClicked();
    int wrappedLines(const QString &text, const QFont &font, int width) const;

    QWidget *pnlTop;
    QWidget *pnlBottom;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QTimer *Timer1;
    QPlainTextEdit *txtTitle;
    QPlainTextEdit *txtDetail;
    QLabel *imgHint;
    QLabel *imgAsk;
    QLabel *imgError;
    MessageDialogLayout m_layout;
    QPoint m_pointerBefore;
    bool m_pointerMoved = false;
};

}
