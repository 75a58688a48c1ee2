#pragma once

#include "connectors/executor/mcp_client_manager.h"

#include <memory>

namespace venkal {

class FirebaseVoiceWorkflowService;
class MCPIntentPreferenceStore;

// What a planned voice workflow is carried out with: the planning client, the connector
// executor and the intent routes. Copies of the hub's values, so the executor's shared parts
// (network session, credential store, remote runtime, automations) are the hub's own.
struct VoiceWorkflowOrchestrator {
    std::shared_ptr<FirebaseVoiceWorkflowService> firebaseService;
    MCPClientManager mcpClientManager;
    // The hub's one intent preference store; none in a hub without the workflow service.
    MCPIntentPreferenceStore* preferenceStore = nullptr;
};

} // namespace venkal
