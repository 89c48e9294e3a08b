/*
 * Edit-mode check-box input that writes as soon as it is clicked: a click writes "1" or "0" as
 * text into the current row. If the input is read-only or the write is refused, display() puts the
 * stored value back. m_displaying guards against writing back while a value is being shown.
 */
#include "client/windows/controls/edit/TCheckBoxFieldControl.h"

#include "core/util/TextConversions.h"

#include <QCheckBox>

namespace tessaro {

TCheckBoxFieldControl::TCheckBoxFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TCheckBoxFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_box = new QCheckBox(ctx.panel);
    m_box->setGeometry(ctx.left, ctx.top + 4, ctx.inputWidth, FieldLayout::RowHeight - 4);
    registerInput(m_box, ctx);
    connect(m_box, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_displaying)
            return;
        // Showing the stored value again undoes the user's tick when nothing could be written.
        if (isReadOnly() || !writeText(checked ? QStringLiteral("1") : QStringLiteral("0")))
            display();
    });
}

void TCheckBoxFieldControl::display()
{
    if (!m_box)
        return;
    m_displaying = true;
    m_box->setChecked(TextToBool(cellText()));
    m_displaying = false;
}

void TCheckBoxFieldControl::applyReadOnly(bool readOnly)
{
    if (m_box)
        m_box->setEnabled(!readOnly);
}

}
