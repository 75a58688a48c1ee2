#pragma once

namespace venkal {

struct VoiceWorkflowCandidate;
struct VoiceWorkflowConnectorConfig;

// Whether a candidate's destination is this saved connector: an enabled connector whose id
// the candidate's server id names (a UUID in either case, blanks around it allowed). A
// candidate that names its server otherwise matches no connector here, and its icon is found
// from its names instead.
bool voiceWorkflowConnectorMatchesCandidate(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate);

} // namespace venkal
