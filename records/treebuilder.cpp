#include "records/treebuilder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace qvtree {

TTree TTree::Build(const QList<qint64>& ids, const QList<qint64>& parents)
{
    const int n = int(std::min(ids.size(), parents.size()));
    // Rows by ID, so that each folder's children are appended in ID order.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const auto byId = [&ids](int a, int b) { return ids[a] < ids[b]; };
    if (!std::is_sorted(order.begin(), order.end(), byId))
        std::stable_sort(order.begin(), order.end(), byId);

    QHash<qint64, int> rowOfId;
    rowOfId.reserve(n);
    for (int row : order)
        if (ids[row] != kRootId && !rowOfId.contains(ids[row]))
            rowOfId.insert(ids[row], row);  // keeps the first row of a repeated ID

    // Children as linked lists: first child of each row (and of the root),
    // next sibling of each row, appended at the tail to keep the ID order.
    std::vector<int> first(size_t(n), -1), last(size_t(n), -1), next(size_t(n), -1);
    int rootFirst = -1, rootLast = -1;
    for (int row : order) {
        if (ids[row] == kRootId || rowOfId.value(ids[row]) != row)
            continue;
        int* head = nullptr;
        int* tail = nullptr;
        if (parents[row] == kRootId) {
            head = &rootFirst;
            tail = &rootLast;
        } else {
            const auto it = rowOfId.constFind(parents[row]);
            if (it == rowOfId.constEnd())
                continue;  // its folder is missing
            head = &first[size_t(*it)];
            tail = &last[size_t(*it)];
        }
        if (*tail < 0)
            *head = row;
        else
            next[size_t(*tail)] = row;
        *tail = row;
    }

    // Depth first from the root: only rows whose chain reaches the root are
    // ever met, each once, so self-parents and cycles stay out.
    TTree tree;
    tree.nodes_.reserve(n + 1);
    tree.index_.reserve(n + 1);
    tree.nodes_.append(TTreeNode{});
    tree.index_.insert(kRootId, 0);
    struct Frame {
        int node;   // the folder's index in nodes_
        int child;  // the next child row to visit
    };
    std::vector<Frame> stack{{0, rootFirst}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const int row = top.child;
        if (row < 0) {
            stack.pop_back();
            continue;
        }
        top.child = next[size_t(row)];
        const int parentNode = top.node;
        const int node = int(tree.nodes_.size());
        tree.nodes_.append(TTreeNode{row, ids[row], tree.nodes_[parentNode].depth + 1, parentNode});
        tree.index_.insert(ids[row], node);
        stack.push_back({node, first[size_t(row)]});
    }
    return tree;
}

TTree TTree::FromColumns(const orm::ResultTable& table, int idColumn, int parentColumn)
{
    QList<qint64> ids, parents;
    ids.reserve(qsizetype(table.rowCount()));
    parents.reserve(qsizetype(table.rowCount()));
    const orm::ResultColumn& idValues = table.column(idColumn);
    const orm::ResultColumn& parentValues = table.column(parentColumn);
    for (int r = 0; r < table.rowCount(); ++r) {
        ids << idValues.int64(r);
        parents << parentValues.int64(r);
    }
    return Build(ids, parents);
}

}  // namespace qvtree
