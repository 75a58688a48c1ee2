#include "voice-workflows/session/voice_workflow_session_neighbours.h"

#include "app/storage/raw_value_enum.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_destination.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QSet>

namespace venkal {

bool VoiceWorkflowQuickCommandRequestContext::containsExactFrozenRoute(
    const VoiceWorkflowDestinationBinding& binding) const
{
    if (!binding.hasLockedExactRoute() || !binding.serverID || !binding.toolName)
        return false;
    const QString provider = binding.providerID.value_or(QString());
    for (const VoiceWorkflowToolDescriptor& tool : toolCatalog) {
        if (tool.serverID == *binding.serverID && tool.toolName == *binding.toolName
            && (provider.isEmpty() || tool.providerID == provider))
            return true;
    }
    return false;
}

bool voiceWorkflowHasFocusedFieldClarification(const VoiceWorkflowPlanStep& step)
{
    if (step.status != VoiceWorkflowPlanStepStatus::needsClarification || !step.needsClarification
        || step.isDispatchable || !step.clarification || step.clarification->kind != QLatin1String("field_input"))
        return false;
    const VoiceWorkflowFieldClarification& c = *step.clarification;
    const QString format = c.valueFormat.value_or(
        c.field == QLatin1String("start_time") ? QStringLiteral("local_time") : QStringLiteral("text"));
    const auto present = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    const auto onlyUnresolved = [&](const char* field) {
        return step.unresolvedFields == QStringList { QString::fromLatin1(field) };
    };
    if (format == QLatin1String("text"))
        return step.unresolvedFields == QStringList { c.field } && present(c.argumentKey ? c.argumentKey : c.field);
    if (format == QLatin1String("local_time"))
        return c.field == QLatin1String("start_time") && onlyUnresolved("start_time") && present(c.resolvedDate);
    if (format == QLatin1String("local_date"))
        return c.field == QLatin1String("start_date") && onlyUnresolved("start_date") && present(c.resolvedStartTime)
            && c.resolvedDurationMinutes.value_or(0) > 0;
    if (format == QLatin1String("local_datetime")) {
        const QSet<QString> fields(step.unresolvedFields.cbegin(), step.unresolvedFields.cend());
        return c.field == QLatin1String("start_datetime") && fields.contains(QStringLiteral("start_date"))
            && (fields - QSet<QString> { QStringLiteral("start_date"), QStringLiteral("start_time") }).isEmpty();
    }
    return false;
}

namespace VoiceWorkflowConnectorMatch {

std::optional<VoiceWorkflowConnectorConfig> preferredConnector(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const QString server = candidate.serverID.trimmed();
    if (server.isEmpty())
        return std::nullopt;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.isEnabled
            && connector.id.toString(QUuid::WithoutBraces).compare(server, Qt::CaseInsensitive) == 0)
            return connector;
    }
    std::optional<VoiceWorkflowConnectorConfig> ofKind;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (!connector.isEnabled || rawValue(connector.kind) != server)
            continue;
        if (ofKind)
            return std::nullopt; // two fit and nothing singles one out: the user chooses
        ofKind = connector;
    }
    return ofKind;
}

} // namespace VoiceWorkflowConnectorMatch

namespace VoiceWorkflowPlanStepResolver {

VoiceWorkflowPlanResolvedSteps resolve(const QList<VoiceWorkflowPlanStep>& steps,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore*,
    bool requiresLockedDestinationBinding)
{
    VoiceWorkflowPlanResolvedSteps resolved;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const std::optional<VoiceWorkflowCandidate> candidate = step.legacyCandidate();
        const bool routable = step.status == VoiceWorkflowPlanStepStatus::ready && step.isDispatchable
            && !step.needsClarification && candidate
            && VoiceWorkflowConnectorMatch::preferredConnector(*candidate, connectors)
            && (!requiresLockedDestinationBinding || step.hasValidLockedDestinationBinding());
        (routable ? resolved.ready : resolved.needsAttention).append(step);
    }
    return resolved;
}

} // namespace VoiceWorkflowPlanStepResolver

} // namespace venkal
