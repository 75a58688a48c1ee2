#pragma once

#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/smart_text_clients.h"
#include "account/admission/broker/admission_clock.h"
#include "app/recording/recording_session.h"
#include "diagnostics/voice_asr_route_decision.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <QList>

#include <functional>

namespace venkal::testing {

// Text clients that keep every request and answer from a script.
class ScriptedSmartReplyService : public FirebaseSmartReplyService {
public:
    QList<Request> requests;
    Result<FirebaseSmartReplyResult, VoiceRouteError> answer = FirebaseSmartReplyResult { { u"reply"_qs }, {}, {} };

    QCoro::Task<Result<FirebaseSmartReplyResult, VoiceRouteError>> generateReply(Request request) override
    {
        requests.append(request);
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        const auto scripted = answer;
        co_return scripted;
    }
};

class ScriptedSmartTranslateService : public FirebaseSmartTranslateService {
public:
    QList<RequestPayload> payloads;
    QList<QString> tokens;
    Result<FirebaseSmartTranslateResult, VoiceRouteError> answer = FirebaseSmartTranslateResult { u"translated"_qs, {}, {}, false };

    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> performRequest(
        RequestPayload payload, QString idToken, bool preservesVerifiedContent) override
    {
        EXPECT_FALSE(preservesVerifiedContent);
        payloads.append(payload);
        tokens.append(idToken);
        const auto scripted = answer;
        co_return scripted;
    }
};

class ScriptedProAssistantQueryService : public FirebaseProAssistantQueryService {
public:
    QList<TextQuery> queries;
    Result<FirebaseProAssistantQueryResult, VoiceRouteError> answer
        = FirebaseProAssistantQueryResult { u"question"_qs, {}, u"answer"_qs, {}, {}, {} };

    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryText(TextQuery query) override
    {
        queries.append(query);
        const auto scripted = answer;
        co_return scripted;
    }

    QList<AudioQuery> audioQueries;
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> queryAudio(AudioQuery query) override
    {
        audioQueries.append(query);
        const auto scripted = answer;
        co_return scripted;
    }
};

class ScriptedCrossLanguageAudioService : public FirebaseCrossLanguageAudioService {
public:
    QList<Request> requests;
    Result<FirebaseCrossLanguageAudioResult, VoiceRouteError> answer = FirebaseCrossLanguageAudioResult {
        u"translated"_qs, u"spoken"_qs, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} };

    QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> translate(Request request) override
    {
        requests.append(request);
        const auto scripted = answer;
        co_return scripted;
    }
};

// The hub as the routes see it, with every answer settable.
class ScriptedDictationRoutesHost : public DictationRoutesHost {
public:
    QHash<QUuid, RouteAgentFacts> agents;
    std::optional<TranslationTargetLanguage> preferred;
    TranslationTargetLanguage workspaceTarget = TranslationTargetLanguage::english;
    TranslationTargetLanguage crossLanguageTarget = TranslationTargetLanguage::japanese;
    InterfaceLanguage language = InterfaceLanguage::english;
    QString statusMessage = u"idle"_qs;
    Result<QString, VoiceRouteError> token = QString(u"token-1"_qs);
    int tokenRequests = 0;
    std::function<std::optional<VoiceRouteError>(const RouteAgentFacts&)> availability;
    Result<std::optional<QJsonObject>, VoiceRouteError> parameters = std::optional<QJsonObject>();
    std::optional<QString> replyPrompt = u"reply prompt"_qs;
    std::optional<QString> translatePrompt = u"translate prompt"_qs;
    std::optional<QString> voiceTranslationPrompt = u"  voice prompt  "_qs;
    std::shared_ptr<ScriptedSmartReplyService> replies = std::make_shared<ScriptedSmartReplyService>();
    std::shared_ptr<ScriptedSmartTranslateService> translations = std::make_shared<ScriptedSmartTranslateService>();
    std::shared_ptr<ScriptedProAssistantQueryService> queries = std::make_shared<ScriptedProAssistantQueryService>();
    bool clientsMade = true;

