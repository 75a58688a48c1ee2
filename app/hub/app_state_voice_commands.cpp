#include "app/hub/app_state.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "insertion/hud/status_hud_controller.h"

namespace venkal {

namespace {

// Wiring only: every answer comes from the hub's own sections.
class AppStateVoiceCommandPreviewFlowHost final : public VoiceCommandPreviewFlowHost {
public:
    explicit AppStateVoiceCommandPreviewFlowHost(AppState& hub)
        : m_hub(hub)
    {
    }

    HubPanelState& panels() override { return m_hub.panels(); }
    std::optional<QString> signedInUID() const override
    {
        const std::optional<FirebaseAuthenticatedUser>& user = m_hub.account().firebaseAuthenticatedUser();
        if (!user)
            return std::nullopt;
        return user->uid;
    }
    bool isGuestSignedIn() const override
    {
        const std::optional<FirebaseAuthenticatedUser>& user = m_hub.account().firebaseAuthenticatedUser();
        return user && user->isAnonymous;
    }
    std::optional<QString> firebaseDataNamespace() const override { return m_hub.firebaseDataNamespace(); }
    bool isInternalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }
    InterfaceLanguage interfaceLanguage() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        return m_hub.expressionAgent(id);
    }
    QList<VoiceWorkflowConnectorConfig> savedVoiceWorkflowConnectors() const override
    {
        return m_hub.panels().voiceWorkflowConnectors();
    }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override
    {
        m_hub.analytics().logEvent(name, parameters);
    }
    void setStatusMessage(const QString& message) override { m_hub.runtimeStatus().setStatusMessage(message); }
    void hideStatusHUD() override { m_hub.statusHUD().hide(StatusHUDController::DismissReason::manual); }
    void showStatusNotice(const QString& message) override
    {
        StatusHUDController::Presentation notice;
        notice.kind = StatusHUDController::Kind::error;
        notice.title = message;
        m_hub.statusHUD().show(std::move(notice), 5);
    }
    bool isVoiceTaskActive() const override
    {
        const HubRecordingState& recording = m_hub.recording();
        return m_hub.isRecording() || recording.isBusy() || recording.recordingStartupID().has_value()
            || recording.voiceProcessingTask().has_value();
    }
    std::optional<PreviewPreparation> homeSavingsPreviewPreparation() const override
    {
        return m_hub.userData().homeSavingsPreviewPreparation();
    }
    void setHomeSavingsPreviewPreparation(std::optional<PreviewPreparation> value) override
    {
        m_hub.userData().setHomeSavingsPreviewPreparation(value);
    }
    // Only a run the store counted now is published and adds a use of its assistant: a repeated
    // result of the same run (a check, a retry) must leave both as they are.
    bool recordPreviewCompletion(const QString& runID, const QList<VoiceCommandEffectState>& states,
        const std::optional<QUuid>& agentID, const QDateTime& completedAt) override
    {
        HomeHubService* home = m_hub.services().home.get();
        if (!home)
            return false;
        const std::optional<HomeWorkflowActivityRecordResult> recorded
            = home->recordPreviewCompletion(runID, states, agentID, completedAt);
        if (!recorded || !recorded->didRecord)
            return false;
        m_hub.userData().setHomeWorkflowActivitySnapshot(recorded->snapshot);
        m_hub.incrementExpressionAgentUsageCount(agentID);
        return true;
    }
    void recordHomeSavings(
        const HomeSavingsV1::Observation& observation, const HomeWorkflowActivityProjectionScope& scope) override
    {
        m_hub.recordHomeSavings(observation, scope);
    }

private:
    AppState& m_hub;
};

} // namespace

std::unique_ptr<VoiceCommandPreviewFlowHost> makeVoiceCommandPreviewFlowHost(AppState& hub)
{
    return std::make_unique<AppStateVoiceCommandPreviewFlowHost>(hub);
}

} // namespace venkal
