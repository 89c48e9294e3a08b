#pragma once

#include "client/windows/controls/widgets/TKeyComboBox.h"

#include <QGroupBox>

class QButtonGroup;

namespace tessaro {

// A radio group: one radio button per item, side by side; the selected item's key is the value.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    void setItems(const QList<ComboItem> &items);
    QList<ComboItem> items() const { return m_items; }
    // -1 when nothing is selected.
    int currentIndex() const;
    void setCurrentIndex(int index);
    QString currentKey() const;
    QString currentText() const;
    bool setCurrentKey(const QString &key);
    void setReadOnly(bool readOnly);

signals:
    // The user selected an item.
    void activated(int index);

private:
    QButtonGroup *m_group;
    QList<ComboItem> m_items;
};

}
