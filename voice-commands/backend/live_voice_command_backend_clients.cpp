#include "voice-commands/backend/live_voice_command_backend_clients.h"

#include "app/hub/venkal_runtime_features.h"
#include "platform/system/process/environment.h"
#include "platform/system/process/info_dictionary.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"

namespace venkal {

namespace {

std::shared_ptr<FirebaseVoiceWorkflowService> liveVoiceWorkflowService(
    FirebaseVoiceWorkflowService::PreviewSurface surface, const BackendClientsHubService::Ingredients& ingredients)
{
    BackendFunctionClientOptions options;
    options.infoDictionary = InfoDictionary::main().values();
    options.installationIdentifier = ingredients.installationIdentifier;
    // A session of its own for the confirmations, like the shared one (its proxy), 15 s in all.
    auto confirmation = std::make_shared<FirebaseVoiceWorkflowService::ConfirmationTransport>(ingredients.session);
    const FirebaseVoiceWorkflowTimeouts timeouts = FirebaseVoiceWorkflowTimeouts::effective(
        Environment::value(QLatin1String(FirebaseVoiceWorkflowTimeouts::testOrdinaryVariable)), VenkalRuntimeFeatures::internalTestMode());
    return std::make_shared<FirebaseVoiceWorkflowService>(
        surface, ingredients.session, std::move(confirmation), ingredients.admission, std::move(options), timeouts);
}

} // namespace

std::shared_ptr<FirebaseVoiceWorkflowService> LiveVoiceCommandBackendClientsHubService::makeVoiceWorkflowService(
    const Ingredients& ingredients)
{
    return liveVoiceWorkflowService(FirebaseVoiceWorkflowService::PreviewSurface::voice, ingredients);
}

std::shared_ptr<FirebaseVoiceWorkflowService> LiveVoiceCommandBackendClientsHubService::makeCastPlanningService(
    const Ingredients& ingredients)
{
    return liveVoiceWorkflowService(FirebaseVoiceWorkflowService::PreviewSurface::contentCast, ingredients);
}

} // namespace venkal
