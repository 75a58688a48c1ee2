#pragma once

#include "account/admission/values/runtime_admission_diagnostics.h"
#include "app/settings/dictation_mode.h"
#include "diagnostics/pipeline_network_timing_markers.h"
#include "app/assistants/text/expression_polish_quality_attribution.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "dictation/polish/response/firebase_expression_polish_fast_layout.h"
#include "dictation/polish/response/firebase_expression_polish_language_contract.h"
#include "app/polish/vocabulary/firebase_expression_polish_tiers.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

struct FirebaseExpressionPolishV2ResponsePayload;

// Server stage durations of one dictation, whole milliseconds.
struct FirebaseExpressionPolishV2Timing {
    std::optional<qint64> stt;
    std::optional<qint64> l1;
    std::optional<qint64> total;
    std::optional<qint64> requestParse;
    std::optional<qint64> versionGate;
    std::optional<qint64> authGate;
    std::optional<qint64> providerAttemptCount;

    bool operator==(const FirebaseExpressionPolishV2Timing&) const = default;
};

// What the v2 polish client returns for one dictation: the transcript, the polished text and
// the server's account of how it got there. The predicates decide whether the text may be
// delivered; they read nothing but the record.
struct FirebaseExpressionPolishV2Result {
    std::optional<QString> backendRequestID;
    QString transcript;
    std::optional<QString> canonicalTranscript;
    QString result;
    std::optional<QString> promptVersion;
    std::optional<QString> l1Model;
    std::optional<QString> l1Outcome;
    std::optional<QString> detectedLanguage;
    std::optional<QString> polishPath;
    std::optional<bool> fastPathUsed;
    std::optional<QString> fastPathReason;
    std::optional<FirebaseExpressionPolishV2Timing> timingMS;
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTT;
    std::optional<bool> fallbackUsed;
    std::optional<QString> fallbackReason;
    std::optional<FirebaseExpressionPolishLanguageContract> languageContract;
    std::optional<FirebaseExpressionPolishProcessingTier> processingTier;
    std::optional<FirebaseExpressionPolishDeliveredTier> deliveredTier;
    std::optional<QString> sourceLanguageBucket;
    std::optional<QString> lengthBucket;
    std::optional<QString> appCategory;
    std::optional<bool> mixedLanguageInput;
    std::optional<QString> functionRevision;
    std::optional<PipelineNetworkTimingMarkers> clientTiming;
    std::optional<RuntimeAdmissionDiagnostics> runtimeAdmission;
    std::optional<DictationMode> dictationMode;
    std::optional<FirebaseExpressionPolishFastLayout> fastLayout;

    bool operator==(const FirebaseExpressionPolishV2Result&) const = default;

    // The prompt whose answers must carry the complete source-fidelity report.
    static constexpr const char* editorPromptVersion = "venkal_l1_expression_editor_v3";

    bool isDeliveryEligible() const;
    bool hasCompleteSourceFidelityContract() const;
    bool directResultMatchesTranscript() const;
    bool automaticConflictReviewCompleted() const;
    std::optional<ExpressionPolishQualityAttribution> historyQualityAttribution(bool internalTestUIEnabled,
        std::optional<int> historyCount, std::optional<int> personalVocabularyCount,
        std::optional<bool> contextIncluded) const;

    // The result of a successful answer: texts trimmed (an ASR-tier L1 model kept exactly),
    // the request id falling back to the answer's "X-Venkal-Request-ID" header. None when the
    // transcript or the result is missing or blank; `missingField` then names it.
    static std::optional<FirebaseExpressionPolishV2Result> fromPayload(const FirebaseExpressionPolishV2ResponsePayload& payload,
        const std::optional<QString>& requestIDHeader, QString* missingField = nullptr);
};

} // namespace venkal
