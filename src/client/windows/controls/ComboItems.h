#pragma once

#include "client/windows/controls/widgets/TKeyComboBox.h"

#include <QDate>
#include <QList>

namespace tessaro {

class ModuleRegistry;
class TModuleFieldClass;

// Where the items of a field's drop-down list come from (also radio groups and the search lists
// of check-box fields). Pairs of key item and display item:
//  1. fixed vocabularies by field name: audit flags ("0" 未审核, "1" 已审核), finish flags ("0" 未完成, "1" 已完成), "OrderYear" and
//     "BusinessYear" (the server's year and the 50 before it, newest first), "OrderMonth" and
//     "BusinessMonth" (1 to 12), the update flags ("-1" 减少, "1" 增加), "ZeroQuantityFlag"
//     ("0" 零数量, "1" 非零数量), "PrintingCount" ("0", " > 0"), any other bit field ("0" 否,
//     "1" 是);
//  2. otherwise, for a field referring to a module: one item per cached row of that module, key
//     = the row's primary key, display = the row's value of the field's name in that module.
// Display items pass TranslateText; referenced rows are shown as they are.
QList<ComboItem> ComboItemsOfField(const TModuleFieldClass &field, const ModuleRegistry &registry,
                                   QDate today = QDate(), bool refresh = false);

// Whether the list comes from a referenced module's rows (rule 2).
bool HasReferencedComboItems(const TModuleFieldClass &field, const ModuleRegistry &registry);

}
