#pragma once

#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_profile.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/localization/interface_language.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "app/recording/recording_session.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "app/settings/translation_target_language.h"
#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/hotkey_invocation.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

class OnboardingSessionPreparation;

// What the setup sheet needs of the application: the permissions, the account, the stored
// progress and the operations that store, dismiss and complete it, the analytics sink and the
// step-viewed and guest-path trackers. The hub implements it; tests script it.
class ExpressionOnboardingSheetHost {
public:
    virtual ~ExpressionOnboardingSheetHost() = default;

    virtual InterfaceLanguage interfaceLanguage() const = 0;
    virtual PermissionSnapshot permissions() const = 0;
    // Reads the permission statuses again; permissions() then answers the new ones.
    virtual void refreshPermissionStatuses() = 0;
    // An account session exists (a guest's included).
    virtual bool hasAccountSession() const = 0;
    virtual bool isGuestSession() const = 0;
    // The signed-in account's identifier; none without a session.
    virtual std::optional<QString> accountIdentifier() const = 0;
    // The account's preferred name; none for no account or a guest.
    virtual std::optional<QString> preferredProfileName() const = 0;
    virtual QString appVersion() const = 0;
    // The application's last output (a practice's baseline).
    virtual QString lastOutput() const = 0;

    virtual std::optional<ExpressionWorkspace::OnboardingProgress> onboardingProgress() const = 0;
    virtual void saveOnboardingProgress(const ExpressionProfile& profile, qint64 stepRawValue) = 0;
    virtual void dismissOnboarding(const ExpressionProfile& profile, qint64 stepRawValue) = 0;
    virtual void completeOnboarding(const ExpressionProfile& profile) = 0;
    virtual void clearOnboardingProgress() = 0;
    // Answers whether a guest session exists afterwards.
    virtual QCoro::Task<bool> continueWithAnonymousSession() = 0;
    // The session the live practice needs, prepared ahead; the answer is not needed here.
    virtual QCoro::Task<bool> prepareLiveDemo() = 0;

    // The permission requests: each returns at once and the permissions follow when read again.
    virtual void requestMicrophonePermission() = 0;
    virtual void requestAccessibilityPermission() = 0;
    virtual void openAccessibilitySettings() = 0;
    // Asks for both where needed and reads them again; ends when all of it is done.
    virtual QCoro::Task<void> requestSetupPermissions() = 0;
    // The interactive Google sign-in; answers whether an account is signed in afterwards.
    virtual QCoro::Task<bool> signInWithGoogle() = 0;
    // An interactive sign-in or a guest session's set-up is under way.
    virtual bool isSigningIn() const = 0;

    // The live practice: what blocks it (the guest session not ready), the owner of the global
    // shortcuts, whether a recording runs, the two shortcuts it expects, its analytics, and the
    // copy of a result that could not be written back.
    virtual std::optional<QString> liveDemoBlockingMessage() const = 0;
    virtual void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate) = 0;
    virtual bool isRecording() const = 0;
    virtual Hotkey dictationShortcut() const = 0;
    virtual Hotkey translationShortcut() const = 0;
    virtual void trackDemoStarted(const QString& stepName, qint64 stepIndex) = 0;
    virtual void trackDemoFailed(const QString& stepName, qint64 stepIndex, const QString& reason) = 0;
    virtual void trackTranslationDemoCompleted(TranslationTargetLanguage target, qint64 outputLength) = 0;
    virtual bool copyOnboardingFallbackText(const QString& text) = 0;
    // The voice-workflow step's desktop apps: one app's connector enabled and tested (true when
    // it is connected now), and the reading of every app's access and connector.
    virtual QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind) = 0;
    virtual QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() = 0;

    virtual void logEvent(const QString& name, const AnalyticsParameters& parameters) = 0;
    virtual void trackStepViewed(const QString& stepName, qint64 stepIndex, qint64 totalSteps, const QString& flowVersion) = 0;
    virtual void trackGuestContinue() = 0;
    virtual void trackPersonalizationSubmitted(const ExpressionProfile& profile) = 0;

    // Ends the sheet's presentation.
    virtual void dismissSheet() = 0;
};

