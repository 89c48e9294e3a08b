#pragma once

#include <QStringList>

class QMenu;

namespace tessaro {

class TSearchFieldControl;

// The operators the search operator menu offers, in menu order.
QStringList OperatorMenuCodes();

// The operator menu of a contains-search input: a pop-up menu (right-click) with "=", "ABC****",
// "**ABC**" and "<>", captioned with the operators' names (hint = caption), the field's own
// operator checked. Choosing an item makes its name the input's text hint, checks only that item,
// makes its operator the control's operator and, when the input holds text, searches again.
// Returns the menu (owned by the input).
QMenu *AttachOperatorMenu(TSearchFieldControl *control);

// Chooses an operator of the menu as a click on its item does; false when the menu has none.
bool ChooseMenuOperator(TSearchFieldControl *control, const QString &operatorCode);

}
