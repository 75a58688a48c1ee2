#pragma once

#include "dictation/polish/clients/backend_function_client.h"
#include "dictation/routes/smart_text_clients.h"

namespace venkal {

// The client of the backend function "pro_assistant_query_service": one question, typed or
// spoken, to a custom assistant (by its identifier, with its prompt and language) or to an
// official one (by its official identifier, with its parameters and the interface language).
class ProAssistantBackendClient final : public FirebaseProAssistantQueryService {
public:
    ProAssistantBackendClient(
        QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options = {});

    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryText(TextQuery query) override;
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryAudio(AudioQuery query) override;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override { return m_client.prewarm(idToken); }

    // An official query when the official identifier is not blank.
    struct OfficialRequest {
        QString id; // trimmed
        QJsonObject parameters;
        QString interfaceLanguageCode; // "en", "zh", ...
    };
    static std::optional<OfficialRequest> officialRequest(const std::optional<QString>& officialAgentID,
        const std::optional<QJsonObject>& parameters, InterfaceLanguage interfaceLanguage);
    // The text body, as sent.
    static QJsonObject textBody(const TextQuery& query);
    // The text parts of a spoken question, in the order they are written.
    static QList<QPair<QString, QString>> audioFields(const AudioQuery& query);
    // 32 lower-case hexadecimal digits.
    static QString wireAgentID(const QUuid& agentID);

    static constexpr auto kind = FirebaseAuthenticatedServiceKind::proAssistantQuery;

private:
    BackendFunctionClient m_client;
};

} // namespace venkal
