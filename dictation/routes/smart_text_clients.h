#pragma once

#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "app/localization/interface_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/translation_target_language.h"
#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/lifecycle/prewarmable_endpoint.h"
#include "catalog/official_action_result.h"
#include "app/catalog/official_catalog_parameter.h"
#include "platform/system/tasks/cancellation_token.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/voice_route_error.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// The text clients of the smart reply, smart translate and professional assistant functions,
// as the dictation routes call them (the backend clients are in dictation/polish/). A hub
// without a client fails the route with its service's missing address. Each is also a route of
// the backend prewarm; a client without an endpoint of its own warms nothing.

struct FirebaseSmartReplyResult {
    QStringList replies; // the candidates, in order
    std::optional<FirebaseBackendTiming> timingMilliseconds;
    std::optional<FirebaseBackendModel> model;
};

class FirebaseSmartReplyService : public PrewarmableEndpoint {
public:
    struct Request {
        QString question;
        SmartReplyStyle style = SmartReplyStyle::highEQ;
        std::optional<TranslationTargetLanguage> targetLanguage; // "auto" on the wire when none
        int candidateCount = 1;
        QString idToken;
        std::optional<QString> counterpartRole;
        FirebaseAgentPromptConfiguration promptConfiguration = FirebaseAgentPromptConfiguration::builtIn();
        // The panel task's token; the dictation routes pass none.
        CancellationToken cancellation;
    };

    ~FirebaseSmartReplyService() override = default;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override
    {
        Q_UNUSED(idToken);
        co_return;
    }
    virtual QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> generateReply(Request request) = 0;
};

struct FirebaseSmartTranslateResult {
    QString content;
    std::optional<FirebaseBackendTiming> timingMilliseconds;
    std::optional<FirebaseBackendModel> model;
    bool preservesVerifiedContent = false;
};

class FirebaseSmartTranslateService : public PrewarmableEndpoint {
public:
    // The text request; JSON keys "text", "action", "style", "target_language", "prompt_type",
    // "prompt", "flow_kind", "instruction", "source_text", "action_options".
    struct RequestPayload {
        QString text;
        std::optional<QString> action;
        QString style;
        QString targetLanguage;
        QString promptType; // "custom" or "buildin"
        std::optional<QString> prompt;
        QString flowKind;
        std::optional<QString> instruction;
        std::optional<QString> sourceText;
        std::optional<QMap<QString, QString>> actionOptions;

        bool operator==(const RequestPayload&) const = default;
    };

    ~FirebaseSmartTranslateService() override = default;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override
    {
        Q_UNUSED(idToken);
        co_return;
    }
    virtual QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload payload, QString idToken, bool preservesVerifiedContent) = 0;
    // The same, ending in the cancellation error once `cancellation` is cancelled (the
    // asking scope's Escape); a client that cannot abort answers as the plain request.
    virtual QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload payload, QString idToken, bool preservesVerifiedContent, CancellationToken cancellation)
    {
        Q_UNUSED(cancellation);
        return performRequest(std::move(payload), std::move(idToken), preservesVerifiedContent);
    }

    // One catalog action. The reply intent and e-mail purpose are sent as given (untrimmed).
    struct OfficialRequest {
        QString officialID;
        QMap<QString, OfficialParameterValue> parameters;
        QString text;
        InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
        QString idToken;
        QString flowKind;
        CancellationToken cancellation;
        std::optional<qint64> resultVersion; // 1 to 3; the answer's contract follows it
        std::optional<QString> replyIntent;
        std::optional<QString> emailContext;
    };
    // Checked locally first (nothing is sent when a rule fails), then answered under the
    // contract of the requested result version. A hub without a client has no address for it.
    virtual QCoro::Task<Result<OfficialActionResult, VoiceRouteError>> runOfficialAction(OfficialRequest request)
    {
        Q_UNUSED(request);
        co_return Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)) };
    }
    // The backend's approval of an official action that runs on this computer: nothing when it
    // approved exactly this action, else why not.
    virtual QCoro::Task<std::optional<VoiceRouteError>> authorizeLocalAction(
        QString officialID, QString idToken, CancellationToken cancellation)
    {
        Q_UNUSED(officialID);
        Q_UNUSED(idToken);
        Q_UNUSED(cancellation);
        co_return VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions));
    }

    // An answer text kept exactly as received: the writing check asked for its full text.
    static bool preservesOfficialText(const QString& officialID, const QMap<QString, OfficialParameterValue>& parameters)
    {
        if (officialID != QStringLiteral("official.writing_check"))
            return false;
        const auto presentation = parameters.constFind(QStringLiteral("presentation"));
        return presentation != parameters.constEnd() && std::holds_alternative<QString>(*presentation)
            && std::get<QString>(*presentation) == QStringLiteral("full_text");
    }
};

struct FirebaseProAssistantQueryResult {
    QString transcript;
    std::optional<QString> canonicalTranscript;
    QString result; // the answer
    std::optional<QString> targetLanguage;
    std::optional<FirebaseBackendTiming> timingMilliseconds;
    std::optional<FirebaseBackendModel> model;
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTT;
    std::optional<bool> transcriptionRequiresConfirmation;
    std::optional<QString> reviewAlternativeTranscript;
    QString agentID; // as the backend reports it; empty for an official assistant that names none
    std::optional<QString> officialID;
};

class FirebaseProAssistantQueryService : public PrewarmableEndpoint {
public:
    struct TextQuery {
        QString question;
        QUuid agentID;
        QString idToken;
        std::optional<TranslationTargetLanguage> targetLanguage;
        std::optional<QString> prompt;
        std::optional<QString> officialAgentID;
        std::optional<QJsonObject> officialParameters;
        InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
        // The asking task's token, checked before the request is sent.
        CancellationToken cancellation;
    };

    // A recording as the question.
    struct AudioQuery {
        QString filePath;
        QUuid agentID;
        QString idToken;
        std::optional<TranslationTargetLanguage> targetLanguage;
        std::optional<QString> prompt;
        std::optional<VoiceTranscriptionEvidenceValue> transcriptionEvidence;
        FirebaseCloudSTTProviderOverride debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::automatic;
        std::optional<QString> officialAgentID;
        std::optional<QJsonObject> officialParameters;
        InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
        CancellationToken cancellation;
    };

    ~FirebaseProAssistantQueryService() override = default;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override
    {
        Q_UNUSED(idToken);
        co_return;
    }
    virtual QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryText(TextQuery query) = 0;
    virtual QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryAudio(AudioQuery query) = 0;
};

} // namespace venkal
