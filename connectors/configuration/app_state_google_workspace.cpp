// The application state's Google mail and calendar connection: the Google sign-in makes the
// product's connector, either handed back as a change for the settings' shared Save or tested,
// its account record kept as its secret and saved at once in the place of the product's others.

#include "app/account/hub_sign_in_flows.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "connector-errors/connector_failure.h"
#include "connectors/configuration/voice_workflow_connector_persist_queue.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace venkal {

namespace {

VoiceWorkflowConnectorKind googleWorkspaceConnectorKind(GoogleWorkspaceConnectorProduct product)
{
    return product == GoogleWorkspaceConnectorProduct::gmail ? VoiceWorkflowConnectorKind::gmailAPI
                                                              : VoiceWorkflowConnectorKind::googleCalendarAPI;
}

// Fixed in every language: it names Google's product.
QString googleWorkspaceProductName(GoogleWorkspaceConnectorProduct product)
{
    return product == GoogleWorkspaceConnectorProduct::gmail ? QStringLiteral("Gmail") : QStringLiteral("Google Calendar");
}

// Every saved connector of the product's kind is the product's: the two kinds key by kind alone.
QList<VoiceWorkflowConnectorConfig> googleWorkspaceProductConnectors(
    const QList<VoiceWorkflowConnectorConfig>& saved, GoogleWorkspaceConnectorProduct product)
{
    const VoiceWorkflowConnectorKind kind = googleWorkspaceConnectorKind(product);
    QList<VoiceWorkflowConnectorConfig> found;
    for (const VoiceWorkflowConnectorConfig& connector : saved)
        if (connector.kind == kind)
            found.append(connector);
    return found;
}

// The product's connector as the sign-in makes it, in the place of the existing one when there is.
VoiceWorkflowConnectorConfig googleWorkspaceConnector(
    GoogleWorkspaceConnectorProduct product, const std::optional<VoiceWorkflowConnectorConfig>& existing, const QDateTime& now)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = existing ? existing->id : QUuid::createUuid();
    connector.displayName = googleWorkspaceProductName(product);
    connector.kind = googleWorkspaceConnectorKind(product);
    connector.endpointURLString = QString();
    connector.transport = VoiceWorkflowTransport::streamableHTTP;
    connector.connectedAppTransport = std::nullopt;
    connector.isEnabled = true;
    connector.autoDispatchPersonalCapture = false;
    connector.createdAt = existing ? existing->createdAt : now;
    connector.updatedAt = now;
    return connector;
}

QString googleWorkspaceSecret(const GoogleWorkspaceConnectionRecord& record)
{
    return QString::fromUtf8(record.encoded());
}

} // namespace

QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>> AppState::authorizeGoogleWorkspaceConnectorDraft(
    GoogleWorkspaceConnectorProduct product, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest)
{
    QPointer<AppState> self(this);
    // The error panel goes to the screen of the preview that asked, else to the one under the
    // pointer now.
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = voiceWorkflowConnectorPanelPlacement(m_services, m_environment.screens, recoveryRequest);
    const QString name = googleWorkspaceProductName(product);
    const auto copy = [this] { return VenkalCopy(settingsModel().value().interfaceLanguage); };
    setVoiceWorkflowStatusMessage(copy().templateText(QStringLiteral("正在授权 {0}…"), QStringLiteral("Authorizing {0}…"), { name }));

    const std::shared_ptr<GoogleWorkspaceConnectionService> google = GoogleWorkspaceConnectionService::shared();
    auto authorizing = google->authorize(product, findPresentingWindow());
    const Result<GoogleWorkspaceConnectionRecord, GoogleWorkspaceConnectionError> record = co_await std::move(authorizing);
    if (!self)
        co_return std::nullopt;
    if (!record) {
        const CaughtError error = caughtConnectorFailure(ConnectorFailure(record.error()));
        setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
        presentErrorHUD(copy().text(QStringLiteral("授权失败"), QStringLiteral("Authorization failed")), voiceWorkflowStatusMessage(),
            QStringLiteral("voice_workflow_connector"), error, {}, placement);
        co_return std::nullopt;
    }

    // The list as it is after the sign-in; drafts the settings still hold are theirs to merge.
    const QList<VoiceWorkflowConnectorConfig> existing = googleWorkspaceProductConnectors(panels().voiceWorkflowConnectors(), product);
    const std::optional<VoiceWorkflowConnectorConfig> first
        = existing.isEmpty() ? std::nullopt : std::optional(existing.front());
    VoiceWorkflowConnectorConfig connector = googleWorkspaceConnector(product, first, m_environment.now());
    if (first) {
        connector.validatedAt = first->validatedAt;
        connector.lastKnownToolCount = first->lastKnownToolCount;
        connector.notionInbox = first->notionInbox;
    }
    setVoiceWorkflowStatusMessage(copy().templateText(QStringLiteral("{0} 已授权；点击「保存设置」完成保存。"),
        QStringLiteral("{0} authorized. Click Save settings to finish."), { name }));
    co_return VoiceWorkflowConnectorSettingsMutation { connector, googleWorkspaceSecret(record.value()), true };
}

