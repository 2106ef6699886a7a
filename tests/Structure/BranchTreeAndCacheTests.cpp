// The branch tree of folders and the least-recently-used cache.
#include "Structure/BranchTreeNode.h"
#include "Structure/LRUCache.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// The leaf test compares a whole BranchInfo, so the tree has to keep the branch exactly as built
// here.
BranchInfo branchNamed(const QString& name)
{
    BranchInfo branch;
    branch.id = QStringLiteral("refs/heads/") + name;
    branch.name = name;
    branch.isLocal = true;
    return branch;
}

QList<BranchInfo> branchesNamed(const QStringList& names)
{
    QList<BranchInfo> branches;
    for (const QString& name : names)
        branches.append(branchNamed(name));
    return branches;
}

// "feature/[a9 a10 b] main": folders with their children in brackets.
QString outline(const QList<BranchTreeNode>& nodes)
{
    // Recursion nests the brackets, for example "team/[x/[one two] y]"; a leaf prints only its
    // title.
    QStringList parts;
    for (const BranchTreeNode& node : nodes)
        parts.append(node.isFolder() ? node.title + QStringLiteral("/[") + outline(node.children) + QLatin1Char(']')
                                     : node.title);
    return parts.join(QLatin1Char(' '));
}

// name labels each case in gtest output, both through PrintTo and through the name generator on
// the instantiation.
struct TreeCase {
    const char* name;
    QStringList branches;
    QString outline;
};

void PrintTo(const TreeCase& treeCase, std::ostream* out)
{
    *out << treeCase.name;
}

class BranchTree : public ::testing::TestWithParam<TreeCase> {};

// The cases expect folders before leaves, numbers compared by value (a9 before a10), letter case
// ignored when ordering, and empty path components dropped ("a//b" becomes a/[b], "/c" becomes c).
TEST_P(BranchTree, GroupsAndOrdersAsAFileManagerWould)
{
    EXPECT_EQ(outline(BranchTreeNode::build(branchesNamed(GetParam().branches))), GetParam().outline);
}

// The last argument names each instance after TreeCase::name, so those names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BranchTree,
    ::testing::Values(
        TreeCase{"numbersByValueFoldersFirst",
                 {"main", "feature/b", "feature/a10", "feature/a9"},
                 "feature/[a9 a10 b] main"},
        TreeCase{"nestedFoldersShared",
                 {"team/x/one", "team/y", "team/x/two", "solo"},
                 "team/[x/[one two] y] solo"},
        TreeCase{"emptyComponentsDropped", {"a//b", "/c"}, "a/[b] c"},
        TreeCase{"caseDoesNotSplitOrder", {"Beta", "alpha", "gamma"}, "alpha Beta gamma"},
        TreeCase{"nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder's id is its full path ("feature", "feature/x"), while its title is only the last
// component.
TEST(BranchTree, LeavesKeepTheirBranchAndFullName)
{
    const QList<BranchTreeNode> tree = BranchTreeNode::build(branchesNamed({QStringLiteral("feature/x/y")}));
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree[0].id, QStringLiteral("feature"));
    const BranchTreeNode& leaf = tree[0].children[0].children[0];
    EXPECT_EQ(tree[0].children[0].id, QStringLiteral("feature/x"));
    EXPECT_EQ(leaf.id, QStringLiteral("feature/x/y"));
    EXPECT_EQ(leaf.title, QStringLiteral("y"));
    EXPECT_EQ(leaf.branch, branchNamed(QStringLiteral("feature/x/y")));
}

TEST(BranchTree, AncestorsAreTheFoldersAboveOutermostFirst)
{
    // Ancestors are listed outermost first; a top-level name has none.
    EXPECT_EQ(BranchTreeNode::ancestors(QStringLiteral("a/b/c")), (QStringList{"a", "a/b"}));
    EXPECT_TRUE(BranchTreeNode::ancestors(QStringLiteral("main")).isEmpty());
}

TEST(LRUCache, ForgetsTheLeastRecentlyUsedEntry)
{
    LRUCache<QString, int> cache(2);
    cache.insert(QStringLiteral("A"), 1);
    cache.insert(QStringLiteral("B"), 2);
    EXPECT_EQ(cache.value(QStringLiteral("A")), 1);
    // Reading A made it the most recent, so inserting C into a cache of capacity 2 evicts B
    // instead. order() lists the least recent key first.
    cache.insert(QStringLiteral("C"), 3);
    EXPECT_EQ(cache.order(), (QStringList{"A", "C"}));
    EXPECT_FALSE(cache.value(QStringLiteral("B")));

    // Storing a present key replaces it and makes it the most recent.
    cache.insert(QStringLiteral("A"), 10);
    // After A is stored again, the order is C, A, so D evicts C and leaves A, D.
    cache.insert(QStringLiteral("D"), 4);
    EXPECT_EQ(cache.order(), (QStringList{"A", "D"}));
    EXPECT_EQ(cache.value(QStringLiteral("A")), 10);
}

TEST(LRUCache, UpdatesInPlaceAndRemoves)
{
    LRUCache<QString, QStringList> cache(3);
    // The key is absent, so the update starts from the given {"start"} and appends "x".
    cache.update(QStringLiteral("k"), {QStringLiteral("start")}, [](QStringList& v) { v.append(QStringLiteral("x")); });
    // The key is now present, so the empty initial value is ignored and "y" is appended to the
    // stored list.
    cache.update(QStringLiteral("k"), {}, [](QStringList& v) { v.append(QStringLiteral("y")); });
    EXPECT_EQ(cache.value(QStringLiteral("k")), (QStringList{"start", "x", "y"}));
    // Removing a key also takes it out of the recency order.
    cache.remove(QStringLiteral("k"));
    EXPECT_FALSE(cache.contains(QStringLiteral("k")));
    EXPECT_TRUE(cache.order().isEmpty());
}

}  // namespace
