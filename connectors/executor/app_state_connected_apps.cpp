// The application state's connected apps: the one connector executor, made on first read, and
// the explicit transport choices of the signed-in account's capability scope.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/workflows/connected_app_transport_preference_store.h"
#include "connectors/apple-mail/mail_effect_receipt_lookup.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/voice_workflow_orchestrator.h"
#include "platform/linux/desktop_stores.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace venkal {

MCPClientManager& AppState::mcpClientManager()
{
    if (!m_mcpClientManager) {
        // The connector list's own credential store when the hub has it, so both read one keyring.
        std::shared_ptr<ConnectedAppCredentialReading> credentials;
        if (auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get()))
            credentials = workflows->credentialStore();
        else
            credentials = std::make_shared<VoiceWorkflowCredentialStore>();
        // Every calendar operation opens its own store; none is made here. A draft is issued
        // only while the voice-command ledger, or the cast ledger, vouches for its effect key.
        m_mcpClientManager = std::make_shared<MCPClientManager>(MCPClientManager::withDesktopAutomations(
            sharedNetworkSession(), std::move(credentials), &makeDesktopCalendarStore,
            mailEffectReceiptLookup(voiceCommandPreviewEffectLedger(), castEffectLedger())));
    }
    return *m_mcpClientManager;
}

const VoiceWorkflowOrchestrator& AppState::voiceWorkflowOrchestrator()
{
    if (!m_voiceWorkflowOrchestrator) {
        // The executor first: reading the orchestrator before it makes it once, not twice.
        const MCPClientManager& manager = mcpClientManager();
        auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get());
        m_voiceWorkflowOrchestrator = std::make_shared<VoiceWorkflowOrchestrator>(VoiceWorkflowOrchestrator {
            firebaseVoiceWorkflowService(), manager, workflows ? &workflows->intentPreferenceStore() : nullptr });
    }
    return *m_voiceWorkflowOrchestrator;
}

std::optional<VoiceCommandCapabilityProfileScope> AppState::vozudiRidiCapabilityProfileScope() const
{
    const std::optional<FirebaseAuthenticatedUser>& user = m_account->firebaseAuthenticatedUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return VoiceCommandCapabilityProfileScope { user->uid,
        VenkalRuntimeFeatures::internalTestMode() ? QStringLiteral("test") : QStringLiteral("live") };
}

QMap<ConnectedAppID, ConnectedAppTransportKind> AppState::connectedAppPreferredTransports(
    const VoiceCommandCapabilityProfileScope& scope) const
{
    return m_connectedAppTransportPreferences->preferredTransports(scope.accountScope, scope.environment);
}

std::optional<ConnectedAppTransportKind> AppState::preferredConnectedAppTransport(ConnectedAppID app) const
{
    const std::optional<VoiceCommandCapabilityProfileScope> scope = vozudiRidiCapabilityProfileScope();
    if (!scope)
        return std::nullopt;
    const QMap<ConnectedAppID, ConnectedAppTransportKind> transports = connectedAppPreferredTransports(*scope);
    const auto found = transports.constFind(app);
    return found == transports.constEnd() ? std::nullopt : std::optional(*found);
}

void AppState::setPreferredConnectedAppTransport(ConnectedAppTransportKind transport, ConnectedAppID app)
{
    const std::optional<VoiceCommandCapabilityProfileScope> scope = vozudiRidiCapabilityProfileScope();
    if (!scope)
        return;
    m_connectedAppTransportPreferences->recordExplicit(
        ConnectedAppTransportPreferenceKey { scope->accountScope, scope->environment, app }, transport, m_environment.now());
    // A preview on screen is checked again against the new choice, unless a connection
    // recovery is under way, which requalifies its own preview when it ends.
    if (panels().vozudiRidiConnectionRecoveryRequest() || !m_services.voiceCommandPreview)
        return;
    QCoro::connect(m_services.voiceCommandPreview->requalifyActivePreviewsAfterConnectorChange(), this,
        [this](const std::optional<QString>& failed) {
            if (failed)
                setVoiceWorkflowStatus(*failed, ToastKind::error);
        });
}

} // namespace venkal