    std::optional<RouteAgentFacts> expressionAgent(const QUuid& id) const override
    {
        const auto found = agents.constFind(id);
        return found == agents.cend() ? std::nullopt : std::optional(*found);
    }
    std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const override { return preferred; }
    TranslationTargetLanguage workspaceTranslationTargetLanguage() const override { return workspaceTarget; }
    TranslationTargetLanguage crossLanguageTargetLanguage(const RouteAgentFacts&) const override
    {
        return crossLanguageTarget;
    }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    QString processingStatusMessage(const VoiceCaptureOperation&, const std::optional<QUuid>&) const override
    {
        return u"processing"_qs;
    }
    void setStatusMessage(const QString& message) override { statusMessage = message; }
    QString localizedText(const QString& english, const QString& chinese) const override
    {
        return language == InterfaceLanguage::chinese ? chinese : english;
    }
    QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() override
    {
        ++tokenRequests;
        const auto scripted = token;
        co_return scripted;
    }
    std::optional<VoiceRouteError> professionalAssistantAvailabilityError(const RouteAgentFacts& agent) const override
    {
        return availability ? availability(agent) : std::nullopt;
    }
    Result<std::optional<QJsonObject>, VoiceRouteError> officialParameters(
        const QUuid&, const std::optional<QString>&) override
    {
        return parameters;
    }
    QString protectLeadingRewriteTermsIfNeeded(
        const QString& text, const QString& transcript, std::optional<TranslationTargetLanguage>) const override
    {
        // Marks the text so a test sees whether the route asked for the protection.
        return transcript.isEmpty() ? text : u"[kept]"_qs + text;
    }
    std::optional<QString> customReplyPrompt(const RouteAgentFacts&, int) const override { return replyPrompt; }
    std::optional<QString> customTranslatePrompt(const RouteAgentFacts&, int) const override { return translatePrompt; }
    std::optional<QString> customVoiceTranslationPrompt(const RouteAgentFacts&) const override
    {
        return voiceTranslationPrompt;
    }
    std::shared_ptr<FirebaseSmartReplyService> smartReplyService() override
    {
        return clientsMade ? replies : nullptr;
    }
    std::shared_ptr<FirebaseSmartTranslateService> smartTranslateService() override
    {
        return clientsMade ? translations : nullptr;
    }
    std::shared_ptr<FirebaseProAssistantQueryService> proAssistantQueryService() override
    {
        return clientsMade ? queries : nullptr;
    }

    // ---- The AI dictation route
    bool internalTestMode = false;
    bool livePreview = true;
    ExpressionInputLanguage inputLanguage = ExpressionInputLanguage::automatic;
    std::optional<QString> profileContext;
    QString polishPrompt = u"polish prompt"_qs;
    std::optional<FirebaseExpressionPolishContext> context;
    struct ContextRequest {
        std::optional<QUuid> agentID;
        bool requiresKnownSourceContext = false;
    };
    QList<ContextRequest> contextRequests;
    QStringList protectedTerms;
    QList<PersonalDictionaryEntry> dictionary;
    bool inlineAdmission = true;
    std::shared_ptr<VoicePreparationDiagnostics> diagnostics;
    // Each recording token is "token-<n>", n counting from 1.
    int recordingTokenRequests = 0;
    std::optional<VoiceRouteError> recordingTokenError;
    QUuid accountGeneration = QUuid::createUuid();
    AgentRuntimeAdmission* admission = nullptr;
    RuntimeAdmissionLifecycle* lifecycle = nullptr;
    std::shared_ptr<AdmissionClock> clock = AdmissionClock::system();
    QString polishURL = u"https://backend.test/expression_polish_audio_v2"_qs;
    QList<FirebaseExpressionPolishV2Request> polishRequests;
    std::function<FirebaseExpressionPolishV2Service::PolishResult(const FirebaseExpressionPolishV2Request&)> polish;
    QList<VoiceASRRouteDecision> decisions;
    QStringList rememberedLanguages;
    QDateTime clockNow = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    // Runs when a recording token is handed out (a test moves the account there).
    std::function<void()> onRecordingToken;

