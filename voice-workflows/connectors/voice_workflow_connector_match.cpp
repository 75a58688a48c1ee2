#include "voice-workflows/connectors/voice_workflow_connector_match.h"

#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QRegularExpression>

namespace venkal {

namespace {

// The standard 36-character form, either letter case.
std::optional<QUuid> parsedUUID(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    return QUuid::fromString(trimmed);
}

QStringList normalizedNames(std::initializer_list<const QString*> names)
{
    QStringList result;
    for (const QString* name : names) {
        const QString normalized = voiceWorkflowNormalizedIdentifier(*name);
        if (!normalized.isEmpty())
            result.append(normalized);
    }
    return result;
}

bool connectorNamed(const VoiceWorkflowConnectorConfig& connector, const QStringList& names)
{
    const QString effective = voiceWorkflowNormalizedIdentifier(connector.effectiveDisplayName());
    const QString own = voiceWorkflowNormalizedIdentifier(connector.displayName);
    return (!effective.isEmpty() && names.contains(effective)) || (!own.isEmpty() && names.contains(own));
}

// What the rules read of a candidate, worked out once for a whole connector list.
struct CandidateFacts {
    explicit CandidateFacts(const VoiceWorkflowCandidate& candidate)
        : id(parsedUUID(candidate.serverID))
        , toolKind(id ? std::nullopt : voiceWorkflowKindForToolName(candidate.toolName))
        , names(id || toolKind ? QStringList() : normalizedNames({ &candidate.serverID, &candidate.serverName, &candidate.displayName }))
    {
    }

    std::optional<QUuid> id;
    std::optional<VoiceWorkflowConnectorKind> toolKind;
    QStringList names;
};

bool matches(const VoiceWorkflowConnectorConfig& connector, const CandidateFacts& facts)
{
    if (!connector.isEnabled)
        return false;
    if (facts.id)
        return connector.id == *facts.id;
    if (facts.toolKind)
        return connector.kind == *facts.toolKind;
    const QSet<QString>& aliases = voiceWorkflowServerAliases(connector.kind);
    for (const QString& name : facts.names) {
        if (aliases.contains(name))
            return true;
    }
    return connector.kind == VoiceWorkflowConnectorKind::remoteMCP && connectorNamed(connector, facts.names);
}

} // namespace

std::optional<VoiceWorkflowConnectorConfig> VoiceWorkflowConnectorMatch::exactConnector(
    const QString& serverID, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const std::optional<QUuid> id = parsedUUID(serverID);
    if (!id)
        return std::nullopt;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.isEnabled && connector.id == *id)
            return connector;
    }
    return std::nullopt;
}

bool VoiceWorkflowConnectorMatch::matchesVoiceWorkflowCandidate(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate)
{
    return matches(connector, CandidateFacts(candidate));
}

std::optional<VoiceWorkflowConnectorConfig> VoiceWorkflowConnectorMatch::preferredConnector(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    const CandidateFacts facts(candidate);
    QList<const VoiceWorkflowConnectorConfig*> kept;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (matches(connector, facts))
            kept.append(&connector);
    }
    if (kept.isEmpty())
        return std::nullopt;
    if (kept.size() == 1)
        return *kept.first();
    if (facts.id) {
        for (const VoiceWorkflowConnectorConfig* connector : kept) {
            if (connector->id == *facts.id)
                return *connector;
        }
    }
    const QStringList names = normalizedNames({ &candidate.serverName, &candidate.displayName });
    const VoiceWorkflowConnectorConfig* named = nullptr;
    for (const VoiceWorkflowConnectorConfig* connector : kept) {
        if (!connectorNamed(*connector, names))
            continue;
        if (named)
            return std::nullopt;
        named = connector;
    }
    if (!named)
        return std::nullopt;
    return *named;
}

} // namespace venkal