// The spine of the step-by-step setup sheet over the main window: its steps and their order,
// the two entry modes, when a step may be left, the navigation, the progress it stores and
// resumes from, and the analytics of its course. The steps' own content (permissions, the live
// practices, the profile, the final sign-in choice) builds on it. GUI thread.
class ExpressionOnboardingSheetModel : public QObject {
    Q_OBJECT
public:
    enum class Step { coreValue = 0, permissions = 1, voiceDemo = 2, translationDemo = 3, voiceWorkflow = 4, customAgent = 5, profile = 6 };
    enum class EntryMode { initialSetup, preview };
    enum class InputFlowMode { refine, translate };
    enum class BannerTint { primary, secondary };
    enum class ProfileFieldFocus { displayName, identity };
    struct Banner {
        QString text;
        BannerTint tint = BannerTint::primary;
        bool operator==(const Banner&) const = default;
    };
    struct Draft {
        QString displayName;
        QString identity;
        ExpressionProfile originalProfile;
        // The original profile with the draft's two fields, normalized: what is stored and
        // submitted.
        ExpressionProfile profile() const;
        bool operator==(const Draft&) const = default;
    };
    // How the last attempt of a practice failed.
    struct DemoFailure {
        enum class Kind { noAudio, processing, writeback, wrongShortcut, cancelled };
        Kind kind = Kind::wrongShortcut;
        QString message;
        // A write-back failure's result and whether it is on the clipboard.
        QString text;
        bool clipboardReady = false;
        bool operator==(const DemoFailure&) const = default;
    };
    // Where one live practice is.
    struct DemoInteractionState {
        enum class Kind { failed, idle, arming, recording, processing, writing, completed };
        Kind kind = Kind::idle;
        std::optional<DemoFailure> failure;
        static DemoInteractionState of(Kind kind) { return { kind, std::nullopt }; }
        static DemoInteractionState failedWith(DemoFailure failure) { return { Kind::failed, std::move(failure) }; }
        bool isFailure(DemoFailure::Kind kind) const { return failure && failure->kind == kind; }
        bool operator==(const DemoInteractionState&) const = default;
    };
    // One practice's fields; entering its step resets all but the prompt.
    struct Practice {
        QString prompt;
        QString output;
        bool completed = false;
        QString baselineOutput;
        QUuid outputFocusTrigger;
        DemoInteractionState interaction;
        // The shortcut capsule's modifier keys are highlighted now.
        bool shouldNudge = false;
    };
    // A key event of the sheet's own windows, as the practice's key monitor reads it: a
    // modifier key's own press or release is a modifier change, never a key-down.
    struct PracticeKeyEvent {
        bool isModifierChange = false;
        // The key's code in the shortcuts' key-code space; none for a key without one.
        std::optional<quint32> keyCode;
        // The four modifiers held, as a shortcut's modifier mask.
        quint32 modifiers = 0;
    };
    // Runs `work` after `seconds` on the GUI thread (a timer in the program, the test's clock in
    // tests); work scheduled from a gone sheet must not run.
    using Schedule = std::function<void(double seconds, std::function<void()> work)>;

    static constexpr qint64 totalSteps = 5;
    static inline const QString flowVersion = QStringLiteral("legacy");

    // A raw value from 0 to 6 makes a step.
    static std::optional<Step> stepFromRawValue(qint64 raw);
    // The order the sheet moves in: coreValue, permissions, voiceDemo, voiceWorkflow, profile.
    static const QList<Step>& stepOrder();
    static std::optional<Step> nextStep(Step step);
    // 1-based position in the order; translationDemo counts as voiceDemo, a step outside it as 1.
    static qint64 setupProgressIndex(Step step);
    static QString analyticsName(Step step);
    // Where a stored step resumes, before the permissions are looked at; none starts afresh.
    static std::optional<Step> resumeCandidate(qint64 storedRawValue);
    // An elapsed time for analytics: one decimal place, halves away from zero, never negative.
    static double analyticsSeconds(double elapsed);
    static QString setupButtonTitle(InterfaceLanguage language);
    static QString guestSetupBanner(InterfaceLanguage language);
    static QString restoredBanner(InterfaceLanguage language, bool movedByPermissions);
    static QString permissionsReadyBanner(InterfaceLanguage language);
    // What a preview sign-in names its account and, when the draft has none, the user.
    static inline const QString previewAccountAddress = QStringLiteral("preview.user@example.invalid");
    static QString previewUserName(InterfaceLanguage language);
    static QString voiceDemoDefaultSentence(InterfaceLanguage language);
    static QString translationDemoDefaultSentence(InterfaceLanguage language);
    static QString writebackTargetChangedBanner(InterfaceLanguage language);
    static QString demoWritebackFailureMessage(InterfaceLanguage language, Step practice, bool clipboardReady, bool writeIssued);
    // The translation practice's target: Spanish under an English interface, else English.
    static TranslationTargetLanguage translationPracticeTarget(InterfaceLanguage language);
    static inline constexpr double completionDelay = 0.18;
    static inline constexpr double nudgeInterval = 5.0;

