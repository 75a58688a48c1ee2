// Where the session and the run ledgers meet the hub: the hub holds the live session and
// notifies on every store; the run ledgers' part of the hub service reconciles at start-up.

#include "app/hub/hub_panel_state.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/runs/voice_workflow_runs_hub_part.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace session_test;

TEST(VoiceWorkflowSessionInTheHub, EveryStoreOfTheSessionNotifies)
{
    HubPanelState state;
    QSignalSpy changed(&state, &HubPanelState::pendingVoiceWorkflowExecutionSessionChanged);
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    state.setPendingVoiceWorkflowExecutionSession(std::make_shared<const VoiceWorkflowExecutionSession>(session));
    EXPECT_TRUE(state.hasPendingVoiceWorkflowInteraction());

    // Copy, check the run, change the copy, store it back: an equal value still notifies.
    VoiceWorkflowExecutionSession copy = *state.pendingVoiceWorkflowExecutionSession();
    ASSERT_EQ(copy.runID, session.runID);
    state.setPendingVoiceWorkflowExecutionSession(std::make_shared<const VoiceWorkflowExecutionSession>(copy));
    copy.nextEffect(connectors(), nullptr, {});
    copy.setRecovery(VoiceWorkflowExecutionRecoveryKind::rateLimited, std::nullopt, QStringLiteral("later"));
    state.setPendingVoiceWorkflowExecutionSession(std::make_shared<const VoiceWorkflowExecutionSession>(copy));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(state.pendingVoiceWorkflowExecutionSession()->recovery);
    EXPECT_FALSE(session.recovery) << "the value stored first is untouched";

    state.clearPendingVoiceWorkflow();
    EXPECT_FALSE(state.pendingVoiceWorkflowExecutionSession());
    EXPECT_FALSE(state.hasPendingVoiceWorkflowInteraction());
}

TEST(VoiceWorkflowSessionInTheHub, StartUpReconcilesTheLedgersOnDisk)
{
    QTemporaryDir folder;
    auto defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.hub-part"), folder.path(),
        std::chrono::milliseconds(0));
    const QUuid run = QUuid::createUuid();
    {
        VoiceWorkflowRunsHubPart before(defaults);
        before.runStore().append({ run, now, now, VoiceWorkflowRunStatus::dispatching, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt });
        VoiceWorkflowRunStore::StepRecord r;
        r.runID = run;
        r.stepID = QStringLiteral("a");
        r.status = VoiceWorkflowPlanStepLedgerStatus::dispatching;
        r.at = now;
        before.runStore().recordStepStatus(r);
        defaults->synchronize();
    }
    // The next launch.
    auto relaunched = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.hub-part"), folder.path(),
        std::chrono::milliseconds(0));
    VoiceWorkflowRunsHubPart part(relaunched);
    part.reconcileInterruptedRuns(now.addSecs(3), QStringLiteral("app_restarted_before_write"),
        QStringLiteral("app_restarted_with_partial_result"), QStringLiteral("app_restarted_after_request"));
    const auto entry = part.runStore().entry(run);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(entry->errorCode, QStringLiteral("app_restarted_after_request"));
    EXPECT_EQ(entry->durationMilliseconds, 3000);
    EXPECT_EQ(part.runStore().stepLedgerEntry(run, "a")->status, VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown);
    EXPECT_TRUE(part.runStore().pendingSteps({ readyStep("a", 0) }, run).isEmpty()) << "never sent again";
}

} // namespace
} // namespace venkal
