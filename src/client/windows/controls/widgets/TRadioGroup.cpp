/*
 * A flat group box of exclusive radio buttons, one per item, side by side. Each button's id equals
 * its item's index in m_items. currentIndex, currentKey and currentText all read the checked id
 * and look it up in m_items, so the buttons and m_items must always be rebuilt together, as
 * setItems does.
 */
#include "client/windows/controls/widgets/TRadioGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace tessaro {

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    setFlat(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    m_group->setExclusive(true);
    // idClicked comes from user clicks, not from setChecked, so activated reports user choices
    // with the item's index.
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::activated);
}

void TRadioGroup::setItems(const QList<ComboItem> &items)
{
    // The old buttons are taken out of the group before they are deleted, so checkedId never
    // refers to them.
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i].text, this);
        // Id i ties each button to m_items[i].
        m_group->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TRadioGroup::currentIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setCurrentIndex(int index)
{
    // An index without a button (-1 or out of range) unchecks the current button instead.
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group cannot uncheck its checked button, so exclusivity is turned off for
        // that one step and then back on.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

QString TRadioGroup::currentKey() const
{
    const int i = currentIndex();
    // value(i) yields a default item for an index out of range, giving an empty key.
    return i < 0 ? QString() : m_items.value(i).key;
}

QString TRadioGroup::currentText() const
{
    const int i = currentIndex();
    return i < 0 ? QString() : m_items.value(i).text;
}

bool TRadioGroup::setCurrentKey(const QString &key)
{
    for (int i = 0; i < m_items.size(); ++i) {
        // An empty key never matches; an unknown key clears the selection and returns false.
        if (!key.isEmpty() && m_items[i].key == key) {
            setCurrentIndex(i);
            return true;
        }
    }
    setCurrentIndex(-1);
    return false;
}

void TRadioGroup::setReadOnly(bool readOnly)
{
    // Only the buttons that exist now are affected; buttons made by a later setItems start
    // enabled.
    for (QAbstractButton *b : m_group->buttons())
        b->setEnabled(!readOnly);
}

}
