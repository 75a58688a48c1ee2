#include "dictation/pipeline/voice_input_service_route.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "dictation/pipeline/voice_processing_failure_texts.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/settings/builtin_model_secrets.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QString writePipelineWav(const QTemporaryDir& dir, const QString& name, int sampleRate, int frames)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WavFileWriter::header(sampleRate, 1, std::uint32_t(frames * 2)));
    file.write(QByteArray(frames * 2, '\0'));
    return path;
}

TEST(VoicePipelineMeasuresTest, AudioDurationNeedsAReadableNonEmptyFile)
{
    QTemporaryDir dir;
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(
                  writePipelineWav(dir, u"one.wav"_qs, 16000, 24000)),
        1.5);
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(
                  writePipelineWav(dir, u"empty.wav"_qs, 16000, 0)),
        std::nullopt);
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(dir.filePath(u"missing.wav"_qs)),
        std::nullopt);
    QFile garbage(dir.filePath(u"garbage.wav"_qs));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not audio at all, not even close");
    garbage.close();
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(garbage.fileName()), std::nullopt);
}

TEST(VoicePipelineMeasuresTest, DurationOnlyEstimateRoundsToWholeMilliseconds)
{
    struct Row {
        std::optional<double> seconds;
        std::optional<qint64> milliseconds;
    };
    const Row rows[] = {
        { std::nullopt, std::nullopt },
        { 0.0, std::nullopt },
        { -1.0, std::nullopt },
        { std::numeric_limits<double>::infinity(), std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { 0.0004, std::nullopt },
        { 0.0005, 1 },
        { 1.8304, 1830 },
        { 1.8306, 1831 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds.value_or(-99));
        const auto estimate = VoicePipelineMeasures::expressionPolishV2DurationOnlyAudioQualityEstimate(row.seconds);
        if (!row.milliseconds) {
            EXPECT_EQ(estimate, std::nullopt);
            continue;
        }
        ASSERT_TRUE(estimate.has_value());
        FirebaseExpressionPolishAudioQualityEstimate expected;
        expected.level = u"unknown"_qs;
        expected.durationMilliseconds = row.milliseconds;
        EXPECT_EQ(*estimate, expected);
    }
}

TEST(VoicePipelineMeasuresTest, CrossLanguageProcessingFallsBackToNamedPhases)
{
    using Phases = QHash<QString, qint64>;
    struct Row {
        std::optional<Phases> phases;
        std::optional<qint64> expected;
    };
    const Row rows[] = {
        { std::nullopt, std::nullopt },
        { Phases { { u"total"_qs, 900 }, { u"stt"_qs, 300 } }, 600 },
        { Phases { { u"total"_qs, 900 }, { u"stt"_qs, 900 } }, 0 },
        { Phases { { u"total"_qs, 900 } }, 900 },
        { Phases { { u"total"_qs, 900 }, { u"stt"_qs, 1200 }, { u"retry_translate"_qs, 5 }, { u"direct_translate"_qs, 70 } },
            70 },
        { Phases { { u"total"_qs, 900 }, { u"stt"_qs, 1200 } }, std::nullopt },
        { Phases { { u"fallback_translate"_qs, 40 }, { u"retry_translate"_qs, 5 } }, 40 },
        { Phases {}, std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(VoicePipelineMeasures::crossLanguageProcessingMilliseconds(row.phases), row.expected);
}

TEST(VoicePipelineMeasuresTest, BackendProcessingSubtractsTheCoveredPhases)
{
    struct Row {
        FirebaseBackendTiming timing;
        std::optional<qint64> expected;
    };
    auto timing = [](std::optional<qint64> total, std::optional<qint64> llm, std::optional<qint64> fallback,
                      std::optional<qint64> classification) {
        FirebaseBackendTiming value;
        value.total = total;
        value.auth = 100;
        value.agentRead = 50;
        value.stt = 350;
        value.llm = llm;
        value.llmFallback = fallback;
        value.classification = classification;
        return value;
    };
    const Row rows[] = {
        { timing(500, 7, 8, 9), 0 },
        { timing(1500, 7, 8, 9), 1000 },
        { timing(400, 7, 8, 9), 7 }, // a total below the phases is not turned negative
        { timing(std::nullopt, 7, 8, 9), 7 },
        { timing(std::nullopt, std::nullopt, 8, 9), 8 },
        { timing(std::nullopt, std::nullopt, std::nullopt, 9), 9 },
        { timing(std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(VoicePipelineMeasures::backendProcessingMilliseconds(row.timing), row.expected);
    EXPECT_EQ(VoicePipelineMeasures::backendProcessingMilliseconds(std::nullopt), std::nullopt);
}

TEST(VoicePipelineMeasuresTest, CancelTimingTruncatesAndClamps)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    const auto later = VoicePipelineMeasures::voiceCancelTiming(VoiceCancelStage::delivering, start, start.addMSecs(1234));
    EXPECT_EQ(later.at(u"wait_ms"_qs), AnalyticsValue(qint64(1234)));
    EXPECT_EQ(later.at(u"cancel_stage"_qs), AnalyticsValue(u"delivering"_qs));
    const auto clockWentBack
        = VoicePipelineMeasures::voiceCancelTiming(VoiceCancelStage::preparing, start, start.addSecs(-5));
    EXPECT_EQ(clockWentBack.at(u"wait_ms"_qs), AnalyticsValue(qint64(0)));
    EXPECT_EQ(clockWentBack.size(), 2u);
}

TEST(VoicePipelineMeasuresTest, SmartProcessingFallbackText)
{
    EXPECT_EQ(VoicePipelineMeasures::smartProcessingVoiceCommandFallbackText(u"  原文 \n"_qs, u" 翻译成英文\n"_qs),
        u"输入内容：\n原文\n\n用户语音指令：\n翻译成英文"_qs);
    EXPECT_EQ(VoicePipelineMeasures::smartProcessingVoiceCommandFallbackText(u" \n"_qs, u"总结"_qs),
        u"用户语音指令：\n总结"_qs);
}

ExpressionAgent pipelineAgent(ExpressionAgentMode mode, ExpressionAgentOrigin origin, bool builtIn, QUuid id = QUuid::createUuid())
{
    ExpressionAgent agent;
    agent.id = id;
    agent.mode = mode;
    agent.origin = origin;
    agent.isBuiltIn = builtIn;
    return agent;
}

TEST(VoicePipelineMeasuresTest, ServicePathAndURLFollowOperationAndAssistant)
{
    const QUuid voiceTranslation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    const auto custom = pipelineAgent(ExpressionAgentMode::polish, ExpressionAgentOrigin::custom, false);
    const auto builtInTranslation
        = pipelineAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::coreBuiltin, true, voiceTranslation);
    const auto customTranslation = pipelineAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::custom, false);
    const auto official = pipelineAgent(ExpressionAgentMode::polish, ExpressionAgentOrigin::officialAgent, false);
    const auto writer = pipelineAgent(ExpressionAgentMode::write, ExpressionAgentOrigin::custom, false);
    const auto dictation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    const auto translation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german);
    struct Row {
        ExpressionAgent agent;
        VoiceCaptureOperation operation;
        QString path;
        QString function;
    };
    const Row rows[] = {
        { builtInTranslation, VoiceCaptureOperation::aiSmartReply(SmartReplyStyle {}), u"smart_reply"_qs,
            u"smart_reply"_qs },
        { builtInTranslation, translation, u"cross_language_audio_v2"_qs, u"cross_language_audio_v2"_qs },
        { customTranslation, translation, u"expression_polish_audio_plus_smart_translate"_qs,
            u"expression_polish_audio"_qs },
        { official, VoiceCaptureOperation::voiceWorkflow(), u"voice_workflow_plan"_qs,
            u"voice_workflow_plan"_qs },
        { official, dictation, u"pro_assistant_query_service"_qs, u"pro_assistant_query_service"_qs },
        { writer, dictation, u"pro_assistant_query_service"_qs, u"pro_assistant_query_service"_qs },
        { custom, dictation, u"expression_polish_audio_v2"_qs, u"expression_polish_audio_v2"_qs },
        // The voice translation identifier on an assistant not marked built in is a custom one.
        { pipelineAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::custom, false, voiceTranslation),
            translation, u"expression_polish_audio_plus_smart_translate"_qs,
            u"expression_polish_audio"_qs },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(VoiceInputServiceRoute::voiceInputServicePath(row.agent, row.operation), row.path);
        EXPECT_EQ(VoiceInputServiceRoute::voiceInputServiceFunctionName(row.agent, row.operation), row.function);
        EXPECT_EQ(VoiceInputServiceRoute::voiceInputServiceURL(row.agent, row.operation),
            BuiltinModelSecrets::resolvedFunctionURL(row.function, false, std::nullopt,
                BackendOrigins::compiledIn()));
    }
}

TEST(VoicePipelineMeasuresTest, SmartTranslateServesTranslateAndSmartProcessingButTheVoiceTranslator)
{
    const QUuid voiceTranslation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    const QUuid smartActions = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    using M = ExpressionAgentMode;
    using O = ExpressionAgentOrigin;
    EXPECT_TRUE(VoiceInputServiceRoute::shouldUseSmartTranslateService(pipelineAgent(M::translate, O::custom, false)));
    EXPECT_TRUE(
        VoiceInputServiceRoute::shouldUseSmartTranslateService(pipelineAgent(M::smartProcessing, O::custom, false)));
    EXPECT_TRUE(VoiceInputServiceRoute::shouldUseSmartTranslateService(
        pipelineAgent(M::smartProcessing, O::coreBuiltin, true, smartActions)));
    EXPECT_FALSE(VoiceInputServiceRoute::shouldUseSmartTranslateService(
        pipelineAgent(M::translate, O::coreBuiltin, true, voiceTranslation)));
    EXPECT_FALSE(VoiceInputServiceRoute::shouldUseSmartTranslateService(pipelineAgent(M::polish, O::custom, false)));
    EXPECT_FALSE(VoiceInputServiceRoute::shouldUseSmartTranslateService(pipelineAgent(M::reply, O::custom, false)));
}

FirebaseBuiltinAgentServiceError pipelineServerError(int status, const QString& message, std::optional<QString> detail)
{
    return FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, status, message, std::move(detail));
}

