#pragma once

#include "core/data/Currency.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

// The quantity calculator: three options, "箱子数量 * 箱子内装数", "长度 * 宽度" and
// "长度 * 宽度 * 高度", each a radio button "RadioButton_<n>" with its boxes "Edit_<n>_<i>". The
// result is the product of the chosen option's boxes (empty or invalid boxes count as 0); only
// that option's boxes are enabled. The option last confirmed is remembered per module in the user
// parameter file ("CalculateQuantityOptionIndex", default 1).
class TfrmCalculateQuantityAssistant : public QDialog
{
    Q_OBJECT
public:
    // `moduleCode`: the section of the user parameter file the option is kept in.
    explicit TfrmCalculateQuantityAssistant(const QString &moduleCode, QWidget *parent = nullptr);

    // Chooses an option (1 … 3) and focuses its first box.
    void setOptionIndex(int option);
    int OptionIndex() const { return m_option; }
    Currency ResultQuantity() const { return m_result; }
    // OK: remembers the option and closes with the result.
    void confirm();

    QLabel *ResultLabel = nullptr;
    QPushButton *btnOK = nullptr;
    QList<QRadioButton *> options;
    QList<QList<QLineEdit *>> boxes;
    int DefaultOptionIndex = 1;
    bool IsOK = false;

private:
    void recompute();

    QString m_moduleCode;
    int m_option = 1;
    Currency m_result;
};

}
