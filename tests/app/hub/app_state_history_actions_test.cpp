#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_history_classification.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/runtime_status_model.h"
#include "home/home_data_service.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/user_defaults.h"
#include "tests/app/hub/history_test_entry.h"
#include "tests/app/hub/hub_with_home_data.h"
#include "tests/app/hub_test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid kVoiceCommands { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };
const QUuid kCustomWorkflow { QStringLiteral("C0000001-1111-4222-8333-944455556666") };
const QUuid kCustomPolish { QStringLiteral("C0000002-1111-4222-8333-944455556666") };
const QUuid kOfficialWorkflow { QStringLiteral("C0000003-1111-4222-8333-944455556666") };
const QUuid kGone { QStringLiteral("C0000004-1111-4222-8333-944455556666") };

ExpressionAgent agent(const QUuid& id, ExpressionAgentMode mode, ExpressionAgentOrigin origin)
{
    ExpressionAgent made;
    made.id = id;
    made.name = QStringLiteral("Agent");
    made.mode = mode;
    made.origin = origin;
    return made;
}

ExpressionHistoryEntry entry(const std::optional<QUuid>& agentID, const QString& flowKind,
    const QString& output = QStringLiteral("an output"), int minute = 0)
{
    return testing::historyTestEntry(agentID, flowKind, output, minute);
}

QList<QUuid> idsOf(const QList<ExpressionHistoryEntry>& entries)
{
    QList<QUuid> ids;
    for (const ExpressionHistoryEntry& e : entries)
        ids.append(e.id);
    return ids;
}

// The hub with the program's Home data and an in-memory clipboard.
class HubHistoryActionsTest : public ::testing::Test {
protected:
    HubHistoryActionsTest()
    {
        AppState::Environment environment = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        environment.pasteboard = pasteboard;
        testing::HubWithHomeData made = testing::hubWithHomeData(std::move(environment));
        hub = std::move(made.hub);
        home = made.home;
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.agents.append(agent(kCustomWorkflow, ExpressionAgentMode::workflow, ExpressionAgentOrigin::custom));
        workspace.agents.append(agent(kCustomPolish, ExpressionAgentMode::polish, ExpressionAgentOrigin::custom));
        workspace.agents.append(
            agent(kOfficialWorkflow, ExpressionAgentMode::workflow, ExpressionAgentOrigin::officialAgent));
        hub->userData().setWorkspace(workspace);
    }

    QString status() const { return hub->runtimeStatus().statusMessage(); }

    // A workflow run counted by the activity store and published, as a finished run is.
    void recordActivity(const QUuid& id)
    {
        const HomeWorkflowActivityRecordResult result
            = home->recordSuccessfulRun(id, hub->currentTime(), kCustomWorkflow, QStringLiteral("topic"));
        hub->userData().setHomeWorkflowActivitySnapshot(result.snapshot);
    }

    bool activityListed(const QUuid& id) const
    {
        for (const HomeWorkflowActivity& activity : hub->userData().homeWorkflowActivitySnapshot().recentActivities) {
            if (activity.id == id)
                return true;
        }
        return false;
    }

    void waitForStatusChange(const QString& before)
    {
        QElapsedTimer timer;
        timer.start();
        while (status() == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QTemporaryDir storeDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    LifecycleNotices lifecycle;
    HomeDataService* home = nullptr;
    std::unique_ptr<AppState> hub;
};

TEST_F(HubHistoryActionsTest, EntriesAreClassifiedByFlowKindThenByAssistant)
{
    struct Case {
        const char* name;
        ExpressionHistoryEntry entry;
        bool input;
        bool workflow;
    };
    const QList<Case> cases {
        { "input flow with a workflow assistant", entry(kCustomWorkflow, "input"), true, false },
        { "workflow flow with its assistant gone", entry(kGone, "workflow"), false, true },
        { "no flow kind, no assistant", entry(std::nullopt, ""), false, false },
        { "no flow kind, unknown assistant", entry(kGone, ""), false, false },
        { "no flow kind, official agent in workflow mode", entry(kOfficialWorkflow, ""), true, false },
        { "no flow kind, custom workflow assistant", entry(kCustomWorkflow, ""), false, true },
        { "no flow kind, custom polish assistant", entry(kCustomPolish, ""), true, false },
        { "an unknown flow word reads as none", entry(kCustomPolish, "batch"), true, false },
    };
    QList<ExpressionHistoryEntry> history;
    for (const Case& c : cases)
        history.append(c.entry);
    hub->setRecentExpressions(history);
    const QList<QUuid> input = idsOf(hub->homeInputHistoryEntries());
    const QList<QUuid> workflow = idsOf(hub->homeWorkflowHistoryEntries());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input.contains(c.entry.id), c.input);
        EXPECT_EQ(workflow.contains(c.entry.id), c.workflow);
    }
    // The history's order is kept.
    EXPECT_EQ(input, (QList<QUuid> { cases[0].entry.id, cases[4].entry.id, cases[6].entry.id, cases[7].entry.id }));
}

