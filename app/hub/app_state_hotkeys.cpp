// The hub's side of the global shortcuts: the registrar's host and the registration pass.

#include "app/hub/app_state.h"

#include "app/assistants/built_in_expression_agent_kind.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"

namespace venkal {

// What a press reaches. Reads go to the hub's state at press time; the operations of
// recording control go to its service, and do nothing while it is not part of this build.
class AppState::HotkeyHost final : public HotkeyRegistrar::Host {
public:
    explicit HotkeyHost(AppState& hub)
        : m_hub(hub)
    {
    }

    Hotkey currentBaseHotkey() const override { return m_hub.settingsModel().value().baseHotkey; }
    bool isRecording() const override { return m_hub.isRecording(); }
    bool isRecordingBuiltInMessagePolish() const override
    {
        const auto& session = m_hub.recording().session();
        return m_hub.isRecording() && session && session->agentID
            && built_in_expression_agent_kind::fromAgentID(*session->agentID)
            == BuiltInExpressionAgentKind::messagePolish;
    }

    void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->recordHotkeyInvocation(kind);
    }
    void suppressInteractionAnchorCapture(double seconds) override
    {
        m_hub.recording().suppressInteractionAnchorCapture(seconds, m_hub.m_environment.now());
    }
    void toggleBaseRecording() override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->toggleBaseRecording();
    }
    void toggleVoiceInputRecording() override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->toggleVoiceInputRecording();
    }
    void toggleTranslationRecording() override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->toggleTranslationRecording();
    }
    void toggleCommonTextPalette(const QString& entrySource) override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->toggleCommonTextPalette(entrySource);
    }
    void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
        const QString& analyticsSurface, VoiceCaptureInvocation invocation) override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->toggleAgentRecording(agentID, analyticsEntrySource, analyticsSurface, invocation);
    }
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask) override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->recordModifierDoubleTapPostActivationTapSuppressed(modifierMask);
    }

    void armOnboardingVozudiRidiLifecycle(const QUuid& agentID) override
    {
        const OnboardingVozudiRidiLifecycle& current = m_hub.userData().onboardingVozudiRidiLifecycle();
        if (current.phase == OnboardingVozudiRidiLifecycle::Phase::teaching && current.agentID == agentID)
            return;
        OnboardingVozudiRidiLifecycle armed = OnboardingVozudiRidiLifecycle::fresh();
        armed.agentID = agentID;
        m_hub.userData().setOnboardingVozudiRidiLifecycle(armed);
    }
    void resetOnboardingVozudiRidiLifecycle() override
    {
        m_hub.userData().setOnboardingVozudiRidiLifecycle(OnboardingVozudiRidiLifecycle::fresh());
    }
    void clearOnboardingSmartActionsHUDPhase() override
    {
        if (m_hub.userData().onboardingSmartActionsHUDPhase())
            m_hub.userData().setOnboardingSmartActionsHUDPhase(std::nullopt);
    }
    void followSmartActionsPanelPhase(bool following) override
    {
        if (auto* control = m_hub.services().recordingControl.get())
            control->followSmartActionsPanelPhase(following);
    }

private:
    AppState& m_hub;
};

void AppState::HotkeyHostDeleter::operator()(HotkeyHost* host) const
{
    delete host;
}

void AppState::makeHotkeyRegistrar()
{
    if (!m_services.hotkeys)
        return;
    m_hotkeyHost.reset(new HotkeyHost(*this));
    m_hotkeyRegistrar = std::make_unique<HotkeyRegistrar>(*m_services.hotkeys, *m_hotkeyHost);
}

void AppState::configureHotkeys(bool rebuildingModifierGestureMonitors)
{
    if (!m_hotkeyRegistrar)
        return;
    m_hotkeyRegistrar->configureHotkeys(
        m_settingsModel->value(), m_userData->workspace(), rebuildingModifierGestureMonitors);
}

} // namespace venkal
