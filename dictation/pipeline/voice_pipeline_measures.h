#pragma once

#include "account/backend/services/firebase_backend_timing.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/backend/speech/firebase_cloud_stt_payload.h"
#include "app/analytics/analytics_service.h"
#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace venkal {

struct FirebaseExpressionPolishV2Result;

// Where a voice run was when it was cancelled.
enum class VoiceCancelStage { preparing, processing, delivering };

// How a polished result ended for the user.
enum class ExpressionPolishQualityDeliveryOutcome {
    confirmedInsert,
    manualCopyReady,
    manualCopyCompleted,
    unknownWrite,
    withheld,
    canceled,
};

QString voiceCancelStageReportValue(VoiceCancelStage stage);
QString expressionPolishQualityDeliveryOutcomeReportValue(ExpressionPolishQualityDeliveryOutcome outcome);

// Small stateless measures of the dictation pipeline. Durations are clamped at 0.
namespace VoicePipelineMeasures {

// Frames over sample rate of a readable recording; nothing for an unreadable or empty file.
std::optional<double> expressionPolishV2AudioDurationSeconds(const QString& filePath);

// The estimate sent when no signal analysis is ready: level "unknown" and the whole
// milliseconds (halves away from zero); nothing below half a millisecond.
std::optional<FirebaseExpressionPolishAudioQualityEstimate> expressionPolishV2DurationOnlyAudioQualityEstimate(
    std::optional<double> durationSeconds);

// The voice-translation function's generation time: total minus speech-to-text when the total
// covers it, else the first named translation phase present.
std::optional<qint64> crossLanguageProcessingMilliseconds(const std::optional<QHash<QString, qint64>>& phases);

// A transcript route's generation time: total minus auth, agent read and speech-to-text when
// the total covers them, else the named model phases.
std::optional<qint64> backendProcessingMilliseconds(const std::optional<FirebaseBackendTiming>& timing);

// "server_stt_ms", "server_l1_ms", "server_total_ms", "fallback_used" and "fallback_reason"
// of a polished dictation; each key stays, without a value when the answer has none.
AnalyticsParameters expressionPolishV2AnalyticsParameters(const FirebaseExpressionPolishV2Result& response);

// The 15 parameters of "expression_polish_quality_outcome": the answer's tiers, prompt, buckets
// and fallback, how the result ended for the user, the run's milliseconds (0 below 1) and what
// the request carried (history, personal vocabulary, context). Each key stays, without a value
// where the answer or the run has none.
AnalyticsParameters expressionPolishQualityOutcomeParameters(const FirebaseExpressionPolishV2Result& response,
    ExpressionPolishQualityDeliveryOutcome deliveryOutcome, qint64 durationMilliseconds,
    std::optional<int> historyCount, std::optional<int> personalVocabularyCount, std::optional<bool> contextIncluded);

// "wait_ms" since `startedAt` (truncated, at least 0) and "cancel_stage".
AnalyticsParameters voiceCancelTiming(
    VoiceCancelStage stage, const QDateTime& startedAt, const QDateTime& now = QDateTime::currentDateTimeUtc());

// The fallback instruction of a smart-processing voice command.
QString smartProcessingVoiceCommandFallbackText(const QString& sourceText, const QString& commandText);

// The eight "cloud_stt_*" parameters; each without a value when the details or the field are
// absent.
AnalyticsParameters cloudSTTAnalyticsParameters(const std::optional<FirebaseCloudSTTPayload>& cloudSTT);
// The same parameters of a failure: none for an error that is not a backend failure; the
// details decoded from a server failure's body; the eight keys without values otherwise.
AnalyticsParameters cloudSTTFailureAnalyticsParameters(const std::optional<FirebaseBuiltinAgentServiceError>& error);

} // namespace VoicePipelineMeasures

} // namespace venkal
