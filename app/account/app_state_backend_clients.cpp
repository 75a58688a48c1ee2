// The AI features' backend clients, made on the hub's first read of each.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "account/signin/installation_identity_store.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"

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

template <class Slot, class Make> Slot& AppState::lazyBackendClient(Slot& slot, Make make, bool withIDTokenRefresher)
{
    if (slot)
        return slot;
    BackendClientsHubService* clients = m_services.backendClients.get();
    const auto ingredients = backendClientIngredients(withIDTokenRefresher);
    // Without a backend-clients service there is no client: the program hands the live makers in.
    if (clients)
        slot = (clients->*make)(ingredients);
    return slot;
}

std::shared_ptr<FirebaseSmartReplyService> AppState::firebaseSmartReplyService()
{
    return lazyBackendClient(m_firebaseSmartReplyService, &BackendClientsHubService::makeSmartReplyService, false)
        .client();
}

std::shared_ptr<FirebaseCrossLanguageAudioService> AppState::firebaseCrossLanguageAudioService()
{
    return lazyBackendClient(
        m_firebaseCrossLanguageAudioService, &BackendClientsHubService::makeCrossLanguageAudioService, false)
        .client();
}

std::shared_ptr<FirebaseSmartTranslateService> AppState::firebaseSmartTranslateService()
{
    // The only client that asks for a fresh token itself when the backend refuses one.
    return lazyBackendClient(
        m_firebaseSmartTranslateService, &BackendClientsHubService::makeSmartTranslateService, true)
        .client();
}

std::shared_ptr<FirebaseProAssistantQueryService> AppState::firebaseProAssistantQueryService()
{
    return lazyBackendClient(
        m_firebaseProAssistantQueryService, &BackendClientsHubService::makeProAssistantQueryService, false)
        .client();
}

std::shared_ptr<FirebaseExpressionPolishV2Service> AppState::firebaseExpressionPolishV2Service()
{
    return lazyBackendClient(
        m_firebaseExpressionPolishV2Service, &BackendClientsHubService::makeExpressionPolishV2Service, false)
        .client();
}

std::shared_ptr<ExpressionPolishAudioService> AppState::expressionPolishAudioService()
{
    return lazyBackendClient(
        m_expressionPolishAudioService, &BackendClientsHubService::makeExpressionPolishAudioService, false);
}

std::shared_ptr<FirebaseVoiceWorkflowService> AppState::firebaseVoiceWorkflowService()
{
    // One for the life of the hub, made on the first read by the program's backend clients.
    return lazyBackendClient(
        m_firebaseVoiceWorkflowService, &BackendClientsHubService::makeVoiceWorkflowService, false);
}

std::shared_ptr<FirebaseVoiceWorkflowService> AppState::firebaseCastPlanningService()
{
    return lazyBackendClient(
        m_firebaseCastPlanningService, &BackendClientsHubService::makeCastPlanningService, false);
}

PrewarmableEndpoint* AppState::backendPrewarmEndpoint(PrewarmRoute route)
{
    // Reading a client makes it; its endpoint is the same object.
    switch (route) {
    case PrewarmRoute::expressionPolish:
        firebaseExpressionPolishV2Service();
        return m_firebaseExpressionPolishV2Service.endpoint();
    case PrewarmRoute::crossLanguage:
        firebaseCrossLanguageAudioService();
        return m_firebaseCrossLanguageAudioService.endpoint();
    case PrewarmRoute::smartTranslate:
        firebaseSmartTranslateService();
        return m_firebaseSmartTranslateService.endpoint();
    case PrewarmRoute::smartReply:
        firebaseSmartReplyService();
        return m_firebaseSmartReplyService.endpoint();
    case PrewarmRoute::proAssistantQuery:
        firebaseProAssistantQueryService();
        return m_firebaseProAssistantQueryService.endpoint();
    }
    return nullptr;
}

} // namespace venkal
