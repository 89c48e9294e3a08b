/*
 * Fills one shared modal tree dialog and runs it, either to show a tree or to let the user pick a
 * node. fillTypeTree builds the tree from flat rows linked by a parent key, and buildStructureTree
 * builds it from a bill of materials expanded breadth-first. Each node is a TBaseDataTreeItem that
 * carries its record's number, code and name. ShowTree resets CanSelect and IsSelected, runs the
 * dialog, and reports whether OK was taken on a node; the caller then reads the current item's
 * record. SelectTypeFromTree chains these steps for a module's selection source.
 */
#include "client/selection/TfrmTreeView.h"

#include "client/selection/SelectionSource.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// More nodes than this are not built (a very wide structure stays usable).
constexpr int MaxStructureNodes = 100000;

}

// The node keeps its own TBaseDataProperty member, built from the argument, and shows the text in
// its first column.
TBaseDataTreeItem::TBaseDataTreeItem(const TBaseDataProperty &p, const QString &text)
    : QTreeWidgetItem(QStringList{text})
    , property(p)
{
}

// Private, so instance() is the only way in. The dialog has no parent, so it lives until it is
// deleted. ApplyImageIndexes runs last because the "ImageIndex" properties it reads are set above.
TfrmTreeView::TfrmTreeView()
    : QDialog(nullptr)
    , m_tree(new QTreeWidget(this))
    , m_ok(new QPushButton(QStringLiteral("OK (Enter)"), this))
    , m_close(new QPushButton(TranslateText("关闭") + QStringLiteral(" (Esc)"), this))
{
    setObjectName(QStringLiteral("frmTreeView"));
    setWindowTitle(TranslateText("树状图"));
    resize(584, 362);
    m_tree->setObjectName(QStringLiteral("TreeViewBase"));
    m_tree->setIndentation(19);
    m_tree->setHeaderHidden(true);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setFixedSize(160, 48);
    m_ok->setProperty("ImageIndex", 16);
    QFont okFont = m_ok->font();
    okFont.setPointSize(19);
    okFont.setBold(true);
    m_ok->setFont(okFont);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setFixedSize(112, 48);
    m_close->setProperty("ImageIndex", 48);
    QFont closeFont = m_close->font();
    closeFont.setPointSize(16);
    closeFont.setBold(true);
    m_close->setFont(closeFont);
    // Neither button becomes the default, so Enter does not press whichever button has the focus.
    // keyPressEvent maps Enter to OK, and only when choosing is allowed.
    m_ok->setAutoDefault(false);
    m_close->setAutoDefault(false);

    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(60);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(bottom);

    connect(m_ok, &QPushButton::clicked, this, &TfrmTreeView::okClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // When the tree is only for viewing, a double-click keeps the tree's own expand and collapse
    // and never closes the dialog.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (CanSelect)
            okClicked();
    });
    ApplyImageIndexes(this);
}

// QPointer turns null if the dialog is deleted, so the next call builds a new one instead of
// returning a dangling reference.
TfrmTreeView &TfrmTreeView::instance()
{
    static QPointer<TfrmTreeView> shared;
    if (!shared)
        shared = new TfrmTreeView;
    return *shared;
}

void TfrmTreeView::clear()
{
    m_tree->clear();
}

const TBaseDataProperty *TfrmTreeView::currentProperty() const
{
    // A node of another item class gives null, the same as having no current node.
    const auto *item = dynamic_cast<const TBaseDataTreeItem *>(m_tree->currentItem());
    return item ? &item->property : nullptr;
}

bool TfrmTreeView::ShowTree(const QString &caption, bool selectable)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    CanSelect = selectable;
    // Cleared on every run, so a cancelled run returns false even after an earlier OK.
    IsSelected = false;
    m_tree->expandAll();
    m_ok->setVisible(selectable);
    // Preselects the first top-level node so that Enter works at once; an existing current node is
    // kept.
    if (selectable && !m_tree->currentItem() && m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    if (selectable)
        m_tree->setFocus(Qt::OtherFocusReason);
    else
        m_close->setFocus(Qt::OtherFocusReason);
    // Blocks until okClicked accepts or the close button or Esc rejects.
    exec();
    return IsSelected;
}

void TfrmTreeView::okClicked()
{
    // Without a current record, OK does nothing and the dialog stays open.
    if (!CanSelect || !currentProperty())
        return;
    IsSelected = true;
    accept();
}

