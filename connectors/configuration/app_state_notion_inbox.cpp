// The application state's Notion inbox choice: the parents a Notion integration reaches, for a
// saved connector or a settings draft, and the one chosen stored on a saved connector.

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connector-errors/connector_failure.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> AppState::loadNotionInboxCandidates(
    QUuid connectorID, CancellationToken cancellation)
{
    const QList<VoiceWorkflowConnectorConfig> saved = panels().voiceWorkflowConnectors();
    const auto found = std::find_if(
        saved.begin(), saved.end(), [&connectorID](const VoiceWorkflowConnectorConfig& c) { return c.id == connectorID; });
    if (found == saved.end())
        co_return std::nullopt;
    // The kind is not checked here: the executor refuses anything but an enabled Notion connector.
    auto loading = loadNotionInboxCandidates(*found, std::nullopt, std::nullopt, std::move(cancellation));
    co_return co_await std::move(loading);
}

QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> AppState::loadNotionInboxCandidates(VoiceWorkflowConnectorConfig connector,
    std::optional<QString> secret, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
    CancellationToken cancellation)
{
    QPointer<AppState> self(this);
    // A recovery's settings report nothing themselves; its flow does.
    std::shared_ptr<VenkalHUDScreenContext> placement;
    if (!recoveryRequest)
        placement = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    if (recoveryRequest && !isVozudiRidiConnectionRecoveryCurrent(*recoveryRequest))
        co_return std::nullopt;
    const auto copy = [this] { return VenkalCopy(settingsModel().value().interfaceLanguage); };
    if (!recoveryRequest)
        setVoiceWorkflowStatusMessage(copy().text(
            QStringLiteral("正在读取已授权的 Notion 页面和数据库…"), QStringLiteral("Loading authorized Notion pages and databases…")));

    auto searching = mcpClientManager().notionInboxCandidates(connector, std::move(secret));
    const MCPClientManager::Outcome<QList<VoiceWorkflowNotionInbox>> found = co_await std::move(searching);
    if (!self || cancellation.isCancelled())
        co_return std::nullopt;
    if (recoveryRequest && (!found || !isVozudiRidiConnectionRecoveryCurrent(*recoveryRequest)))
        co_return std::nullopt;
    if (found) {
        if (!recoveryRequest)
            setVoiceWorkflowStatusMessage(copy().text(QStringLiteral("请选择一个 Notion Inbox。"), QStringLiteral("Choose a Notion Inbox.")));
        co_return found.value();
    }
    const CaughtError error = caughtConnectorFailure(found.error());
    setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
    presentErrorHUD(copy().text(QStringLiteral("无法读取 Notion Inbox"), QStringLiteral("Couldn't load Notion Inbox")),
        voiceWorkflowStatusMessage(), QStringLiteral("voice_workflow_connector"), error, {}, placement);
    co_return std::nullopt;
}

void AppState::setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID)
{
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    static const QStringList parentTypes { QStringLiteral("page_id"), QStringLiteral("database_id"), QStringLiteral("data_source_id") };
    if (!parentTypes.contains(inbox.type) || inbox.id.isEmpty())
        return;
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    const auto found = std::find_if(connectors.begin(), connectors.end(), [&connectorID](const VoiceWorkflowConnectorConfig& c) {
        return c.id == connectorID && c.kind == VoiceWorkflowConnectorKind::notionAPI;
    });
    if (found == connectors.end())
        return;
    found->notionInbox = inbox;
    found->updatedAt = m_environment.now();
    publishVoiceWorkflowConnectors(*this, connectors);

    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    setVoiceWorkflowStatusMessage(copy.templateText(
        QStringLiteral("Notion Inbox 已设为「{0}」。"), QStringLiteral("Notion Inbox set to {0}."), { inbox.displayName }));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = copy.text(QStringLiteral("Inbox 已设置"), QStringLiteral("Inbox set"));
    presentation.detail = inbox.displayName;
    statusHUD().show(std::move(presentation), 1.0, true, placement);
}

} // namespace venkal
