#pragma once

#include "account/backend/firebase_agent_prompt_configuration.h"
#include "account/backend/firebase_cloud_stt_provider_override.h"
#include "app/localization/interface_language.h"
#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"
#include "audio/firebase_expression_polish_audio_quality_estimate.h"
#include "account/backend/firebase_expression_polish_cloud_stt.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// The first-generation polish client's own failures; every text comes from message().
class ExpressionPolishAudioServiceError {
public:
    enum class Case { serverError, missingURL, invalidURL, missingAuthToken, invalidResponse, emptyTranscript, emptyResult };

    static ExpressionPolishAudioServiceError of(Case errorCase) { return ExpressionPolishAudioServiceError(errorCase); }
    static ExpressionPolishAudioServiceError serverError(int statusCode, QString message, std::optional<QString> detail);

    Case errorCase() const { return m_case; }
    int statusCode() const { return m_statusCode; }
    const QString& serverMessage() const { return m_message; }
    const std::optional<QString>& detail() const { return m_detail; }

    QString message(InterfaceLanguage language) const;
    // The speech diagnostics of a server error's JSON body ("cloud_stt", texts trimmed).
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTTDiagnostics() const;
    // "error_code" of a JSON object detail when it is a non-blank text, else its "error", trimmed.
    static std::optional<QString> parseServerErrorCode(const std::optional<QString>& detail);

    bool operator==(const ExpressionPolishAudioServiceError&) const = default;

private:
    explicit ExpressionPolishAudioServiceError(Case errorCase) : m_case(errorCase) { }
    Case m_case;
    int m_statusCode = 0;
    QString m_message;
    std::optional<QString> m_detail;
};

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
