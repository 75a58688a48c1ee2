#include "app/assistants/official/professional_assistant_availability.h"

#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/localization/venkal_copy.h"

#include <QJsonValue>

namespace venkal {

std::optional<QString> ProfessionalAssistantAvailability::officialAgentID(const ExpressionAgent& agent)
{
    if (!agent.officialAgentID)
        return std::nullopt;
    const QString trimmed = agent.officialAgentID->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<VoiceInputPipelineError> ProfessionalAssistantAvailability::error(ExpressionAgentOrigin origin,
    ExpressionAgentMode mode, const QString& name, const std::optional<QString>& officialAgentID,
    const QString& remoteSyncState)
{
    if (origin != ExpressionAgentOrigin::officialAgent && mode != ExpressionAgentMode::write)
        return std::nullopt;
    const QString shownName = name.trimmed().isEmpty() ? name : name.trimmed();
    if (origin == ExpressionAgentOrigin::officialAgent && officialAgentID.value_or(QString()).trimmed().isEmpty())
        return VoiceInputPipelineError::professionalAssistantSetupFailed(shownName);
    if (remoteSyncState == QLatin1String("localOnly") || remoteSyncState == QLatin1String("pendingCreate"))
        return VoiceInputPipelineError::professionalAssistantPreparing(shownName);
    if (remoteSyncState == QLatin1String("failedCreate"))
        return VoiceInputPipelineError::professionalAssistantSetupFailed(shownName);
    return std::nullopt;
}

std::optional<VoiceInputPipelineError> ProfessionalAssistantAvailability::error(const ExpressionAgent& agent)
{
    return error(agent.origin, agent.mode, agent.name, officialAgentID(agent),
        rawValue(agent.remoteSyncState));
}

QHash<QString, QString> ProfessionalAssistantAvailability::syncErrorContext(const ExpressionAgent& agent)
{
    return { { QStringLiteral("agent_id"), agent.id.toString(QUuid::WithoutBraces).toLower() },
        { QStringLiteral("agent_name"), agent.name.trimmed() },
        { QStringLiteral("agent_mode"), analyticsAgentModeWord(agent.mode) },
        { QStringLiteral("remote_sync_state"), rawValue(agent.remoteSyncState) } };
}

std::optional<QString> ProfessionalAssistantAvailability::title(
    const VoiceInputPipelineError& error, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    switch (error.errorCase()) {
    case VoiceInputPipelineError::Case::professionalAssistantSetupFailed:
        return copy.templateText(QStringLiteral("「{0}」暂未准备好"), QStringLiteral("{0} isn't ready yet"), { error.agentName() });
    case VoiceInputPipelineError::Case::professionalAssistantPreparing:
        return copy.templateText(QStringLiteral("正在准备「{0}」"), QStringLiteral("Preparing {0}"), { error.agentName() });
    case VoiceInputPipelineError::Case::silentCapturedAudio:
    case VoiceInputPipelineError::Case::emptyOutput:
        break;
    }
    return std::nullopt;
}

} // namespace venkal
