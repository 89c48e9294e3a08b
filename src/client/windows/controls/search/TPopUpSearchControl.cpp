/*
 * Search-mode input for pop-up fields: a button edit whose button runs the search-select pop-up
 * through RunPopUp, passing this control in the request. The chosen record comes back through
 * setSelection. The chosen key is kept in m_tag and mirrored to the edit's "Tag" property, and any
 * typing or clearing resets it. searchControls then reports the current text together with the
 * key, if one is still set.
 */
#include "client/windows/controls/search/TPopUpSearchControl.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/controls/FieldControlHooks.h"

namespace tessaro {

TPopUpSearchControl::TPopUpSearchControl(const TModuleFieldClass &field, QWidget *panel)
    : TSearchFieldControl(field, panel)
{
}

TButtonEdit *TPopUpSearchControl::buttonEdit() const
{
    return qobject_cast<TButtonEdit *>(input());
}

void TPopUpSearchControl::buildInputs(FieldBuildContext &ctx)
{
    auto *edit = new TButtonEdit(ctx.panel);
    edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    registerInput(edit, ctx);
    // The input exists once registerInput has run, so this also writes an empty "Tag" property
    // onto the new edit.
    setTag(QString());
    connect(edit, &TButtonEdit::buttonClicked, this, &TPopUpSearchControl::runPopUp);
    // textEdited fires only for user edits, not for setText, so a text written by setSelection
    // keeps its key while any typed change drops it.
    connect(edit, &QLineEdit::textEdited, this, [this] { setTag(QString()); });
}

void TPopUpSearchControl::setTag(const QString &key)
{
    // The property is written only once an input is registered; before that, m_tag alone holds the
    // key.
    m_tag = key;
    if (input())
        input()->setProperty("Tag", key);
}

void TPopUpSearchControl::setSelection(const QString &key, const QString &text)
{
    // An empty text stores no key, so setSelection("17", "") leaves the tag empty rather than
    // searching by a key with nothing shown.
    setTag(text.isEmpty() ? QString() : key);
    if (TButtonEdit *edit = buttonEdit())
        edit->setText(text);
    // Emitted after both the tag and the text are set, so the repeated search sees the new pair.
    emit searchAgain();
}

bool TPopUpSearchControl::runPopUp()
{
    PopUpRequest request;
    request.action = PopUpAction::SearchSelect;
    request.form = form();
    request.control = this;
    request.field = &field();
    return RunPopUp(request);
}

QList<sql::SearchControl> TPopUpSearchControl::searchControls() const
{
    sql::SearchControl c = baseSearchControl(sql::SearchControl::Kind::ButtonEdit, input());
    c.text = buttonEdit() ? buttonEdit()->text() : QString();
    // An empty m_tag here means the search has only the text to go on.
    c.key = m_tag;
    return {c};
}

bool TPopUpSearchControl::isEmpty() const
{
    // Only the text decides emptiness; a key with no text is never stored by setSelection.
    return !buttonEdit() || buttonEdit()->text().isEmpty();
}

void TPopUpSearchControl::clear()
{
    setTag(QString());
    if (buttonEdit())
        buttonEdit()->clear();
}

}
