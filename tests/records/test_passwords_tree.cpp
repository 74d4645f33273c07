// The tree of the folder tables: a row shows exactly when its parents lead
// to the root, under its folder and among its siblings by ID, whatever the
// order of the rows; orphans, self-parents and cycles are left out.

#include "records/treebuilder.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using qvtree::TTree;

// The tree as "id@depth<parentId" in shown order, the root first.
QStringList shape(const TTree& tree)
{
    QStringList out;
    for (const auto& node : tree.nodes())
        out << QStringLiteral("%1@%2<%3")
                   .arg(node.id)
                   .arg(node.depth)
                   .arg(node.parent < 0 ? 0 : tree.nodes()[node.parent].id);
    return out;
}

struct Case {
    const char* name;
    QList<qint64> ids;
    QList<qint64> parents;
    QStringList shown;
    bool anyOrder = true;  // the same tree whatever the rows' order
};

class TreeBuilder : public ::testing::TestWithParam<Case> {};

TEST_P(TreeBuilder, ShowsExactlyTheRowsThatReachTheRoot)
{
    const Case& c = GetParam();
    const TTree tree = TTree::Build(c.ids, c.parents);
    EXPECT_EQ(shape(tree), c.shown);
    for (int i = 0; i < tree.size(); ++i)
        EXPECT_EQ(tree.indexOfId(tree.nodes()[i].id), i);
    // The rows' order does not matter.
    QList<int> perm(c.ids.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::mt19937 random(7);
    for (int round = 0; c.anyOrder && round < 5; ++round) {
        std::shuffle(perm.begin(), perm.end(), random);
        QList<qint64> ids, parents;
        for (int i : perm) {
            ids << c.ids[i];
            parents << c.parents[i];
        }
        EXPECT_EQ(shape(TTree::Build(ids, parents)), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeBuilder,
    ::testing::Values(
        Case{"empty", {}, {}, {"-1@0<0"}},
        Case{"childBeforeParentAndSiblingsById",
             {9, 3, 5, 4},
             {5, -1, -1, 5},
             {"-1@0<0", "3@1<-1", "5@1<-1", "4@2<5", "9@2<5"}},
        Case{"orphanAndItsChildren", {1, 2, 3}, {-1, 77, 2}, {"-1@0<0", "1@1<-1"}},
        Case{"selfParent", {1, 2, 3}, {-1, 2, 2}, {"-1@0<0", "1@1<-1"}},
        Case{"twoCycle", {1, 2, 3, 4}, {-1, 3, 2, 2}, {"-1@0<0", "1@1<-1"}},
        Case{"threeCycleBeside", {1, 2, 3, 4, 5}, {-1, 4, 2, 3, 1}, {"-1@0<0", "1@1<-1", "5@2<1"}},
        Case{"fourLevels", {4, 3, 2, 1}, {3, 2, 1, -1}, {"-1@0<0", "1@1<-1", "2@2<1", "3@3<2", "4@4<3"}},
        Case{"repeatedIdKeepsTheFirst", {1, 2, 2}, {-1, -1, 1}, {"-1@0<0", "1@1<-1", "2@1<-1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeBuilderDepth, AChainOfAHundredThousandFoldersNeedsNoRecursion)
{
    QList<qint64> ids, parents;
    for (qint64 i = 1; i <= 100000; ++i) {
        ids << i;
        parents << (i == 1 ? -1 : i - 1);
    }
    const TTree tree = TTree::Build(ids, parents);
    ASSERT_EQ(tree.size(), 100001);
    EXPECT_EQ(tree.nodes().back().depth, 100000);
    EXPECT_EQ(tree.indexOfId(100000), 100000);
    EXPECT_EQ(tree.indexOfId(0), -1);
}

}  // namespace