void TfrmTreeView::keyPressEvent(QKeyEvent *event)
{
    // Esc and all other keys fall through to QDialog, which rejects on Esc.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && CanSelect) {
        okClicked();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int fillTypeTree(QTreeWidget *tree, const DataSet &rows, const QString &keyField, const QString &codeField,
                 const QString &nameField, const QString &parentField)
{
    tree->clear();
    // A missing key field leaves the tree empty and returns 0. Empty names for code, name or
    // parent give -1, and those columns are skipped.
    const int key = rows.fieldIndex(keyField);
    const int code = codeField.isEmpty() ? -1 : rows.fieldIndex(codeField);
    const int name = nameField.isEmpty() ? -1 : rows.fieldIndex(nameField);
    const int parent = parentField.isEmpty() ? -1 : rows.fieldIndex(parentField);
    if (key < 0)
        return 0;
    // With duplicate keys, the later row wins, because insert replaces the earlier entry.
    QHash<QString, int> rowOfKey;
    for (int r = 0; r < rows.rowCount(); ++r)
        rowOfKey.insert(rows.keyText(r, key), r);
    // The parent row of a row; -1 for none (empty, 0 or unknown).
    const auto parentRow = [&](int r) {
        // No parent field, or a null parent value, puts the row at the top.
        if (parent < 0 || rows.isNull(r, parent))
            return -1;
        const QString p = rows.keyText(r, parent);
        if (p.isEmpty() || p == QLatin1String("0"))
            return -1;
        return rowOfKey.value(p, -1);
    };
    // A row whose chain of parents comes back to itself.
    const auto inLoop = [&](int r) {
        // Example: for A→B→A, inLoop(A) sees B and then A, so it returns true. For C→A with A↔B,
        // it sees A, then B, then A again without meeting C, so it returns false and C still hangs
        // under A.
        QSet<int> seen{r};
        for (int p = parentRow(r); p >= 0; p = parentRow(p)) {
            if (p == r)
                return true;
            if (seen.contains(p))
                return false;  // a loop further up, not through this row
            seen.insert(p);
        }
        return false;
    };

    QList<TBaseDataTreeItem *> items;
    items.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        TBaseDataProperty p;
        // A text key is parsed with toInt, and a non-numeric text gives 0.
        p.No = int(rows.integerValue(r, key));
        if (rows.kind(key) == FieldKind::Text)
            p.No = rows.text(r, key).toInt();
        p.Code = code >= 0 ? rows.displayText(r, code) : QString();
        p.Name = name >= 0 ? rows.displayText(r, name) : QString();
        // Example: code "01" with name "Paint" gives "01  Paint"; an empty code gives just
        // "Paint".
        const QString text = p.Code.isEmpty() ? p.Name : p.Code + QStringLiteral("  ") + p.Name;
        items.append(new TBaseDataTreeItem(p, text));
    }
    // Linking waits for a second pass so that a child row may come before its parent row. Each
    // item is placed exactly once. Rows that name themselves, or that sit on a loop, become
    // top-level, so A↔B shows both at the top.
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int p = parentRow(r);
        if (p >= 0 && p != r && !inLoop(r))
            items[p]->addChild(items[r]);
        else
            tree->addTopLevelItem(items[r]);
    }
    return int(items.size());
}

bool SelectTypeFromTree(const QString &moduleCode, QString &keyFieldValue)
{
    const auto source = SelectionSourceOf(moduleCode);
    // Fails before any window opens when the module has no source or no rows.
    if (!source || !source->rows || source->rows->rowCount() == 0)
        return false;
    TfrmTreeView &view = TfrmTreeView::instance();
    fillTypeTree(view.TreeViewBase(), *source->rows, source->keyFields, source->codeField, source->nameField);
    const QString caption = TranslateText("选择") + QStringLiteral("【") + TranslateText(source->moduleName) + QStringLiteral("】");
    // On cancel, keyFieldValue is left unchanged.
    if (!view.ShowTree(caption, true))
        return false;
    const auto *item = dynamic_cast<const TBaseDataTreeItem *>(view.TreeViewBase()->currentItem());
    if (!item)
        return false;
    // The key is returned as the decimal text of the node's number.
    keyFieldValue = QString::number(item->property.No);
    return true;
}

int buildStructureTree(QTreeWidget *tree, int rootNo, const QString &rootName,
                       const std::function<QList<StructureComponent>(int itemNo)> &componentsOf)
{
    tree->clear();
    // The root has no code; its number is rootNo, so a component with the same number counts as a
    // loop.
    auto *root = new TBaseDataTreeItem({rootNo, QString(), rootName}, rootName);
    tree->addTopLevelItem(root);
    int nodes = 1;
    struct Pending
    {
        QTreeWidgetItem *item;
        int no;
        // The numbers from the root down to this node. Each queued node has its own copy, so a
        // component reached by two separate branches is expanded under both, and only a repeat on
        // the same path is a loop.
        QSet<int> path;
    };
    QQueue<Pending> queue;
    queue.enqueue({root, rootNo, {rootNo}});
    // When the cap is reached, nodes still in the queue stay unexpanded.
    while (!queue.isEmpty() && nodes < MaxStructureNodes) {
        Pending p = queue.dequeue();
        const QList<StructureComponent> children = componentsOf(p.no);
        for (const StructureComponent &c : children) {
            QString text = c.code + QStringLiteral(" | ") + c.name + QStringLiteral(" * ") + c.quantity
                + QStringLiteral("   (") + c.sourceTypeName + u')';
            // Example: root 1 → 2 → 1. At node 2 the path is {1, 2}, so the child 1 is marked and
            // not queued.
            const bool loop = p.path.contains(c.no);
            if (loop)
                text += QStringLiteral("  ") + TranslateText("(循环)");
            auto *item = new TBaseDataTreeItem({c.no, c.code, c.name}, text);
            p.item->addChild(item);
            ++nodes;
            if (!loop) {
                QSet<int> path = p.path;
                path.insert(c.no);
                queue.enqueue({item, c.no, std::move(path)});
            }
            // Stops mid-list. The while condition then ends the walk, so the returned count is at
            // most MaxStructureNodes.
            if (nodes >= MaxStructureNodes)
                break;
        }
    }
    return nodes;
}

}
