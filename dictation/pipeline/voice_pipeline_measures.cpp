#include "dictation/pipeline/voice_pipeline_measures.h"

#include "app/polish/vocabulary/firebase_expression_polish_mode.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include "audio/recording/recorded_audio_file.h"

#include <cmath>

namespace venkal {

QString voiceCancelStageReportValue(VoiceCancelStage stage)
{
    switch (stage) {
    case VoiceCancelStage::preparing:
        return QStringLiteral("preparing");
    case VoiceCancelStage::processing:
        return QStringLiteral("processing");
    case VoiceCancelStage::delivering:
        return QStringLiteral("delivering");
    }
    return {};
}

QString expressionPolishQualityDeliveryOutcomeReportValue(ExpressionPolishQualityDeliveryOutcome outcome)
{
    switch (outcome) {
    case ExpressionPolishQualityDeliveryOutcome::confirmedInsert:
        return QStringLiteral("confirmed_insert");
    case ExpressionPolishQualityDeliveryOutcome::manualCopyReady:
        return QStringLiteral("manual_copy_ready");
    case ExpressionPolishQualityDeliveryOutcome::manualCopyCompleted:
        return QStringLiteral("manual_copy_completed");
    case ExpressionPolishQualityDeliveryOutcome::unknownWrite:
        return QStringLiteral("unknown_write");
    case ExpressionPolishQualityDeliveryOutcome::withheld:
        return QStringLiteral("withheld");
    case ExpressionPolishQualityDeliveryOutcome::canceled:
        return QStringLiteral("canceled");
    }
    return {};
}

namespace VoicePipelineMeasures {

std::optional<double> expressionPolishV2AudioDurationSeconds(const QString& filePath)
{
    auto opened = RecordedAudioFile::open(filePath);
    if (!opened)
        return std::nullopt;
    const auto& file = *opened;
    if (file->sampleRate() <= 0 || file->frames() <= 0)
        return std::nullopt;
    return double(file->frames()) / double(file->sampleRate());
}

std::optional<FirebaseExpressionPolishAudioQualityEstimate> expressionPolishV2DurationOnlyAudioQualityEstimate(
    std::optional<double> durationSeconds)
{
    if (!durationSeconds || !std::isfinite(*durationSeconds) || *durationSeconds <= 0)
        return std::nullopt;
    const double milliseconds = std::round(*durationSeconds * 1000.0);
    if (milliseconds <= 0 || milliseconds > 9.0e15)
        return std::nullopt;
    FirebaseExpressionPolishAudioQualityEstimate estimate;
    estimate.level = QStringLiteral("unknown");
    estimate.durationMilliseconds = qint64(milliseconds);
    return estimate;
}

std::optional<qint64> crossLanguageProcessingMilliseconds(const std::optional<QHash<QString, qint64>>& phases)
{
    if (!phases)
        return std::nullopt;
    const auto total = phases->constFind(QStringLiteral("total"));
    if (total != phases->cend()) {
        const qint64 stt = phases->value(QStringLiteral("stt"), 0);
        if (*total >= stt)
            return *total - stt;
    }
    for (const auto* key : { "translate", "direct_translate", "fallback_translate", "retry_translate" }) {
        const auto found = phases->constFind(QLatin1String(key));
        if (found != phases->cend())
            return *found;
    }
    return std::nullopt;
}

std::optional<qint64> backendProcessingMilliseconds(const std::optional<FirebaseBackendTiming>& timing)
{
    if (!timing)
        return std::nullopt;
    if (timing->total) {
        const qint64 phases = timing->auth.value_or(0) + timing->agentRead.value_or(0) + timing->stt.value_or(0);
        if (*timing->total >= phases) {
            const qint64 remaining = *timing->total - phases;
            return remaining < 1 ? 0 : remaining;
        }
    }
    if (timing->llm)
        return timing->llm;
    if (timing->llmFallback)
        return timing->llmFallback;
    return timing->classification;
}

AnalyticsParameters voiceCancelTiming(VoiceCancelStage stage, const QDateTime& startedAt, const QDateTime& now)
{
    const qint64 waited = std::max<qint64>(0, startedAt.msecsTo(now));
    return {
        { QStringLiteral("wait_ms"), AnalyticsValue(waited) },
        { QStringLiteral("cancel_stage"), AnalyticsValue(voiceCancelStageReportValue(stage)) },
    };
}

QString smartProcessingVoiceCommandFallbackText(const QString& sourceText, const QString& commandText)
{
    const QString source = sourceText.trimmed();
    const QString command = commandText.trimmed();
    if (source.isEmpty())
        return QStringLiteral("用户语音指令：\n") + command;
    return QStringLiteral("输入内容：\n") + source + QStringLiteral("\n\n用户语音指令：\n") + command;
}

AnalyticsParameters cloudSTTAnalyticsParameters(const std::optional<FirebaseCloudSTTPayload>& cloudSTT)
{
    const auto text = [](const std::optional<QString>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(*value)) : std::nullopt;
    };
    const auto integer = [](const std::optional<qint64>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(*value)) : std::nullopt;
    };
    const auto flag = [](const std::optional<bool>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(*value)) : std::nullopt;
    };
    const FirebaseCloudSTTPayload details = cloudSTT.value_or(FirebaseCloudSTTPayload {});
    return {
        { QStringLiteral("cloud_stt_provider"), text(details.provider) },
        { QStringLiteral("cloud_stt_model"), text(details.model) },
        { QStringLiteral("cloud_stt_fallback_used"), flag(details.fallbackUsed) },
        { QStringLiteral("cloud_stt_fallback_reason"), text(details.fallbackReason) },
        { QStringLiteral("cloud_stt_primary_error"), text(details.primaryErrorClass) },
        { QStringLiteral("cloud_stt_status_code"), integer(details.statusCode) },
        { QStringLiteral("cloud_stt_latency_ms"), integer(details.latencyMS) },
        { QStringLiteral("cloud_stt_circuit_open"), flag(details.circuitOpen) },
    };
}

