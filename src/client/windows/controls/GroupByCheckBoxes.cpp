/*
 * Builds the grouping row of a report window: a fixed button, then one check box per field that
 * has GroupByFlag set and that MaySeeField allows, placed left to right and wrapped into rows of
 * 24 pixels. The box count decides whether the panel is shown.
 */
#include "client/windows/controls/GroupByCheckBoxes.h"

#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/controls/FieldControls.h"
#include "client/app/Modules.h"

#include <QCheckBox>
#include <QPushButton>

namespace tessaro {

QPushButton *CreateGroupByCheckBoxes(QWidget *panel, int moduleNo, std::function<void()> onClick, int tableNo,
                                     TfrmBase *form)
{
    if (!panel)
        return nullptr;
    auto *button = new QPushButton(TranslateText("汇总"), panel);
    button->setObjectName(QStringLiteral("btnGroupBy"));
    button->setGeometry(0, 0, 64, 36);
    if (form)
        form->addComponent(button);
    if (onClick)
        QObject::connect(button, &QPushButton::clicked, panel, [onClick] { onClick(); });
    // Boxes start 8 pixels right of the 64-wide button, so each row's first box sits at x = 72.
    const int start = 64 + 8;
    int x = start;
    int row = 0;
    int boxes = 0;
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, tableNo)) {
            if (!f->GroupByFlag || !MaySeeField(*f))
                continue;
            // A row wraps only once it holds a box, so a box wider than the panel still gets
            // placed. With a panel width of 400, boxes go at 72 and 200, and the third (328 + 128
            // > 400) starts row 1.
            if (x > start && x + 128 > panel->width()) {
                x = start;
                ++row;
            }
            auto *box = new QCheckBox(TranslateText(f->FieldCaption), panel);
            box->setObjectName(QStringLiteral("ckbGroupBy") + f->FieldName);
            box->setToolTip(f->FieldName);
            box->setProperty("HelpKeyword", f->FieldName);
            box->setGeometry(x, row * 24, 128, 24);
            if (form)
                form->addComponent(box);
            x += 128;
            ++boxes;
        }
    }
    // One row always counts, so a panel with no boxes is still given 24 + 28 = 52 pixels before it
    // is hidden.
    SetPanelHeight(panel, (row + 1) * 24 + 28);
    panel->setVisible(boxes > 0);
    return button;
}

}
