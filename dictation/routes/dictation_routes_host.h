#pragma once

#include "app/localization/interface_language.h"
#include "app/recording/voice_capture_operation.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/voice_route_error.h"

#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/recording/voice_processing_cancellation_source.h"
#include "app/settings/expression_input_language.h"
#include "dictation/polish/request/firebase_expression_polish_context.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/routes/voice_translation_context.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AdmissionClock;
class AgentRuntimeAdmission;
class RuntimeAdmissionLifecycle;
class VoicePreparationDiagnostics;
struct RecordingSession;
struct VoiceASRRouteDecision;
class FirebaseProAssistantQueryService;
class FirebaseSmartReplyService;
class FirebaseSmartTranslateService;

// What the dictation routes read and use of the hub: the workspace's assistants and input
// preferences, the ID token, the status line and the backend clients. The hub implements it;
// tests script it, so no route needs a whole application state.
class DictationRoutesHost {
public:
    virtual ~DictationRoutesHost() = default;

    // The workspace's assistant of this identifier, if it still exists.
    virtual std::optional<RouteAgentFacts> expressionAgent(const QUuid& id) const = 0;
    // The workspace's fixed input language as an output language; none when automatic.
    virtual std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const = 0;
    // The workspace's translation target; never empty.
    virtual TranslationTargetLanguage workspaceTranslationTargetLanguage() const = 0;
    // The built-in voice translation assistant's current target.
    virtual TranslationTargetLanguage crossLanguageTargetLanguage(const RouteAgentFacts& agent) const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;

    // The status line while a transcript becomes text.
    virtual QString processingStatusMessage(
        const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    // An interface text given as its English and Chinese forms, in the interface language.
    virtual QString localizedText(const QString& english, const QString& chinese) const = 0;

    // The current ID token without a forced refresh.
    virtual QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() = 0;

    // Why an official or write-mode assistant cannot run yet; none when it can.
    virtual std::optional<VoiceRouteError> professionalAssistantAvailabilityError(const RouteAgentFacts& agent) const = 0;
    // The official assistant's parameters against the catalog; none for other assistants.
    virtual Result<std::optional<QJsonObject>, VoiceRouteError> officialParameters(
        const QUuid& agentID, const std::optional<QString>& officialAgentID) = 0;
    // Puts back a protected term that began the transcript and that the text lost.
    virtual QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& transcript,
        std::optional<TranslationTargetLanguage> targetLanguage) const = 0;
    // The assistant's own prompt texts, bounded to `maxCharacters`.
    virtual std::optional<QString> customReplyPrompt(const RouteAgentFacts& agent, int maxCharacters) const = 0;
    virtual std::optional<QString> customTranslatePrompt(const RouteAgentFacts& agent, int maxCharacters) const = 0;
    virtual std::optional<QString> customVoiceTranslationPrompt(const RouteAgentFacts& agent) const = 0;

    // The hub's clients; none while the hub has not made one.
    virtual std::shared_ptr<FirebaseSmartReplyService> smartReplyService() = 0;
    virtual std::shared_ptr<FirebaseSmartTranslateService> smartTranslateService() = 0;
    virtual std::shared_ptr<FirebaseProAssistantQueryService> proAssistantQueryService() = 0;

    // ---- The AI dictation route

    // "VenkalInternalTestMode" / "VENKAL_INTERNAL_TEST_MODE", default off.
    virtual bool isInternalTestMode() const = 0;
    virtual FirebaseCloudSTTProviderOverride debugCloudSTTProviderOverride() const = 0;
    // The workspace's input language, for a recording without an assistant.
    virtual ExpressionInputLanguage workspaceInputLanguage() const = 0;
    // The workspace profile as the JSON text the backend reads; none when empty.
    virtual std::optional<QString> profileContextJSON() const = 0;
    // A custom assistant's own polish prompt, bounded to `maxCharacters`.
    virtual QString customPolishPrompt(const RouteAgentFacts& agent, int maxCharacters) const = 0;
    // The request context of a dictation; none when nothing may or can be sent.
    virtual std::optional<FirebaseExpressionPolishContext> expressionPolishV2Context(
        const VoiceDeliveryContext& delivery, const std::optional<RouteAgentFacts>& agent,
        bool requiresKnownSourceContext) = 0;
    // At most `limit` personal terms to protect, best first (the choice is reported).
    virtual QStringList expressionPolishV2ProtectedTerms(ExpressionInputLanguage preferredInputLanguage, int limit) = 0;
    virtual QList<PersonalDictionaryEntry> personalDictionaryEntries() const = 0;

