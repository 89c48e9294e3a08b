#pragma once

#include <functional>

class QPushButton;
class QWidget;

namespace tessaro {

class TfrmBase;

// The grouping choices of a report window: a button "汇总" at the panel's left (64 x 36), then,
// from 8 pixels right of it, one check box per GroupByFlag field of the module table (caption =
// translated FieldCaption, tool tip = field name), 128 x 24, wrapping to a new row of 24 when the
// panel width is reached. The panel's height becomes rows x 24 + 28, and the panel is shown only
// when there is at least one check box. Clicking the button runs `onClick`. Returns the button.
QPushButton *CreateGroupByCheckBoxes(QWidget *panel, int moduleNo, std::function<void()> onClick, int tableNo = 1,
                                     TfrmBase *form = nullptr);

}
