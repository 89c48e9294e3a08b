#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class QEventLoop;
class QListWidget;
class QListWidgetItem;

namespace tessaro {

// A module as the module chooser lists it.
struct ChooserModule
{
    int no = 0;
    QString code;
    QString name;  // untranslated
};

// The groups of the module chooser: modules in number order, entries "name, number" (names
// translated), a new group at every business module (number above 9999) whose number is a
// multiple of 100. The navigation map ("frmMapSystemNavigation") is left out.
QList<QStringList> selectModuleGroups(QList<ChooserModule> modules);
// Top-left corners of the group boxes (192 x 240) laid out left to right from (16, 16), 16 pixels
// apart, wrapping to a new line when the next box would not fit the width.
QList<QPoint> selectModuleBoxPositions(int boxCount, int width);
// The module number of an entry: the number after its last comma; 0 when there is none.
int moduleNoOfEntry(const QString &entry);

// The module chooser: a borderless window over the whole screen, black at 200 alpha, with one
// list box per group. A click on an entry closes it with that module's number; a click on the
// window itself (or Esc) closes it with 0.
class TfrmSelectModule : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSelectModule(const QList<ChooserModule> &modules, QWidget *parent = nullptr);

    int SelectedModuleNo = 0;
    QList<QListWidget *> boxes() const { return m_boxes; }
    // Shows the window and returns when it closes; the chosen number or 0.
    int execute();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void entryClicked(QListWidgetItem *item);

    QList<QListWidget *> m_boxes;
    QEventLoop *m_loop = nullptr;
};

// Lets the user pick a module of the installed module records; the number, or 0.
int SelectModule();

}