    // Whether the recording's admission goes inline with its request.
    virtual bool usesInlineDictationAdmission(const RecordingSession& session) const = 0;
    // The preparation record of the recording's token preparation, if there is one.
    virtual std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(const QUuid& recordingID) = 0;
    // The recording's token, with the uptime (seconds) at which it was ready.
    struct RecordingToken {
        QString token;
        double uptime = 0;
    };
    virtual QCoro::Task<Result<RecordingToken, VoiceRouteError>> recordingIDToken(
        const RecordingSession& session, CancellationToken cancellation) = 0;
    // A fresh token after the backend refused `rejected`: the token front's recovery (the
    // refusal told, a forced refresh; a session the identity service refuses ends and a guest
    // starts anew). The identity's error, or the cancellation when the account changed.
    virtual QCoro::Task<Result<QString, VoiceRouteError>> refreshRejectedIDToken(QString rejected) = 0;
    // Moves whenever the signed-in account changes.
    virtual QUuid agentAccountGeneration() const = 0;
    // The admission broker; none while the hub has none.
    virtual AgentRuntimeAdmission* agentRuntimeAdmission() = 0;
    // The per-recording lifecycle that holds this recording's admission; none while the hub
    // has none, and none for a recording whose start handed nothing to it (no account yet, no
    // usable endpoint): its request settles admission itself.
    virtual RuntimeAdmissionLifecycle* runtimeAdmissionLifecycle(const QUuid& recordingID) = 0;
    // The clocks of the admission waits (continuous clock for the join deadline).
    virtual std::shared_ptr<AdmissionClock> admissionClock() const = 0;
    // The production endpoint text of the dictation function.
    virtual QString expressionPolishAudioV2URL() const = 0;
    // The dictation request itself (the hub's polish v2 client).
    virtual QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(
        FirebaseExpressionPolishV2Request request) = 0;
    // Who cancelled the recording's processing, when someone did.
    virtual std::optional<VoiceProcessingCancellationSource> cancellationSource(const QUuid& recordingID) const = 0;
    // Publishes the recording's one speech route decision.
    virtual void publishRouteDecision(const VoiceASRRouteDecision& decision) = 0;
    // "VenkalLocalLivePreview" / "VENKAL_LOCAL_LIVE_PREVIEW", default on.
    virtual bool localLivePreviewEnabled() const = 0;
    // Remembers the language the backend heard, for the local live preview.
    virtual void rememberLivePreviewLanguage(const QString& language) = 0;
    virtual QDateTime now() const = 0;

    // ---- The other cloud routes

    // True when the caller may publish the recording's one decision (and nobody else may).
    virtual bool reserveRouteDecision(const QUuid& recordingID) = 0;
    // The transcript request of the smart reply and transcript routes (first-generation polish).
    virtual QCoro::Task<ExpressionPolishAudioService::AudioResult> expressionPolishAudio(
        ExpressionPolishAudioRequest request) = 0;
    // The voice translation client; none while the hub has not made one.
    virtual std::shared_ptr<FirebaseCrossLanguageAudioService> crossLanguageAudioService() = 0;
    virtual std::optional<FirebaseCrossLanguageContext> crossLanguageContext(const VoiceDeliveryContext& delivery) = 0;
    // The workspace input language's profile with its protected terms (the choice is reported).
    virtual std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile() = 0;
    // The learning-card lifecycle; none while the hub has none (no card is asked for).
    virtual TranslationLearningCards* translationLearningCards() = 0;
};

} // namespace venkal
