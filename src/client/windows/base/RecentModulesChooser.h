#pragma once

#include "client/windows/base/ModuleLookup.h"

#include <QDialog>
#include <QList>

class QPushButton;

namespace tessaro {

// The recent-modules chooser of Ctrl+Tab: one large button per module (icon and translated
// name), the second one (the module used before the current one) focused. Tab and the arrow keys
// move the focus, releasing Ctrl or pressing Enter opens the focused module, Esc cancels.
class TfrmRecentModules : public QDialog
{
    Q_OBJECT
public:
    TfrmRecentModules(const QList<ModuleInfo> &modules, QWidget *parent = nullptr);

    // Runs the chooser modally; the index of the chosen module, -1 when cancelled.
    static int choose(QWidget *parent, const QList<ModuleInfo> &modules);

    int chosenIndex() const { return m_chosen; }
    const QList<QPushButton *> &buttons() const { return m_buttons; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<QPushButton *> m_buttons;
    int m_chosen = -1;
};

}
