#pragma once

#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/errors/expression_polish_audio_service_error.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"
#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// What a successful first-generation call returns.
struct ExpressionPolishAudioServiceResult {
    QString transcript; // the raw transcript, else the canonical one
    std::optional<QString> rawTranscript;
    std::optional<QString> canonicalTranscript;
    QString result;
    std::optional<QString> targetLanguage;
    std::optional<bool> transcriptionRequiresConfirmation;
    std::optional<QString> reviewAlternativeTranscript;
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTT;

    bool operator==(const ExpressionPolishAudioServiceResult&) const = default;
};

// A failure of the first-generation call: the client's own error, or the transport's
// (time-out, cancellation, unknown host, file) unchanged.
struct ExpressionPolishAudioFailure {
    std::optional<ExpressionPolishAudioServiceError> service;
    std::optional<FirebaseExpressionPolishFailure> transport;
};

struct ExpressionPolishAudioRequest {
    QString filePath;
    std::optional<WritingStyle> style;
    std::optional<TranslationTargetLanguage> targetLanguage;
    QString idToken;
    FirebaseAgentPromptConfiguration promptConfiguration = FirebaseAgentPromptConfiguration::builtIn();
    std::optional<QString> profileContext;
    std::optional<FirebaseExpressionPolishAudioQualityEstimate> audioQualityEstimate; // the transcription evidence
    FirebaseCloudSTTProviderOverride debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::automatic;
    CancellationToken cancellation;
};

// The client of "expression_polish_audio", which gives smart reply and general translation
// their transcript. One upload, 90 s of idle time at most, no retry, no admission.
class ExpressionPolishAudioService {
public:
    using AudioResult = Result<ExpressionPolishAudioServiceResult, ExpressionPolishAudioFailure>;

    struct Options {
        // The endpoint text, read per call; by default the build's for the current mode.
        std::function<QString()> endpoint;
        std::function<QString()> installationIdentifier;
        FirebaseExpressionPolishUploadTransport transport;
        QString temporaryDirectory;
    };

    static constexpr int timeoutSeconds = 90;

    explicit ExpressionPolishAudioService(QNetworkAccessManager* session);
    ExpressionPolishAudioService(QNetworkAccessManager* session, Options options);

    QCoro::Task<AudioResult> polishAudio(ExpressionPolishAudioRequest request);

    // Same table as the v2 client, without "caf".
    static QString mimeType(const QString& filePath);

private:
    std::shared_ptr<Options> m_options;
};

} // namespace venkal