    // `now` gives seconds on a monotonic clock (the animation clock in the program).
    ExpressionOnboardingSheetModel(ExpressionOnboardingSheetHost& host, EntryMode mode, OnboardingSessionPreparation& preparation,
        std::function<double()> now, QObject* parent = nullptr);

    EntryMode entryMode() const { return m_mode; }
    Step currentStep() const { return m_step; }
    const Draft& draft() const { return m_draft; }
    void setDraft(const Draft& draft);
    const std::optional<Banner>& banner() const { return m_banner; }
    void setBanner(std::optional<Banner> banner);
    bool shouldAutoAdvancePermissionsAfterResume() const { return m_shouldAutoAdvancePermissionsAfterResume; }
    bool isShowingFinalSignInChoice() const { return m_isShowingFinalSignInChoice; }
    InputFlowMode inputFlowMode() const { return m_inputFlowMode; }
    void setInputFlowMode(InputFlowMode mode);
    // Whether the practice's key monitor is installed (a practice is active).
    bool hasPracticeKeyMonitor() const { return m_hasKeyMonitor; }
    const Practice& voicePractice() const { return m_voice; }
    const Practice& translationPractice() const { return m_translation; }
    void setPracticeCompleted(Step practice, bool completed);
    void setPracticeOutput(Step practice, const QString& output);
    PermissionSnapshot previewPermissions() const { return m_previewPermissions; }
    void setPreviewPermissions(PermissionSnapshot permissions);
    void setPreviewSignedInAccount(std::optional<QString> account);

    // The permissions the sheet goes by: its own in preview, the application's otherwise.
    PermissionSnapshot effectivePermissions() const;
    std::optional<QString> effectiveSignedInAccount() const;
    // The practice the shortcuts drive now: on voiceDemo by the input-flow mode.
    std::optional<Step> currentLiveDemoStep() const;
    bool canAdvance() const;
    QString authState() const;

    void handleOnAppear();
    void beginSetup();
    void advanceToNextStep(const QString& reason);
    void advanceDirectly(Step step, const QString& reason);
    void closeOnboarding();
    void finishOnboarding();
    void persistOnboardingProgress();
    void restoreProgressIfNeeded();
    Step initialStepForCurrentSession() const;
    Step resolvedResumeStep(Step candidate) const;
    void hydrateDraftFromCurrentAccountIfNeeded();

    // The permissions step.
    bool isRequestingPermissions() const { return m_isRequestingPermissions; }
    bool hasAttemptedPermissionSetup() const { return m_hasAttemptedPermissionSetup; }
    void enableMicrophonePermission();
    void enableAccessibilityPermission();
    void requestAllPermissions();
    // The primary button: the request while a permission is missing, else on with "continue".
    void permissionsPrimaryAction();
    // The live permissions read again; the change handler runs only when one of them moved
    // since the last reading (the first reading is taken at appearance).
    void livePermissionsRead();
    void handlePermissionsChanged(PermissionSnapshot live);

    // The profile step.
    void setDisplayName(const QString& text);
    void setIdentity(const QString& text);
    std::optional<ProfileFieldFocus> profileFieldFocus() const { return m_profileFieldFocus; }
    void setProfileFieldFocus(std::optional<ProfileFieldFocus> focus);
    // Focuses the name field on the next turn of the event loop while the step is still the
    // profile and no field has the focus by then.
    void focusInitialProfileFieldIfNeeded();
    // Return in a field: the name moves on to the identity, the identity submits when it may.
    void submitProfileField(ProfileFieldFocus row);
    void submitProfileAndContinue();

