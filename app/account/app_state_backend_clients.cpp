// The AI features' backend clients, made on the hub's first read of each.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "account/signin/installation_identity_store.h"
#include "dictation/polish/clients/cross_language_backend_client.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/polish/clients/pro_assistant_backend_client.h"
#include "dictation/polish/clients/smart_reply_backend_client.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"
#include "platform/system/info_dictionary.h"

namespace venkal {

BackendClientsHubService::Ingredients AppState::backendClientIngredients(bool withIDTokenRefresher)
{
    BackendClientsHubService::Ingredients ingredients;
    ingredients.session = sharedNetworkSession();
    if (m_account->hasAdmissionImplementation())
        ingredients.admission = &m_account->agentRuntimeAdmission();
    if (withIDTokenRefresher)
        ingredients.idTokenRefresher = m_idTokenFront->rejectedIDTokenRefresher();
    InstallationIdentityStore* installation = m_installationIdentityStore.get();
    ingredients.installationIdentifier = [installation] { return installation->installationIdentifier(); };
    return ingredients;
}

std::shared_ptr<FirebaseExpressionPolishV2Service> BackendClientsHubService::liveExpressionPolishV2Service(
    const Ingredients& ingredients)
{
    FirebaseExpressionPolishV2ServiceOptions options;
    options.installationIdentifier = ingredients.installationIdentifier;
    return std::make_shared<FirebaseExpressionPolishV2Service>(ingredients.session,
        FirebaseExpressionPolishV2Service::standardCannotFindHostRetryDelayNanoseconds, InfoDictionary::main().values(),
        std::move(options));
}

std::shared_ptr<ExpressionPolishAudioService> BackendClientsHubService::liveExpressionPolishAudioService(
    const Ingredients& ingredients)
{
    ExpressionPolishAudioService::Options options;
    options.installationIdentifier = ingredients.installationIdentifier;
    return std::make_shared<ExpressionPolishAudioService>(ingredients.session, std::move(options));
}

namespace {

BackendFunctionClientOptions liveBackendFunctionOptions(const BackendClientsHubService::Ingredients& ingredients)
{
    BackendFunctionClientOptions options;
    options.infoDictionary = InfoDictionary::main().values();
    options.installationIdentifier = ingredients.installationIdentifier;
    return options;
}

} // namespace

std::shared_ptr<FirebaseSmartReplyService> BackendClientsHubService::liveSmartReplyService(const Ingredients& ingredients)
{
    return std::make_shared<SmartReplyBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

std::shared_ptr<FirebaseCrossLanguageAudioService> BackendClientsHubService::liveCrossLanguageAudioService(
    const Ingredients& ingredients)
{
    return std::make_shared<CrossLanguageBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

std::shared_ptr<FirebaseSmartTranslateService> BackendClientsHubService::liveSmartTranslateService(
    const Ingredients& ingredients)
{
    return std::make_shared<SmartTranslateBackendClient>(ingredients.session, ingredients.admission,
        ingredients.idTokenRefresher, liveBackendFunctionOptions(ingredients));
}

std::shared_ptr<FirebaseProAssistantQueryService> BackendClientsHubService::liveProAssistantQueryService(
    const Ingredients& ingredients)
{
    return std::make_shared<ProAssistantBackendClient>(
        ingredients.session, ingredients.admission, liveBackendFunctionOptions(ingredients));
}

template <class Client, class Make, class Live>
std::shared_ptr<Client> AppState::lazyBackendClient(
    std::shared_ptr<Client>& slot, Make make, Live live, bool withIDTokenRefresher)
{
    if (slot)
        return slot;
    BackendClientsHubService* clients = m_services.backendClients.get();
    const auto ingredients = backendClientIngredients(withIDTokenRefresher);
    // Without a backend-clients service the hub makes the live client itself.
    slot = clients ? (clients->*make)(ingredients) : live(ingredients);
    return slot;
}

std::shared_ptr<FirebaseSmartReplyService> AppState::firebaseSmartReplyService()
{
    return lazyBackendClient(m_firebaseSmartReplyService, &BackendClientsHubService::makeSmartReplyService,
        &BackendClientsHubService::liveSmartReplyService, false);
}

std::shared_ptr<FirebaseCrossLanguageAudioService> AppState::firebaseCrossLanguageAudioService()
{
    return lazyBackendClient(
        m_firebaseCrossLanguageAudioService, &BackendClientsHubService::makeCrossLanguageAudioService,
        &BackendClientsHubService::liveCrossLanguageAudioService, false);
}

std::shared_ptr<FirebaseSmartTranslateService> AppState::firebaseSmartTranslateService()
{
    // The only client that asks for a fresh token itself when the backend refuses one.
    return lazyBackendClient(
        m_firebaseSmartTranslateService, &BackendClientsHubService::makeSmartTranslateService,
        &BackendClientsHubService::liveSmartTranslateService, true);
}

std::shared_ptr<FirebaseProAssistantQueryService> AppState::firebaseProAssistantQueryService()
{
    return lazyBackendClient(
        m_firebaseProAssistantQueryService, &BackendClientsHubService::makeProAssistantQueryService,
        &BackendClientsHubService::liveProAssistantQueryService, false);
}

std::shared_ptr<FirebaseExpressionPolishV2Service> AppState::firebaseExpressionPolishV2Service()
{
    if (!m_firebaseExpressionPolishV2Service) {
        BackendClientsHubService* clients = m_services.backendClients.get();
        const auto ingredients = backendClientIngredients(false);
        m_firebaseExpressionPolishV2Service = clients ? clients->makeExpressionPolishV2Service(ingredients)
                                                      : BackendClientsHubService::liveExpressionPolishV2Service(ingredients);
    }
    return m_firebaseExpressionPolishV2Service;
}

std::shared_ptr<ExpressionPolishAudioService> AppState::expressionPolishAudioService()
{
    if (!m_expressionPolishAudioService) {
        BackendClientsHubService* clients = m_services.backendClients.get();
        const auto ingredients = backendClientIngredients(false);
        m_expressionPolishAudioService = clients ? clients->makeExpressionPolishAudioService(ingredients)
                                                 : BackendClientsHubService::liveExpressionPolishAudioService(ingredients);
    }
    return m_expressionPolishAudioService;
}

std::shared_ptr<FirebaseVoiceWorkflowService> AppState::firebaseVoiceWorkflowService()
{
    // No live planning client in this build: without a backend-clients service there is none.
    return lazyBackendClient(m_firebaseVoiceWorkflowService, &BackendClientsHubService::makeVoiceWorkflowService,
        [](const BackendClientsHubService::Ingredients&) { return std::shared_ptr<FirebaseVoiceWorkflowService>(); },
        false);
}

} // namespace venkal
