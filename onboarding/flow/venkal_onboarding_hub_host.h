#pragma once

#include "app/permissions/permissions_manager.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"

#include <QObject>

namespace venkal {

class AppState;

// The flow's host over the application's state hub: the demo gate of the hotkey registrar,
// the lifecycle and workspace of the hub, its analytics, the saved connectors and the
// desktop's access. GUI thread; lives as long as the onboarding window.
class VenkalOnboardingHubHost final : public QObject, public VenkalOnboardingFlowHost {
    Q_OBJECT
public:
    explicit VenkalOnboardingHubHost(AppState& state, QObject* parent = nullptr);
    ~VenkalOnboardingHubHost() override;

    // Reads the microphone's authorization anew; `changed` follows when it moved.
    void refreshPermissions();
    // An Escape pressed in the flow's window, offered first to what a shortcut pressed before it
    // started (the desktop's monitors leave a dialog's keys to the dialog), through the hub's
    // Escape entry. True when that took it, and the window stays.
    bool takeEscapeForShortcut();

    std::optional<OnboardingHotkeyGate> onboardingHotkeyGate() const override;
    void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate) override;
    OnboardingVozudiRidiLifecycle::Phase vozudiRidiPhase() const override;
    std::optional<QUuid> voiceCommandAgentID() const override;
    bool hasCompletedOnboarding() const override;
    bool hasDismissedOnboarding() const override;
    InterfaceLanguage interfaceLanguage() const override;
    bool usesLightArtwork() const override;
    QString authState() const override;
    QString appVersion() const override;
    bool microphoneAuthorized() const override
    {
        return m_microphoneStatus == PermissionsManager::MicrophoneAuthorizationStatus::authorized;
    }
    PermissionsManager::MicrophoneAuthorizationStatus microphoneStatus() const { return m_microphoneStatus; }
    bool reducesMotion() const override;
    std::optional<Hotkey> homeWorkflowShortcut() const override;
    Hotkey smartActionsShortcut() const override;
    QDateTime now() const override;
    QCoro::Task<bool> sleepContinuous(double seconds, CancellationToken cancellation) override;
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override;
    void trackOnboardingStepViewed(const QString& stepName, int stepIndex, int totalSteps,
        const QString& flowVersion) override;
    void recordRebuiltOnboardingExit(bool completed) override;
    QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind) override;
    QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() override;

signals:
    void changed();

private:
    AppState& m_state;
    PermissionsManager::MicrophoneAuthorizationStatus m_microphoneStatus
        = PermissionsManager::MicrophoneAuthorizationStatus::notDetermined;
};

} // namespace venkal
