#pragma once

#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The single-step shape in which parts of the client handle one write at a time: what the
// request is, how the content is prepared, and the candidate destinations.
struct VoiceWorkflowIntent {
    VoiceWorkflowIntentCategory category = VoiceWorkflowIntentCategory::other;
    QString summary;
    double confidence = 0;
    VoiceWorkflowActionSafetyPolicy safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;

    bool operator==(const VoiceWorkflowIntent&) const = default;
    static JsonResult<VoiceWorkflowIntent> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

struct VoiceWorkflowPlan {
    std::optional<QString> targetProduct;
    VoiceWorkflowActionMode actionMode = VoiceWorkflowActionMode::transcribe;
    VoiceWorkflowFormatProfile formatProfile = VoiceWorkflowFormatProfile::genericMCP;
    std::optional<QString> contentLanguage;
    QString rationale;

    bool operator==(const VoiceWorkflowPlan&) const = default;
    static JsonResult<VoiceWorkflowPlan> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// Decoded or built from one plan step (VoiceWorkflowPlanResponse::classificationResponse);
// never encoded.
struct VoiceWorkflowClassificationResponse {
    QString transcript;
    std::optional<QString> inputMode;
    std::optional<QString> inputLanguage;
    std::optional<double> inputLanguageConfidence;
    VoiceWorkflowIntent intent;
    std::optional<VoiceWorkflowPlan> plan;
    QList<VoiceWorkflowCandidate> candidates;
    std::optional<FirebaseBackendTiming> timingMilliseconds;
    std::optional<FirebaseBackendModel> model;
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTT;
    std::optional<QString> classificationSource;
    std::optional<QString> actionKind;

    static JsonResult<VoiceWorkflowClassificationResponse> decode(const QJsonValue& value, const QString& path = QString());
};

size_t qHash(const VoiceWorkflowIntent& intent, size_t seed = 0);
size_t qHash(const VoiceWorkflowPlan& plan, size_t seed = 0);

} // namespace venkal
