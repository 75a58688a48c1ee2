#include "voice-workflows/hub/voice_command_v2_tool_catalog.h"

#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/hub/voice_command_target_identity.h"

#include <QSet>

namespace venkal {

QList<VoiceWorkflowToolDescriptor> applyLearnedVoiceCommandTargets(QList<VoiceWorkflowToolDescriptor> catalog,
    const QList<VoiceWorkflowConnectorConfig>& connectors, const VoiceCommandLearnedTargets& learned)
{
    if (!learned.accountUID || learned.accountUID->isEmpty() || !learned.store)
        return catalog;
    // What the store holds as this pass goes on: only this pass changes it (by forgetting), so
    // it is read once and kept in step here rather than read again for every preference.
    QList<VoiceCommandTargetPreference> current = learned.store->load();
    const auto forget = [&](const VoiceCommandTargetPreferenceKey& key) {
        learned.store->clear(key);
        current.removeIf([&](const VoiceCommandTargetPreference& each) { return each.key == key; });
    };
    QList<VoiceCommandTargetPreference> kept;
    for (const VoiceCommandTargetPreference& preference : current) {
        if (preference.key.accountScope == *learned.accountUID && preference.key.environment == learned.environment)
            kept.append(preference);
    }
    // The families of the catalog's tools, worked out once rather than per preference.
    QStringList families;
    families.reserve(catalog.size());
    for (const VoiceWorkflowToolDescriptor& tool : catalog)
        families.append(voiceCommandActionFamily(tool.toolName));

    for (const VoiceCommandTargetPreference& preference : kept) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < catalog.size(); ++i) {
            if (families.at(i) == preference.key.actionFamily
                && catalog.at(i).serverID.compare(preference.connectorInstanceID, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        const std::optional<VoiceWorkflowConnectorConfig> connector = index < 0
            ? std::nullopt
            : VoiceWorkflowConnectorMatch::exactConnector(catalog.at(index).serverID, connectors);
        if (index < 0 || !catalog.at(index).localDestinationRevision || !connector) {
            forget(preference.key);
            continue;
        }
        VoiceWorkflowToolDescriptor& tool = catalog[index];
        const QSet<QString> identities = voiceCommandAvailableTargetIdentities(tool, *connector);
        std::optional<VoiceCommandTargetPreference> stored;
        for (const VoiceCommandTargetPreference& each : current) {
            if (each.key == preference.key) {
                stored = each;
                break;
            }
        }
        if (!stored)
            continue;
        if (stored->capabilityRevision != *tool.localDestinationRevision
            || !identities.contains(voiceCommandTargetIdentity(stored->connectorInstanceID, stored->targetContainerID))) {
            forget(preference.key);
            continue;
        }
        tool.devicePreferenceRank = 1;
        if (connector->kind == VoiceWorkflowConnectorKind::appleCalendar) {
            tool.devicePreferredTarget.reset();
            for (const VoiceWorkflowLocalTargetBinding& binding : tool.localTargetBindings) {
                if (binding.targetContainerID == preference.targetContainerID) {
                    tool.devicePreferredTarget = binding.targetToken;
                    break;
                }
            }
        }
    }
    return catalog;
}

QCoro::Task<QList<VoiceWorkflowToolDescriptor>> voiceCommandV2ToolCatalog(VoiceCommandToolCatalogSource source,
    QList<VoiceWorkflowConnectorConfig> connectors, VoiceCommandLearnedTargets learned)
{
    auto asking = source(connectors);
    QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(asking);
    co_return applyLearnedVoiceCommandTargets(std::move(catalog), connectors, learned);
}

} // namespace venkal
