#include "voice-workflows/clarification/voice_workflow_connector_candidate_match.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QUuid>

namespace venkal {

bool voiceWorkflowConnectorMatchesCandidate(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate)
{
    if (!connector.isEnabled)
        return false;
    const QString serverID = candidate.serverID.trimmed();
    // Only the 36-character form: braces or other spellings are not a connector's id.
    if (serverID.size() != 36)
        return false;
    const QUuid id = QUuid::fromString(serverID);
    return !id.isNull() && id == connector.id;
}

} // namespace venkal
