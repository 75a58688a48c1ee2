#pragma once

#include "app/hub/hub_services.h"

namespace venkal {

// The live backend clients of the AI features, as the program hands them to the hub: the two
// dictation polish clients and the AI function clients, each on the hub's network session and
// admission broker, with this build's information dictionary. The planning client of voice
// workflows lives above these clients: its maker here gives none, the program's subclass
// (LiveVoiceCommandBackendClientsHubService) makes it.
class LiveBackendClientsHubService : public BackendClientsHubService {
public:
    Made<FirebaseSmartReplyService> makeSmartReplyService(const Ingredients& ingredients) override;
    Made<FirebaseCrossLanguageAudioService> makeCrossLanguageAudioService(const Ingredients& ingredients) override;
    Made<FirebaseSmartTranslateService> makeSmartTranslateService(const Ingredients& ingredients) override;
    Made<FirebaseProAssistantQueryService> makeProAssistantQueryService(const Ingredients& ingredients) override;
    std::shared_ptr<FirebaseVoiceWorkflowService> makeVoiceWorkflowService(const Ingredients& ingredients) override;
    Made<FirebaseExpressionPolishV2Service> makeExpressionPolishV2Service(const Ingredients& ingredients) override;
    std::shared_ptr<ExpressionPolishAudioService> makeExpressionPolishAudioService(
        const Ingredients& ingredients) override;
};

} // namespace venkal
