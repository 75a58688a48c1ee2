#pragma once

#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "app/analytics/analytics_service.h"
#include "app/localization/interface_language.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"
#include "app/shortcuts/hotkey.h"
#include "onboarding/chrome/venkal_onboarding_chrome_model.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_model.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_model.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

namespace venkal {

class VenkalOnboardingProgress;

// What the onboarding flow asks of the rest of the application: the demo gate, the demo's
// lifecycle, the workspace's onboarding outcome, analytics, the connection of the desktop
// apps and the clocks. The program's form goes to the hub; tests give their own.
class VenkalOnboardingFlowHost {
public:
    virtual ~VenkalOnboardingFlowHost() = default;

    virtual std::optional<OnboardingHotkeyGate> onboardingHotkeyGate() const = 0;
    virtual void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate) = 0;
    virtual OnboardingVozudiRidiLifecycle::Phase vozudiRidiPhase() const = 0;
    // The first built-in voice-command assistant of the workspace, in order.
    virtual std::optional<QUuid> voiceCommandAgentID() const = 0;
    virtual bool hasCompletedOnboarding() const = 0;
    virtual bool hasDismissedOnboarding() const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual bool usesLightArtwork() const = 0;
    // "signed_out", "guest" or "signed_in".
    virtual QString authState() const = 0;
    virtual QString appVersion() const = 0;
    virtual bool microphoneAuthorized() const = 0;
    // The two shortcuts the onboarding teaches, as the settings hold them now.
    virtual std::optional<Hotkey> homeWorkflowShortcut() const { return std::nullopt; }
    virtual Hotkey smartActionsShortcut() const { return Hotkey::off(); }
    virtual bool reducesMotion() const = 0;
    virtual QDateTime now() const = 0;
    // True when the time passed on a clock that counts through suspend, false when cancelled.
    virtual QCoro::Task<bool> sleepContinuous(double seconds, CancellationToken cancellation) = 0;

    virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
    virtual void trackOnboardingStepViewed(const QString& stepName, int stepIndex, int totalSteps,
        const QString& flowVersion) = 0;
    virtual void recordRebuiltOnboardingExit(bool completed) = 0;
    virtual QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind) = 0;
    virtual QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() = 0;
};

// The spine of the first-run onboarding window: six steps forward only, the actions of each,
// the demo branch, the arming of the two live demos, the funnel events and the recorded
// outcome. The screens read it and call its actions. GUI thread.
class VenkalOnboardingFlowModel : public QObject {
    Q_OBJECT
public:
    enum class Step { welcome, crossAppValue, readiness, voiceDemo, textActionsDemo, done };
    enum class DemoBranch { canSpeak, cannotSpeak, skippedApps };
    enum class SmartActionsPhase { watching, ready, choosingAction, choosingOptions, finished };

    static constexpr int stepCount = 6;
    static constexpr double previewWatchSeconds = 10.0;
    static inline const QString flowVersion = QStringLiteral("rebuilt");

    static QString stepName(Step step);
    static int stepIndex(Step step) { return int(step); }
    // Seconds rounded to one decimal, half away from zero; negative or not a number is 0.
    static double roundedSeconds(double seconds);

    VenkalOnboardingFlowModel(VenkalOnboardingFlowHost& host, VenkalOnboardingProgress& progress, QObject* parent = nullptr);
    ~VenkalOnboardingFlowModel() override;

    Step step() const { return m_step; }
    DemoBranch branch() const { return m_branch; }
    bool prefersLiveDemo() const { return m_prefersLiveDemo; }
    void setPrefersLiveDemo(bool value);
    OnboardingAppleApps& appleApps() { return m_appleApps; }
    const OnboardingAppleApps& appleApps() const { return m_appleApps; }
    bool hasAttemptedAppleApps() const { return m_hasAttemptedAppleApps; }
    SmartActionsPhase smartActionsPhase() const { return m_smartActionsPhase; }
    bool hasWatchedSmartActionsPreview() const { return m_hasWatchedSmartActionsPreview; }
    QString smartActionsSelection() const { return m_smartActionsSelection; }
    bool passedRecap() const { return m_passedRecap; }

