#include "onboarding/setup/expression_onboarding_sheet_hub_host.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/agents/suggested_expression_agent_blueprint.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_queries.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/suggested_dictionary_entry.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/shortcuts/hotkey_registrar.h"

#include <QPointer>
#include "app/shell/root/tarvo_root_view_model.h"

namespace venkal {

ExpressionOnboardingSheetHubHost::ExpressionOnboardingSheetHubHost(AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
    connect(&state.userData(), &HubUserDataState::permissionsChanged, this, &ExpressionOnboardingSheetHubHost::permissionsChanged);
    HubAccountState* account = &state.account();
    for (auto change : { &HubAccountState::firebaseAuthenticatedUserChanged, &HubAccountState::hasFirebaseSessionChanged,
             &HubAccountState::isSigningInToFirebaseChanged })
        connect(account, change, this, &ExpressionOnboardingSheetHubHost::accountChanged);
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, &ExpressionOnboardingSheetHubHost::settingsChanged);
    connect(&state.userData(), &HubUserDataState::lastHotkeyInvocationChanged, this,
        &ExpressionOnboardingSheetHubHost::hotkeyInvocationChanged);
    connect(&state.userData(), &HubUserDataState::lastVoiceCaptureFeedbackChanged, this,
        &ExpressionOnboardingSheetHubHost::voiceCaptureFeedbackChanged);
    connect(&state, &AppState::isRecordingChanged, this, &ExpressionOnboardingSheetHubHost::recordingChanged);
    // The blocking message follows the guest session's set-up.
    for (auto change : { &HubAccountState::hasFirebaseSessionChanged, &HubAccountState::isSigningInToFirebaseChanged,
             &HubAccountState::guestSignInFailedChanged })
        connect(account, change, this, &ExpressionOnboardingSheetHubHost::liveDemoAccessChanged);
}

ExpressionOnboardingSheetHubHost& ExpressionOnboardingSheetHubHost::of(TarvoRootViewModel& root)
{
    if (auto* kept = root.findChild<ExpressionOnboardingSheetHubHost*>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new ExpressionOnboardingSheetHubHost(root.state(), &root);
}

InterfaceLanguage ExpressionOnboardingSheetHubHost::interfaceLanguage() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

PermissionSnapshot ExpressionOnboardingSheetHubHost::permissions() const
{
    return m_state.userData().permissions();
}

void ExpressionOnboardingSheetHubHost::refreshPermissionStatuses()
{
    m_state.refreshPermissionStatuses();
}

bool ExpressionOnboardingSheetHubHost::hasAccountSession() const
{
    return m_state.account().hasFirebaseSession();
}

bool ExpressionOnboardingSheetHubHost::isGuestSession() const
{
    const std::optional<FirebaseAuthenticatedUser>& user = m_state.account().firebaseAuthenticatedUser();
    return user && user->isAnonymous;
}

std::optional<QString> ExpressionOnboardingSheetHubHost::accountIdentifier() const
{
    return m_state.account().firebaseAccountIdentifier();
}

std::optional<QString> ExpressionOnboardingSheetHubHost::preferredProfileName() const
{
    return m_state.account().firebasePreferredProfileName();
}

QString ExpressionOnboardingSheetHubHost::appVersion() const
{
    return runtimeAppVersionString();
}

QString ExpressionOnboardingSheetHubHost::lastOutput() const
{
    return m_state.recording().lastOutput();
}

std::optional<ExpressionWorkspace::OnboardingProgress> ExpressionOnboardingSheetHubHost::onboardingProgress() const
{
    return m_state.userData().workspace().onboardingProgress;
}

void ExpressionOnboardingSheetHubHost::saveOnboardingProgress(const ExpressionProfile& profile, qint64 stepRawValue)
{
    m_state.saveOnboardingProgress(profile, stepRawValue, false);
}

void ExpressionOnboardingSheetHubHost::dismissOnboarding(const ExpressionProfile& profile, qint64 stepRawValue)
{
    m_state.dismissOnboarding(profile, stepRawValue, false);
}

void ExpressionOnboardingSheetHubHost::completeOnboarding(const ExpressionProfile& profile)
{
    m_state.completeOnboarding(profile, {}, {});
}

void ExpressionOnboardingSheetHubHost::clearOnboardingProgress()
{
    m_state.clearOnboardingProgress();
}

QCoro::Task<bool> ExpressionOnboardingSheetHubHost::continueWithAnonymousSession()
{
    return m_state.continueWithAnonymousFirebaseSession(QStringLiteral("onboarding"));
}

QCoro::Task<bool> ExpressionOnboardingSheetHubHost::prepareLiveDemo()
{
    return m_state.prepareOnboardingLiveDemo();
}

void ExpressionOnboardingSheetHubHost::requestMicrophonePermission()
{
    m_state.setMicrophonePermission(true);
}

void ExpressionOnboardingSheetHubHost::requestAccessibilityPermission()
{
    m_state.setAccessibilityPermission(true);
}

void ExpressionOnboardingSheetHubHost::openAccessibilitySettings()
{
    m_state.openAccessibilitySettings();
}

QCoro::Task<void> ExpressionOnboardingSheetHubHost::requestSetupPermissions()
{
    return m_state.requestSetupPermissionsIfNeeded(QStringLiteral("onboarding"));
}

QCoro::Task<bool> ExpressionOnboardingSheetHubHost::signInWithGoogle()
{
    return m_state.signInToFirebaseWithGoogleInteractively(QStringLiteral("onboarding"));
}

bool ExpressionOnboardingSheetHubHost::isSigningIn() const
{
    return m_state.account().isSigningInToFirebase();
}

std::optional<QString> ExpressionOnboardingSheetHubHost::liveDemoBlockingMessage() const
{
    return m_state.onboardingLiveDemoBlockingMessage();
}

void ExpressionOnboardingSheetHubHost::setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate)
{
    if (HotkeyRegistrar* registrar = m_state.hotkeyRegistrar())
        registrar->setOnboardingHotkeyGate(gate);
}