TEST(VoicePipelineMeasuresTest, SpecificMessagesAndTitlesByServerCode)
{
    const auto semantic = pipelineServerError(422, u"x"_qs, u"{\"error_code\":\"semantic_invariants_unverified\"}"_qs);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(semantic, InterfaceLanguage::korean),
        u"이번 다듬기 결과가 의미 안전 검사를 통과하지 못해 텍스트를 삽입하거나 복사하지 않았습니다. 다시 시도해 주세요."_qs);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingTitle(semantic, InterfaceLanguage::korean), std::nullopt);

    // No JSON detail: the message stands in for the code.
    const auto language = pipelineServerError(422, u"language_contract_unverified"_qs, std::nullopt);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(language, InterfaceLanguage::german),
        u"Die Ausgabesprache konnte nicht zuverlässig geprüft werden. Daher wurde kein Text eingefügt oder kopiert. "
        u"Bitte versuche es erneut."_qs);

    const auto restricted
        = pipelineServerError(451, u"blocked"_qs, u"{\"error_code\":\"cross_language_content_restricted\"}"_qs);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(restricted, InterfaceLanguage::english),
        restricted.message(InterfaceLanguage::english));
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingTitle(restricted, InterfaceLanguage::french),
        u"Impossible de traduire ce contenu"_qs);

    const auto other = pipelineServerError(500, u"boom"_qs, u"{\"error_code\":\"internal\"}"_qs);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(other, InterfaceLanguage::english), std::nullopt);
    const auto notServer = FirebaseBuiltinAgentServiceError::invalidResponse(FirebaseBuiltinAgentServiceKind::crossLanguage);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingMessage(notServer, InterfaceLanguage::english),
        std::nullopt);
    EXPECT_EQ(VoiceProcessingFailureTexts::specificVoiceProcessingTitle(notServer, InterfaceLanguage::english), std::nullopt);
}