AnalyticsParameters expressionPolishV2AnalyticsParameters(const FirebaseExpressionPolishV2Result& response)
{
    const auto timing = [&response](std::optional<qint64> FirebaseExpressionPolishV2Timing::*field)
        -> std::optional<AnalyticsValue> {
        if (!response.timingMS || !(*response.timingMS.*field))
            return std::nullopt;
        return AnalyticsValue(*(*response.timingMS.*field));
    };
    return {
        { QStringLiteral("server_stt_ms"), timing(&FirebaseExpressionPolishV2Timing::stt) },
        { QStringLiteral("server_l1_ms"), timing(&FirebaseExpressionPolishV2Timing::l1) },
        { QStringLiteral("server_total_ms"), timing(&FirebaseExpressionPolishV2Timing::total) },
        { QStringLiteral("fallback_used"),
            response.fallbackUsed ? std::optional(AnalyticsValue(*response.fallbackUsed)) : std::nullopt },
        { QStringLiteral("fallback_reason"),
            response.fallbackReason ? std::optional(AnalyticsValue(*response.fallbackReason)) : std::nullopt },
    };
}

AnalyticsParameters expressionPolishQualityOutcomeParameters(const FirebaseExpressionPolishV2Result& response,
    ExpressionPolishQualityDeliveryOutcome deliveryOutcome, qint64 durationMilliseconds,
    std::optional<int> historyCount, std::optional<int> personalVocabularyCount, std::optional<bool> contextIncluded)
{
    const auto text = [](const std::optional<QString>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(*value)) : std::nullopt;
    };
    const auto integer = [](const std::optional<int>& value) -> std::optional<AnalyticsValue> {
        return value ? std::optional(AnalyticsValue(qint64(*value))) : std::nullopt;
    };
    std::optional<QString> processingTier;
    if (response.processingTier)
        processingTier = FirebaseExpressionPolishTiers::text(*response.processingTier);
    QString sourceLanguage = QStringLiteral("unknown");
    if (response.sourceLanguageBucket)
        sourceLanguage = *response.sourceLanguageBucket;
    else if (response.languageContract && !response.languageContract->effectiveSourceLanguage.isEmpty())
        sourceLanguage = response.languageContract->effectiveSourceLanguage;
    std::optional<QString> dictationMode;
    if (response.dictationMode)
        dictationMode = FirebaseExpressionPolishModes::dictationModeText(*response.dictationMode);
    return {
        { QStringLiteral("processing_tier"), text(processingTier) },
        { QStringLiteral("delivered_tier"),
            AnalyticsValue(response.deliveredTier ? FirebaseExpressionPolishTiers::text(*response.deliveredTier)
                                                  : QStringLiteral("withheld")) },
        { QStringLiteral("prompt_version"), text(response.promptVersion) },
        { QStringLiteral("source_language_bucket"), AnalyticsValue(sourceLanguage) },
        { QStringLiteral("length_bucket"), AnalyticsValue(response.lengthBucket.value_or(QStringLiteral("unknown"))) },
        { QStringLiteral("app_category"), AnalyticsValue(response.appCategory.value_or(QStringLiteral("other"))) },
        { QStringLiteral("mixed_language_input"), AnalyticsValue(response.mixedLanguageInput.value_or(false)) },
        { QStringLiteral("fallback_used"), AnalyticsValue(response.fallbackUsed.value_or(false)) },
        { QStringLiteral("fallback_reason"), text(response.fallbackReason) },
        { QStringLiteral("delivery_outcome"),
            AnalyticsValue(expressionPolishQualityDeliveryOutcomeReportValue(deliveryOutcome)) },
        { QStringLiteral("duration_ms"), AnalyticsValue(durationMilliseconds < 1 ? qint64(0) : durationMilliseconds) },
        { QStringLiteral("history_count"), integer(historyCount) },
        { QStringLiteral("personal_vocabulary_count"), integer(personalVocabularyCount) },
        { QStringLiteral("context_included"),
            contextIncluded ? std::optional(AnalyticsValue(*contextIncluded)) : std::nullopt },
        { QStringLiteral("dictation_mode"), text(dictationMode) },
    };
}

AnalyticsParameters cloudSTTFailureAnalyticsParameters(const std::optional<FirebaseBuiltinAgentServiceError>& error)
{
    if (!error)
        return {};
    if (error->errorCase() == FirebaseBuiltinAgentServiceError::Case::serverError && error->server())
        return cloudSTTAnalyticsParameters(
            FirebaseBuiltinAgentServiceError::parseCloudSTTDiagnostics(error->server()->detail));
    return cloudSTTAnalyticsParameters(std::nullopt);
}

} // namespace VoicePipelineMeasures

} // namespace venkal