bool ExpressionOnboardingSheetHubHost::isRecording() const
{
    return m_state.isRecording();
}

Hotkey ExpressionOnboardingSheetHubHost::dictationShortcut() const
{
    return m_state.settingsModel().value().baseHotkey;
}

Hotkey ExpressionOnboardingSheetHubHost::translationShortcut() const
{
    return m_state.settingsModel().value().voiceInputModule.shortcut;
}

void ExpressionOnboardingSheetHubHost::trackDemoStarted(const QString& stepName, qint64 stepIndex)
{
    m_state.analyticsTrackers().trackOnboardingDemoStarted(stepName, stepIndex);
}

void ExpressionOnboardingSheetHubHost::trackDemoFailed(const QString& stepName, qint64 stepIndex, const QString& reason)
{
    m_state.analyticsTrackers().trackOnboardingDemoFailed(stepName, stepIndex, reason);
}

void ExpressionOnboardingSheetHubHost::trackTranslationDemoCompleted(TranslationTargetLanguage target, qint64 outputLength)
{
    m_state.analyticsTrackers().trackOnboardingTranslationDemoCompleted(target, outputLength);
}

bool ExpressionOnboardingSheetHubHost::copyOnboardingFallbackText(const QString& text)
{
    const VenkalCopy copy(interfaceLanguage());
    const bool copied = m_state.copyTextToPasteboard(text);
    m_state.runtimeStatus().setStatusMessage(copied
            ? copy.text(QStringLiteral("结果已复制。"), QStringLiteral("The result was copied."))
            : copy.text(QStringLiteral("结果复制失败，请重试。"), QStringLiteral("Couldn't copy the result. Please try again.")));
    return copied;
}

QCoro::Task<bool> ExpressionOnboardingSheetHubHost::connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind)
{
    // The connectors' own commit: it tests the app and asks the desktop for access. Reached
    // through the hub's service, so this library does not link the connectors.
    ConnectorConfigurationHubService* configuration = m_state.services().connectorConfiguration.get();
    if (!configuration)
        co_return false;
    auto connecting = configuration->connectAppleAppForOnboarding(m_state, kind);
    co_return co_await std::move(connecting);
}

QCoro::Task<OnboardingAppleApps::States> ExpressionOnboardingSheetHubHost::onboardingAppleConnectionStates()
{
    const QPointer<ExpressionOnboardingSheetHubHost> self(this);
    AppState* state = &m_state;
    // The saved connectors are read after each access read: a connection may land meanwhile.
    auto reading = OnboardingAppleApps::connectionStates(
        [self, state] { return self ? state->panels().voiceWorkflowConnectors() : QList<VoiceWorkflowConnectorConfig>(); });
    co_return co_await reading;
}

void ExpressionOnboardingSheetHubHost::logEvent(const QString& name, const AnalyticsParameters& parameters)
{
    m_state.analytics().logEvent(name, parameters);
}

void ExpressionOnboardingSheetHubHost::trackStepViewed(
    const QString& stepName, qint64 stepIndex, qint64 totalSteps, const QString& flowVersion)
{
    // The sheet's index is the one its other events carry (its "3 / 5" counts from 1), so that
    // a step viewed joins its start and its completion on the same number.
    m_state.trackOnboardingStepViewed(stepName, stepIndex, totalSteps, flowVersion);
}

void ExpressionOnboardingSheetHubHost::trackGuestContinue()
{
    m_state.trackOnboardingGuestContinue();
}

void ExpressionOnboardingSheetHubHost::trackPersonalizationSubmitted(const ExpressionProfile& profile)
{
    m_state.analyticsTrackers().trackOnboardingPersonalizationSubmitted(
        { profile.displayName, profile.commonScenarios, profile.commonPlatforms });
}

void ExpressionOnboardingSheetHubHost::dismissSheet()
{
    if (m_dismissSheet)
        m_dismissSheet();
}

} // namespace venkal

#include "moc_expression_onboarding_sheet_hub_host.cpp"
