#include "insertion/focus/accessibility_neighborhood_traversal.h"
#include "insertion/focus/accessibility_reader.h"
#include "platform/fake/scripted_accessibility_client.h"

#include <gtest/gtest.h>

#include <map>

using namespace venkal;

namespace {

using TraversalCandidates = std::vector<AccessibilitySearchCandidate<int>>;

// A tree of integers: node -> children; counts the children reads per node.
struct TraversalTree {
    std::map<int, std::vector<int>> children;
    std::map<int, int> reads;
    std::optional<int> failAfterReads;
    int totalReads = 0;

    std::optional<TraversalCandidates> search(const std::vector<AccessibilitySearchSeed<int>>& seeds, int limit = 384)
    {
        const std::function<size_t(const int&)> hash = [](const int& value) { return size_t(value % 7); };
        const std::function<bool(const int&, const int&)> equal = [](const int& a, const int& b) { return a == b; };
        const AccessibilityNeighborhoodTraversal::Children<int> read =
            [this](const int& node, int) -> std::optional<std::vector<int>> {
            ++reads[node];
            if (failAfterReads && totalReads++ >= *failAfterReads)
                return std::nullopt;
            const auto found = children.find(node);
            return found == children.end() ? std::vector<int> {} : found->second;
        };
        return AccessibilityNeighborhoodTraversal::candidates(seeds, limit, hash, equal, read);
    }
};

TEST(AccessibilityNeighborhoodTraversal, BoundsGiveNoResultAndAnEmptySeedListAnEmptyOne)
{
    TraversalTree tree;
    EXPECT_EQ(tree.search({}), TraversalCandidates {});
    EXPECT_FALSE(tree.search({ { 1, 0, 1 } }, 0));
    EXPECT_FALSE(tree.search({ { 1, 0, 1 }, { 2, 0, 1 }, { 3, 0, 1 } }, 2));
    // More distinct elements than the limit.
    tree.children[1] = { 2, 3, 4 };
    EXPECT_FALSE(tree.search({ { 1, 0, 1 } }, 3));
    EXPECT_TRUE(tree.search({ { 1, 0, 1 } }, 4));
}

TEST(AccessibilityNeighborhoodTraversal, ElementsAreListedOnceInDiscoveryOrderWithTheirBestDistance)
{
    TraversalTree tree;
    tree.children[1] = { 10, 11 };
    tree.children[2] = { 11 };   // 11 reachable along two paths
    tree.children[10] = { 20 };
    const auto found = tree.search({ { 1, 30, 2 }, { 2, 0, 1 }, { 1, 40, 1 } });
    ASSERT_TRUE(found);
    // 2's child 11 is found (distance 5) before 1's children (35); discovery order stays.
    EXPECT_EQ(*found, (TraversalCandidates { { 1, 30 }, { 2, 0 }, { 11, 5 }, { 10, 35 }, { 20, 40 } }));
    EXPECT_EQ(tree.reads[1], 1);
}

TEST(AccessibilityNeighborhoodTraversal, ANodeIsExploredAgainOnlyWithMoreDepthOrLessCost)
{
    // Node 5 is first visited with depth 3 at distance 20, then offered with depth 2 at
    // distance 10 (explored again: cheaper) and at 25 (not: deeper and cheaper visit exists).
    for (const auto& [secondDistance, expectGrandchildDistance] : std::vector<std::pair<int, int>> { { 10, 20 }, { 25, 30 } }) {
        SCOPED_TRACE(secondDistance);
        TraversalTree tree;
        tree.children[5] = { 6 };
        tree.children[6] = { 7 };
        const auto found = tree.search({ { 5, 20, 3 }, { 5, secondDistance, 2 } });
        ASSERT_TRUE(found);
        std::map<int, int> distances;
        for (const auto& candidate : *found)
            distances[candidate.element] = candidate.distance;
        EXPECT_EQ(distances[7], expectGrandchildDistance);
        EXPECT_EQ(tree.reads[5], 1) << "children are read once per search";
    }
}

TEST(AccessibilityNeighborhoodTraversal, ASeedWithoutDepthIsListedButNotOpened)
{
    TraversalTree tree;
    tree.children[1] = { 2 };
    EXPECT_EQ(tree.search({ { 1, 0, 0 } }), (TraversalCandidates { { 1, 0 } }));
    EXPECT_EQ(tree.reads[1], 0);
}

TEST(AccessibilityNeighborhoodTraversal, AFailedChildrenReadOrTooManyChildrenVoidsTheSearch)
{
    TraversalTree tree;
    for (int i = 0; i < 20; ++i)
        tree.children[i] = { i + 1 };
    tree.failAfterReads = 10;
    EXPECT_FALSE(tree.search({ { 0, 0, 30 } }));

    TraversalTree wide;
    wide.children[0] = { 1, 2, 3 };
    wide.children[1] = { 4, 5, 6, 7 };
    // The first read leaves an allowance of 3 (limit 6): the second list overflows it.
    EXPECT_FALSE(wide.search({ { 0, 0, 3 } }, 6));
}

// The focus-target search over a scripted window: field, its siblings and ancestors.
TEST(AccessibilityNeighborhoodTraversal, TheFocusedFieldsNeighbourhoodHasTheProductsDistances)
{
    auto client = std::make_shared<ScriptedAccessibilityClient>();
    auto at = [](const char* path) { return AccessibilityElement { QStringLiteral(":1.9"), QString::fromLatin1(path) }; };
    const auto window = at("/window"), form = at("/form"), field = at("/field"), sibling = at("/sibling");
    const auto inner = at("/inner"), siblingChild = at("/sibling-child");
    client->setChildren(window, { form });
    client->setChildren(form, { field, sibling });
    client->setChildren(field, { inner });
    client->setChildren(sibling, { siblingChild });
    client->setChildren(inner, {});
    client->setChildren(siblingChild, {});
    AccessibilityReader reader(client);
    const auto found = reader.withAccessibilityReadBudget([&] { return reader.neighborhoodCandidatesWithinBudget(field); });
    ASSERT_TRUE(found);
    std::map<QString, int> distances;
    for (const auto& candidate : *found)
        distances[candidate.element.path] = candidate.distance;
    EXPECT_EQ(distances.at("/field"), 0);
    EXPECT_EQ(distances.at("/inner"), 5);
    EXPECT_EQ(distances.at("/form"), 14);
    EXPECT_EQ(distances.at("/sibling"), 19);
    EXPECT_EQ(distances.at("/sibling-child"), 24);
    EXPECT_EQ(distances.at("/window"), 28);
}

TEST(AccessibilityNeighborhoodTraversal, AGivenUpSearchSpendsTheRunningBudget)
{
    auto client = std::make_shared<ScriptedAccessibilityClient>();
    const AccessibilityElement field { QStringLiteral(":1.9"), QStringLiteral("/field") };
    std::vector<AccessibilityElement> many;
    for (int i = 0; i < 400; ++i)
        many.push_back({ QStringLiteral(":1.9"), QStringLiteral("/c%1").arg(i) });
    client->setChildren(field, many);
    AccessibilityReader reader(client);
    reader.activeAccessibilityReadBudget = AccessibilityReadBudget { 384, false, 384 };
    EXPECT_FALSE(reader.neighborhoodCandidatesWithinBudget(field));
    EXPECT_EQ(reader.activeAccessibilityReadBudget, (AccessibilityReadBudget { 0, true, 0 }));
}

} // namespace
