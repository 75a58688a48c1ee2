#include "voice-workflows/hub/voice_workflow_connector_normalization.h"

#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/voice_workflow_connector_identity.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace venkal {

namespace {

QString endpointKey(const QString& endpoint)
{
    return endpoint.trimmed();
}

} // namespace

QString VoiceWorkflowConnectorNormalization::productKey(const VoiceWorkflowConnectorConfig& connector)
{
    QString key = voiceWorkflowConnectorProductKey(
        connector.kind, connector.effectiveDisplayName(), connector.connectedAppTransport);
    if (connector.kind == VoiceWorkflowConnectorKind::remoteMCP)
        key += QChar(0x1F) + endpointKey(connector.endpointURLString);
    return key;
}

QList<QUuid> VoiceWorkflowConnectorNormalization::flomoConnectorsWithoutTransport(
    const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QList<QUuid> ids;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP && !connector.connectedAppTransport)
            ids.append(connector.id);
    }
    return ids;
}

VoiceWorkflowConnectorNormalization VoiceWorkflowConnectorNormalization::of(
    const QList<VoiceWorkflowConnectorConfig>& connectors, const QHash<QUuid, QString>& flomoSecrets)
{
    VoiceWorkflowConnectorNormalization result;
    std::map<QString, VoiceWorkflowConnectorConfig> kept;
    for (VoiceWorkflowConnectorConfig connector : connectors) {
        if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP && !connector.connectedAppTransport)
            connector.connectedAppTransport = connectedAppTransport(connector.kind, flomoSecrets.value(connector.id));
        const QString key = productKey(connector);
        const auto found = kept.find(key);
        if (found == kept.end()) {
            kept.emplace(key, std::move(connector));
        } else if (connector.updatedAt >= found->second.updatedAt) {
            result.dropped.append(found->second.id);
            found->second = std::move(connector);
        } else {
            result.dropped.append(connector.id);
        }
    }
    for (auto& [key, connector] : kept)
        result.connectors.append(std::move(connector));
    std::sort(result.connectors.begin(), result.connectors.end(),
        [](const VoiceWorkflowConnectorConfig& first, const VoiceWorkflowConnectorConfig& second) {
            if (first.createdAt != second.createdAt)
                return first.createdAt < second.createdAt;
            return QString::localeAwareCompare(first.effectiveDisplayName().toCaseFolded(),
                       second.effectiveDisplayName().toCaseFolded())
                < 0;
        });
    return result;
}

bool seedDefaultVoiceWorkflowIntentPreferences(
    const QList<VoiceWorkflowConnectorConfig>& connectors, MCPIntentPreferenceStore& preferences)
{
    QList<VoiceWorkflowConnectorConfig> enabled;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.isEnabled)
            enabled.append(connector);
    }
    if (enabled.isEmpty())
        return false;
    QSet<VoiceWorkflowIntentCategory> covered;
    for (const MCPIntentPreference& preference : preferences.load())
        covered.insert(preference.intentCategory);

    using Kind = VoiceWorkflowConnectorKind;
    using Category = VoiceWorkflowIntentCategory;
    const std::pair<Category, QList<Kind>> suitable[] = {
        { Category::note, { Kind::appleNotes, Kind::flomoMCP, Kind::notionAPI, Kind::obsidianVault } },
        { Category::emailDraft, {} },
        { Category::task, { Kind::appleReminders, Kind::thingsURLScheme, Kind::todoistAPI } },
        { Category::reply, {} },
        { Category::other, {} },
    };
    bool recorded = false;
    for (const auto& [category, kinds] : suitable) {
        if (covered.contains(category) || kinds.isEmpty())
            continue;
        QList<const VoiceWorkflowConnectorConfig*> candidates;
        for (const VoiceWorkflowConnectorConfig& connector : enabled) {
            if (kinds.contains(connector.kind))
                candidates.append(&connector);
        }
        if (candidates.size() != 1)
            continue;
        preferences.record(category, std::nullopt, candidates.first()->id.toString(QUuid::WithoutBraces).toLower(),
            defaultToolName(candidates.first()->kind));
        recorded = true;
    }
    return recorded;
}

} // namespace venkal
