/*
 * Turns a type module's rows into a flat list of tree nodes, where each node names its parent by
 * index into the same list. It also answers two questions about that list: the sum of the row
 * counts, and the set of keys a node covers. Parents are found by code prefix among earlier nodes,
 * so a parent always comes before its children. A caller can therefore create tree items in list
 * order.
 */
#include "client/basedata/list/BaseDataTypeTree.h"

#include <algorithm>

namespace tessaro {

QString TypeTreeNode::text() const
{
    QString out = code + QStringLiteral(" | ") + name;
    if (count > 0)
        out += QStringLiteral(" (") + QString::number(count) + u')';
    return out;
}

QList<TypeTreeNode> BuildTypeTreeNodes(const DataSet &types, const QString &keyField, const QString &codeField,
                                       const QString &nameField, bool nested, const QHash<QString, int> &counts)
{
    QList<TypeTreeNode> nodes;
    const int key = types.fieldIndex(keyField);
    const int code = types.fieldIndex(codeField);
    const int name = types.fieldIndex(nameField);
    // Without a key field no node can be identified, so an empty list comes back.
    if (key < 0)
        return nodes;
    RowList rows = types.allRows();
    // Sorting by code puts each prefix before the codes that extend it, for example "01" before
    // "0101". The backward parent search below relies on that order.
    if (nested && code >= 0)
        types.sortRows(rows, {SortKey{code, false}});
    for (const int r : rows) {
        TypeTreeNode node;
        node.key = types.keyText(r, key);
        // Without a code field the key text stands in as code, so prefix nesting then works on
        // keys.
        node.code = code >= 0 ? types.keyText(r, code) : node.key;
        node.name = name >= 0 ? types.keyText(r, name) : QString();
        node.count = counts.value(node.key);
        if (nested) {
            // The search runs backwards, so the nearest preceding prefix wins. With "01" and
            // "0101" already added, "010102" goes under "0101" (index 1).
            for (int p = int(nodes.size()) - 1; p >= 0; --p) {
                if (!nodes[p].code.isEmpty() && node.code.startsWith(nodes[p].code) && node.code != nodes[p].code) {
                    node.parent = p;
                    break;
                }
            }
        }
        nodes << node;
    }
    return nodes;
}

int TypeTreeTotal(const QList<TypeTreeNode> &nodes)
{
    int total = 0;
    for (const TypeTreeNode &n : nodes)
        total += n.count;
    return total;
}

QSet<QString> TypeKeysUnder(const QList<TypeTreeNode> &nodes, int node)
{
    QSet<QString> keys;
    if (node < 0 || node >= nodes.size())
        return keys;
    const QString prefix = nodes[node].code;
    for (const TypeTreeNode &n : nodes) {
        // The node's own code matches itself. An empty code is a prefix of every code, so it would
        // collect every key.
        if (n.code.startsWith(prefix))
            keys.insert(n.key);
    }
    keys.insert(nodes[node].key);
    return keys;
}

}
