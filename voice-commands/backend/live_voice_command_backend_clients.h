#pragma once

#include "dictation/polish/clients/live_backend_clients_hub_service.h"

namespace venkal {

// The program's backend clients with the planning client of voice workflows and voice
// commands, which lives above the dictation clients: the voice-command surface, the hub's
// network session and admission broker, and a confirmation transport of its own.
class LiveVoiceCommandBackendClientsHubService final : public LiveBackendClientsHubService {
public:
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients& ingredients) override;
    std::shared_ptr<FirebaseVoiceWorkflowService> makeCastPlanningService(const Ingredients& ingredients) override;
};

} // namespace venkal
