// The hub's lifecycle services: the machine's and the application's lifecycle observers, the
// backend prewarm, the permission refresh, the updater and the analytics trackers.

#include "app/hub/app_state.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/signin/firebase_auth_service.h"
#include "app/account/firebase_id_token_source.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/lifecycle/hub_lifecycle_observers.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/analytics/logging_analytics_service.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/permissions/permissions_manager.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"
#include "platform/session/url_opener.h"

namespace venkal {

// The prewarm's view of the account: the hub's token front, which makes and adopts a guest
// account when there is none, and the sign-in service's own token.
class AppState::PrewarmTokenSource final : public FirebaseIDTokenSource {
public:
    explicit PrewarmTokenSource(AppState& hub)
        : m_hub(hub)
    {
    }

    FirebaseAuthAvailability firebaseAuthAvailability() const override
    {
        return m_hub.account().firebaseAuthAvailability();
    }
    bool hasAuthenticatedUser() const override { return m_hub.account().hasFirebaseSession(); }
    QCoro::Task<TokenResult> currentFirebaseIDToken(bool forceRefresh) override
    {
        return m_hub.currentFirebaseIDToken(forceRefresh);
    }
    QCoro::Task<TokenResult> currentIDToken(bool forceRefresh) override
    {
        return currentServiceToken(m_hub.firebaseAuthService(), forceRefresh);
    }

private:
    static QCoro::Task<TokenResult> currentServiceToken(FirebaseAuthService* auth, bool forceRefresh)
    {
        if (!auth)
            co_return Unexpected { IdentityOperationError::userAuthenticationRequired() };
        auto token = auth->currentIDToken(forceRefresh);
        co_return co_await std::move(token);
    }

    AppState& m_hub;
};

void AppState::PrewarmTokenSourceDeleter::operator()(PrewarmTokenSource* source) const
{
    delete source;
}

void AppState::makeLifecycleServices()
{
    m_analytics = m_environment.analytics ? m_environment.analytics : std::make_shared<LoggingAnalyticsService>();
    m_analyticsTrackers = std::make_unique<HubAnalyticsTrackers>(m_analytics);
    m_updateController = std::make_unique<VenkalUpdateController>(m_environment.defaults,
        m_environment.urlOpener ? m_environment.urlOpener : UrlOpener::system(),
        m_environment.updates.value_or(VenkalUpdateController::buildConfiguration()));
    connect(m_updateController.get(), &VenkalUpdateController::checkFinished, this,
        [this](const VenkalUpdateCheckResult& result, bool interactive) { reportUpdateCheck(result, interactive); });

    // The clients of the five AI routes are the hub's own; reading one for a prewarm makes it.
    // A backend-clients service that makes no client leaves its route out.
    m_prewarmTokenSource.reset(new PrewarmTokenSource(*this));
    PipelinePrewarmScheduler::Dependencies prewarm;
    prewarm.idTokens = m_prewarmTokenSource.get();
    prewarm.workspaceHasCustomWriteAgent
        = [this] { return PipelinePrewarmScheduler::hasCustomWriteAgent(m_userData->workspace().orderedAgents()); };
    prewarm.now = m_environment.now;
    for (const PrewarmRoute route : { PrewarmRoute::expressionPolish, PrewarmRoute::crossLanguage,
             PrewarmRoute::smartTranslate, PrewarmRoute::smartReply, PrewarmRoute::proAssistantQuery })
        prewarm.routes[std::size_t(route)] = [this, route] { return backendPrewarmEndpoint(route); };
    m_prewarmScheduler = std::make_unique<PipelinePrewarmScheduler>(std::move(prewarm));

    if (m_environment.microphonePermission && m_environment.accessibilityPermission) {
        PermissionsManager::Dependencies manager;
        manager.microphone = m_environment.microphonePermission;
        manager.accessibility = m_environment.accessibilityPermission;
        manager.accessibilitySwitch = m_environment.accessibilitySwitch;
        manager.settingsPanes = m_environment.settingsPanes;
        manager.now = m_environment.now;
        m_permissionsManager = std::make_unique<PermissionsManager>(std::move(manager));

        PermissionRefresher::Dependencies permissions;
        permissions.microphone = m_environment.microphonePermission;
        permissions.accessibility = m_environment.accessibilityPermission;
        permissions.prompter = m_environment.accessibilityPrompter ? m_environment.accessibilityPrompter
                                                                   : m_permissionsManager.get();
        permissions.analytics = m_analytics;
        permissions.hooks.permissions = [this] { return m_userData->permissions(); };
        permissions.hooks.setPermissions = [this](const PermissionSnapshot& value) { m_userData->setPermissions(value); };
        permissions.hooks.refreshTelemetryContext = [this] { refreshTelemetryContext(); };
        permissions.hooks.configureHotkeys = [this] { configureHotkeys(false); };
        permissions.hooks.accessibilityEnabledByPolling = [this] {
            m_runtimeStatus->setStatusMessage(
                PermissionRefresher::accessibilityEnabledMessage(m_settingsModel->value().interfaceLanguage));
        };
        m_permissionRefresher = std::make_unique<PermissionRefresher>(std::move(permissions));
    }

    HubLifecycleObservers::Hooks hooks;
    hooks.suspendAuthorityLifecycle = [this] {
        if (m_account->hasAgentRuntimeAdmission())
            m_account->agentRuntimeAdmission().suspendAuthorityLifecycle();
    };
    hooks.setAuthorityLifecycleActive = [this](bool active) {
        if (m_account->hasAgentRuntimeAdmission())
            m_account->agentRuntimeAdmission().setAuthorityLifecycleActive(active);
    };
    hooks.refreshPermissions
        = [this] { return refreshPermissions(false, PermissionRefresher::statusRefreshSource, false); };
    hooks.schedulePrewarm = [this](const QString& reason) { schedulePipelinePrewarmIfNeeded(reason, false); };
    hooks.isApplicationActive = [this] { return isApplicationActive(); };
    hooks.isBusy
        = [this] { return isRecording() || m_recording->isBenchmarkRecording() || m_recording->isBusy(); };
    // Termination is the hub's own observer (it must flush even after the hub is gone).
    m_lifecycleObservers = std::make_unique<HubLifecycleObservers>(std::move(hooks));
}

void AppState::schedulePipelinePrewarmIfNeeded(const QString& reason, bool force)
{
    m_prewarmScheduler->schedulePipelinePrewarmIfNeeded(reason, force);
}

QCoro::Task<void> AppState::refreshPermissions(
    bool promptAccessibility, QString source, bool emitsPermissionStatusChanged)
{
    if (!m_permissionRefresher)
        return []() -> QCoro::Task<void> { co_return; }();
    return m_permissionRefresher->refreshPermissions(promptAccessibility, std::move(source), emitsPermissionStatusChanged);
}

void AppState::startPermissionRefreshAtStartup()
{
    // The task holds the refresher, which lives as long as the hub.
    if (!m_permissionRefresher)
        return;
    QCoro::connect(refreshPermissions(false, PermissionRefresher::statusRefreshSource, false), this, [] {});
}

} // namespace venkal
