#include "onboarding/flow/venkal_onboarding_hub_host.h"

#include "account/admission/broker/admission_clock.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_queries.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/permissions/permissions_manager.h"
#include "app/settings/settings_model.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "platform/session/desktop_reduce_motion.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

namespace {

using Kind = VoiceWorkflowConnectorKind;

QCoro::Task<void> readMicrophone(QPointer<VenkalOnboardingHubHost> host, PermissionsManager* permissions,
    std::function<void(PermissionsManager::MicrophoneAuthorizationStatus)> apply)
{
    if (!permissions)
        co_return;
    QCoro::Task<PermissionsManager::MicrophoneAuthorizationStatus> reading = permissions->microphoneAuthorizationStatus();
    const PermissionsManager::MicrophoneAuthorizationStatus status = co_await reading;
    if (!host)
        co_return;
    apply(status);
}

} // namespace

VenkalOnboardingHubHost::VenkalOnboardingHubHost(AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
}

VenkalOnboardingHubHost::~VenkalOnboardingHubHost() = default;

void VenkalOnboardingHubHost::refreshPermissions()
{
    QCoro::Task<void> reading = readMicrophone(QPointer<VenkalOnboardingHubHost>(this), m_state.permissionsManager(),
        [this](PermissionsManager::MicrophoneAuthorizationStatus status) {
            if (status == m_microphoneStatus)
                return;
            m_microphoneStatus = status;
            emit changed();
        });
    QCoro::connect(std::move(reading), this, [] {});
}

bool VenkalOnboardingHubHost::takeEscapeForShortcut()
{
    return m_state.takeEscape(AppState::EscapeRoad::windowThatClosesOnEscape);
}

std::optional<OnboardingHotkeyGate> VenkalOnboardingHubHost::onboardingHotkeyGate() const
{
    if (HotkeyRegistrar* registrar = m_state.hotkeyRegistrar())
        return registrar->onboardingHotkeyGate();
    return std::nullopt;
}

void VenkalOnboardingHubHost::setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate)
{
    if (HotkeyRegistrar* registrar = m_state.hotkeyRegistrar())
        registrar->setOnboardingHotkeyGate(gate);
}

OnboardingVozudiRidiLifecycle::Phase VenkalOnboardingHubHost::vozudiRidiPhase() const
{
    return m_state.userData().onboardingVozudiRidiLifecycle().phase;
}

std::optional<QUuid> VenkalOnboardingHubHost::voiceCommandAgentID() const
{
    for (const ExpressionAgent& agent : m_state.userData().workspace().orderedAgents()) {
        if (agent.isBuiltIn && built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::voiceWorkflow)
            return agent.id;
    }
    return std::nullopt;
}

bool VenkalOnboardingHubHost::hasCompletedOnboarding() const
{
    return m_state.userData().workspace().hasCompletedOnboarding;
}

bool VenkalOnboardingHubHost::hasDismissedOnboarding() const
{
    return m_state.userData().workspace().hasDismissedOnboarding;
}

std::optional<Hotkey> VenkalOnboardingHubHost::homeWorkflowShortcut() const
{
    return m_state.homeWorkflowShortcut();
}

Hotkey VenkalOnboardingHubHost::smartActionsShortcut() const
{
    return m_state.settingsModel().value().translationModule.shortcut;
}

InterfaceLanguage VenkalOnboardingHubHost::interfaceLanguage() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

bool VenkalOnboardingHubHost::usesLightArtwork() const
{
    switch (m_state.settingsModel().value().appearanceMode) {
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
    case TarvoAppearanceMode::peach:
    case TarvoAppearanceMode::mosaic:
        return true;
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::creative:
    case TarvoAppearanceMode::sunset:
        return false;
    }
    return true;
}

QString VenkalOnboardingHubHost::authState() const
{
    const std::optional<FirebaseAuthenticatedUser>& user = m_state.account().firebaseAuthenticatedUser();
    if (!user)
        return QStringLiteral("signed_out");
    return user->isAnonymous ? QStringLiteral("guest") : QStringLiteral("signed_in");
}

QString VenkalOnboardingHubHost::appVersion() const
{
    return runtimeAppVersionString();
}

bool VenkalOnboardingHubHost::reducesMotion() const
{
    return DesktopReduceMotion::isOn();
}

QDateTime VenkalOnboardingHubHost::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<bool> VenkalOnboardingHubHost::sleepContinuous(double seconds, CancellationToken cancellation)
{
    // The continuous clock keeps counting while the computer sleeps.
    QCoro::Task<bool> sleeping = admissionSleep(AdmissionClock::system(), seconds, cancellation);
    co_return co_await sleeping;
}

void VenkalOnboardingHubHost::logEvent(const QString& name, const AnalyticsParameters& parameters)
{
    m_state.analytics().logEvent(name, parameters);
}

void VenkalOnboardingHubHost::trackOnboardingStepViewed(
    const QString& stepName, int stepIndex, int totalSteps, const QString& flowVersion)
{
    m_state.analytics().logEvent(QStringLiteral("onboarding_step_viewed"),
        {
            { QStringLiteral("flow_version"), AnalyticsValue(flowVersion) },
            { QStringLiteral("step_name"), AnalyticsValue(stepName) },
            { QStringLiteral("step_number"), AnalyticsValue(qint64(stepIndex + 1)) },
            { QStringLiteral("step_index"), AnalyticsValue(qint64(stepIndex)) },
            { QStringLiteral("total_steps"), AnalyticsValue(qint64(totalSteps)) },
            { QStringLiteral("auth_state"), AnalyticsValue(authState()) },
        });
    m_state.analytics().logScreenView(QStringLiteral("onboarding_") + stepName, QStringLiteral("onboarding"), QString());
}

void VenkalOnboardingHubHost::recordRebuiltOnboardingExit(bool completed)
{
    m_state.recordRebuiltOnboardingExit(completed);
}

QCoro::Task<bool> VenkalOnboardingHubHost::connectAppleAppForOnboarding(Kind kind)
{
    // The connectors' own commit: it tests the app and asks the desktop for access.
    ConnectorConfigurationHubService* configuration = m_state.services().connectorConfiguration.get();
    if (!configuration)
        co_return false;
    auto connecting = configuration->connectAppleAppForOnboarding(m_state, kind);
    co_return co_await std::move(connecting);
}

QCoro::Task<OnboardingAppleApps::States> VenkalOnboardingHubHost::onboardingAppleConnectionStates()
{
    const QPointer<VenkalOnboardingHubHost> self(this);
    AppState* state = &m_state;
    // The saved connectors are read after each access read: a connection may land meanwhile.
    QCoro::Task<OnboardingAppleApps::States> reading = OnboardingAppleApps::connectionStates([self, state] {
        return self ? state->panels().voiceWorkflowConnectors() : QList<VoiceWorkflowConnectorConfig>();
    });
    co_return co_await reading;
}

} // namespace venkal

#include "moc_venkal_onboarding_hub_host.cpp"