TEST(VoicePipelineMeasuresTest, FailedRecordingsKeptForDebugging)
{
    struct Row {
        FirebaseBuiltinAgentServiceError error;
        bool preserved;
    };
    const Row rows[] = {
        { pipelineServerError(422, u"x"_qs, u"{\"error\":\"NO SPEECH DETECTED in audio\"}"_qs), true },
        { pipelineServerError(422, u"No speech detected"_qs, std::nullopt), true },
        { pipelineServerError(422, u"language"_qs, u"{\"error\":\"other\"}"_qs), false },
        { pipelineServerError(500, u"x"_qs, std::nullopt), true },
        { pipelineServerError(501, u"x"_qs, std::nullopt), false },
        { pipelineServerError(503, u"x"_qs, std::nullopt), true },
        { pipelineServerError(504, u"x"_qs, std::nullopt), true },
        { FirebaseBuiltinAgentServiceError::invalidResponse(FirebaseBuiltinAgentServiceKind::expressionPolish), false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(VoiceProcessingFailureTexts::shouldPreserveExpressionPolishV2AudioForDebug(row.error), row.preserved)
            << row.error.analyticsCode().toStdString();
}

TEST(VoicePipelineMeasuresTest, CloudRequestStartedOnlyOnceSent)
{
    using E = FirebaseBuiltinAgentServiceError;
    const auto kind = FirebaseBuiltinAgentServiceKind::expressionPolish;
    EXPECT_FALSE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(E::missingURL(kind)));
    EXPECT_FALSE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(E::invalidURL(kind)));
    EXPECT_FALSE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(E::missingAuthToken(kind)));
    EXPECT_TRUE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(E::invalidResponse(kind)));
    EXPECT_TRUE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(E::emptyField(kind, u"result"_qs)));
    EXPECT_TRUE(VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(pipelineServerError(400, u"x"_qs, {})));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

