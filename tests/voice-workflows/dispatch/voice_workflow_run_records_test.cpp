// A run's ledger entry and its place on the Home page, by the status written: which statuses
// count the run, which forget its scope, and that a closed entry stays as it was.

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <gtest/gtest.h>

namespace venkal {
namespace run_records_test {

using execution_test::Fixture;
using execution_test::textOf;
using execution_test::integerOf;
using session_test::now;
using Status = VoiceWorkflowRunStatus;

VoiceWorkflowCandidate candidate()
{
    VoiceWorkflowCandidate c;
    c.serverID = session_test::serverID;
    c.serverName = QStringLiteral("Todoist");
    c.toolName = QStringLiteral("create_task");
    c.arguments.insert(QStringLiteral("title"), QStringLiteral("Buy milk"));
    return c;
}

TEST(VoiceWorkflowRunRecords, TheStatusWrittenDecidesWhetherTheHomePageCountsTheRun)
{
    enum class Home { counted, countedWithoutTopic, forgotten, kept };
    struct Case {
        const char* name;
        Status status;
        int resultCount;
        Home home;
    };
    const Case cases[] = {
        { "dispatched, even with nothing counted", Status::dispatched, 0, Home::counted },
        { "partly dispatched with results", Status::partiallyDispatched, 2, Home::counted },
        { "partly dispatched without results", Status::partiallyDispatched, 0, Home::forgotten },
        { "unknown with results names no destination", Status::outcomeUnknown, 2, Home::countedWithoutTopic },
        { "unknown without results", Status::outcomeUnknown, 0, Home::forgotten },
        { "canceled", Status::canceled, 3, Home::forgotten },
        { "failed", Status::failed, 1, Home::forgotten },
        { "classified", Status::classified, 1, Home::kept },
        { "awaiting the user", Status::awaitingUser, 1, Home::kept },
        { "dispatching", Status::dispatching, 1, Home::kept },
    };
    for (const Case& c : cases) {
        Fixture f;
        const QUuid runID = QUuid::createUuid();
        ASSERT_TRUE(f.coordinator->recordVoiceWorkflowRun(runID, Status::started, std::nullopt, std::nullopt,
            std::nullopt, now, std::nullopt, HomeWorkflowActivityProjectionScope { QStringLiteral("ns"), std::nullopt }))
            << c.name;
        ASSERT_TRUE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(runID)) << c.name;

        EXPECT_TRUE(f.coordinator->recordVoiceWorkflowRun(
            runID, c.status, std::nullopt, candidate(), std::nullopt, now, c.resultCount))
            << c.name;
        EXPECT_EQ(f.store.entry(runID)->status, c.status) << c.name;
        EXPECT_EQ(f.store.entry(runID)->toolName, std::optional<QString>("create_task")) << c.name;

        const bool scopeLeft = f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(runID);
        switch (c.home) {
        case Home::counted:
        case Home::countedWithoutTopic:
            ASSERT_EQ(f.activities.size(), 1) << c.name;
            EXPECT_EQ(f.activities[0].topic, c.home == Home::counted ? QStringLiteral("Buy milk") : QString()) << c.name;
            EXPECT_FALSE(scopeLeft) << c.name;
            break;
        case Home::forgotten:
            EXPECT_TRUE(f.activities.isEmpty()) << c.name;
            EXPECT_FALSE(scopeLeft) << c.name;
            break;
        case Home::kept:
            EXPECT_TRUE(f.activities.isEmpty()) << c.name;
            EXPECT_TRUE(scopeLeft) << c.name;
            break;
        }
    }
}

TEST(VoiceWorkflowRunRecords, AClosedEntryIsFinalAndARunCountsOnce)
{
    Fixture f;
    const QUuid runID = QUuid::createUuid();
    f.coordinator->recordVoiceWorkflowRun(runID, Status::started, std::nullopt, std::nullopt, std::nullopt, now,
        std::nullopt, HomeWorkflowActivityProjectionScope {});
    ASSERT_TRUE(f.coordinator->recordVoiceWorkflowRun(
        runID, Status::dispatched, std::nullopt, candidate(), std::nullopt, now, 1));
    const VoiceWorkflowRunEntry closed = *f.store.entry(runID);

    // Neither a later close nor an open status replaces it, and the Home page is not told again.
    for (const Status later : { Status::failed, Status::dispatched, Status::awaitingUser }) {
        EXPECT_FALSE(f.coordinator->recordVoiceWorkflowRun(
            runID, later, std::nullopt, candidate(), QStringLiteral("late"), now, 1));
        EXPECT_EQ(*f.store.entry(runID), closed);
    }
    EXPECT_EQ(f.activities.size(), 1);

    // A run started without a scope is never counted, though its entry is written.
    const QUuid unscoped = QUuid::createUuid();
    f.coordinator->recordVoiceWorkflowRun(unscoped, Status::started, std::nullopt, std::nullopt, std::nullopt, now, std::nullopt);
    EXPECT_TRUE(f.coordinator->recordVoiceWorkflowRun(
        unscoped, Status::dispatched, std::nullopt, candidate(), std::nullopt, now, 1));
    EXPECT_EQ(f.activities.size(), 1);
    EXPECT_EQ(f.store.entry(unscoped)->status, Status::dispatched);
}

TEST(VoiceWorkflowRunRecords, SuccessCountFollowsTheCompletionStatus)
{
    struct Case {
        const char* status;
        std::optional<qint64> steps;
        qint64 success;
    };
    const Case cases[] = {
        { "succeeded", 0, 1 },
        { "succeeded", std::nullopt, 1 },
        { "partially_succeeded", 3, 3 },
        { "outcome_unknown", std::nullopt, 0 },
        { "outcome_unknown", 2, 2 },
        { "canceled", 4, 0 },
    };
    for (const Case& c : cases) {
        Fixture f;
        f.coordinator->trackWorkflowCompleted(QString::fromLatin1(c.status), c.steps, 12, std::nullopt);
        const auto events = f.eventsNamed("workflow_completed");
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(integerOf(events[0], "success_count"), c.success) << c.status;
        EXPECT_EQ(textOf(events[0], "workflow_kind"), QStringLiteral("voice_workflow"));
    }
}

} // namespace run_records_test
} // namespace venkal
