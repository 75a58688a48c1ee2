#include "dictation/recording/voice_connector_availability.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "app/localization/venkal_copy.h"

#include <QJsonArray>

#include <array>

namespace venkal::voice_connector_availability {

namespace {

bool workflowAppsEnabled(const ExpressionAgent& agent)
{
    return agent.workflowAppsEnabled;
}

// The kinds the assistant's editor allows, repeats dropped.
QList<VoiceWorkflowConnectorKind> workflowAllowedConnectorKinds(const ExpressionAgent& agent)
{
    QList<VoiceWorkflowConnectorKind> kinds;
    for (const VoiceWorkflowConnectorKind kind : agent.workflowAllowedConnectorKinds) {
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    return kinds;
}

bool isContentActionKind(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::appleCalendar:
    case VoiceWorkflowConnectorKind::notionAPI:
        return true;
    default:
        return false;
    }
}

} // namespace

bool supportsWorkflowAppAccess(const ExpressionAgent& agent)
{
    return agent.origin == ExpressionAgentOrigin::custom && !agent.isBuiltIn && agent.mode == ExpressionAgentMode::workflow;
}

QList<VoiceWorkflowConnectorConfig> enabledVoiceWorkflowConnectors(
    const QList<VoiceWorkflowConnectorConfig>& saved, bool identified, const std::optional<ExpressionAgent>& agent)
{
    QList<VoiceWorkflowConnectorConfig> base;
    for (const VoiceWorkflowConnectorConfig& connector : saved) {
        if (connector.isEnabled && connector.kind != VoiceWorkflowConnectorKind::gmailAPI
            && connector.kind != VoiceWorkflowConnectorKind::googleCalendarAPI)
            base.append(connector);
    }
    if (!identified)
        return base;
    if (!agent)
        return {};
    if (!supportsWorkflowAppAccess(*agent))
        return base;
    if (!workflowAppsEnabled(*agent))
        return {};
    const QList<VoiceWorkflowConnectorKind> allowed = workflowAllowedConnectorKinds(*agent);
    QList<VoiceWorkflowConnectorConfig> narrowed;
    for (const VoiceWorkflowConnectorConfig& connector : base) {
        if (allowed.contains(connector.kind))
            narrowed.append(connector);
    }
    return narrowed;
}

QList<VoiceWorkflowConnectorConfig> enabledContentActionVoiceConnectors(
    const QList<VoiceWorkflowConnectorConfig>& saved, bool identified, const std::optional<ExpressionAgent>& agent)
{
    QList<VoiceWorkflowConnectorConfig> kept;
    for (const VoiceWorkflowConnectorConfig& connector : enabledVoiceWorkflowConnectors(saved, identified, agent)) {
        if (isContentActionKind(connector.kind))
            kept.append(connector);
    }
    return kept;
}

VoiceWorkflowConnectorBlock voiceWorkflowConnectorBlock(const ExpressionAgent& agent,
    const QList<VoiceWorkflowConnectorConfig>& saved, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    if (supportsWorkflowAppAccess(agent) && !workflowAppsEnabled(agent))
        return { copy.text(QStringLiteral("该助手未启用 Apps"), QStringLiteral("Apps are off for this assistant")),
            copy.text(QStringLiteral("请先在这个自定义 Workflow 的编辑页打开第三方 Apps 使用权限。"),
                QStringLiteral("Turn on third-party app access in this custom Workflow editor first.")),
            false };
    const bool anyEnabled
        = std::any_of(saved.begin(), saved.end(), [](const VoiceWorkflowConnectorConfig& c) { return c.isEnabled; });
    if (anyEnabled)
        return { copy.text(QStringLiteral("没有可用 App"), QStringLiteral("No available app")),
            copy.text(QStringLiteral("这个助手允许的 Apps 目前都不可用。请调整助手的 Apps 权限，或在更新基础设定里启用连接。"),
                QStringLiteral("The apps allowed for this assistant are not available. Adjust the assistant's app "
                               "access or enable connections in Update Settings.")),
            true };
    VoiceWorkflowClientError noConnectors;
    noConnectors.errorCase = VoiceWorkflowClientError::Case::noConnectors;
    return { copy.text(QStringLiteral("需要先连接 App"), QStringLiteral("Connect an app first")),
        error_texts::localizedErrorMessage(noConnectors, language, {}, catalog), true };
}

} // namespace venkal::voice_connector_availability
