/*
 * Builds a modal calculator whose result is the product of one of three rows of number boxes, with
 * only the chosen row enabled. The radio buttons, the option index and the box rows stay in step
 * through setOptionIndex, which checks the radio, enables that row, focuses its first box and
 * recomputes. Each edit recomputes the product into the label, and pressing Enter in a box or
 * clicking OK goes through confirm. The chosen option is read from the user parameter file at
 * construction and written back only on confirm, so a cancelled dialog leaves the stored choice
 * unchanged.
 */
#include "client/documents/TfrmCalculateQuantityAssistant.h"

#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/documents/entry/DetailArithmetic.h"
#include "client/windows/base/TranslateText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Key under the module's section of the user parameter file that holds the option number as text,
// for example "2".
const char *const OptionKey = "CalculateQuantityOptionIndex";

}

TfrmCalculateQuantityAssistant::TfrmCalculateQuantityAssistant(const QString &moduleCode, QWidget *parent)
    : QDialog(parent), m_moduleCode(moduleCode)
{
    setObjectName(QStringLiteral("frmCalculateQuantityAssistant"));
    setWindowTitle(TranslateText("计算数量"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const char *const captions[] = {"箱子数量 * 箱子内装数", "长度 * 宽度", "长度 * 宽度 * 高度"};
    // Number of boxes per option, in the same order as the captions: the first two options get two
    // boxes and the third gets three.
    const int counts[] = {2, 2, 3};
    for (int n = 1; n <= 3; ++n) {
        auto *radio = new QRadioButton(TranslateText(captions[n - 1]), this);
        radio->setObjectName(QStringLiteral("RadioButton_%1").arg(n));
        grid->addWidget(radio, n - 1, 0);
        options << radio;
        QList<QLineEdit *> row;
        for (int i = 1; i <= counts[n - 1]; ++i) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("Edit_%1_%2").arg(n).arg(i));
            edit->setFixedWidth(80);
            grid->addWidget(edit, n - 1, i);
            // Every box recomputes on any edit, but recompute reads only the boxes of the current
            // option, so typing in a disabled row's box has no effect on the result.
            connect(edit, &QLineEdit::textChanged, this, [this] { recompute(); });
            connect(edit, &QLineEdit::returnPressed, this, [this] { confirm(); });
            row << edit;
        }
        boxes << row;
        // Unchecking a radio also emits toggled with false, so only the newly checked one switches
        // the option.
        connect(radio, &QRadioButton::toggled, this, [this, n](bool on) {
            if (on)
                setOptionIndex(n);
        });
    }
    layout->addLayout(grid);
    ResultLabel = new QLabel(TranslateText("结果 = ") + QStringLiteral(" 0 "), this);
    ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
    layout->addWidget(ResultLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(TranslateText("确定"), this);
    auto *cancel = new QPushButton(TranslateText("取消") + QStringLiteral(" (Esc)"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    bool ok = false;
    const int remembered = ReadIniText(LocalFolders::instance().userParametersIni(), m_moduleCode, QString::fromLatin1(OptionKey)).toInt(&ok);
    // A stored value that is missing, not a number or outside 1 to 3 falls back to
    // DefaultOptionIndex; for example a stored "3" selects the third option and "7" selects the
    // default.
    setOptionIndex(ok && remembered >= 1 && remembered <= 3 ? remembered : DefaultOptionIndex);
}

void TfrmCalculateQuantityAssistant::setOptionIndex(int option)
{
    // Out-of-range options are ignored, so the index stays within 1 to 3 and boxes[option - 1] is
    // always valid below.
    if (option < 1 || option > 3)
        return;
    m_option = option;
    // setChecked emits toggled, which calls this method again; the isChecked test stops that
    // nested call from setting the radio a second time, so the recursion ends after one level.
    if (!options[option - 1]->isChecked())
        options[option - 1]->setChecked(true);
    for (int n = 0; n < boxes.size(); ++n)
        for (QLineEdit *e : boxes[n])
            e->setEnabled(n == option - 1);
    boxes[option - 1].first()->setFocus();
    recompute();
}

void TfrmCalculateQuantityAssistant::recompute()
{
    QStringList texts;
    for (const QLineEdit *e : boxes.value(m_option - 1))
        texts << e->text();
    // The product is stored in m_result, which ResultQuantity returns after the dialog closes.
    m_result = entry::calculatorProduct(texts);
    ResultLabel->setText(TranslateText("结果 = ") + u' ' + m_result.toString() + u' ');
}

void TfrmCalculateQuantityAssistant::confirm()
{
    // The option is saved before accept, so reopening the dialog in the same module starts on the
    // last confirmed option.
    WriteIniText(LocalFolders::instance().userParametersIni(), m_moduleCode, QString::fromLatin1(OptionKey), QString::number(m_option));
    IsOK = true;
    accept();
}

}
