/*
 * A colour field in search mode: one TButtonEdit whose button action is disabled, so it works as
 * plain text. Its text is the only search value, and an edit with no text counts as empty.
 */
#include "client/windows/controls/search/TColorSearchControl.h"

#include "client/windows/base/ButtonEdit.h"

#include <QAction>

namespace tessaro {

TColorSearchControl::TColorSearchControl(const TModuleFieldClass &field, QWidget *panel)
    : TSearchFieldControl(field, panel)
{
}

TButtonEdit *TColorSearchControl::buttonEdit() const
{
    return qobject_cast<TButtonEdit *>(input());
}

void TColorSearchControl::buildInputs(FieldBuildContext &ctx)
{
    auto *edit = new TButtonEdit(ctx.panel);
    edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    edit->buttonAction()->setEnabled(false);
    registerInput(edit, ctx);
}

QList<sql::SearchControl> TColorSearchControl::searchControls() const
{
    sql::SearchControl c = baseSearchControl(sql::SearchControl::Kind::Edit, input());
    // The text is an empty QString when the input is not a TButtonEdit.
    c.text = buttonEdit() ? buttonEdit()->text() : QString();
    return {c};
}

bool TColorSearchControl::isEmpty() const
{
    // A missing edit counts as empty.
    return !buttonEdit() || buttonEdit()->text().isEmpty();
}

void TColorSearchControl::clear()
{
    if (buttonEdit())
        buttonEdit()->clear();
}

}
