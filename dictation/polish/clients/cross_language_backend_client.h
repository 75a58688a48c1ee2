#pragma once

#include "dictation/polish/clients/backend_function_client.h"
#include "dictation/routes/voice_translation_context.h"

#include <QJsonObject>
#include <QMap>

namespace venkal {

// The client of the backend function "cross_language_audio_v2": a recording translated into a
// target language. The multipart body is written to a temporary file that never outlives the
// call, and uploaded through the admission broker when it holds a task authority for the
// function, directly otherwise; the recording's execution permit goes with it while usable.
//
// A request that carries a learning stream asks for the streamed answer (the stream's two form
// fields) and is sent through the stream, which hands the translation part back here and keeps
// the learning part; the stream then owns the body file and deletes it when it completes.
class CrossLanguageBackendClient final : public FirebaseCrossLanguageAudioService {
public:
    CrossLanguageBackendClient(
        QNetworkAccessManager* session, AgentRuntimeAdmission* admission, BackendFunctionClientOptions options = {});

    QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> translate(Request request) override;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override { return m_client.prewarm(idToken); }

    // The text fields; the body writes them in ascending order of name.
    static QMap<QString, QString> metadataFields(const Request& request);
    static QJsonObject contextJson(const FirebaseCrossLanguageContext& context);
    static QJsonObject userProfileJson(const FirebaseCrossLanguageUserProfile& profile);
    // The translated text of a success body: the first non-blank of the content fields at the
    // top level, else inside "data"; trimmed.
    static std::optional<QString> resolvedContent(const QJsonObject& body);

    static constexpr auto kind = FirebaseBuiltinAgentServiceKind::crossLanguage;

private:
    BackendFunctionClient m_client;
};

} // namespace venkal
