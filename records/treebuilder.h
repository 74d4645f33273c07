#pragma once

// The tree of the folder tables (passwords and notes): rows that name their
// folder by ID in Parent, -1 at the top, put in the order a tree grid shows
// them under a fixed root. A row shows exactly when its chain of parents
// reaches -1; rows whose folder is missing, that are their own folder or
// that sit in a cycle are left out, and the build never loops. Siblings go
// by ID. Linear in the rows when they come ordered by ID (as the list
// queries give them), n log n otherwise.

#include "platform/orm/resulttable.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

namespace qvtree {

// The ID of the fixed root row and of a top-level row's Parent.
inline constexpr qint64 kRootId = -1;

struct TTreeNode {
    int source = -1;  // the row's index in the input; -1 for the root
    qint64 id = kRootId;
    int depth = 0;    // 0 for the root, 1 for top-level rows
    int parent = -1;  // the parent's index in the built list; -1 for the root
};

class TTree {
public:
    // ids[i] and parents[i] describe row i; a repeated ID keeps its first row.
    static TTree Build(const QList<qint64>& ids, const QList<qint64>& parents);
    // The same from a list query's answer whose rows hold the ID and the
    // Parent in the given columns.
    static TTree FromColumns(const orm::ResultTable& table, int idColumn, int parentColumn);

    // The root first, then every shown row after its folder, depth first.
    const QList<TTreeNode>& nodes() const { return nodes_; }
    int size() const { return int(nodes_.size()); }
    // The position of an ID in nodes(); -1 when it is not shown.
    int indexOfId(qint64 id) const { return index_.value(id, -1); }

private:
    QList<TTreeNode> nodes_;
    QHash<qint64, int> index_;
};

}  // namespace qvtree