// Home and its History list ask for both sides after every change: a side that holds every
// entry is History's own list, not a copy of each entry per page, and a mixed history's side
// holds its entries alone, at its size.
TEST_F(HubHistoryActionsTest, ASideHoldingEveryEntryIsHistorysOwnList)
{
    QList<ExpressionHistoryEntry> dictations;
    for (int minute = 0; minute < 5; ++minute)
        dictations.append(entry(kCustomPolish, "input", QStringLiteral("an output"), minute));
    hub->setRecentExpressions(dictations);
    const QList<ExpressionHistoryEntry> input = hub->homeInputHistoryEntries();
    EXPECT_EQ(idsOf(input), idsOf(dictations));
    EXPECT_TRUE(input.isSharedWith(hub->recentExpressions()));
    EXPECT_TRUE(hub->homeWorkflowHistoryEntries().isEmpty());

    QList<ExpressionHistoryEntry> mixed = dictations;
    mixed.insert(2, entry(kCustomWorkflow, "workflow", QStringLiteral("a run"), 2));
    hub->setRecentExpressions(mixed);
    const QList<ExpressionHistoryEntry> inputOfMixed = hub->homeInputHistoryEntries();
    const QList<ExpressionHistoryEntry> workflowOfMixed = hub->homeWorkflowHistoryEntries();
    EXPECT_EQ(idsOf(inputOfMixed), idsOf(dictations));
    EXPECT_FALSE(inputOfMixed.isSharedWith(hub->recentExpressions()));
    EXPECT_EQ(inputOfMixed.capacity(), dictations.size());
    EXPECT_EQ(idsOf(workflowOfMixed), (QList<QUuid> { mixed[2].id }));
}

TEST_F(HubHistoryActionsTest, TheWorkflowShortcutIsTheBuiltInVoiceCommandAssistants)
{
    ExpressionWorkspace workspace = hub->userData().workspace();
    const auto voiceCommands = std::find_if(workspace.agents.begin(), workspace.agents.end(),
        [](const ExpressionAgent& a) { return a.id == kVoiceCommands; });
    ASSERT_NE(voiceCommands, workspace.agents.end());
    // (A switched-off shortcut of this assistant takes its default back when the workspace is
    // normalized, so a shortcut of the user's own shows that the stored one is read.)
    const Hotkey own { 13, Hotkey::control | Hotkey::option };
    voiceCommands->shortcut = own;
    hub->userData().setWorkspace(workspace);
    EXPECT_EQ(hub->homeWorkflowShortcut(), own);

    // The hub's workspace restores its built-in assistants, so the rule is asked directly: an
    // assistant with the identifier that is not marked built-in has no say, nor a workspace
    // without it.
    ExpressionWorkspace unmarked = workspace;
    for (ExpressionAgent& a : unmarked.agents)
        a.isBuiltIn = a.isBuiltIn && a.id != kVoiceCommands;
    EXPECT_EQ(home_history_classification::workflowShortcut(unmarked), std::nullopt);
    workspace.agents.erase(voiceCommands);
    EXPECT_EQ(home_history_classification::workflowShortcut(workspace), std::nullopt);
}

// An input deletion removes the entry wherever it is listed, saves the rest and leaves the
// statistics and the activity alone; an unknown identifier changes nothing and says nothing.
TEST_F(HubHistoryActionsTest, DeletingAnEntrySavesTheRestAndTouchesNoCounts)
{
    const ExpressionHistoryEntry kept = entry(kCustomPolish, "input", "kept", 1);
    const ExpressionHistoryEntry unlisted = entry(std::nullopt, "", "neither list", 2);
    hub->storeRecentExpressions({ kept, unlisted });
    ExpressionAnalyticsSnapshot statistics = hub->userData().expressionAnalytics();
    statistics.totalSessionCount = 7;
    hub->userData().setExpressionAnalytics(statistics);
    recordActivity(unlisted.id);
    const HomeWorkflowActivitySnapshot activity = hub->userData().homeWorkflowActivitySnapshot();

    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    hub->deleteExpressionHistory(QUuid::createUuid());
    EXPECT_EQ(status(), QStringLiteral("before"));
    EXPECT_EQ(hub->recentExpressions().size(), 2);

    hub->deleteExpressionHistory(unlisted.id);
    EXPECT_EQ(hub->recentExpressions(), QList<ExpressionHistoryEntry> { kept });
    EXPECT_EQ(status(), QStringLiteral("History entry deleted."));
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 7);
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot(), activity);
    EXPECT_EQ(hub->historyStore().load(), QList<ExpressionHistoryEntry> { kept });
}

