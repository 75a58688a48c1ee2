// The application state's connection checks: the studio's read-only check of a saved
// connector, the provider's check of a draft, and the full test of a saved connector.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_preview_records.h"
#include "connector-errors/connector_failure.h"
#include "connectors/configuration/studio_connection_models.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_result.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

namespace {

// The analytics code of a connector failure: the executor's own code, else its kind's name.
QString connectorAnalyticsErrorCode(const CaughtError& error)
{
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()); reported && reported->error) {
        if (QString code = reported->error->analyticsCode(); !code.isEmpty())
            return code;
    }
    return QStringLiteral("connector_error");
}

AnalyticsParameters connectorTestParameters(const VoiceWorkflowConnectorConfig& connector)
{
    return {
        { QStringLiteral("connection_type"), AnalyticsValue(QStringLiteral("voice_workflow_connector")) },
        { QStringLiteral("connector_kind"), AnalyticsValue(rawValue(connector.kind)) },
        { QStringLiteral("connector_transport"),
            AnalyticsValue(connector.transport == VoiceWorkflowTransport::sse ? QStringLiteral("sse") : QStringLiteral("streamable_http")) },
        { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("voice_workflow_settings")) },
    };
}

QString connectionTestOutcomeText(const VenkalCopy& copy, const MCPConnectionTestResult& result)
{
    switch (result.kind) {
    case MCPConnectionTestKind::createdAndCleaned:
        return copy.text(QStringLiteral("已写入并自动清理。"), QStringLiteral("Wrote a test entry and cleaned it up."));
    case MCPConnectionTestKind::createdLeftBehind: {
        // The tag the test entry carries, in the language of the text around it.
        const QString tag = copy.text(QStringLiteral("[Venkal 连接测试 · 可删除]"), QStringLiteral("[Venkal connection test · safe to delete]"));
        // A removal the app never answered may still go through: where the entry is, is not known.
        if (result.removalUnansweredBy) {
            return copy.templateText(
                QStringLiteral("已写入测试条目，标题包含「{0}」。请求删除时 {1} 没有及时响应，该条目可能仍在 {2} 中。请在 {2} 中检查，如仍存在请手动删除。"),
                QStringLiteral("Wrote a test entry tagged {0}. {1} did not answer when asked to remove it, so it may still be in "
                               "{2}. Check {2} and remove it if it is there."),
                { tag, *result.removalUnansweredBy, result.connectorName });
        }
        return copy.templateText(QStringLiteral("已写入测试条目，标题包含「{0}」，确认无误后可手动删除。"),
            QStringLiteral("Wrote a test entry tagged {0}. Remove it manually after you confirm."), { tag });
    }
    case MCPConnectionTestKind::acceptedUnverified:
        return copy.text(QStringLiteral("Flomo Webhook 已接受测试提交；Webhook 不提供条目 ID，因此请在 Flomo 中核对。"),
            QStringLiteral("Flomo accepted the test submission. Webhooks do not return a memo ID, so verify it in Flomo."));
    case MCPConnectionTestKind::dryRun:
        return copy.text(QStringLiteral("连接已验证。"), QStringLiteral("Connection validated."));
    }
    return QString();
}

} // namespace

QCoro::Task<std::optional<StudioConnectionTestEvidence>> AppState::checkStudioConnectionReadOnly(
    VoiceWorkflowConnectorConfig connector, QString secret, CancellationToken cancellation)
{
    QPointer<AppState> self(this);
    const std::optional<QString> namespaceAtStart = m_firebaseDataNamespace;
    const auto uid = [this]() -> std::optional<QString> {
        const std::optional<FirebaseAuthenticatedUser>& user = m_account->firebaseAuthenticatedUser();
        return user ? std::optional(user->uid) : std::nullopt;
    };
    const std::optional<QString> uidAtStart = uid();
    const double started = StudioConnectionTestPresentation::now();

    auto checking = mcpClientManager().checkConnectionReadOnly(connector, secret, cancellation);
    const MCPClientManager::Outcome<Done> checked = co_await std::move(checking);
    if (!self || cancellation.isCancelled() || (!checked && checked.error().as<ConnectorCancelled>()))
        co_return std::nullopt;
    const std::optional<StudioConnectionTestFailure> failure
        = checked ? std::nullopt : std::optional(classifyStudioConnectionTestFailure(checked.error()));

    auto holding = StudioConnectionTestPresentation::waitForResult(started, cancellation);
    const bool held = co_await std::move(holding);
    if (!self || !held || m_firebaseDataNamespace != namespaceAtStart || uid() != uidAtStart)
        co_return std::nullopt;

    // The outcome belongs to the connector as it was checked: an edit, a save or a removal
    // meanwhile makes it nobody's.
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    const auto found = std::find(connectors.begin(), connectors.end(), connector);
    if (found == connectors.end())
        co_return std::nullopt;
    StudioConnectionTestEvidence evidence;
    evidence.configuration = connector;
    evidence.failure = failure;
    if (!failure) {
        evidence.configuration.validatedAt = m_environment.now();
        evidence.configuration.validationError.reset();
        const bool provesNothingMore = connector.kind == VoiceWorkflowConnectorKind::thingsURLScheme
            || (connector.kind == VoiceWorkflowConnectorKind::flomoMCP
                && connector.connectedAppTransport == ConnectedAppTransportKind::webhook);
        evidence.health = provesNothingMore ? StudioConnectionHealth::configured : StudioConnectionHealth::tested;
    } else {
        evidence.configuration.validationError = StudioConnectionCopy::text(
            StudioConnectionCopy::Key::needsAttention, settingsModel().value().interfaceLanguage);
        evidence.health = StudioConnectionHealth::needsAttention;
    }
    *found = evidence.configuration;
    publishVoiceWorkflowConnectors(*this, connectors);
    co_return evidence;
}

