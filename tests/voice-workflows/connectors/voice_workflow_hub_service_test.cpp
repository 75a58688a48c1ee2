// The hub's voice-workflow service fills the panel state with the saved lists at start-up.

#include "app/hub/hub_panel_state.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LiveVoiceWorkflowHubService, LoadsTheConnectorsAndPreferencesIntoThePanelState)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = VoiceWorkflowConnectorKind::notionAPI;
    connector.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    connector.updatedAt = connector.createdAt;
    VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({ connector });
    MCPIntentPreferenceStore(defaults).record(VoiceWorkflowIntentCategory::note, std::nullopt,
        connector.id.toString(QUuid::WithoutBraces).toLower(), QStringLiteral("notion.create_page"));

    // The start-up loads before the service is attached; the lists wait for the panel state.
    LiveVoiceWorkflowHubService service(defaults);
    service.loadConnectorsAndPreferences();
    HubPanelState panels;
    service.attach(panels);
    ASSERT_EQ(panels.voiceWorkflowConnectors().size(), 1);
    EXPECT_EQ(panels.voiceWorkflowConnectors().first(), connector);
    ASSERT_EQ(panels.voiceWorkflowIntentPreferences().size(), 1);
    EXPECT_EQ(panels.voiceWorkflowIntentPreferences().first().toolName, QStringLiteral("notion.create_page"));

    // A later load goes straight to the panel state.
    VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({});
    service.loadConnectorsAndPreferences();
    EXPECT_TRUE(panels.voiceWorkflowConnectors().isEmpty());
}

// The start-up's reconciliation reaches the service's run store: a run an interruption left
// writing is closed as unknown, its step never sent again, and a store over the same defaults
// (the next reader) sees it so.
TEST(LiveVoiceWorkflowHubService, StartUpClosesTheRunsAnInterruptionLeftOpen)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());
    const QUuid run = QUuid::createUuid();
    LiveVoiceWorkflowHubService service(defaults);
    service.runStore().append({ run, now, now, VoiceWorkflowRunStatus::dispatching, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt });
    VoiceWorkflowRunStore::StepRecord step;
    step.runID = run;
    step.stepID = QStringLiteral("a");
    step.status = VoiceWorkflowPlanStepLedgerStatus::dispatching;
    step.at = now;
    service.runStore().recordStepStatus(step);

    service.reconcileInterruptedRuns(now.addSecs(2), QStringLiteral("app_restarted_before_write"),
        QStringLiteral("app_restarted_with_partial_result"), QStringLiteral("app_restarted_after_request"));
    const VoiceWorkflowRunStore reader(defaults);
    const auto entry = reader.entry(run);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(entry->errorCode, QStringLiteral("app_restarted_after_request"));
    EXPECT_EQ(reader.stepLedgerEntry(run, QStringLiteral("a"))->status, VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown);
}

} // namespace
} // namespace venkal
