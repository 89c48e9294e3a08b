/*
 * Implements the touch number pad for payment amounts. Three label-and-edit rows (reference,
 * input, difference) sit above a 4 × 4 key grid and the OK and Close buttons, all at fixed
 * geometry. Keys only edit the input text, and every text change recomputes the difference to the
 * reference. OK, or Enter in any edit, accepts only text that valueOf turns into a currency value;
 * it stores that in ReturnValue and sets IsOK. InputNumberPad keeps one pad and builds a new one
 * once the old one is destroyed.
 */
#include "client/payments/TfrmInputNumber.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/TfrmFloatMessage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace tessaro {

const char *const TfrmInputNumber::Keys[4][4] = {
    {"1", "2", "3", "X"},
    {"4", "5", "6", "00"},
    {"7", "8", "9", "50"},
    {"-", "0", ".", "100"},
};

namespace {

// Layout sizes in pixels: key side, gap between keys and rows, and edit height.
constexpr int KeySize = 64;
constexpr int Gap = 8;
constexpr int EditHeight = 24;

// Enter in an edit runs OK; the edit does not see it.
class EnterRunsOk : public QObject
{
public:
    // Parented to the pad, so it is destroyed with it. One instance is installed on all three
    // edits.
    explicit EnterRunsOk(TfrmInputNumber *pad) : QObject(pad), m_pad(pad) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_pad->TryAccept();
                // TryAccept's result is ignored. On invalid input its message shows and the pad
                // stays open.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmInputNumber *m_pad;
};

}

