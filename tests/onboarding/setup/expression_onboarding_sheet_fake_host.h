#pragma once

// A scripted host of the setup sheet: what the application would answer, and a record of
// what the sheet asked of it.

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace venkal::testing {

class FakeExpressionOnboardingSheetHost final : public ExpressionOnboardingSheetHost {
public:
    struct Event {
        QString name;
        AnalyticsParameters parameters;
        std::optional<AnalyticsValue> value(const QString& key) const
        {
            const auto found = parameters.find(key);
            return found == parameters.end() ? std::nullopt : found->second;
        }
    };

    InterfaceLanguage language = InterfaceLanguage::english;
    PermissionSnapshot granted;
    bool session = false;
    bool guest = false;
    std::optional<QString> preferredName;
    std::optional<ExpressionWorkspace::OnboardingProgress> stored;
    bool guestSessionWorks = true;
    QList<Event> events;
    QStringList viewed;
    int guestReports = 0;
    int saves = 0;
    int dismissals = 0;
    int sheetDismissals = 0;
    std::optional<ExpressionProfile> completed;
    std::optional<qint64> dismissedAt;
    QStringList requests;
    // Holds the request for both permissions until it is finished; none answers at once.
    std::shared_ptr<QPromise<void>> setupRequestGate;
    PermissionSnapshot afterSetupRequest { true, true };
    bool signInSucceeds = true;
    bool signingIn = false;
    int signInAttempts = 0;
    QList<ExpressionProfile> submittedProfiles;
    std::optional<QString> blockingMessage;
    std::optional<OnboardingHotkeyGate> gate;
    int gateWrites = 0;
    bool recording = false;
    QStringList demoEvents;
    QList<std::pair<TranslationTargetLanguage, qint64>> translationCompletions;
    QStringList copied;
    QList<VoiceWorkflowConnectorKind> connectedKinds;
    QList<VoiceWorkflowConnectorKind> failingKinds;
    OnboardingAppleApps::States appReading;
    int appReadings = 0;

    InterfaceLanguage interfaceLanguage() const override { return language; }
    PermissionSnapshot permissions() const override { return granted; }
    void refreshPermissionStatuses() override { }
    bool hasAccountSession() const override { return session; }
    bool isGuestSession() const override { return guest; }
    std::optional<QString> accountIdentifier() const override
    {
        return session ? std::optional(QStringLiteral("ada@example.com")) : std::nullopt;
    }
    std::optional<QString> preferredProfileName() const override { return preferredName; }
    QString appVersion() const override { return QStringLiteral("1.2.3"); }
    QString lastOutput() const override { return QStringLiteral("  the last result \n"); }
    std::optional<ExpressionWorkspace::OnboardingProgress> onboardingProgress() const override { return stored; }
    void saveOnboardingProgress(const ExpressionProfile& profile, qint64 step) override
    {
        // As the application does: an equal record writes nothing.
        const ExpressionWorkspace::OnboardingProgress record { step, profile.normalized(), std::nullopt };
        if (stored == record)
            return;
        stored = record;
        ++saves;
    }
    void dismissOnboarding(const ExpressionProfile& profile, qint64 step) override
    {
        stored = ExpressionWorkspace::OnboardingProgress { step, profile.normalized(), std::nullopt };
        dismissedAt = step;
        ++dismissals;
    }
    void completeOnboarding(const ExpressionProfile& profile) override
    {
        completed = profile;
        stored.reset();
    }
    void clearOnboardingProgress() override { stored.reset(); }
    QCoro::Task<bool> continueWithAnonymousSession() override { co_return guestSessionWorks; }
    QCoro::Task<bool> prepareLiveDemo() override { co_return true; }
    void requestMicrophonePermission() override { requests.append(QStringLiteral("microphone")); }
    void requestAccessibilityPermission() override { requests.append(QStringLiteral("accessibility")); }
    void openAccessibilitySettings() override { requests.append(QStringLiteral("accessibility settings")); }
    QCoro::Task<void> requestSetupPermissions() override
    {
        requests.append(QStringLiteral("both"));
        if (setupRequestGate) {
            const QFuture<void> held = setupRequestGate->future();
            co_await held;
        }
        granted = afterSetupRequest;
    }
    QCoro::Task<bool> signInWithGoogle() override
    {
        ++signInAttempts;
        if (signInSucceeds) {
            session = true;
            guest = false;
            preferredName = QStringLiteral("Grace");
        }
        co_return signInSucceeds;
    }
    bool isSigningIn() const override { return signingIn; }
    void trackPersonalizationSubmitted(const ExpressionProfile& profile) override { submittedProfiles.append(profile); }
    std::optional<QString> liveDemoBlockingMessage() const override { return blockingMessage; }
    void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& value) override
    {
        gate = value;
        ++gateWrites;
    }
    bool isRecording() const override { return recording; }
    Hotkey dictationShortcut() const override { return Hotkey::doubleTapControl(); }
    Hotkey translationShortcut() const override { return { 0x02, Hotkey::control | Hotkey::shift }; }
    void trackDemoStarted(const QString& stepName, qint64) override { demoEvents.append(QStringLiteral("started ") + stepName); }
    void trackDemoFailed(const QString& stepName, qint64, const QString& reason) override
    {
        demoEvents.append(QStringLiteral("failed ") + stepName + QLatin1Char(' ') + reason);
    }
    void trackTranslationDemoCompleted(TranslationTargetLanguage target, qint64 length) override
    {
        translationCompletions.append({ target, length });
    }
    QCoro::Task<bool> connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind) override
    {
        connectedKinds.append(kind);
        co_return !failingKinds.contains(kind);
    }
    QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() override
    {
        ++appReadings;
        co_return appReading;
    }
    bool copyOnboardingFallbackText(const QString& text) override
    {
        copied.append(text);
        return true;
    }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override { events.append({ name, parameters }); }
    void trackStepViewed(const QString& stepName, qint64, qint64, const QString&) override { viewed.append(stepName); }
    void trackGuestContinue() override { ++guestReports; }
    void dismissSheet() override { ++sheetDismissals; }

    const Event* last(const QString& name) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
};

inline ExpressionWorkspace::OnboardingProgress storedOnboardingProgressAt(qint64 step, const QString& name = QStringLiteral("Ada"))
{
    ExpressionProfile profile;
    profile.displayName = name;
    profile.identity = QStringLiteral("Engineer");
    return { step, profile, std::nullopt };
}

} // namespace venkal::testing
