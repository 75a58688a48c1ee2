#pragma once

#include "dictation/polish/clients/backend_function_client.h"
#include "dictation/routes/smart_text_clients.h"

namespace venkal {

// The client of the backend function "smart_reply": reply candidates for a received message.
class SmartReplyBackendClient final : public FirebaseSmartReplyService {
public:
    SmartReplyBackendClient(
        QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options = {});

    QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> generateReply(Request request) override;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override { return m_client.prewarm(idToken); }

    // The request body, as sent.
    static QJsonObject requestBody(const Request& request);
    // A custom prompt with the answer format the function parses appended; none for the
    // built-in prompt or a blank custom one.
    static std::optional<QString> wrappedCustomPrompt(
        const FirebaseAgentPromptConfiguration& configuration, int candidateCount);

    static constexpr auto kind = FirebaseBuiltinAgentServiceKind::smartReply;

private:
    BackendFunctionClient m_client;
};

} // namespace venkal