QCoro::Task<bool> AppState::connectGoogleWorkspaceConnector(GoogleWorkspaceConnectorProduct product)
{
    QPointer<AppState> self(this);
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    const QString name = googleWorkspaceProductName(product);
    const auto copy = [this] { return VenkalCopy(settingsModel().value().interfaceLanguage); };
    const QString feature = voiceWorkflowConnectorStatusLabel(settingsModel().value().interfaceLanguage);
    setVoiceWorkflowStatusMessage(copy().templateText(QStringLiteral("正在连接 {0}…"), QStringLiteral("Connecting {0}…"), { name }));
    // Nothing is saved, written or deleted on any failure.
    const auto fail = [this, &copy, &placement](const CaughtError& error) {
        setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
        presentErrorHUD(copy().text(QStringLiteral("连接失败"), QStringLiteral("Connection failed")), voiceWorkflowStatusMessage(),
            QStringLiteral("voice_workflow_connector"), error, {}, placement);
    };

    const std::shared_ptr<GoogleWorkspaceConnectionService> google = GoogleWorkspaceConnectionService::shared();
    auto authorizing = google->authorize(product, findPresentingWindow());
    const Result<GoogleWorkspaceConnectionRecord, GoogleWorkspaceConnectionError> record = co_await std::move(authorizing);
    if (!self)
        co_return false;
    if (!record) {
        fail(caughtConnectorFailure(ConnectorFailure(record.error())));
        co_return false;
    }

    const QList<VoiceWorkflowConnectorConfig> replaced = googleWorkspaceProductConnectors(panels().voiceWorkflowConnectors(), product);
    VoiceWorkflowConnectorConfig connector = googleWorkspaceConnector(
        product, replaced.isEmpty() ? std::nullopt : std::optional(replaced.front()), m_environment.now());
    const QString secret = googleWorkspaceSecret(record.value());

    auto validating = mcpClientManager().validate(connector, secret);
    const MCPClientManager::Outcome<Done> validated = co_await std::move(validating);
    if (!self)
        co_return false;
    if (!validated) {
        fail(caughtConnectorFailure(validated.error()));
        co_return false;
    }

    // From the secret on, one writer of the list at a time.
    const std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue = VoiceWorkflowConnectorPersistQueue::in(m_connectorPersistQueue);
    VoiceWorkflowConnectorPersistQueue::Turn turn = co_await queue->turn();
    if (!self)
        co_return false;
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get());
    const std::shared_ptr<VoiceWorkflowCredentialStore> credentials = voiceWorkflowConnectorCredentials(m_services, m_environment.secrets);
    auto saving = credentials->saveSecret(connector.id, secret, VoiceWorkflowCredentialStore::label(connector));
    const VoiceWorkflowCredentialStore::WriteResult saved = co_await std::move(saving);
    if (!self)
        co_return false;
    if (!saved) {
        fail(CaughtError(saved.error()));
        co_return false;
    }
    connector.validatedAt = m_environment.now();
    connector.validationError.reset();

    // The list as it is now: connectors added meanwhile stay unless they are the product's.
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    connectors.removeIf([&connector](const VoiceWorkflowConnectorConfig& c) { return c.kind == connector.kind || c.id == connector.id; });
    connectors.append(connector);
    std::stable_sort(connectors.begin(), connectors.end(),
        [](const VoiceWorkflowConnectorConfig& first, const VoiceWorkflowConnectorConfig& second) {
            return first.createdAt < second.createdAt;
        });
    publishVoiceWorkflowConnectors(*this, connectors);
    if (workflows)
        workflows->seedDefaultIntentPreferencesIfNeeded();
    // After the list is saved: a stop in between leaves an unused item, never a saved connector
    // without its secret. A failed removal changes nothing the user can act on.
    for (const VoiceWorkflowConnectorConfig& other : replaced) {
        if (other.id == connector.id)
            continue;
        auto removing = credentials->deleteSecret(other.id);
        co_await std::move(removing);
        if (!self)
            co_return true;
    }

    const std::optional<QString>& email = record->email;
    const QString account = email ? name + QStringLiteral(" \u00B7 ") + *email : name;
    setVoiceWorkflowStatusMessage(
        copy().templateText(QStringLiteral("{0} 已连接 {1}。"), QStringLiteral("{0} connected {1}."), { feature, name }));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = copy().text(QStringLiteral("连接成功"), QStringLiteral("Connected"));
    presentation.detail = account;
    statusHUD().show(std::move(presentation), 1.0, true, placement);
    co_return true;
}

} // namespace venkal
