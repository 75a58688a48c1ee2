#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;

// Finds the one saved connector that a planned destination means, or none. Never guesses:
// several connectors that fit equally give none, and the user chooses. Only enabled
// connectors are ever found; results are copies.
class VoiceWorkflowConnectorMatch {
public:
    VoiceWorkflowConnectorMatch() = delete;

    static QString normalizedIdentifier(const QString& text) { return voiceWorkflowNormalizedIdentifier(text); }
    // The enabled connector whose id is the server id (a UUID, either case, blanks around it);
    // names never count.
    static std::optional<VoiceWorkflowConnectorConfig> exactConnector(
        const QString& serverID, const QList<VoiceWorkflowConnectorConfig>& connectors);
    // The one matching connector, or among several the one a UUID server id or the candidate's
    // names single out; none when nothing or more than one remains.
    static std::optional<VoiceWorkflowConnectorConfig> preferredConnector(
        const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors);
    // Whether the connector can take the candidate: by UUID, else by the tool's kind, else by
    // the kind's server aliases, else (remote MCP only) by name.
    static bool matchesVoiceWorkflowCandidate(const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate);
};

} // namespace venkal
