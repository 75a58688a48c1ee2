#include "voice-workflows/hub/voice_command_target_identity.h"

#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/plan/voice_workflow_destination.h"

#include <QUuid>

namespace venkal {

namespace {

QString lowerID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// The connector's own target: its Notion inbox, else its endpoint, trimmed.
QString connectorTarget(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.notionInbox ? connector.notionInbox->id.trimmed() : connector.endpointURLString.trimmed();
}

const QStringList& containerArgumentKeys()
{
    static const QStringList keys { QStringLiteral("target_container_id"), QStringLiteral("parent_id"),
        QStringLiteral("database_id"), QStringLiteral("folder_id"), QStringLiteral("folder"), QStringLiteral("vault_path") };
    return keys;
}

} // namespace

QString voiceCommandActionFamily(const QString& toolName)
{
    if (toolName == QLatin1String("apple_calendar.create_event") || toolName == QLatin1String("google_calendar.create_event"))
        return QStringLiteral("create_calendar_event");
    if (toolName == QLatin1String("obsidian.create_note") || toolName == QLatin1String("obsidian.append_note")
        || toolName == QLatin1String("notion.create_page") || toolName == QLatin1String("apple_notes.create_note"))
        return QStringLiteral("create_note");
    if (toolName == QLatin1String("memo_create"))
        return QStringLiteral("create_memo");
    return toolName;
}

QString voiceCommandTargetIdentity(const QString& connectorInstanceID, const QString& targetContainerID)
{
    return connectorInstanceID.toLower() + QChar(0x1F) + targetContainerID;
}

QSet<QString> voiceCommandAvailableTargetIdentities(
    const VoiceWorkflowToolDescriptor& descriptor, const VoiceWorkflowConnectorConfig& connector)
{
    const QString id = lowerID(connector.id);
    QSet<QString> identities;
    if (connector.kind == VoiceWorkflowConnectorKind::appleCalendar) {
        for (const VoiceWorkflowLocalTargetBinding& binding : descriptor.localTargetBindings)
            identities.insert(voiceCommandTargetIdentity(id, binding.targetContainerID));
        return identities;
    }
    if (const QString target = connectorTarget(connector); !target.isEmpty())
        identities.insert(voiceCommandTargetIdentity(id, target));
    return identities;
}

std::optional<QString> voiceCommandEffectTargetContainerID(const VoiceWorkflowCandidate& candidate,
    const VoiceWorkflowConnectorConfig* connector, const VoiceWorkflowQuickCommandRequestContext* requestContext)
{
    if (requestContext) {
        for (const VoiceWorkflowToolDescriptor& tool : requestContext->toolCatalog) {
            if (tool.serverID.compare(candidate.serverID, Qt::CaseInsensitive) != 0 || tool.toolName != candidate.toolName)
                continue;
            const QString token = candidate.arguments.value(QStringLiteral("calendar_target_token")).trimmed();
            if (!token.isEmpty()) {
                for (const VoiceWorkflowLocalTargetBinding& binding : tool.localTargetBindings) {
                    if (binding.targetToken == token && !binding.targetContainerID.isEmpty())
                        return binding.targetContainerID;
                    if (binding.targetToken == token)
                        break;
                }
            }
            if (tool.localTargetBindings.size() == 1 && !tool.localTargetBindings.first().targetContainerID.isEmpty())
                return tool.localTargetBindings.first().targetContainerID;
            break;
        }
    }
    for (const QString& key : containerArgumentKeys()) {
        if (!candidate.arguments.contains(key))
            continue;
        if (const QString value = candidate.arguments.value(key).trimmed(); !value.isEmpty())
            return value;
    }
    if (!connector)
        return std::nullopt;
    return connectorTarget(*connector);
}

void recordVoiceCommandTargetPreferenceAfterCreatedEvidence(const VoiceWorkflowPlanStep& step,
    const VoiceWorkflowConnectorConfig& connector, const QString& createdTargetContainerID,
    const VoiceWorkflowQuickCommandRequestContext& requestContext, const VoiceCommandTargetLearning& learning)
{
    bool chosenByUser = step.destinationBinding
        && step.destinationBinding->authority == VoiceWorkflowDestinationBindingAuthority::userSelection;
    for (const char* key : { "calendar_target_token", "target_container_id", "parent_id" }) {
        const QString source = step.fieldSources.value(QLatin1String(key));
        chosenByUser = chosenByUser || source == QLatin1String("user_selection") || source == QLatin1String("custom_answer");
    }
    if (!chosenByUser || createdTargetContainerID.isEmpty() || !learning.store)
        return;
    if (!learning.accountUID || learning.accountUID->isEmpty())
        return;
    const QString id = lowerID(connector.id);
    for (const VoiceWorkflowToolDescriptor& tool : requestContext.toolCatalog) {
        if (tool.serverID.compare(id, Qt::CaseInsensitive) != 0 || voiceCommandActionFamily(tool.toolName) != step.kind)
            continue;
        if (!tool.localDestinationRevision || tool.localDestinationRevision->isEmpty())
            return;
        learning.store->record({ *learning.accountUID, learning.environment, step.kind }, id, createdTargetContainerID,
            *tool.localDestinationRevision, learning.now);
        return;
    }
}

QList<VoiceWorkflowCandidate> voiceWorkflowAvailableCandidates(
    const QList<VoiceWorkflowCandidate>& candidates, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QList<VoiceWorkflowCandidate> available;
    for (const VoiceWorkflowCandidate& candidate : candidates) {
        if (available.contains(candidate))
            continue;
        for (const VoiceWorkflowConnectorConfig& connector : connectors) {
            if (VoiceWorkflowConnectorMatch::matchesVoiceWorkflowCandidate(connector, candidate)) {
                available.append(candidate);
                break;
            }
        }
    }
    return available;
}

} // namespace venkal
