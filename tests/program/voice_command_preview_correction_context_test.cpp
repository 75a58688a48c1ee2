// The request correction's context the program gives the hub's preview stores: the connector
// executor's capability snapshot of the connectors the preview may write to, the account's
// remembered application choices those connections still offer, and the refusals when nobody is
// signed in or the hub is gone.

#include "program/voice_command_preview_correction_context.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Context = Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>;

class VoiceCommandPreviewCorrectionContextTest : public ::testing::Test {
protected:
    std::unique_ptr<AppState> makeHub(FirebaseAuthService* auth)
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.auth = auth;
        HubServices services;
        services.wireVoiceCommandPreviewStore = wireVoiceCommandPreviewStore;
        return std::make_unique<AppState>(std::move(env), std::move(services));
    }

    VoiceWorkflowConnectorConfig vaultConnector(bool enabled = true) const
    {
        VoiceWorkflowConnectorConfig connector;
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.displayName = QStringLiteral("Notes vault");
        connector.endpointURLString = vault.path();
        connector.isEnabled = enabled;
        return connector;
    }

    QTemporaryDir storeDir;
    QTemporaryDir vault;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
};

TEST_F(VoiceCommandPreviewCorrectionContextTest, TheSnapshotOfTheEnabledConnectorsWithTheChoicesTheyStillOffer)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& service = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    ASSERT_FALSE(guest.uid.isEmpty());
    std::unique_ptr<AppState> hub = makeHub(&service);
    const VoiceWorkflowConnectorConfig enabled = vaultConnector();
    const VoiceWorkflowConnectorConfig disabled = vaultConnector(false);
    hub->panels().setVoiceWorkflowConnectors({ enabled, disabled });

    // What the executor itself presents for the enabled connector is what the correction sends.
    const VoiceCommandCapabilityPresentation presented
        = testing::resultOf(hub->mcpClientManager().voiceCommandPreviewCapabilityPresentation({ enabled }, {}, InterfaceLanguage::english));
    ASSERT_EQ(presented.snapshot.connections.size(), 1);
    const VoiceCommandCapabilityConnection& connection = presented.snapshot.connections.first();
    ASSERT_FALSE(connection.targetTokens.isEmpty());

    // One learned choice the connection still offers, one for a target it no longer has, one
    // of another account.
    UserDefaultsVoiceCommandAppPreferenceStore preferences(defaults);
    const auto choice = [&](const QString& account, const QString& token) {
        VoiceCommandStoredAppPreference stored;
        stored.key = { account, QStringLiteral("live"), VoiceCommandOutcomeKind::note, VoiceCommandPreferenceContext::default_ };
        stored.profileID = QStringLiteral("obsidian.vault");
        stored.connectorID = QStringLiteral("obsidian");
        stored.connectorInstanceID = connection.connectorInstanceID;
        stored.capabilityRevision = QStringLiteral("rev-1");
        stored.targetToken = token;
        stored.updatedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        stored.selectionMode = VoiceCommandPreferenceSelectionMode::history;
        return stored;
    };
    preferences.save({ choice(guest.uid, connection.targetTokens.first()), choice(guest.uid, QStringLiteral("gone")),
        choice(QStringLiteral("someone-else"), connection.targetTokens.first()) });

    const Context context = testing::resultOf(voiceCommandPreviewCorrectionContext(hub.get(), std::nullopt));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->capabilitySnapshot, presented.snapshot);
    ASSERT_EQ(context->appPreferences.size(), 1);
    EXPECT_EQ(context->appPreferences.first().targetToken, connection.targetTokens.first());
    EXPECT_EQ(context->appPreferences.first().connectorInstanceID, connection.connectorInstanceID);
}

TEST_F(VoiceCommandPreviewCorrectionContextTest, RefusedSignedOutAndCancelledOnceTheHubIsGone)
{
    std::unique_ptr<AppState> hub = makeHub(nullptr);
    hub->panels().setVoiceWorkflowConnectors({ vaultConnector() });
    const Context signedOut = testing::resultOf(voiceCommandPreviewCorrectionContext(hub.get(), std::nullopt));
    ASSERT_FALSE(signedOut);
    ASSERT_NE(signedOut.error().as<VoiceCommandPreviewUIError>(), nullptr);
    EXPECT_EQ(*signedOut.error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::authorizationFailed);

    const QPointer<AppState> held(hub.get());
    hub.reset();
    const Context gone = testing::resultOf(voiceCommandPreviewCorrectionContext(held, std::nullopt));
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().isCancelled());
}

} // namespace
} // namespace venkal
