#pragma once

#include "core/data/Currency.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

// The number pad of payment amounts: a reference value (the amount still to pay) with the live
// difference to the input, a 4 × 4 block of touch keys and OK. One instance serves the program
// (InputNumberPad()).
class TfrmInputNumber : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputNumber(QWidget *parent = nullptr);

    // Set before Execute().
    Currency ReferenceValue;
    bool ShowReferenceValue = false;
    QString FieldCaption;

    // Set by OK.
    bool IsOK = false;
    Currency ReturnValue;

    // Prepares the pad as its show does (caption, reference, input, focus) and runs it modally;
    // true when closed with OK.
    bool Execute();
    // The show step alone (tests and Execute).
    void PrepareShow();

    // A key of the pad by its text ("1" … "9", "0", "00", "50", "100", "X", "-", ".").
    void PressKey(const QString &key);
    // OK: the input must be a currency value, else the floating message "该数据是无效的。"
    // and the pad stays open. True when accepted.
    bool TryAccept();

    QLineEdit *edtValue = nullptr;
    QLineEdit *edtReferenceValue = nullptr;
    QLineEdit *edtDiffValue = nullptr;
    QLabel *lblValue = nullptr;
    QLabel *lblReferenceValueCaption = nullptr;
    QLabel *lblDiffValueCaption = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
    // The key at row r, column c (0-based), named "ButtonKey<r>_<c>".
    QPushButton *key(int row, int column) const;

    // The key texts by row.
    static const char *const Keys[4][4];
    // The input as a currency value; nullopt when it is none.
    static std::optional<Currency> valueOf(const QString &text);

private:
    void updateDifference();
    QPushButton *m_keys[4][4] = {};
};

// The program's one number pad.
TfrmInputNumber *InputNumberPad();

}
