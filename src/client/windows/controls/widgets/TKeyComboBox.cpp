/*
 * A non-editable combo box whose items carry their key as item data, selected by key or by exact
 * display text. An empty or unknown key or text leaves the selection at -1.
 */
#include "client/windows/controls/widgets/TKeyComboBox.h"

namespace tessaro {

TKeyComboBox::TKeyComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void TKeyComboBox::setItems(const QList<ComboItem> &items)
{
    // Signals stay blocked while rebuilding, so clear, addItem and the reset to -1 emit no change
    // signals; the previous blocking state is then restored.
    const bool blocked = blockSignals(true);
    clear();
    for (const ComboItem &item : items)
        addItem(item.text, item.key);
    setCurrentIndex(-1);
    blockSignals(blocked);
}

QList<ComboItem> TKeyComboBox::items() const
{
    QList<ComboItem> out;
    for (int i = 0; i < count(); ++i)
        out.append({itemData(i).toString(), itemText(i)});
    return out;
}

QString TKeyComboBox::currentKey() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

bool TKeyComboBox::setCurrentKey(const QString &key)
{
    // An empty key never matches, even against an item with an empty key, and clears the
    // selection; findData also returns -1 when nothing matches.
    const int i = key.isEmpty() ? -1 : findData(key);
    setCurrentIndex(i);
    return i >= 0;
}

bool TKeyComboBox::setCurrentDisplayText(const QString &text)
{
    const int i = text.isEmpty() ? -1 : findText(text, Qt::MatchExactly);
    setCurrentIndex(i);
    return i >= 0;
}

}
