#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include "voice-workflows/voice_workflow_connector_identity.h"

#include <algorithm>

namespace venkal {

QString voiceWorkflowConnectorProductKey(const VoiceWorkflowConnectorConfig& connector)
{
    return voiceWorkflowConnectorProductKey(connector.kind, connector.effectiveDisplayName(),
        connector.connectedAppTransport.value_or(voiceWorkflowDefaultConnectedAppTransport(connector.kind)));
}

bool voiceWorkflowConnectorKeepsSecret(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::gmailAPI:
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return true;
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::appleMail:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::appleReminders:
    case VoiceWorkflowConnectorKind::appleCalendar:
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return false;
    }
    return false;
}

void sortVoiceWorkflowConnectors(QList<VoiceWorkflowConnectorConfig>& connectors)
{
    std::stable_sort(connectors.begin(), connectors.end(),
        [](const VoiceWorkflowConnectorConfig& first, const VoiceWorkflowConnectorConfig& second) {
            if (first.createdAt != second.createdAt)
                return first.createdAt < second.createdAt;
            return QString::localeAwareCompare(
                       first.effectiveDisplayName().toCaseFolded(), second.effectiveDisplayName().toCaseFolded())
                < 0;
        });
}

VoiceWorkflowConnectorSettingsMerge VoiceWorkflowConnectorSettingsMerge::of(const QList<VoiceWorkflowConnectorConfig>& saved,
    const QList<VoiceWorkflowConnectorSettingsMutation>& mutations, const QSet<QUuid>& deletedConnectorIDs, bool replacesProducts)
{
    VoiceWorkflowConnectorSettingsMerge merge;
    merge.removed = deletedConnectorIDs;
    merge.connectors = saved;
    merge.connectors.removeIf(
        [&](const VoiceWorkflowConnectorConfig& connector) { return deletedConnectorIDs.contains(connector.id); });
    for (const VoiceWorkflowConnectorSettingsMutation& mutation : mutations) {
        const VoiceWorkflowConnectorConfig& changed = mutation.connector;
        const QString key = voiceWorkflowConnectorProductKey(changed);
        merge.connectors.removeIf([&](const VoiceWorkflowConnectorConfig& connector) {
            if (connector.id == changed.id)
                return true;
            const bool sameProduct = replacesProducts && connector.kind == changed.kind
                && voiceWorkflowConnectorProductKey(connector) == key;
            if (sameProduct)
                merge.removed.insert(connector.id);
            return sameProduct;
        });
        merge.connectors.append(changed);
    }
    sortVoiceWorkflowConnectors(merge.connectors);
    return merge;
}

} // namespace venkal
