#pragma once

#include "core/data/DataSet.h"

#include <QDialog>
#include <QString>
#include <QTreeWidgetItem>

#include <functional>

class QPushButton;
class QTreeWidget;

namespace tessaro {

// What a node of a tree window stands for: the record's first key, code and name.
struct TBaseDataProperty
{
    int No = 0;
    QString Code;
    QString Name;
};

// A tree node that owns its record (freed with the node).
class TBaseDataTreeItem : public QTreeWidgetItem
{
public:
    explicit TBaseDataTreeItem(const TBaseDataProperty &property, const QString &text);
    TBaseDataProperty property;
};

// The tree window "树状图": a tree filling the window (indent 19) and a bottom panel 60 high with
// "OK (Enter)" (160 x 48, shown only when the tree is for choosing) and "关闭 (Esc)" (112 x 48).
// One window serves the process (instance()).
class TfrmTreeView : public QDialog
{
    Q_OBJECT
public:
    static TfrmTreeView &instance();

    QTreeWidget *TreeViewBase() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }
    bool CanSelect = false;
    bool IsSelected = false;

    // Removes every node (their records with them).
    void clear();
    // The record of the current node; null when none.
    const TBaseDataProperty *currentProperty() const;

    // Sets the caption when given, expands every node, shows OK only when selectable and focuses
    // the tree (selectable) or the close button; runs modally. True when OK was pressed on a node.
    bool ShowTree(const QString &caption, bool selectable);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TfrmTreeView();
    void okClicked();

    QTreeWidget *m_tree;
    QPushButton *m_ok;
    QPushButton *m_close;
};

// Fills a tree from the rows of a type module whose rows name their parent ("ParentNo"): every
// row under the row of its parent key, rows whose parent is empty, 0, missing or part of a loop
// at the top, siblings in row order. Node texts are "code  name" (the name alone without a code).
// Returns the number of nodes.
int fillTypeTree(QTreeWidget *tree, const DataSet &rows, const QString &keyField, const QString &codeField,
                 const QString &nameField, const QString &parentField = QStringLiteral("ParentNo"));

// Chooses a record of a type module (e.g. "frmGoodsType") in the tree window; `keyFieldValue`
// gets the chosen key. False when cancelled or when the module has no rows.
bool SelectTypeFromTree(const QString &moduleCode, QString &keyFieldValue);

// One component of an item in a bill of materials.
struct StructureComponent
{
    int no = 0;             // the component's number (goods numbers negated, apart from materials)
    QString code;
    QString name;
    QString quantity;       // as shown
    QString sourceTypeName; // the material source type
};

// The structure (bill of materials) of an item, breadth-first from the root: the root node shows
// the item's name, each child "code | name * quantity   (source type)". A component that is already
// on the path from the root (a list that contains itself through others) is shown once more, marked
// "(循环)", and not expanded again, so a loop in the data never hangs the view. `componentsOf`
// gives the components of an item number. Returns the number of nodes.
int buildStructureTree(QTreeWidget *tree, int rootNo, const QString &rootName,
                       const std::function<QList<StructureComponent>(int itemNo)> &componentsOf);

}
