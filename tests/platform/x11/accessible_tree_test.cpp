#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace venkal {
namespace {

using testing::AccessibleTree;
using testing::TargetApp;
using testing::TestDesktop;

// The walk one object after another, each name and each list of children asked and answered
// before the next: what a search of the tree must list, in this order.
QStringList walkedOneByOne(
    AccessibleTree& tree, const AccessibleTree::Node& root, const std::function<bool(const QString&)>& matches, int limit)
{
    QStringList found;
    QList<AccessibleTree::Node> queue { root };
    for (qsizetype next = 0; next < queue.size() && next < limit; ++next) {
        const AccessibleTree::Node node = queue.at(next);
        if (matches(tree.name(node)))
            found.append(node.bus + node.path);
        queue.append(tree.children(node));
    }
    return found;
}

QStringList pathsOf(const QList<AccessibleTree::Node>& nodes)
{
    QStringList paths;
    for (const AccessibleTree::Node& node : nodes)
        paths.append(node.bus + node.path);
    return paths;
}

TEST(AccessibleTreeSearch, ListsWhatAWalkOfOneObjectAfterAnotherFindsInItsOrderAndTheFirstIsItsFirst)
{
    TestDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    TargetApp app(desktop);
    ASSERT_TRUE(app.start()) << app.errorText().toStdString();
    AccessibleTree tree(desktop);
    ASSERT_TRUE(tree.error().isEmpty()) << tree.error().toStdString();
    std::optional<AccessibleTree::Node> root;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            root = tree.application(app.pid());
            return root && !walkedOneByOne(tree, *root, [](const QString& name) { return name == QLatin1String("Push me"); }, 4000)
                                 .isEmpty();
        },
        "the target's window in the accessible tree"));

    const auto everything = [](const QString&) { return true; };
    const qsizetype total = walkedOneByOne(tree, *root, everything, 4000).size();
    // A window, its form and menu bar, fields and their scroll bars: levels of several objects,
    // so that the limits below end a walk inside a level as well as at its end.
    ASSERT_GT(total, 20);
    struct Case {
        const char* what;
        std::function<bool(const QString&)> matches;
        int limit;
    };
    const QList<Case> cases {
        { "every object", everything, 4000 },
        { "every object, the limit the whole tree", everything, int(total) },
        { "every object, one short of the whole tree", everything, int(total) - 1 },
        { "every object, the root alone", everything, 1 },
        { "every object, two", everything, 2 },
        { "every object, a third of the tree", everything, int(total / 3) },
        { "every object, half the tree", everything, int(total / 2) },
        { "the named objects", [](const QString& name) { return !name.isEmpty(); }, 4000 },
        { "the unnamed objects, half the tree", [](const QString& name) { return name.isEmpty(); }, int(total / 2) },
        { "one button", [](const QString& name) { return name == QLatin1String("Push me"); }, 4000 },
        { "the fields named with a capital M or R",
            [](const QString& name) { return name.startsWith(u'M') || name.startsWith(u'R'); }, 4000 },
        { "nothing", [](const QString& name) { return name == QLatin1String("no object is named so"); }, 4000 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const QStringList expected = walkedOneByOne(tree, *root, each.matches, each.limit);
        EXPECT_EQ(pathsOf(tree.findNamed(*root, each.matches, each.limit)), expected);
        const std::optional<AccessibleTree::Node> first = tree.firstNamed(*root, each.matches, each.limit);
        EXPECT_EQ(first ? std::optional<QString>(first->bus + first->path) : std::nullopt,
            expected.isEmpty() ? std::nullopt : std::optional<QString>(expected.first()));
    }
    EXPECT_EQ(pathsOf(tree.findNamed(*root, QStringLiteral("Push me"))),
        walkedOneByOne(tree, *root, [](const QString& name) { return name == QLatin1String("Push me"); }, 4000));
}

} // namespace
} // namespace venkal