    // The live practice.
    void setScheduler(Schedule schedule) { m_schedule = std::move(schedule); }
    const Practice& practiceState(Step practice) const { return practice == Step::translationDemo ? m_translation : m_voice; }
    std::optional<QString> liveDemoBlockingMessage(Step step) const;
    Hotkey expectedHotkey(Step step) const;
    bool isPreparingLiveDemo() const { return m_isPreparingLiveDemo; }
    void handleHotkeyInvocationChanged(const std::optional<HotkeyInvocation>& invocation);
    void handlePracticeKeyEvent(const PracticeKeyEvent& event);
    void handleRecordingStateChanged(bool recording);
    void handleVoiceCaptureFeedbackChanged(const std::optional<VoiceCaptureFeedbackEvent>& event);
    // The output editor's text, typed or written there by the dictation's insertion.
    void setPracticeOutputFromEditor(Step practice, const QString& text);
    void retryDemo(Step practice);
    // Copies a write-back failure's result; whether the clipboard took it.
    bool copyDemoResult(Step practice);
    bool shouldScheduleShortcutHint(Step practice) const;
    void triggerShortcutHint(Step practice);
    void cancelShortcutHint();
    bool isShortcutHintArmed() const { return m_hintGeneration != 0 && m_hintArmed; }
    void prepareLiveDemoAccessIfNeeded(Step step, bool force);
    // The sheet goes: no nudge, no key monitor, the shortcuts back to their own actions.
    void disappear();

    // The voice-workflow step's desktop apps.
    OnboardingAppleApps& appleApps() { return m_appleApps; }
    const OnboardingAppleApps& appleApps() const { return m_appleApps; }
    // The primary button: connects the apps not connected yet (never in a preview), else on.
    void voiceWorkflowPrimaryAction();
    // Reads the apps' states anew (the step shown, the application active again); a reading
    // overtaken by a connection or a newer reading is dropped.
    void refreshAppleApps();

    // The final sign-in choice.
    bool isFinalSignInBusy() const;
    bool isFinishing() const { return m_isFinishing; }
    void handleFinalStepSignInChoice();
    QCoro::Task<bool> signIn();
    // The application's sign-in state moved (busy look of the choice), and with it what blocks
    // the live practice: the shortcuts go to the practice once it may run, and back.
    void signInStateChanged();

signals:
    void changed();

private:
    void handleStepChanged(Step step);
    void handleExpectedHotkeyDetected(Step practice);
    void handleUnexpectedHotkeyDetected(Step practice);
    void acceptDemoOutputIfNeeded(const QString& text, Step practice);
    void transitionDemoToCompleted(Step practice);
    void handleDemoCompletionChanged(Step practice, bool completed);
    void focusActiveInputFlowOutput();
    void handleInputFlowModeChanged();
    void updateOnboardingHotkeyGate(Step step);
    void reinstallKeyMonitor();
    void rearmShortcutHint();
    void scheduleShortcutHint(Step practice);
    void setShortcutHint(bool on, Step practice);
    void hydrateDemoPrompts(bool force);
    void setInteraction(Step practice, DemoInteractionState state);
    void schedule(double seconds, std::function<void()> work);
    void updateStepBaselines(Step step);
    void trackCurrentStepCompleted(std::optional<Step> next, const QString& reason);
    Practice& practice(Step step);

    ExpressionOnboardingSheetHost& m_host;
    EntryMode m_mode;
    OnboardingSessionPreparation& m_preparation;
    std::function<double()> m_now;
    Step m_step = Step::coreValue;
    Draft m_draft;
    std::optional<Banner> m_banner;
    PermissionSnapshot m_previewPermissions;
    std::optional<QString> m_previewSignedInAccount;
    Practice m_voice;
    Practice m_translation;
    InputFlowMode m_inputFlowMode = InputFlowMode::refine;
    bool m_shouldAutoAdvancePermissionsAfterResume = false;
    bool m_isShowingFinalSignInChoice = false;
    bool m_isFinishing = false;
    bool m_isRequestingPermissions = false;
    bool m_hasAttemptedPermissionSetup = false;
    std::optional<PermissionSnapshot> m_lastLivePermissions;
    std::optional<ProfileFieldFocus> m_profileFieldFocus;
    Schedule m_schedule;
    bool m_isPreparingLiveDemo = false;
    bool m_hasKeyMonitor = false;
    bool m_hasDisappeared = false;
    // The armed nudge: a generation that a cancel moves on, so a nudge scheduled before it
    // finds itself stale.
    quint64 m_hintGeneration = 0;
    bool m_hintArmed = false;
    OnboardingAppleApps m_appleApps;
    CancellationToken m_appleConnection;
    CancellationToken m_appleRefresh;
    double m_sessionStartedAt = 0;
    double m_stepStartedAt = 0;
};

} // namespace venkal
