// The AI features' backend clients, made on the hub's first read of each.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"

namespace venkal {

BackendClientsHubService::Ingredients AppState::backendClientIngredients(bool withIDTokenRefresher)
{
    BackendClientsHubService::Ingredients ingredients;
    ingredients.session = sharedNetworkSession();
    if (m_account->hasAdmissionImplementation())
        ingredients.admission = &m_account->agentRuntimeAdmission();
    if (withIDTokenRefresher)
        ingredients.idTokenRefresher = m_idTokenFront->rejectedIDTokenRefresher();
    return ingredients;
}

template <class Client, class Make>
std::shared_ptr<Client> AppState::lazyBackendClient(std::shared_ptr<Client>& slot, Make make, bool withIDTokenRefresher)
{
    BackendClientsHubService* clients = m_services.backendClients.get();
    if (!slot && clients)
        slot = (clients->*make)(backendClientIngredients(withIDTokenRefresher));
    return slot;
}

std::shared_ptr<FirebaseSmartReplyService> AppState::firebaseSmartReplyService()
{
    return lazyBackendClient(m_firebaseSmartReplyService, &BackendClientsHubService::makeSmartReplyService, false);
}

std::shared_ptr<FirebaseCrossLanguageAudioService> AppState::firebaseCrossLanguageAudioService()
{
    return lazyBackendClient(
        m_firebaseCrossLanguageAudioService, &BackendClientsHubService::makeCrossLanguageAudioService, false);
}

std::shared_ptr<FirebaseSmartTranslateService> AppState::firebaseSmartTranslateService()
{
    // The only client that asks for a fresh token itself when the backend refuses one.
    return lazyBackendClient(
        m_firebaseSmartTranslateService, &BackendClientsHubService::makeSmartTranslateService, true);
}

std::shared_ptr<FirebaseProAssistantQueryService> AppState::firebaseProAssistantQueryService()
{
    return lazyBackendClient(
        m_firebaseProAssistantQueryService, &BackendClientsHubService::makeProAssistantQueryService, false);
}

std::shared_ptr<FirebaseVoiceWorkflowService> AppState::firebaseVoiceWorkflowService()
{
    return lazyBackendClient(
        m_firebaseVoiceWorkflowService, &BackendClientsHubService::makeVoiceWorkflowService, false);
}

} // namespace venkal
