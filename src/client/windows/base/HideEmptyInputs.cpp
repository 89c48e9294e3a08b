/*
 * Lets a search panel hide its empty bound inputs while the mouse is outside it and show them all
 * while the mouse is over it; a check box, remembered per module, switches hiding on.
 * CreateHideEmptyInputControl makes the box, stores it in form->ckbHideEmptyInput, and installs a
 * watcher whose Enter and Leave events drive SearchPanelOnMouseEnter and SearchPanelOnMouseLeave.
 * Each input is shown or hidden together with its caption and second control. The form re-lays out
 * the panel and its controls only when something actually changed.
 */
#include "client/windows/base/HideEmptyInputs.h"

#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "core/util/DateUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace tessaro {

namespace {

const QString HideEmptyInputSetting = QStringLiteral("HideEmptyInputControl");

QList<QWidget *> boundInputs(QWidget *panel)
{
    QList<QWidget *> inputs;
    // Takes every widget under the panel, at any depth, whose BoundFieldProperty is true.
    for (QWidget *w : panel->findChildren<QWidget *>()) {
        if (w->property(BoundFieldProperty).toBool())
            inputs.append(w);
    }
    return inputs;
}

// Shows or hides an input with its caption and second control; true when something changed.
bool setInputShown(QWidget *panel, QWidget *input, bool shown)
{
    bool changed = false;
    const QString name = input->objectName();
    QList<QWidget *> group{input};
    // Example: "edtName" also moves "Label_edtName" and "edtName_2"; an unnamed input moves alone.
    if (!name.isEmpty()) {
        if (QWidget *label = panel->findChild<QWidget *>(QStringLiteral("Label_") + name))
            group.append(label);
        if (QWidget *second = panel->findChild<QWidget *>(name + QStringLiteral("_2")))
            group.append(second);
    }
    for (QWidget *w : group) {
        // Only widgets whose state differs are changed, so a repeated call returns false and
        // triggers no relayout.
        if (w->isHidden() == shown) {
            w->setVisible(shown);
            changed = true;
        }
    }
    return changed;
}

void rearrange(TfrmBase *form, QWidget *panel)
{
    form->RearrangeSearchPanel(panel);
    form->RearrangeControls();
}

class SearchPanelWatcher : public QObject
{
public:
    // Parented to the panel, so it is freed with it. The QPointer makes the watcher do nothing
    // once the form is gone.
    SearchPanelWatcher(TfrmBase *form, QWidget *panel)
        : QObject(panel)
        , m_form(form)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_form && watched == parent()) {
            if (event->type() == QEvent::Enter)
                SearchPanelOnMouseEnter(m_form, static_cast<QWidget *>(watched));
            else if (event->type() == QEvent::Leave)
                SearchPanelOnMouseLeave(m_form, static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    QPointer<TfrmBase> m_form;
};

}

bool isEmptyInput(const QWidget *input)
{
    // An unchecked check box counts as empty, a date-time edit never does, and widgets of other
    // kinds never do.
    if (auto *check = qobject_cast<const QCheckBox *>(input))
        return !check->isChecked();
    if (qobject_cast<const QDateTimeEdit *>(input))
        return false;
    if (auto *combo = qobject_cast<const QComboBox *>(input))
        return combo->currentText().isEmpty();
    if (auto *edit = qobject_cast<const QLineEdit *>(input)) {
        if (edit->text().isEmpty())
            return true;
        // A date edit without a valid date counts as empty.
        if (!edit->property("DateFormat").toString().isEmpty())
            return !parseDateValue(edit->text()).has_value();
        return false;
    }
    return false;
}

QCheckBox *CreateHideEmptyInputControl(TfrmBase *form, QWidget *panel, int left, int top, int width, int height)
{
    if (!form || !panel)
        return nullptr;
    auto *box = new QCheckBox(TranslateText("隐藏空的输入框"), panel);
    box->setObjectName(QStringLiteral("ckbHideEmptyInput"));
    box->setGeometry(left, top, width, height);
    // A form without MP stores its setting under module 0.
    const int moduleNo = form->MP ? form->MP->ModuleNo : 0;
    box->setChecked(ReadModuleViewBool(moduleNo, HideEmptyInputSetting));
    // Only user clicks are saved; setChecked above emits no clicked. The form as context ends the
    // connection when the form is destroyed.
    QObject::connect(box, &QCheckBox::clicked, form, [moduleNo](bool checked) {
        WriteModuleViewBool(moduleNo, HideEmptyInputSetting, checked);
    });
    form->ckbHideEmptyInput = box;
    form->addComponent(box);
    panel->installEventFilter(new SearchPanelWatcher(form, panel));
    return box;
}

bool SearchPanelOnMouseEnter(TfrmBase *form, QWidget *panel)
{
    if (!form || !panel)
        return false;
    bool changed = false;
    for (QWidget *input : boundInputs(panel))
        changed = setInputShown(panel, input, true) || changed;
    if (changed)
        rearrange(form, panel);
    return changed;
}

bool SearchPanelOnMouseLeave(TfrmBase *form, QWidget *panel)
{
    return SearchPanelOnMouseLeave(form, panel, QCursor::pos());
}

bool SearchPanelOnMouseLeave(TfrmBase *form, QWidget *panel, const QPoint &globalPointer)
{
    if (!form || !panel)
        return false;
    // Without a check box, hiding is always on; an unchecked box keeps everything shown.
    if (form->ckbHideEmptyInput && !form->ckbHideEmptyInput->isChecked())
        return false;
    // Leaving into a child control is no leaving.
    if (panel->rect().contains(panel->mapFromGlobal(globalPointer)))
        return false;
    bool changed = false;
    for (QWidget *input : boundInputs(panel))
        changed = setInputShown(panel, input, !isEmptyInput(input)) || changed;
    if (changed)
        rearrange(form, panel);
    return changed;
}

}
