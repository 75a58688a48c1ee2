// The application state's voice-command preview store: the one store of the hub, made on first
// read, and the factory that wires a store to the hub.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/workflows/voice_workflow_connector_config.h"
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
    return std::make_shared<VoiceCommandPreviewStore>(m_voiceCommandPreviewRecoveryStore, std::move(onActivity));
}

const std::shared_ptr<VoiceCommandPreviewStore>& AppState::voiceCommandPreviewStore()
{
    if (!m_voiceCommandPreviewStore) {
        m_voiceCommandPreviewStore = makeVoiceCommandPreviewStore();
        // Views that observe the hub redraw on every change the store publishes.
        connect(m_voiceCommandPreviewStore.get(), &VoiceCommandPreviewStore::changed, this,
            &AppState::noteVoiceCommandPreviewStoreWillChange);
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
