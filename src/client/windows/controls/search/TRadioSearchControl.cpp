/*
 * Search-mode input for radio-button fields: a TRadioGroup filled with the field's combo items
 * from the current module registry, whose selection becomes the search text. With no registry the
 * group gets no buttons, so its index stays -1 and the control always reports itself empty.
 */
#include "client/windows/controls/search/TRadioSearchControl.h"

#include "client/windows/controls/ComboItems.h"
#include "client/windows/controls/widgets/TRadioGroup.h"
#include "client/app/Modules.h"

namespace tessaro {

TRadioSearchControl::TRadioSearchControl(const TModuleFieldClass &field, QWidget *panel)
    : TSearchFieldControl(field, panel)
{
}

TRadioGroup *TRadioSearchControl::radioGroup() const
{
    return qobject_cast<TRadioGroup *>(input());
}

void TRadioSearchControl::buildInputs(FieldBuildContext &ctx)
{
    auto *group = new TRadioGroup(ctx.panel);
    group->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        group->setItems(ComboItemsOfField(field(), *registry));
    registerInput(group, ctx);
}

QList<sql::SearchControl> TRadioSearchControl::searchControls() const
{
    sql::SearchControl c = baseSearchControl(sql::SearchControl::Kind::RadioGroup, input());
    if (TRadioGroup *group = radioGroup()) {
        const QString key = group->currentKey();
        // The key wins over the shown text: an item {key "1", text "Yes"} searches "1", while an
        // item {key "", text "Yes"} searches "Yes".
        c.text = key.isEmpty() ? group->currentText() : key;
    }
    return {c};
}

bool TRadioSearchControl::isEmpty() const
{
    // The group's current index is its checked button id, which is -1 when nothing is checked.
    return !radioGroup() || radioGroup()->currentIndex() < 0;
}

void TRadioSearchControl::clear()
{
    // -1 matches no button, so TRadioGroup::setCurrentIndex unchecks the checked one instead.
    if (radioGroup())
        radioGroup()->setCurrentIndex(-1);
}

}
