#include "insertion/focus/interaction_anchor_search_coordinator.h"

#include "tests/support/runner/test_wait.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace venkal;

namespace {

// Searches that finish when the test opens their gate, and a log of what ran and published.
struct AnchorSearches {
    QStringList started;
    QStringList finished;
    QStringList published;
    std::map<QString, std::shared_ptr<bool>> gates; // true: open

    std::function<QCoro::Task<QString>()> search(const QString& name, bool gated = false)
    {
        std::shared_ptr<bool> gate;
        if (gated) {
            gate = std::make_shared<bool>(false);
            gates[name] = gate;
        }
        return [this, name, gate]() -> QCoro::Task<QString> { return run(this, name, gate); };
    }
    static QCoro::Task<QString> run(AnchorSearches* self, QString name, std::shared_ptr<bool> gate)
    {
        self->started << name;
        while (gate && !*gate) {
            auto tick = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await tick;
        }
        self->finished << name;
        co_return name;
    }
    std::function<void(QString)> publish()
    {
        return [this](QString result) { published << result; };
    }
    void open(const QString& name) { *gates.at(name) = true; }
};

std::function<bool()> anchorAlwaysCurrent()
{
    return [] { return true; };
}

TEST(InteractionAnchorSearchCoordinator, OnlyTheLatestOrdinarySubmissionBeforeTheFirstTurnRuns)
{
    InteractionAnchorSearchCoordinator coordinator;
    AnchorSearches searches;
    coordinator.submit<QString>(false, anchorAlwaysCurrent(), searches.search("first"), searches.publish());
    coordinator.submit<QString>(false, anchorAlwaysCurrent(), searches.search("second"), searches.publish());
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return !coordinator.isRunning(); }, "the worker ends"));
    EXPECT_EQ(searches.started, QStringList { "second" });
    EXPECT_EQ(searches.published, QStringList { "second" });
}

TEST(InteractionAnchorSearchCoordinator, LanesSupersedeAsTheyShould)
{
    struct Case {
        const char* name;
        bool firstIsAuthority;
        bool secondIsAuthority;
        QStringList published;
    };
    const Case cases[] = {
        // An authority search stales the ordinary one in flight, then runs.
        { "authority over ordinary", false, true, { "second" } },
        // An ordinary search leaves the authority one in flight alone, then runs.
        { "ordinary after authority", true, false, { "first", "second" } },
        { "ordinary over ordinary", false, false, { "second" } },
        { "authority over authority", true, true, { "second" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteractionAnchorSearchCoordinator coordinator;
        AnchorSearches searches;
        coordinator.submit<QString>(
            c.firstIsAuthority, anchorAlwaysCurrent(), searches.search("first", true), searches.publish());
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return searches.started.size() == 1; }, "the first search starts"));
        coordinator.submit<QString>(c.secondIsAuthority, anchorAlwaysCurrent(), searches.search("second"), searches.publish());
        searches.open("first");
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return !coordinator.isRunning(); }, "the worker ends"));
        EXPECT_EQ(searches.started, (QStringList { "first", "second" }));
        EXPECT_EQ(searches.published, c.published);
    }
}

TEST(InteractionAnchorSearchCoordinator, AuthorityWaitingRunsBeforeOrdinaryWaiting)
{
    InteractionAnchorSearchCoordinator coordinator;
    AnchorSearches searches;
    coordinator.submit<QString>(true, anchorAlwaysCurrent(), searches.search("running", true), searches.publish());
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return searches.started.size() == 1; }, "the first search starts"));
    // An authority submission stales ordinary jobs, so the ordinary one comes after it.
    coordinator.submit<QString>(true, anchorAlwaysCurrent(), searches.search("authority"), searches.publish());
    coordinator.submit<QString>(false, anchorAlwaysCurrent(), searches.search("ordinary"), searches.publish());
    searches.open("running");
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return !coordinator.isRunning(); }, "the worker ends"));
    EXPECT_EQ(searches.started, (QStringList { "running", "authority", "ordinary" }));
    EXPECT_EQ(searches.published, (QStringList { "authority", "ordinary" }));
}

TEST(InteractionAnchorSearchCoordinator, StaleSearchesPublishNothing)
{
    enum class Staling { invalidate, callerNoLongerCurrent, coordinatorGone };
    for (const Staling staling : { Staling::invalidate, Staling::callerNoLongerCurrent, Staling::coordinatorGone }) {
        SCOPED_TRACE(int(staling));
        auto coordinator = std::make_unique<InteractionAnchorSearchCoordinator>();
        AnchorSearches searches;
        bool current = true;
        coordinator->submit<QString>(
            false, [&] { return current; }, searches.search("first", true), searches.publish());
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return searches.started.size() == 1; }, "the search starts"));
        if (staling == Staling::invalidate) {
            coordinator->submit<QString>(false, anchorAlwaysCurrent(), searches.search("queued"), searches.publish());
            coordinator->invalidate();
        } else if (staling == Staling::callerNoLongerCurrent) {
            current = false;
        } else {
            coordinator.reset();
        }
        searches.open("first");
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return searches.finished.size() == 1; }, "the search ends"));
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return !coordinator || !coordinator->isRunning(); }, "the worker ends"));
        QTest::qWait(20); // let a wrongly scheduled job run, if there were one, and the worker end
        EXPECT_EQ(searches.started, QStringList { "first" });
        EXPECT_TRUE(searches.published.isEmpty());
    }
}

} // namespace
