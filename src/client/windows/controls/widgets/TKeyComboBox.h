#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

namespace tessaro {

// One entry of a drop-down list: the key item (what is stored or searched) and the display item.
struct ComboItem
{
    QString key;
    QString text;
    friend bool operator==(const ComboItem &, const ComboItem &) = default;
};

// A drop-down list of display items with key items: the key of an entry is its item data.
// Nothing is selected (index -1) until a choice or setCurrentKey.
class TKeyComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TKeyComboBox(QWidget *parent = nullptr);

    void setItems(const QList<ComboItem> &items);
    QList<ComboItem> items() const;
    // The key of the selected entry; empty when none is selected.
    QString currentKey() const;
    // Selects the entry of a key; nothing selected when no entry has it. False then.
    bool setCurrentKey(const QString &key);
    // Selects the entry of a display text; false when none has it.
    bool setCurrentDisplayText(const QString &text);
};

}
