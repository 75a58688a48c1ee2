// The application's own analytics events that the hub sends for the features.

#include "app/hub/app_state.h"

#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/venkal_runtime_features.h"

namespace venkal {

void AppState::trackAIFlowRequested(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID,
    const std::optional<QString>& entrySource, const std::optional<QString>& surface)
{
    const std::optional<QString> flowKind = analyticsAIFlowKind(operation.kind());
    if (!flowKind)
        return;
    AnalyticsParameters parameters { { QStringLiteral("flow_kind"), AnalyticsValue(*flowKind) },
        { QStringLiteral("input_mode"), AnalyticsValue(QStringLiteral("voice")) },
        { QStringLiteral("surface"), AnalyticsValue(surface.value_or(QStringLiteral("voice_capture"))) } };
    if (entrySource)
        parameters.insert_or_assign(QStringLiteral("entry_source"), AnalyticsValue(*entrySource));
    if (const std::optional<ExpressionAgent> agent = expressionAgent(agentID)) {
        for (const auto& [key, value] : analyticsAgentParameters(*agent))
            parameters.insert_or_assign(key, value);
    }
    m_analytics->logEvent(QStringLiteral("ai_flow_requested"), parameters);
}

void AppState::trackOnboardingStepViewed(const QString& stepName, qint64 stepIndex, qint64 totalSteps, const QString& flowVersion)
{
    m_analytics->logEvent(QStringLiteral("onboarding_step_viewed"),
        { { QStringLiteral("flow_version"), AnalyticsValue(flowVersion) }, { QStringLiteral("step_name"), AnalyticsValue(stepName) },
            { QStringLiteral("step_number"), AnalyticsValue(stepIndex + 1) }, { QStringLiteral("step_index"), AnalyticsValue(stepIndex) },
            { QStringLiteral("total_steps"), AnalyticsValue(totalSteps) },
            { QStringLiteral("auth_state"), AnalyticsValue(analyticsAuthState(m_account->firebaseAuthenticatedUser())) } });
    m_analytics->logScreenView(QStringLiteral("onboarding_") + stepName, QStringLiteral("onboarding"), std::nullopt);
}

void AppState::trackOnboardingGuestContinue()
{
    m_analytics->logEvent(QStringLiteral("onboarding_guest_continue"),
        { { QStringLiteral("auth_state"), AnalyticsValue(analyticsAuthState(m_account->firebaseAuthenticatedUser())) } });
}

QHash<QString, QString> AppState::appRuntimeDiagnosticContext() const
{
    const bool testMode = VenkalRuntimeFeatures::internalTestMode();
    const std::optional<FirebaseAuthenticatedUser>& user = m_account->firebaseAuthenticatedUser();
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    QHash<QString, QString> context {
        { QStringLiteral("backend_environment"), testMode ? QStringLiteral("test") : QStringLiteral("live") },
        { QStringLiteral("internal_test_mode"), flag(testMode) },
        { QStringLiteral("internal_test_ui_visible"), flag(VenkalRuntimeFeatures::showsInternalTestUI()) },
        { QStringLiteral("auth_state"), analyticsAuthState(user) },
    };
    if (const std::optional<QString> version = venkalBackendRequestVersion())
        context.insert(QStringLiteral("app_version"), *version);
    if (user) {
        context.insert(QStringLiteral("firebase_uid"), user->uid);
        context.insert(QStringLiteral("firebase_is_anonymous"), flag(user->isAnonymous));
    }
    return context;
}

} // namespace venkal
