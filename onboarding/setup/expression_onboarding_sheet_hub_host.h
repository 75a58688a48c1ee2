#pragma once

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QObject>

#include <functional>

namespace venkal {

class AppState;
class TarvoRootViewModel;

// The setup sheet's host over the application's state hub. One per main window, kept by its
// root view's model: the sheet's close report runs on the turn after the sheet is gone, and
// reaches the hub through this host then.
class ExpressionOnboardingSheetHubHost final : public QObject, public ExpressionOnboardingSheetHost {
    Q_OBJECT
public:
    explicit ExpressionOnboardingSheetHubHost(AppState& state, QObject* parent = nullptr);
    // The host of the window whose root view `root` is, made on first use.
    static ExpressionOnboardingSheetHubHost& of(TarvoRootViewModel& root);

    // What ends the sheet shown now; none once it is gone.
    void setDismissSheet(std::function<void()> dismiss) { m_dismissSheet = std::move(dismiss); }

    InterfaceLanguage interfaceLanguage() const override;
    PermissionSnapshot permissions() const override;
    void refreshPermissionStatuses() override;
    bool hasAccountSession() const override;
    bool isGuestSession() const override;
    std::optional<QString> accountIdentifier() const override;
    std::optional<QString> preferredProfileName() const override;
    QString appVersion() const override;
    QString lastOutput() const override;
    std::optional<ExpressionWorkspace::OnboardingProgress> onboardingProgress() const override;
    void saveOnboardingProgress(const ExpressionProfile& profile, qint64 stepRawValue) override;
    void dismissOnboarding(const ExpressionProfile& profile, qint64 stepRawValue) override;
    void completeOnboarding(const ExpressionProfile& profile) override;
    void clearOnboardingProgress() override;
    QCoro::Task<bool> continueWithAnonymousSession() override;
    QCoro::Task<bool> prepareLiveDemo() override;
    void requestMicrophonePermission() override;
    void requestAccessibilityPermission() override;
    void openAccessibilitySettings() override;
    QCoro::Task<void> requestSetupPermissions() override;
    QCoro::Task<bool> signInWithGoogle() override;
    bool isSigningIn() const override;
    std::optional<QString> liveDemoBlockingMessage() const override;
    void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate) override;
    bool isRecording() const override;
    Hotkey dictationShortcut() const override;
    Hotkey translationShortcut() const override;
    void trackDemoStarted(const QString& stepName, qint64 stepIndex) override;
    void trackDemoFailed(const QString& stepName, qint64 stepIndex, const QString& reason) override;
    void trackTranslationDemoCompleted(TranslationTargetLanguage target, qint64 outputLength) override;
    bool copyOnboardingFallbackText(const QString& text) override;
    QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind) override;
    QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() override;
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override;
    void trackStepViewed(const QString& stepName, qint64 stepIndex, qint64 totalSteps, const QString& flowVersion) override;
    void trackGuestContinue() override;
    void trackPersonalizationSubmitted(const ExpressionProfile& profile) override;
    void dismissSheet() override;

    AppState& state() const { return m_state; }

signals:
    void permissionsChanged();
    // The account, its sign-in state or the interface language moved.
    void accountChanged();
    void settingsChanged();
    // The dictation's inputs the live practice follows.
    void hotkeyInvocationChanged();
    void voiceCaptureFeedbackChanged();
    void recordingChanged();
    void liveDemoAccessChanged();

private:
    AppState& m_state;
    std::function<void()> m_dismissSheet;
};

} // namespace venkal
