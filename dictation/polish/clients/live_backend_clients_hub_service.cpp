#include "dictation/polish/clients/live_backend_clients_hub_service.h"

#include "dictation/polish/clients/cross_language_backend_client.h"
#include "dictation/polish/clients/pro_assistant_backend_client.h"
#include "dictation/polish/clients/smart_reply_backend_client.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "platform/system/process/info_dictionary.h"

namespace venkal {

namespace {

BackendFunctionClientOptions liveBackendFunctionOptions(const BackendClientsHubService::Ingredients& ingredients)
{
    BackendFunctionClientOptions options;
    options.infoDictionary = InfoDictionary::main().values();
    options.installationIdentifier = ingredients.installationIdentifier;
    return options;
}

} // namespace

auto LiveBackendClientsHubService::makeExpressionPolishV2Service(const Ingredients& ingredients)
    -> Made<FirebaseExpressionPolishV2Service>
{
    FirebaseExpressionPolishV2ServiceOptions options;
    options.installationIdentifier = ingredients.installationIdentifier;
    return std::make_shared<FirebaseExpressionPolishV2Service>(ingredients.session,
        FirebaseExpressionPolishV2Service::standardCannotFindHostRetryDelayNanoseconds, InfoDictionary::main().values(),
        std::move(options));
}

std::shared_ptr<ExpressionPolishAudioService> LiveBackendClientsHubService::makeExpressionPolishAudioService(
    const Ingredients& ingredients)
{
    ExpressionPolishAudioService::Options options;
    options.installationIdentifier = ingredients.installationIdentifier;
    return std::make_shared<ExpressionPolishAudioService>(ingredients.session, std::move(options));
}

auto LiveBackendClientsHubService::makeSmartReplyService(const Ingredients& ingredients)
    -> Made<FirebaseSmartReplyService>
{
    return std::make_shared<SmartReplyBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

auto LiveBackendClientsHubService::makeCrossLanguageAudioService(const Ingredients& ingredients)
    -> Made<FirebaseCrossLanguageAudioService>
{
    return std::make_shared<CrossLanguageBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

auto LiveBackendClientsHubService::makeSmartTranslateService(const Ingredients& ingredients)
    -> Made<FirebaseSmartTranslateService>
{
    return std::make_shared<SmartTranslateBackendClient>(ingredients.session, ingredients.admission,
        ingredients.idTokenRefresher, liveBackendFunctionOptions(ingredients));
}

auto LiveBackendClientsHubService::makeProAssistantQueryService(const Ingredients& ingredients)
    -> Made<FirebaseProAssistantQueryService>
{
    return std::make_shared<ProAssistantBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

std::shared_ptr<FirebaseVoiceWorkflowService> LiveBackendClientsHubService::makeVoiceWorkflowService(const Ingredients&)
{
    return nullptr;
}

} // namespace venkal
