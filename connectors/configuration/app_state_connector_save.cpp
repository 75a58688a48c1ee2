// The application state's single-connector save: one connector from a connector form's fields,
// tested, its secret stored, in the place of the saved connectors of its product.

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "connector-errors/connector_failure.h"
#include "connectors/configuration/voice_workflow_connector_persist_queue.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QPointer>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

// The secret the form's token stands for: the kinds that keep a token of their own take it,
// every other kind (the Google services keep their account record, not a typed token) none.
QString savedConnectorSecret(VoiceWorkflowConnectorKind kind, const QString& token)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return token;
    default:
        return QString();
    }
}

QString savedConnectorEndpoint(VoiceWorkflowConnectorKind kind, const QString& endpoint)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
        return MCPClientManager::flomoMCPEndpoint().toString();
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return endpoint;
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return QStringLiteral("things:///add");
    default:
        return QString();
    }
}

} // namespace

QCoro::Task<bool> AppState::saveVoiceWorkflowConnector(VoiceWorkflowConnectorKind kind, QString displayName,
    QString endpointOrWebhook, QString bearerToken, VoiceWorkflowTransport transport, bool autoDispatchPersonalCapture)
{
    QPointer<AppState> self(this);
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());

    const QString endpoint = endpointOrWebhook.trimmed();
    const QString token = bearerToken.trimmed();
    const QString name = displayName.trimmed();

    VoiceWorkflowConnectorConfig connector;
    connector.kind = kind;
    connector.displayName = name.isEmpty() ? voiceWorkflowTitle(kind, language) : name;
    connector.endpointURLString = savedConnectorEndpoint(kind, endpoint);
    connector.transport = kind == VoiceWorkflowConnectorKind::remoteMCP ? transport : VoiceWorkflowTransport::streamableHTTP;
    if (kind == VoiceWorkflowConnectorKind::flomoMCP)
        connector.connectedAppTransport = MCPClientManager::isFlomoWebhookURL(QUrl(token))
            ? ConnectedAppTransportKind::webhook
            : ConnectedAppTransportKind::mcp;
    connector.isEnabled = true;
    connector.autoDispatchPersonalCapture = autoDispatchPersonalCapture;

    // The saved connectors of the same product as the list is now; the first lends its
    // identity, and every other leaves with its secret.
    const QString product = voiceWorkflowConnectorProductKey(connector);
    QList<VoiceWorkflowConnectorConfig> sameProduct;
    for (const VoiceWorkflowConnectorConfig& saved : panels().voiceWorkflowConnectors()) {
        if (saved.kind == kind && voiceWorkflowConnectorProductKey(saved) == product)
            sameProduct.append(saved);
    }
    const QDateTime now = m_environment.now();
    const bool replacing = !sameProduct.isEmpty();
    connector.id = replacing ? sameProduct.front().id : QUuid::createUuid();
    connector.createdAt = replacing ? sameProduct.front().createdAt : now;
    connector.updatedAt = now;
    if (replacing)
        connector.notionInbox = sameProduct.front().notionInbox;
    const QString secret = savedConnectorSecret(kind, token);

    const auto fail = [&](const CaughtError& error) {
        setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
        presentErrorHUD(interface_language::localized(language, QStringLiteral("连接保存失败"), QStringLiteral("Connector save failed")),
            voiceWorkflowStatusMessage(), QStringLiteral("voice_workflow_connector"), error, {}, placement);
    };

    auto validating = mcpClientManager().validate(connector, secret);
    const MCPClientManager::Outcome<Done> validated = co_await std::move(validating);
    if (!self)
        co_return false;
    if (!validated) {
        fail(caughtConnectorFailure(validated.error()));
        co_return false;
    }
    auto prewarming = mcpClientManager().prewarmPermissions(kind);
    const MCPClientManager::Outcome<Done> prewarmed = co_await std::move(prewarming);
    if (!self)
        co_return false;
    if (!prewarmed) {
        fail(caughtConnectorFailure(prewarmed.error()));
        co_return false;
    }

    // From the secret on, one writer of the list at a time.
    const std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue = VoiceWorkflowConnectorPersistQueue::in(m_connectorPersistQueue);
    VoiceWorkflowConnectorPersistQueue::Turn turn = co_await queue->turn();
    if (!self)
        co_return false;
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get());
    const std::shared_ptr<VoiceWorkflowCredentialStore> credentials = voiceWorkflowConnectorCredentials(m_services, m_environment.secrets);
    // An empty token leaves a stored secret as it is.
    if (!secret.isEmpty()) {
        auto saving = credentials->saveSecret(connector.id, secret, VoiceWorkflowCredentialStore::label(connector));
        const VoiceWorkflowCredentialStore::WriteResult saved = co_await std::move(saving);
        if (!self)
            co_return false;
        if (!saved) {
            fail(CaughtError(saved.error()));
            co_return false;
        }
    }
    connector.validatedAt = m_environment.now();
    connector.validationError.reset();
    if (kind == VoiceWorkflowConnectorKind::remoteMCP) {
        auto listing = mcpClientManager().toolCatalog({ connector }, false);
        const QList<VoiceWorkflowToolDescriptor> tools = co_await std::move(listing);
        if (!self)
            co_return false;
        connector.lastKnownToolCount = tools.size();
    }

    // The list as it is now: connectors added meanwhile stay unless they are of this product.
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    connectors.removeIf([&](const VoiceWorkflowConnectorConfig& saved) {
        return saved.id == connector.id || (saved.kind == kind && voiceWorkflowConnectorProductKey(saved) == product);
    });
    connectors.append(connector);
    std::stable_sort(connectors.begin(), connectors.end(),
        [](const VoiceWorkflowConnectorConfig& first, const VoiceWorkflowConnectorConfig& second) {
            return first.createdAt < second.createdAt;
        });
    publishVoiceWorkflowConnectors(*this, connectors);
    if (workflows)
        workflows->seedDefaultIntentPreferencesIfNeeded();
    for (const VoiceWorkflowConnectorConfig& replaced : std::as_const(sameProduct)) {
        if (replaced.id == connector.id || !voiceWorkflowConnectorKeepsSecret(replaced.kind))
            continue;
        auto removing = credentials->deleteSecret(replaced.id);
        co_await std::move(removing);
        if (!self)
            co_return true;
    }

    const VenkalCopy copy(language);
    const QString label = voiceWorkflowConnectorStatusLabel(language);
    setVoiceWorkflowStatusMessage(replacing
            ? copy.templateText(QStringLiteral("{0} 连接已更新。"), QStringLiteral("{0} connector updated."), { label })
            : copy.templateText(QStringLiteral("{0} 连接已保存。"), QStringLiteral("{0} connector saved."), { label }));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = replacing ? copy.text(QStringLiteral("连接已更新"), QStringLiteral("Connector updated"))
                                   : copy.text(QStringLiteral("连接已保存"), QStringLiteral("Connector saved"));
    presentation.detail = connector.effectiveDisplayName();
    statusHUD().show(std::move(presentation), 1.0, true, placement);
    co_return true;
}

} // namespace venkal
