// The hub's side of the global shortcuts: the registrar's host and the registration pass.

#include "app/hub/app_state.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/shortcuts/shortcut_conflicts.h"

#include <QPointer>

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

    void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) override { m_hub.recordHotkeyInvocation(kind); }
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
        m_hub.recordModifierDoubleTapPostActivationTapSuppressed(modifierMask);
    }

    void armOnboardingVozudiRidiLifecycle(const QUuid& agentID) override
    {
        // Re-arming the armed assistant keeps the attempt as it stands, a finished one too.
        OnboardingVozudiRidiLifecycle armed = m_hub.userData().onboardingVozudiRidiLifecycle();
        armed.arm(agentID);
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
        PanelHubService* panels = m_hub.services().panels.get();
        if (!panels)
            return;
        if (!following) {
            panels->setSmartActionsPanelPhaseObserver({});
            return;
        }
        // The panel outlives no hub, but its callback must not keep one alive or reach a gone one.
        QPointer<AppState> hub(&m_hub);
        panels->setSmartActionsPanelPhaseObserver([hub](SmartTranslateHUDPresentationPhase phase) {
            if (hub)
                hub->userData().setOnboardingSmartActionsHUDPhase(phase);
        });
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

void AppState::recordHotkeyInvocation(const HotkeyInvocation::Kind& kind)
{
    m_userData->setLastHotkeyInvocation(HotkeyInvocation { QUuid::createUuid(), kind });

    const QUuid voiceCommandAgentID
        = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::voiceWorkflow);
    if (kind.which() != HotkeyInvocation::Kind::Case::agent || kind.agentID() != voiceCommandAgentID)
        return;
    const std::optional<OnboardingHotkeyGate>& gate
        = m_hotkeyRegistrar ? m_hotkeyRegistrar->onboardingHotkeyGate() : std::optional<OnboardingHotkeyGate> {};
    const QString source = gate && gate->kind() == OnboardingHotkeyGate::Kind::voiceWorkflowIntro
        ? QStringLiteral("onboarding")
        : QStringLiteral("hotkey");
    m_analytics->logEvent(QStringLiteral("voice_workflow_invoke"), { { QStringLiteral("source"), AnalyticsValue(source) } });
    m_analyticsTrackers->trackWorkflowStarted(QStringLiteral("voice_workflow"), source);
}

void AppState::recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask)
{
    QString modifier = QStringLiteral("other");
    if (modifierMask == Hotkey::command)
        modifier = QStringLiteral("command");
    else if (modifierMask == Hotkey::shift)
        modifier = QStringLiteral("shift");
    else if (modifierMask == Hotkey::option)
        modifier = QStringLiteral("option");
    else if (modifierMask == Hotkey::control)
        modifier = QStringLiteral("control");
    m_analytics->logEvent(
        QStringLiteral("modifier_double_tap_activation_ignored"), { { QStringLiteral("modifier"), AnalyticsValue(modifier) } });
    // A press this soon after the gesture is the person ending what it began: the recording it
    // started (or is starting) is cancelled, and the panel says so, instead of running on
    // untold until the next double tap ends it as a silent take.
    if (m_services.recordingControl && (m_isRecording || m_recording->recordingStartupID()))
        m_services.recordingControl->cancelRecording();
}

std::optional<HotkeyValidationFeedback> AppState::hotkeyRegistrationFeedback(
    const Hotkey& hotkey, const ShortcutValidationScope& scope) const
{
    if (!m_hotkeyRegistrar)
        return std::nullopt;
    return shortcut_conflicts::hotkeyRegistrationFeedback(
        m_hotkeyRegistrar->hotkeyRegistrationIssues(), hotkey, scope, m_settingsModel->value().interfaceLanguage);
}

std::optional<HotkeyValidationFeedback> AppState::shortcutValidationFeedback(
    const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const
{
    return shortcut_conflicts::shortcutValidationFeedback(
        hotkey, shortcutConflictDisplayName(hotkey, excluding), m_settingsModel->value().interfaceLanguage);
}

std::optional<QString> AppState::shortcutConflictDisplayName(
    const Hotkey& hotkey, const std::optional<ShortcutValidationScope>& excluding) const
{
    return shortcut_conflicts::shortcutConflictDisplayName(
        hotkey, excluding, m_settingsModel->value(), m_userData->workspace());
}

QSet<Hotkey> AppState::currentVenkalHotkeys() const
{
    const AppSettings& settings = m_settingsModel->value();
    QSet<Hotkey> hotkeys { settings.baseHotkey, settings.voiceInputModule.shortcut, settings.translationModule.shortcut,
        HotkeyRegistrar::commonTextsHotkey };
    for (const ExpressionAgent& agent : m_userData->workspace().orderedAgents())
        hotkeys.insert(agent.shortcut);
    // "Off" is the key code alone, whatever modifiers were stored with it.
    for (auto it = hotkeys.begin(); it != hotkeys.end();)
        it = it->isOff() ? hotkeys.erase(it) : std::next(it);
    return hotkeys;
}

} // namespace venkal
