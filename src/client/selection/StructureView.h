#pragma once

#include "client/selection/TfrmTreeView.h"

#include <QHash>
#include <QList>

namespace tessaro {

// The bill of materials as the component lists in the base-data library hold it:
// "frmSelfMadeMaterialComponent" and "frmOutsourcingMaterialComponent" (an item and its
// materials) and "frmGoodsComponent" (a goods and its materials). Goods numbers are negated to
// keep them apart from material numbers.
class StructureData
{
public:
    // Reads the three lists from the library (display columns completed from it).
    static StructureData fromLibrary();

    void add(int parentNo, const StructureComponent &component) { m_components[parentNo].append(component); }
    QList<StructureComponent> componentsOf(int itemNo) const { return m_components.value(itemNo); }

private:
    QHash<int, QList<StructureComponent>> m_components;
};

// The structure button of a list window: the tree of an item (goods: the goods number negated)
// in the tree window, not for choosing.
void ShowStructure(int itemNo, const QString &itemName);

}
