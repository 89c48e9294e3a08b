/*
 * Binds a date edit to a field, with a time part when the field's data type code is "datetime" in
 * any case. Text is written when editing finishes or a date is picked from the calendar, and
 * commit writes only a text that differs from the cell, then shows the text that writeText hands
 * back.
 */
#include "client/windows/controls/edit/TDateBoxFieldControl.h"

#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "core/metadata/ModuleFieldClass.h"

namespace tessaro {

TDateBoxFieldControl::TDateBoxFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TDateBoxFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    const bool withTime = field().FieldDataTypeCode.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0;
    m_edit = new TDateEditBox(withTime, ctx.panel);
    m_edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    registerInput(m_edit, ctx);
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (!m_displaying)
            commit();
    });
    // A calendar pick is always a user act, so it commits without checking m_displaying.
    connect(m_edit, &TDateEditBox::datePicked, this, [this] { commit(); });
}

void TDateBoxFieldControl::display()
{
    if (!m_edit)
        return;
    m_displaying = true;
    m_edit->setText(cellText());
    // Clearing the modified flag after showing the cell keeps a freshly displayed value from
    // counting as a user edit.
    m_edit->setModified(false);
    m_displaying = false;
}

bool TDateBoxFieldControl::commit(QString *error)
{
    // Nothing to do counts as success: no edit, read-only, or text equal to the cell, so an
    // unchanged text never reaches writeText.
    if (!m_edit || isReadOnly() || m_edit->text() == cellText())
        return true;
    QString shown;
    if (!writeText(m_edit->text(), &shown, error))
        return false;
    m_displaying = true;
    // The edit shows the text writeText reports back rather than what was typed, under the display
    // guard so handlers do not take it as input.
    m_edit->setText(shown);
    m_edit->setModified(false);
    m_displaying = false;
    return true;
}

void TDateBoxFieldControl::applyReadOnly(bool readOnly)
{
    if (!m_edit)
        return;
    m_edit->setReadOnly(readOnly);
    // The calendar button is hidden as well, since a pick would bypass the read-only edit.
    m_edit->setCalendarButtonVisible(!readOnly);
    ApplyReadOnlyLook(m_edit, readOnly);
}

}
