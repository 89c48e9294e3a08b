/*
 * A drop-down search input whose items start with an empty entry followed by the field's item
 * source. A refresh button is added only for referenced items whose RefModuleNo is above 9999, and
 * only when the field is not a check box. reloadItems keeps the selected key across reloads.
 * searchControls reports both the key and the shown text.
 */
#include "client/windows/controls/search/TComboSearchControl.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/ComboItems.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/app/Modules.h"

#include <QToolButton>

namespace tessaro {

TComboSearchControl::TComboSearchControl(const TModuleFieldClass &field, QWidget *panel, bool checkBoxField)
    : TSearchFieldControl(field, panel)
    , m_checkBoxField(checkBoxField)
{
}

TKeyComboBox *TComboSearchControl::comboBox() const
{
    return qobject_cast<TKeyComboBox *>(input());
}

void TComboSearchControl::buildInputs(FieldBuildContext &ctx)
{
    auto *combo = new TKeyComboBox(ctx.panel);
    combo->setMaxVisibleItems(32);
    int width = ctx.inputWidth;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    const bool referenced = registry && HasReferencedComboItems(field(), *registry);
    const bool userModule = referenced && field().RefModuleNo > 9999;
    // The combo is narrowed to make room for the button. For example, an inputWidth of 200 gives a
    // 182-wide combo; the 16-wide button starts at left + 184 and ends at left + 200.
    if (userModule && !m_checkBoxField)
        width -= 18;
    combo->setGeometry(ctx.left, ctx.top, width, FieldLayout::RowHeight);
    registerInput(combo, ctx);
    // Items are loaded before the default key is set, because setCurrentKey needs the items to be
    // there.
    reloadItems(false);
    if (!m_checkBoxField)
        combo->setCurrentKey(field().DefaultValue);
    if (userModule && !m_checkBoxField) {
        m_refresh = new QToolButton(ctx.panel);
        m_refresh->setObjectName(combo->objectName() + QStringLiteral("_Refresh"));
        m_refresh->setIcon(TfrmBaseImage::instance().icon(28));
        m_refresh->setToolTip(TranslateText("刷新"));
        m_refresh->setGeometry(ctx.left + width + 2, ctx.top + 4, 16, 16);
        connect(m_refresh, &QToolButton::clicked, this, [this] { reloadItems(true); });
        registerExtra(m_refresh, ctx);
    }
}

void TComboSearchControl::reloadItems(bool refresh)
{
    TKeyComboBox *combo = comboBox();
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!combo || !registry)
        return;
    // The key is read before setItems replaces the list, so it can be selected again afterwards.
    const QString key = combo->currentKey();
    // A default ComboItem leads the list as the empty entry.
    QList<ComboItem> items{ComboItem{}};
    items += ComboItemsOfField(field(), *registry, QDate(), refresh);
    combo->setItems(items);
    combo->setCurrentKey(key);
}

QList<sql::SearchControl> TComboSearchControl::searchControls() const
{
    sql::SearchControl c = baseSearchControl(sql::SearchControl::Kind::DataComboBox, input());
    if (TKeyComboBox *combo = comboBox()) {
        c.key = combo->currentKey();
        // After clear the index is -1, so the text is empty rather than some entry's text.
        c.text = combo->currentIndex() < 0 ? QString() : combo->currentText();
    }
    return {c};
}

bool TComboSearchControl::isEmpty() const
{
    return !comboBox() || comboBox()->currentText().isEmpty();
}

void TComboSearchControl::clear()
{
    if (comboBox())
        comboBox()->setCurrentIndex(-1);
}

}