TfrmInputNumber::TfrmInputNumber(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputNumber"));
    auto *enter = new EnterRunsOk(this);
    // y is the running top of the next row; each call of row advances it by one edit height plus a
    // gap.
    int y = 16;
    auto row = [&](const char *caption, const char *labelName, const char *editName, bool readOnly) {
        auto *label = new QLabel(TranslateText(caption), this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(8, y, 64, EditHeight);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        // The width is 4 × 64 + 3 × 8 + 32 − 64 − 8 − 8 = 232. Starting at x 80, the edit ends at
        // x 312, the right edge of the key block.
        edit->setGeometry(8 + 64 + Gap, y, 4 * KeySize + 3 * Gap + 32 - 64 - Gap - 8, EditHeight);
        edit->setReadOnly(readOnly);
        if (readOnly)
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
        // The read-only edits get the Enter filter too, so Enter runs OK wherever the focus is.
        edit->installEventFilter(enter);
        y += EditHeight + Gap;
        return std::make_pair(label, edit);
    };
    std::tie(lblReferenceValueCaption, edtReferenceValue) = row("参考值", "lblReferenceValueCaption", "edtReferenceValue", true);
    std::tie(lblValue, edtValue) = row("输入", "lblValue", "edtValue", false);
    std::tie(lblDiffValueCaption, edtDiffValue) = row("差额", "lblDiffValueCaption", "edtDiffValue", true);
    // Both typing and pad keys change the text, so the difference follows either one.
    connect(edtValue, &QLineEdit::textChanged, this, [this] { updateDifference(); });

    y += Gap;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const QString text = QString::fromLatin1(Keys[r][c]);
            auto *b = new QPushButton(text, this);
            b->setObjectName(QStringLiteral("ButtonKey%1_%2").arg(r).arg(c));
            b->setGeometry(32 + c * (KeySize + Gap), y + r * (KeySize + Gap), KeySize, KeySize);
            QFont f = b->font();
            // The font shrinks with the key text's length: 64 / 2 = 32 points for one character,
            // 64 / 4 = 16 for "100".
            f.setPointSize(KeySize / (int(text.size()) + 1));
            b->setFont(f);
            // NoFocus keeps the focus in the input edit while keys are tapped.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QPushButton::clicked, this, [this, text] { PressKey(text); });
            m_keys[r][c] = b;
        }
    y += 4 * (KeySize + Gap) + Gap;
    btnOK = new QPushButton(TranslateText("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(32, y, 2 * KeySize + Gap, 32);
    connect(btnOK, &QPushButton::clicked, this, [this] { TryAccept(); });
    btnClose = new QPushButton(TranslateText("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(32 + 2 * (KeySize + Gap), y, 2 * KeySize + Gap, 32);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is 32 + 256 + 24 + 32 = 344 pixels wide: the key block with a 32-pixel margin on
    // each side.
    setFixedSize(32 + 4 * KeySize + 3 * Gap + 32, y + 32 + 16);
}

QPushButton *TfrmInputNumber::key(int row, int column) const
{
    // Out-of-range positions give nullptr instead of reading outside m_keys.
    return row >= 0 && row < 4 && column >= 0 && column < 4 ? m_keys[row][column] : nullptr;
}

std::optional<Currency> TfrmInputNumber::valueOf(const QString &text)
{
    QString t = text.trimmed();
    // "100." is 100, as a typed amount not yet given its decimals.
    if (t.endsWith(u'.'))
        t.chop(1);
    // An empty input or a lone "-" is no value; "-." is chopped to "-" and refused as well.
    // Anything else is left to Currency::parse, which can also refuse it.
    if (t.isEmpty() || t == QLatin1String("-"))
        return std::nullopt;
    return Currency::parse(t);
}

void TfrmInputNumber::PrepareShow()
{
    // IsOK is reset so that an earlier OK on this shared pad does not carry over.
    IsOK = false;
    setWindowTitle(TranslateText("输入") + QStringLiteral("【") + FieldCaption + QStringLiteral("】"));
    lblValue->setText(FieldCaption);
    for (QWidget *w : {static_cast<QWidget *>(edtReferenceValue), static_cast<QWidget *>(lblReferenceValueCaption),
                       static_cast<QWidget *>(edtDiffValue), static_cast<QWidget *>(lblDiffValueCaption)})
        w->setVisible(ShowReferenceValue);
    edtReferenceValue->setText(ReferenceValue.toString());
    // With a reference shown, the input starts at the reference, so the difference starts at 0.
    // Without one, the input starts empty.
    edtValue->setText(ShowReferenceValue ? ReferenceValue.toString() : QString());
    updateDifference();
    edtValue->setFocus();
}

bool TfrmInputNumber::Execute()
{
    PrepareShow();
    // Only TryAccept sets IsOK, so Close, Escape or closing the window leave it false.
    exec();
    return IsOK;
}

// Keys never validate. X clears; "-" is prepended only if absent; "." is appended only if absent;
// any other key text is appended. Example: "12" then "00" gives "1200", and "5" then "-" gives
// "-5".
void TfrmInputNumber::PressKey(const QString &key)
{
    QString text = edtValue->text();
    if (key == QLatin1String("X"))
        text.clear();
    else if (key == QLatin1String("-")) {
        if (!text.contains(u'-'))
            text.prepend(u'-');
    } else if (key == QLatin1String(".")) {
        if (!text.contains(u'.'))
            text.append(u'.');
    } else
        text.append(key);
    edtValue->setText(text);
}

void TfrmInputNumber::updateDifference()
{
    // Unreadable input counts as 0, so an empty field shows the reference itself as the
    // difference. Reference 700 with input "2" shows 698.
    const Currency input = valueOf(edtValue->text()).value_or(Currency());
    edtDiffValue->setText(ReferenceValue.checkedSub(input).value_or(Currency()).toString());
}

bool TfrmInputNumber::TryAccept()
{
    const auto v = valueOf(edtValue->text());
    if (!v) {
        ShowFloatMessage(TranslateText("该数据是无效的。"));
        return false;
    }
    ReturnValue = *v;
    IsOK = true;
    accept();
    return true;
}

TfrmInputNumber *InputNumberPad()
{
    // QPointer becomes null when the pad is destroyed, for example together with its parent. A new
    // pad is then built under whatever window is active at that moment.
    static QPointer<TfrmInputNumber> pad;
    if (!pad)
        pad = new TfrmInputNumber(QApplication::activeWindow());
    return pad;
}

}