TEST_F(HubHistoryActionsTest, AWorkflowDeletionRemovesTheActivityRowAndOnlyAWorkflowEntry)
{
    const ExpressionHistoryEntry run = entry(kCustomWorkflow, "workflow", "run", 1);
    const ExpressionHistoryEntry unlisted = entry(std::nullopt, "", "neither list", 2);
    const ExpressionHistoryEntry input = entry(kCustomPolish, "input", "input", 3);
    hub->setRecentExpressions({ run, unlisted, input });
    const QUuid activityOnly = QUuid::createUuid();
    recordActivity(run.id);
    recordActivity(unlisted.id);
    recordActivity(activityOnly);
    const qint64 counted = hub->userData().homeWorkflowActivitySnapshot().successfulRunCount;

    // Only an activity: it goes, the history stays, and the deletion is still reported.
    hub->deleteHomeWorkflowHistory(activityOnly);
    EXPECT_FALSE(activityListed(activityOnly));
    EXPECT_EQ(hub->recentExpressions().size(), 3);
    EXPECT_EQ(status(), QStringLiteral("History entry deleted."));

    // An entry that is in neither list is never removed here; its activity is.
    hub->deleteHomeWorkflowHistory(unlisted.id);
    EXPECT_FALSE(activityListed(unlisted.id));
    EXPECT_EQ(idsOf(hub->recentExpressions()), (QList<QUuid> { run.id, unlisted.id, input.id }));

    hub->deleteHomeWorkflowHistory(run.id);
    EXPECT_FALSE(activityListed(run.id));
    EXPECT_EQ(idsOf(hub->recentExpressions()), (QList<QUuid> { unlisted.id, input.id }));

    // An input entry without an activity is not a workflow run.
    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    hub->deleteHomeWorkflowHistory(input.id);
    EXPECT_EQ(hub->recentExpressions().size(), 2);
    EXPECT_EQ(status(), QStringLiteral("before"));
    // The runs stay counted.
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, counted);
}

TEST_F(HubHistoryActionsTest, CopyPutsTheOutputOnTheClipboardOrSaysItFailed)
{
    const ExpressionHistoryEntry written = entry(kCustomPolish, "input", QStringLiteral("Grüße aus Köln"), 1);
    const ExpressionHistoryEntry blank = entry(kCustomPolish, "input", QString(), 2);
    hub->setRecentExpressions({ written, blank });

    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    hub->copyExpressionHistoryOutput(QUuid::createUuid());
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), QStringLiteral("before"));

    hub->copyExpressionHistoryOutput(written.id);
    // The copy keeps the text it was given, whatever happens to the history meanwhile.
    hub->setRecentExpressions({ blank });
    waitForStatusChange(QStringLiteral("before"));
    EXPECT_EQ(status(), QStringLiteral("Copied history output."));
    EXPECT_EQ(pasteboard->readAsOtherApplication(QStringLiteral("text/plain")), QStringLiteral("Grüße aus Köln").toUtf8());

    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    hub->copyExpressionHistoryOutput(blank.id);
    waitForStatusChange(QStringLiteral("before"));
    EXPECT_EQ(status(), QStringLiteral("Copy failed"));
}

// The hub's history write tells its observers only of a different list, and still forgets
// the card outcomes of the entries it drops.
TEST_F(HubHistoryActionsTest, TheHistoryNotifiesOnlyOnChange)
{
    const ExpressionHistoryEntry first = entry(kCustomPolish, "input", "one", 1);
    const ExpressionHistoryEntry second = entry(kCustomPolish, "input", "two", 2);
    QSignalSpy modelChanges(&hub->historyModel(), &HistoryModel::entriesChanged);
    QSignalSpy hubChanges(hub.get(), &AppState::recentExpressionsChanged);
    hub->setRecentExpressions({ first, second });
    hub->setRecentExpressions({ first, second });
    EXPECT_EQ(modelChanges.count(), 1);
    EXPECT_EQ(hubChanges.count(), 1);
    EXPECT_EQ(hub->historyModel().entries(), hub->recentExpressions());

    hub->userData().setLearningCardOutcomes({ { first.id, {} }, { second.id, {} } });
    hub->userData().setLearningCardOutcomeOrder({ first.id, second.id });
    ExpressionHistoryEntry edited = first;
    edited.outputText = QStringLiteral("one, edited");
    hub->setRecentExpressions({ edited });
    EXPECT_EQ(modelChanges.count(), 2);
    EXPECT_EQ(hub->userData().learningCardOutcomes().keys(), QList<QUuid> { first.id });
}

} // namespace
} // namespace venkal
