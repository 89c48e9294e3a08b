#include "client/windows/controls/FieldControlStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tessaro {

void ApplyReadOnlyLook(QWidget *input, bool readOnly)
{
    if (!input)
        return;
    QPalette p = input->palette();
    const QPalette standard = QApplication::palette(input);
    p.setColor(QPalette::Base, readOnly ? standard.color(QPalette::Window) : standard.color(QPalette::Base));
    input->setPalette(p);
    input->setProperty("tessaroReadOnlyLook", readOnly);
}

bool HasReadOnlyLook(const QWidget *input)
{
    return input && input->property("tessaroReadOnlyLook").toBool();
}

}
