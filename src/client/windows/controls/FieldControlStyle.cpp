/*
 * Changes only palette colours of inputs and labels. The colour for the "off" state is always read
 * from the application palette for that widget, so switching a look off restores the standard
 * colour rather than any custom colour set earlier.
 */
#include "client/windows/controls/FieldControlStyle.h"

#include "core/util/BgrColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    // The dynamic property records the state so that HasReadOnlyLook can report it without
    // comparing colours.
    input->setProperty("tessaroReadOnlyLook", readOnly);
}

void HighlightControl(QWidget *control, bool on)
{
    // Labels and check boxes are coloured through the Window role and need auto-fill to show it;
    // line edits and combo boxes are coloured through Base.
    const bool label = qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control);
    const bool input = qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control);
    if (!label && !input)
        return;
    const QColor mark = QColor::fromRgb(BgrColor::fromValue(6604900)->toRgb());
    const QPalette standard = QApplication::palette(control);
    QPalette p = control->palette();
    const QPalette::ColorRole role = label ? QPalette::Window : QPalette::Base;
    p.setColor(role, on ? mark : standard.color(role));
    control->setPalette(p);
    if (label)
        control->setAutoFillBackground(on);
}

bool HasReadOnlyLook(const QWidget *input)
{
    return input && input->property("tessaroReadOnlyLook").toBool();
}

}
