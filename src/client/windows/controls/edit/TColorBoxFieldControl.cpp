/*
 * Shows a field's BGR colour number in a button edit painted in that colour and writes a new
 * number when the button's colour dialog returns a choice. Typing is blocked, so the dialog is the
 * only way to change the value, and display repaints after each write and after each read-only
 * change.
 */
#include "client/windows/controls/edit/TColorBoxFieldControl.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/widgets/NoTypingValidator.h"
#include "core/util/BgrColor.h"

#include <QAction>

namespace tessaro {

TColorBoxFieldControl::TColorBoxFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TColorBoxFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_edit = new TButtonEdit(ctx.panel);
    m_edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    // With typing blocked, the button is the only way in, so the stored text is always what
    // chooseColour wrote.
    m_edit->setValidator(new NoTypingValidator(m_edit));
    registerInput(m_edit, ctx);
    connect(m_edit, &TButtonEdit::buttonClicked, this, &TColorBoxFieldControl::chooseColour);
}

void TColorBoxFieldControl::display()
{
    if (!m_edit)
        return;
    m_displaying = true;
    const QString text = cellText();
    m_edit->setText(text);
    QPalette p = m_edit->palette();
    // A parsable value paints the background in the colour and the text in its contrasting colour;
    // otherwise the palette is reset, and the read-only look must be applied again because the
    // reset drops it.
    if (const auto colour = BgrColor::parse(text)) {
        p.setColor(QPalette::Base, QColor::fromRgb(colour->toRgb()));
        p.setColor(QPalette::Text, QColor::fromRgb(colour->contrastingText().toRgb()));
        m_edit->setPalette(p);
    } else {
        m_edit->setPalette(QPalette());
        ApplyReadOnlyLook(m_edit, isReadOnly());
    }
    m_displaying = false;
}

bool TColorBoxFieldControl::chooseColour()
{
    if (isReadOnly())
        return false;
    // The dialog starts on the stored colour, or on white when the cell holds no parsable colour.
    QColor initial = Qt::white;
    if (const auto current = BgrColor::parse(cellText()))
        initial = QColor::fromRgb(current->toRgb());
    const std::optional<QColor> chosen = ChooseColor(m_edit, initial);
    if (!chosen)
        return false;
    // The dialog's RGB is turned back into BGR text before writing, so the field keeps its
    // 0x00BBGGRR form.
    const BgrColor colour = BgrColor::fromRgb(chosen->rgb());
    if (!writeText(colour.toText()))
        return false;
    display();
    return true;
}

void TColorBoxFieldControl::applyReadOnly(bool readOnly)
{
    if (!m_edit)
        return;
    // Only the button is disabled; display() then redraws the palette and look for the new state.
    m_edit->buttonAction()->setEnabled(!readOnly);
    display();
}

}