QCoro::Task<bool> AppState::testVoiceWorkflowConnectorDraft(
    VoiceWorkflowConnectorConfig connector, QString secret, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest)
{
    QPointer<AppState> self(this);
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = voiceWorkflowConnectorPanelPlacement(m_services, m_environment.screens, recoveryRequest);
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;

    auto validating = mcpClientManager().validate(connector, secret);
    const MCPClientManager::Outcome<Done> validated = co_await std::move(validating);
    if (!self)
        co_return false;
    const VenkalCopy copy(language);
    if (validated) {
        setVoiceWorkflowStatusMessage(copy.text(QStringLiteral("连接测试成功。"), QStringLiteral("Connection test succeeded.")));
        co_return true;
    }
    const CaughtError error = caughtConnectorFailure(validated.error());
    setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
    presentErrorHUD(copy.text(QStringLiteral("连接测试失败"), QStringLiteral("Connection test failed")), voiceWorkflowStatusMessage(),
        QStringLiteral("voice_workflow_connector"), error, {}, placement);
    co_return false;
}

QCoro::Task<bool> AppState::testVoiceWorkflowConnector(QUuid id)
{
    QPointer<AppState> self(this);
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    const QList<VoiceWorkflowConnectorConfig> saved = panels().voiceWorkflowConnectors();
    const auto found = std::find_if(saved.begin(), saved.end(), [&id](const VoiceWorkflowConnectorConfig& c) { return c.id == id; });
    if (found == saved.end())
        co_return false;
    const VoiceWorkflowConnectorConfig connector = *found;
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    const QString name = connector.effectiveDisplayName();
    const AnalyticsParameters parameters = connectorTestParameters(connector);
    analytics().logEvent(QStringLiteral("settings_test_connection_clicked"), parameters);
    // A secret that a failed save could not put back would pass or fail for a secret these
    // settings never took: the test says so instead, until the secret is saved again.
    if (connector.secretUnconfirmedAt) {
        const QString message = voiceWorkflowConnectorUnconfirmedSecretMessage(language, { name }, false);
        setVoiceWorkflowStatus(message, ToastKind::error);
        AnalyticsParameters completed = parameters;
        completed.insert_or_assign(QStringLiteral("result"), AnalyticsValue(QStringLiteral("failure")));
        completed.insert_or_assign(QStringLiteral("error_code"), AnalyticsValue(QStringLiteral("secret_unconfirmed")));
        analytics().logEvent(QStringLiteral("settings_test_connection_completed"), completed);
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = copy.templateText(QStringLiteral("{0} 测试失败"), QStringLiteral("{0} test failed"), { name });
        presentation.detail = message;
        presentation.showsDetail = true;
        statusHUD().show(std::move(presentation), 4.0, true, placement);
        co_return false;
    }
    setVoiceWorkflowStatusMessage(copy.templateText(QStringLiteral("正在测试 {0}…"), QStringLiteral("Testing {0}…"), { name }));

    auto testing = mcpClientManager().runConnectionTest(connector, language);
    const MCPClientManager::Outcome<MCPConnectionTestResult> tested = co_await std::move(testing);
    if (!self)
        co_return false;

    // The outcome is written onto the connector this test read, and only while it is still
    // saved as it was: an edit saved meanwhile keeps its own validation.
    const auto writeOutcome = [&](const std::function<void(VoiceWorkflowConnectorConfig&)>& write) {
        QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
        const auto current = std::find(connectors.begin(), connectors.end(), connector);
        if (current == connectors.end())
            return;
        write(*current);
        publishVoiceWorkflowConnectors(*this, connectors);
    };

    AnalyticsParameters completed = parameters;
    if (tested) {
        const QDateTime now = m_environment.now();
        writeOutcome([&](VoiceWorkflowConnectorConfig& config) {
            config.validatedAt = now;
            config.validationError.reset();
            if (tested->toolCount)
                config.lastKnownToolCount = *tested->toolCount;
        });
        const QString text = connectionTestOutcomeText(copy, *tested);
        setVoiceWorkflowStatusMessage(text);
        completed.insert_or_assign(QStringLiteral("result"), AnalyticsValue(QStringLiteral("success")));
        completed.insert_or_assign(QStringLiteral("test_outcome"), AnalyticsValue(rawValue(tested->kind)));
        analytics().logEvent(QStringLiteral("settings_test_connection_completed"), completed);
        analyticsTrackers().trackAppConnectionTested(rawValue(connector.kind), QStringLiteral("succeeded"));
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = copy.templateText(QStringLiteral("{0} 测试成功"), QStringLiteral("{0} test passed"), { name });
        presentation.detail = text;
        statusHUD().show(std::move(presentation), 1.0, true, placement);
        co_return true;
    }

    const CaughtError error = caughtConnectorFailure(tested.error());
    setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
    const QString code = connectorAnalyticsErrorCode(error);
    completed.insert_or_assign(QStringLiteral("result"), AnalyticsValue(QStringLiteral("failure")));
    completed.insert_or_assign(QStringLiteral("error_code"), AnalyticsValue(code));
    analytics().logEvent(QStringLiteral("settings_test_connection_completed"), completed);
    analyticsTrackers().trackAppConnectionTested(rawValue(connector.kind), QStringLiteral("failed"), code);
    const QString message = voiceWorkflowStatusMessage();
    presentErrorHUD(copy.templateText(QStringLiteral("{0} 测试失败"), QStringLiteral("{0} test failed"), { name }), message,
        QStringLiteral("voice_workflow_connector"), error, {}, placement);
    writeOutcome([&](VoiceWorkflowConnectorConfig& config) { config.validationError = message; });
    co_return false;
}

} // namespace venkal
