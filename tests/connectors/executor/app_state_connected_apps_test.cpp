// The hub's connected apps: the one connector executor, made on first use over the hub's own
// effect ledgers, and the transport choices kept per account.

#include "app/hub/app_state.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/voice_workflow_orchestrator.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "tests/connectors/support/stored_effect_receipts.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;

TEST(AppStateConnectedApps, TheExecutorIsMadeOnceAndItsMailDraftsAskTheHubsLedgersFirst)
{
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    LifecycleNotices lifecycle;
    auto voice = std::make_shared<testing::StoredEffectReceipts>();
    auto casts = std::make_shared<testing::StoredEffectReceipts>();
    int made = 0;
    HubServices services;
    services.makeVoiceCommandPreviewEffectLedger
        = [&](std::shared_ptr<SecretStore>, HubServices::EffectLedgerReport,
              HubServices::EffectLedgerKeptAside) -> std::shared_ptr<VoiceCommandPreviewEffectLedger> {
        ++made;
        return voice;
    };
    services.makeCastEffectLedger
        = [&](std::shared_ptr<SecretStore>, HubServices::EffectLedgerReport,
              HubServices::EffectLedgerKeptAside) -> std::shared_ptr<VoiceCommandPreviewEffectLedger> {
        return casts;
    };
    AppState state(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), store.path(), lifecycle),
        std::move(services));

    MCPClientManager& manager = state.mcpClientManager();
    EXPECT_EQ(&manager, &state.mcpClientManager());
    EXPECT_EQ(made, 1) << "the executor and the hub share one voice-command ledger";

    // A confirmed draft whose effect no ledger vouches for is refused before the mail host is
    // asked; both ledgers were read for its key, the voice-command ledger first.
    VoiceCommandConfirmedOutcome outcome;
    outcome.kind = VoiceCommandOutcomeKind::draft;
    outcome.toolName = QStringLiteral("apple_mail.create_draft");
    outcome.effectKey = QStringLiteral("effect-1");
    outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Body") } });
    VoiceWorkflowConnectorConfig connector;
    connector.kind = VoiceWorkflowConnectorKind::appleMail;
    const auto refused = resultOf(manager.dispatchAppleMail(
        outcome, connector, QStringLiteral(R"({"accountID":"acct-1","sender":"me@example.com"})"), {}));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_TRUE(std::holds_alternative<VoiceCommandEffectAdapterError>(refused.error()));
    EXPECT_EQ(voice->reads, QStringList { QStringLiteral("effect-1") });
    EXPECT_EQ(casts->reads, QStringList { QStringLiteral("effect-1") });

    // A cast ledger's terminal receipt refuses the same key as a replay, still before the host.
    casts->stored.insert(QStringLiteral("effect-1"), testing::storedReceipt(QStringLiteral("effect-1"), VoiceCommandEffectState::accepted));
    EXPECT_FALSE(resultOf(manager.dispatchAppleMail(
        outcome, connector, QStringLiteral(R"({"accountID":"acct-1","sender":"me@example.com"})"), {})).hasValue());
    EXPECT_EQ(casts->reads.size(), 2);
}

// The orchestrator holds copies of the hub's values: read before the executor, it makes the
// executor once, and the executor's shared parts are the hub's own; its routes are the workflow
// service's store.
TEST(AppStateConnectedApps, TheOrchestratorSharesTheHubsOneExecutorAndRoutes)
{
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    HubServices services;
    auto workflows = std::make_unique<LiveVoiceWorkflowHubService>(defaults);
    LiveVoiceWorkflowHubService* workflowService = workflows.get();
    services.voiceWorkflows = std::move(workflows);
    AppState state(testing::hubTestEnvironment(defaults, store.path(), lifecycle), std::move(services));

    const VoiceWorkflowOrchestrator& orchestrator = state.voiceWorkflowOrchestrator();
    EXPECT_EQ(&orchestrator, &state.voiceWorkflowOrchestrator());
    const MCPClientManager& manager = state.mcpClientManager();
    EXPECT_EQ(orchestrator.mcpClientManager.remoteRuntimeStore(), manager.remoteRuntimeStore());
    EXPECT_EQ(orchestrator.mcpClientManager.credentialStore(), manager.credentialStore());
    EXPECT_EQ(orchestrator.mcpClientManager.appleMailAutomation(), manager.appleMailAutomation());
    EXPECT_EQ(orchestrator.mcpClientManager.appleNotesAutomation(), manager.appleNotesAutomation());
    EXPECT_EQ(manager.credentialStore(), std::static_pointer_cast<ConnectedAppCredentialReading>(workflowService->credentialStore()));
    EXPECT_EQ(orchestrator.preferenceStore, &workflowService->intentPreferenceStore());
    EXPECT_EQ(orchestrator.firebaseService, state.firebaseVoiceWorkflowService());
}

// Transport choices belong to an account: signed out, none is kept or answered.
TEST(AppStateConnectedApps, ATransportChoiceNeedsAnAccount)
{
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AppState state(testing::hubTestEnvironment(defaults, store.path(), lifecycle), HubServices {});
    ASSERT_FALSE(state.vozudiRidiCapabilityProfileScope().has_value());
    state.setPreferredConnectedAppTransport(ConnectedAppTransportKind::mcp, ConnectedAppID::flomo);
    EXPECT_FALSE(state.preferredConnectedAppTransport(ConnectedAppID::flomo).has_value());
}

} // namespace
} // namespace venkal