    // The frame of the current step and its actions, in the interface language.
    VenkalOnboardingChromeModel chrome() const;
    QString closeLabel() const;
    VenkalOnboardingActionBar actions();
    // The live demo cannot run: the apps were skipped or the microphone is not authorized.
    bool isLiveDemoUnavailable() const;
    // The line under the voice-command demo's key caps for the lifecycle's phase and the branch.
    QString vozudiRidiGuidanceText() const;
    // The smart-actions demo's headline and detail for its phase; no detail while the user is
    // about to press the shortcut or to pick an option.
    QString smartActionsHeadline() const;
    std::optional<QString> smartActionsDetail() const;
    // The sentence of the smart-actions demo's sample note, in the interface language.
    QString smartActionsSampleText() const;
    // The four actions, and the sample translated: into Spanish from English (the English
    // sentence where the catalog has no Spanish one), into English from any other language.
    VenkalOnboardingSmartActionsPreview smartActionsPreview() const;
    // The watched voice-command demo with its texts.
    VenkalOnboardingVozudiRidiLoop vozudiRidiLoop() const;
    // Why the live demo cannot run now, in the interface language; none when it can.
    std::optional<QString> liveDemoUnavailableReason() const;
    // The two taught shortcuts as key-cap groups, the voice commands' first; a shortcut that
    // is off or absent has no group.
    static QList<VenkalOnboardingKeyCaps::Group> shortcutKeyGroups(
        const std::optional<Hotkey>& voiceCommands, const Hotkey& smartActions);

    // The view came on screen / went away; the host's events while shown.
    void appear();
    void disappear();
    void vozudiRidiPhaseChanged();
    void smartActionsPanelPhaseChanged(const std::optional<SmartTranslateHUDPresentationPhase>& phase);
    // Whether the smart-actions panel's draft holds text to act on. The demo follows the panel
    // only while it does: a panel opened empty (nothing was read) is no demo seen.
    void smartActionsPanelTextChanged(bool holdsText);

    // The sample note of the smart-actions demo.
    bool hasInteractedWithSampleNote() const { return m_smartActionsPhase != SmartActionsPhase::watching; }
    void setInteractedWithSampleNote(bool value);
    void sampleNoteSelectionChanged(const QString& selected);
    // A selection the note's own loop made.
    void sampleNoteProgrammaticSelectionChanged(const QString& selected);

    // The step's actions, also reachable from the action bar.
    void advance();
    void skipAppleApps();
    void startDemo();
    void connectAppleApps();

signals:
    void changed();
    // The flow closes itself (the last step's action).
    void dismissRequested();

private:
    void setStep(Step step);
    void syncVozudiRidiDemo();
    void syncSmartActionsDemo();
    void startFunnel();
    void trackStepViewed();
    void trackStepCompleted(Step leaving);
    void recordProgressLeaving(Step leaving);
    void recordExit();
    void teardownDemos();
    void restartPreviewWatch();
    QString text(const char* chinese, const char* english) const;

    VenkalOnboardingFlowHost& m_host;
    VenkalOnboardingProgress& m_progress;
    Step m_step = Step::welcome;
    DemoBranch m_branch = DemoBranch::cannotSpeak;
    bool m_prefersLiveDemo = true;
    OnboardingAppleApps m_appleApps;
    bool m_hasAttemptedAppleApps = false;
    std::optional<CancellationToken> m_appleConnection;
    SmartActionsPhase m_smartActionsPhase = SmartActionsPhase::watching;
    bool m_hasWatchedSmartActionsPreview = false;
    std::optional<CancellationToken> m_previewWatch;
    QString m_smartActionsSelection;
    bool m_smartActionsPanelHoldsText = false;
    std::optional<SmartTranslateHUDPresentationPhase> m_smartActionsPanelPhase;
    std::optional<QDateTime> m_funnelStartedAt;
    QDateTime m_stepEnteredAt;
    bool m_passedRecap = false;
    bool m_exitRecorded = false;
    bool m_hadOnboardingDecision = false;
    bool m_hadCompletedOnboarding = false;
    bool m_onScreen = false;
};

} // namespace venkal