TEST(VoicePipelineMeasuresTest, CloudSpeechParametersOfAnswersAndFailures)
{
    FirebaseCloudSTTPayload details;
    details.provider = u"provider-a"_qs;
    details.fallbackUsed = true;
    details.statusCode = 503;
    const auto parameters = VoicePipelineMeasures::cloudSTTAnalyticsParameters(details);
    ASSERT_EQ(parameters.size(), 8u);
    EXPECT_EQ(parameters.at(u"cloud_stt_provider"_qs), AnalyticsValue(u"provider-a"_qs));
    EXPECT_EQ(parameters.at(u"cloud_stt_fallback_used"_qs), AnalyticsValue(true));
    EXPECT_EQ(parameters.at(u"cloud_stt_status_code"_qs), AnalyticsValue(qint64(503)));
    EXPECT_EQ(parameters.at(u"cloud_stt_model"_qs), std::nullopt);

    EXPECT_TRUE(VoicePipelineMeasures::cloudSTTFailureAnalyticsParameters(std::nullopt).empty());
    const auto notServer = VoicePipelineMeasures::cloudSTTFailureAnalyticsParameters(
        FirebaseBuiltinAgentServiceError::missingAuthToken(FirebaseBuiltinAgentServiceKind::expressionPolish));
    ASSERT_EQ(notServer.size(), 8u);
    for (const auto& [key, value] : notServer)
        EXPECT_EQ(value, std::nullopt) << key.toStdString();
    const auto server = VoicePipelineMeasures::cloudSTTFailureAnalyticsParameters(
        FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 502, u"x"_qs,
            u"{\"error\":\"stt\",\"cloud_stt\":{\"provider\":\"provider-b\",\"latency_ms\":870}}"_qs));
    EXPECT_EQ(server.at(u"cloud_stt_provider"_qs), AnalyticsValue(u"provider-b"_qs));
    EXPECT_EQ(server.at(u"cloud_stt_latency_ms"_qs), AnalyticsValue(qint64(870)));
}

// An answer that says nothing of itself still gives all fifteen keys: the documented defaults
// where there is one, no value where there is none; a source language from the contract when
// the answer names no bucket.
TEST(VoicePipelineMeasuresTest, QualityOutcomeDefaultsOfASilentAnswer)
{
    const FirebaseExpressionPolishV2Result bare;
    const auto parameters = VoicePipelineMeasures::expressionPolishQualityOutcomeParameters(
        bare, ExpressionPolishQualityDeliveryOutcome::canceled, -3, std::nullopt, std::nullopt, std::nullopt);
    const AnalyticsParameters expected {
        { u"processing_tier"_qs, std::nullopt },
        { u"delivered_tier"_qs, AnalyticsValue(u"withheld"_qs) },
        { u"prompt_version"_qs, std::nullopt },
        { u"source_language_bucket"_qs, AnalyticsValue(u"unknown"_qs) },
        { u"length_bucket"_qs, AnalyticsValue(u"unknown"_qs) },
        { u"app_category"_qs, AnalyticsValue(u"other"_qs) },
        { u"mixed_language_input"_qs, AnalyticsValue(false) },
        { u"fallback_used"_qs, AnalyticsValue(false) },
        { u"fallback_reason"_qs, std::nullopt },
        { u"delivery_outcome"_qs, AnalyticsValue(u"canceled"_qs) },
        { u"duration_ms"_qs, AnalyticsValue(qint64(0)) },
        { u"history_count"_qs, std::nullopt },
        { u"personal_vocabulary_count"_qs, std::nullopt },
        { u"context_included"_qs, std::nullopt },
        { u"dictation_mode"_qs, std::nullopt },
    };
    EXPECT_EQ(parameters, expected);

    FirebaseExpressionPolishV2Result withContract;
    FirebaseExpressionPolishLanguageContract contract;
    contract.effectiveSourceLanguage = u"ja"_qs;
    withContract.languageContract = contract;
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishQualityOutcomeParameters(withContract,
                  ExpressionPolishQualityDeliveryOutcome::confirmedInsert, 1, 0, 0, false)
                  .at(u"source_language_bucket"_qs),
        AnalyticsValue(u"ja"_qs));
    withContract.sourceLanguageBucket = u"cjk"_qs;
    EXPECT_EQ(VoicePipelineMeasures::expressionPolishQualityOutcomeParameters(withContract,
                  ExpressionPolishQualityDeliveryOutcome::confirmedInsert, 1, 0, 0, false)
                  .at(u"source_language_bucket"_qs),
        AnalyticsValue(u"cjk"_qs));
}

} // namespace
} // namespace venkal
