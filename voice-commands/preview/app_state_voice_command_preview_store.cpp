// The application state's voice-command preview store: the one store of the hub, made on first
// read, and the factory that wires a store to the hub.

#include "account/backend/exchange/backend_http_response.h"
#include "account/signin/firebase_auth_service.h"
#include "account/signin/identity_operation_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>
#include <QUuid>

namespace venkal {

namespace {

OnboardingVozudiRidiLifecycle::PreviewConfirmState onboardingState(VoiceCommandPreviewStore::ConfirmState state)
{
    using From = VoiceCommandPreviewStore::ConfirmState;
    using To = OnboardingVozudiRidiLifecycle::PreviewConfirmState;
    switch (state) {
    case From::idle: return To::idle;
    case From::submitting: return To::submitting;
    case From::unknown: return To::unknown;
    case From::persistenceFailed: return To::persistenceFailed;
    case From::invalidReceipt: return To::invalidReceipt;
    case From::stale: return To::stale;
    case From::failed: return To::failed;
    case From::confirmed: return To::confirmed;
    }
    return To::idle;
}

// The hub's token failure in the store's terms: its sign-in service's own error as itself.
VoiceCommandPreviewBackendFailure previewTokenFailure(const IdentityOperationError& error)
{
    if (error.isCancellation())
        return { VoiceCommandPreviewBackendFailure::Cancelled {} };
    if (error.serviceError())
        return { *error.serviceError() };
    const auto kind = error.isURLError(IdentityOperationError::urlTimedOut) ? BackendTransportError::Kind::timedOut
                                                                             : BackendTransportError::Kind::network;
    return { BackendTransportError { kind, error.localizedDescription() } };
}

QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> previewIDToken(QPointer<AppState> hub)
{
    if (!hub)
        co_return Unexpected { VoiceCommandPreviewBackendFailure { VoiceCommandPreviewUIError::confirmationFailed } };
    QCoro::Task<Result<QString, IdentityOperationError>> asking = hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected { previewTokenFailure(token.error()) };
    co_return *token;
}

} // namespace

std::shared_ptr<VoiceCommandPreviewStore> AppState::makeVoiceCommandPreviewStore()
{
    // The onboarding demo follows the preview's confirmation while the hub lives.
    const QPointer<AppState> hub(this);
    auto onActivity = [hub](const QString& runID, const VoiceCommandPreviewStore::Activity& activity) {
        if (!hub)
            return;
        hub->userData().reportOnboardingVozudiRidiEvent([&](OnboardingVozudiRidiLifecycle& lifecycle) {
            if (activity.kind == VoiceCommandPreviewStore::Activity::Kind::cancelled)
                lifecycle.previewCancelled(runID);
            else
                lifecycle.previewChanged(runID, onboardingState(activity.state));
        });
    };
    auto store = std::make_shared<VoiceCommandPreviewStore>(m_voiceCommandPreviewRecoveryStore, std::move(onActivity));
    // The hub's planning client and its account's ID token; once the hub is gone every
    // operation that needs a token fails as a failed confirmation.
    store->setService(firebaseVoiceWorkflowService());
    store->setIDTokenProvider([hub] { return previewIDToken(hub); });
    store->setLocalAppDisplayName([hub](const std::optional<QString>& identifier) -> std::optional<QString> {
        return hub ? hub->voiceCommandPreviewLocalAppDisplayName(identifier) : std::nullopt;
    });
    if (m_services.wireVoiceCommandPreviewStore)
        m_services.wireVoiceCommandPreviewStore(*this, *store);
    return store;
}

const std::shared_ptr<VoiceCommandPreviewStore>& AppState::voiceCommandPreviewStore()
{
    if (!m_voiceCommandPreviewStore) {
        m_voiceCommandPreviewStore = makeVoiceCommandPreviewStore();
        // Views that observe the hub redraw on every change the store publishes.
        connect(m_voiceCommandPreviewStore.get(), &VoiceCommandPreviewStore::changed, this,
            &AppState::noteVoiceCommandPreviewStoreWillChange);
        // The account's watch of the keyring, heard here too: a preview whose record the keyring
        // refused to seal is saved again while it shows, and can be confirmed once it is there.
        if (FirebaseAuthService* auth = firebaseAuthService())
            connect(auth, &FirebaseAuthService::keyringMayHaveChanged, m_voiceCommandPreviewStore.get(),
                &VoiceCommandPreviewStore::keyringMayBeBack);
    }
    return m_voiceCommandPreviewStore;
}

std::optional<QString> AppState::voiceCommandPreviewLocalAppDisplayName(const std::optional<QString>& identifier) const
{
    if (!identifier)
        return std::nullopt;
    for (const VoiceWorkflowConnectorConfig& connector : m_panels->voiceWorkflowConnectors()) {
        if (connector.id.toString(QUuid::WithoutBraces).compare(*identifier, Qt::CaseInsensitive) == 0)
            return connector.effectiveDisplayName();
    }
    return std::nullopt;
}

} // namespace venkal
