/*
 * Builds a right-click operator menu on the line edit of a search control. Each action stores its
 * operator code in a dynamic property. choose applies an action: it checks the item, sets the hint
 * and the control's operator, and may search again. ChooseMenuOperator later finds the menu by
 * object name and chooses by code.
 */
#include "client/windows/controls/search/OperatorMenu.h"

#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/TFieldControl.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>

namespace tessaro {

namespace {

// The property name under which each action keeps its operator code; both choose and
// ChooseMenuOperator read it.
const char *const OperatorCodeProperty = "tessaroOperatorCode";

// Returns null when there is no control, no input, or no menu attached to the input.
QMenu *menuOf(const TSearchFieldControl *control)
{
    return control && control->input() ? control->input()->findChild<QMenu *>(QStringLiteral("OperatorMenu")) : nullptr;
}

void choose(TSearchFieldControl *control, QAction *action)
{
    auto *edit = qobject_cast<QLineEdit *>(control->input());
    if (!edit)
        return;
    // The action group is exclusive, so checking this item unchecks the others, just as a click
    // would.
    action->setChecked(true);
    edit->setPlaceholderText(action->toolTip());
    control->setChosenOperator(action->property(OperatorCodeProperty).toString());
    // An empty input means no condition, so no search is run again.
    if (!edit->text().isEmpty())
        emit control->searchAgain();
}

}

QStringList OperatorMenuCodes()
{
    return {QStringLiteral("="), QStringLiteral("ABC****"), QStringLiteral("**ABC**"), QStringLiteral("<>")};
}

QMenu *AttachOperatorMenu(TSearchFieldControl *control)
{
    // With no control, or an input that is not a line edit, no menu is built and null is returned.
    auto *edit = qobject_cast<QLineEdit *>(control ? control->input() : nullptr);
    if (!edit)
        return nullptr;
    auto *menu = new QMenu(edit);
    menu->setObjectName(QStringLiteral("OperatorMenu"));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QString &code : OperatorMenuCodes()) {
        const QString name = OperatorName(code);
        QAction *a = menu->addAction(name);
        a->setToolTip(name);
        a->setCheckable(true);
        // When the field's operator matches no code, no item starts checked.
        a->setChecked(code == control->field().OperatorTypeCode);
        a->setProperty(OperatorCodeProperty, code);
        a->setProperty("tessaroTranslated", true);
        group->addAction(a);
        // The control is the connection's context, so the connection ends when the control is
        // destroyed.
        QObject::connect(a, &QAction::triggered, control, [control, a] { choose(control, a); });
    }
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos is in the edit's own coordinates, and popup needs global coordinates.
    QObject::connect(edit, &QWidget::customContextMenuRequested, menu,
                     [menu, edit](const QPoint &pos) { menu->popup(edit->mapToGlobal(pos)); });
    return menu;
}

bool ChooseMenuOperator(TSearchFieldControl *control, const QString &operatorCode)
{
    QMenu *menu = menuOf(control);
    if (!menu)
        return false;
    // The first action with the code wins. An unknown code changes nothing and returns false.
    for (QAction *a : menu->actions()) {
        if (a->property(OperatorCodeProperty).toString() == operatorCode) {
            choose(control, a);
            return true;
        }
    }
    return false;
}

}
