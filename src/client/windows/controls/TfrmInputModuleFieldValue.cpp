/*
 * Shows one field's search-mode control, made by the shared generator, in a small dialog with an
 * enlarged caption and input, plus OK and cancel buttons. value() reads the result back from
 * whichever widget type the generator produced. InputFieldValue runs the dialog modally and copies
 * the value out on OK.
 */
#include "client/windows/controls/TfrmInputModuleFieldValue.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/windows/controls/widgets/TRadioGroup.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

TfrmInputModuleFieldValue::TfrmInputModuleFieldValue(const TModuleFieldClass &field, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputModuleFieldValue"));
    setWindowTitle(TranslateText("请输入"));
    resize(448, 200);
    auto *panel = new QWidget(this);
    // The field panel covers the top 140 pixels, and the buttons sit below it at 150.
    panel->setGeometry(0, 0, 448, 140);
    FieldControlsOptions o;
    o.moduleNo = field.ModuleNo;
    o.tableNo = field.TableNo;
    o.flow = false;
    o.widthUnits = 2;
    // The panel's cursor is set before CreateFieldControl, so that it applies to the control about
    // to be created.
    TFieldPanel::of(panel)->cursor = FieldCursor{0, 12};
    // The cast gives null when the created control is not a search control; the dialog then has
    // only its buttons, and value() returns empty.
    m_control = qobject_cast<TSearchFieldControl *>(CreateFieldControl(panel, o, field));
    if (m_control) {
        // The caption above the input, at double size and centred; the input twice as high.
        QLabel *caption = m_control->captionLabel();
        QFont font = caption->font();
        font.setPointSize(font.pointSize() * 2);
        caption->setFont(font);
        caption->setAlignment(Qt::AlignCenter);
        // The caption is 256+128 = 384 wide at x 32, which leaves 32 pixels on each side of the
        // 448-pixel dialog.
        caption->setGeometry(32, 16, 256 * 1 + 128, 48);
        QWidget *input = m_control->input();
        // bottom()+1 is the first row below the caption, so the input starts 16 pixels beneath it.
        input->setGeometry(32, caption->geometry().bottom() + 1 + 16, 256 + 128, 48);
        // Only line edits get the doubled font size.
        if (auto *edit = qobject_cast<QLineEdit *>(input)) {
            QFont f = edit->font();
            f.setPointSize(f.pointSize() * 2);
            edit->setFont(f);
        }
        input->setFocus();
    }
    auto *ok = new QPushButton(TranslateText("确定") + QStringLiteral(" (F1)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // OK sits at 448-224-24 = 200 and cancel at 448-112-16 = 320, each 112 wide, which leaves an
    // 8-pixel gap.
    ok->setGeometry(448 - 2 * 112 - 24, 150, 112, 36);
    ok->setDefault(true);
    auto *cancel = new QPushButton(TranslateText("取消") + QStringLiteral(" (Esc)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(448 - 112 - 16, 150, 112, 36);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    InitDialogForm(this);
}

QString TfrmInputModuleFieldValue::value() const
{
    if (!m_control)
        return QString();
    QWidget *input = m_control->input();
    if (auto *combo = qobject_cast<TKeyComboBox *>(input))
        return combo->currentKey().isEmpty() ? combo->currentText() : combo->currentKey();
    if (auto *box = qobject_cast<QCheckBox *>(input))
        return box->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto *group = qobject_cast<TRadioGroup *>(input))
        return group->currentKey().isEmpty() ? group->currentText() : group->currentKey();
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        return edit->text();
    // Any other input type yields an empty value.
    return QString();
}

bool InputFieldValue(const TModuleFieldClass &field, QString &value, QWidget *parent)
{
    TfrmInputModuleFieldValue dialog(field, parent);
    // The dialog lives on the stack, so its value is read before it is destroyed.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.value();
    return true;
}

}