    bool isInternalTestMode() const override { return internalTestMode; }
    FirebaseCloudSTTProviderOverride debugCloudSTTProviderOverride() const override
    {
        return FirebaseCloudSTTProviderOverride::automatic;
    }
    ExpressionInputLanguage workspaceInputLanguage() const override { return inputLanguage; }
    std::optional<QString> profileContextJSON() const override { return profileContext; }
    QString customPolishPrompt(const RouteAgentFacts&, int) const override { return polishPrompt; }
    std::optional<FirebaseExpressionPolishContext> expressionPolishV2Context(const VoiceDeliveryContext&,
        const std::optional<RouteAgentFacts>& agent, bool requiresKnownSourceContext) override
    {
        contextRequests.append({ agent ? std::optional(agent->id) : std::nullopt, requiresKnownSourceContext });
        return context;
    }
    QStringList expressionPolishV2ProtectedTerms(ExpressionInputLanguage, int limit) override
    {
        return protectedTerms.mid(0, limit);
    }
    QList<PersonalDictionaryEntry> personalDictionaryEntries() const override { return dictionary; }
    bool usesInlineDictationAdmission(const RecordingSession&) const override { return inlineAdmission; }
    std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(const QUuid&) override
    {
        return diagnostics;
    }
    QCoro::Task<Result<RecordingToken, VoiceRouteError>> recordingIDToken(
        const RecordingSession&, CancellationToken) override
    {
        ++recordingTokenRequests;
        if (recordingTokenError) {
            const VoiceRouteError failure = *recordingTokenError;
            co_return Unexpected(failure);
        }
        if (onRecordingToken)
            onRecordingToken();
        co_return RecordingToken { u"token-%1"_qs.arg(recordingTokenRequests), 100.0 + recordingTokenRequests };
    }
    // The token front's recovery of a refused token: the refused tokens in order, and what
    // the recovery brings (by default a token of its own).
    QStringList rejectedTokens;
    std::function<Result<QString, VoiceRouteError>(const QString& rejected)> refreshRejected
        = [](const QString& rejected) -> Result<QString, VoiceRouteError> { return rejected + u"-fresh"_qs; };
    QCoro::Task<Result<QString, VoiceRouteError>> refreshRejectedIDToken(QString rejected) override
    {
        rejectedTokens.append(rejected);
        co_return refreshRejected(rejected);
    }
    QUuid agentAccountGeneration() const override { return accountGeneration; }
    AgentRuntimeAdmission* agentRuntimeAdmission() override { return admission; }
    RuntimeAdmissionLifecycle* runtimeAdmissionLifecycle(const QUuid&) override { return lifecycle; }
    std::shared_ptr<AdmissionClock> admissionClock() const override { return clock; }
    QString expressionPolishAudioV2URL() const override { return polishURL; }
    // When set, requests go to this client instead of `polish`.
    FirebaseExpressionPolishV2Service* polishService = nullptr;
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(
        FirebaseExpressionPolishV2Request request) override
    {
        polishRequests.append(request);
        if (polishService) {
            auto sending = polishService->polishAudio(std::move(request));
            co_return co_await sending;
        }
        const auto answer = polish(request);
        co_return answer;
    }
    std::optional<VoiceProcessingCancellationSource> cancellationSource(const QUuid&) const override
    {
        return std::nullopt;
    }
    void publishRouteDecision(const VoiceASRRouteDecision& decision) override { decisions.append(decision); }
    bool localLivePreviewEnabled() const override { return livePreview; }
    void rememberLivePreviewLanguage(const QString& language) override { rememberedLanguages.append(language); }
    QDateTime now() const override { return clockNow; }

    // ---- The other cloud routes
    QSet<QUuid> reservedDecisions;
    QList<ExpressionPolishAudioRequest> transcriptRequests;
    ExpressionPolishAudioService::AudioResult transcript
        = ExpressionPolishAudioServiceResult { u"spoken words"_qs, {}, {}, u"Polished."_qs, {}, {}, {}, {} };
    std::shared_ptr<ScriptedCrossLanguageAudioService> crossLanguage
        = std::make_shared<ScriptedCrossLanguageAudioService>();
    std::optional<FirebaseCrossLanguageContext> translationContext;
    std::optional<FirebaseCrossLanguageUserProfile> translationProfile;

    bool reserveRouteDecision(const QUuid& recordingID) override
    {
        if (reservedDecisions.contains(recordingID))
            return false;
        reservedDecisions.insert(recordingID);
        return true;
    }
    QCoro::Task<ExpressionPolishAudioService::AudioResult> expressionPolishAudio(
        ExpressionPolishAudioRequest request) override
    {
        transcriptRequests.append(request);
        const auto scripted = transcript;
        co_return scripted;
    }
    std::shared_ptr<FirebaseCrossLanguageAudioService> crossLanguageAudioService() override
    {
        return clientsMade ? crossLanguage : nullptr;
    }
    std::optional<FirebaseCrossLanguageContext> crossLanguageContext(const VoiceDeliveryContext&) override
    {
        return translationContext;
    }
    std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile() override { return translationProfile; }
    TranslationLearningCards* learningCards = nullptr;
    TranslationLearningCards* translationLearningCards() override { return learningCards; }
};

} // namespace venkal::testing
