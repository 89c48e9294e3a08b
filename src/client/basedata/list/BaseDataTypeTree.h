#pragma once

#include "core/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace tessaro {

// One type record in a list window's type tree.
struct TypeTreeNode
{
    QString key;      // the type's key text
    QString code;
    QString name;
    int count = 0;    // listed rows of this type
    int parent = -1;  // index of the parent node; -1: under the root
    QString text() const;  // code + " | " + name, + " (count)" when there are rows
};

// The nodes of a type tree from the type module's rows, in display order. `nested` (the type
// module has a "ParentNo" field): the records are sorted by code and each goes under the nearest
// preceding node whose code is a prefix of its own; otherwise every node hangs under the root.
// `counts` maps a type key to the number of listed rows of that type.
QList<TypeTreeNode> BuildTypeTreeNodes(const DataSet &types, const QString &keyField, const QString &codeField,
                                       const QString &nameField, bool nested, const QHash<QString, int> &counts);

// The root's total: the listed rows of every type (rows of sub-types count once, under their
// own node).
int TypeTreeTotal(const QList<TypeTreeNode> &nodes);

// The keys of the types a node stands for: every type whose code starts with the node's code
// (the node itself and its sub-types).
QSet<QString> TypeKeysUnder(const QList<TypeTreeNode> &nodes, int node);

}
