#include "voice-commands/backend/live_voice_command_backend_clients.h"

#include "platform/system/info_dictionary.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"

namespace venkal {

std::shared_ptr<FirebaseVoiceWorkflowService> LiveVoiceCommandBackendClientsHubService::makeVoiceWorkflowService(
    const Ingredients& ingredients)
{
    BackendFunctionClientOptions options;
    options.infoDictionary = InfoDictionary::main().values();
    options.installationIdentifier = ingredients.installationIdentifier;
    // A session of its own for the confirmations, like the shared one (its proxy), 15 s in all.
    auto confirmation = std::make_shared<FirebaseVoiceWorkflowService::ConfirmationTransport>(ingredients.session);
    return std::make_shared<FirebaseVoiceWorkflowService>(FirebaseVoiceWorkflowService::PreviewSurface::voice,
        ingredients.session, std::move(confirmation), ingredients.admission, std::move(options));
}

} // namespace venkal
