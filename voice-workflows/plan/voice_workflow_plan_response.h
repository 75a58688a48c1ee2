#pragma once

#include "account/backend/services/firebase_backend_model.h"
#include "account/backend/services/firebase_backend_timing.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-commands/models/v2/voice_command_v2_scope_tree.h"
#include "voice-workflows/plan/voice_workflow_base_plan_snapshot.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

enum class VoiceWorkflowPlanMode { none, single, multi, clarificationRequired };
template <> struct RawValueTable<VoiceWorkflowPlanMode> {
    static constexpr std::array<const char*, 4> names { "none", "single", "multi", "clarification_required" };
};

enum class VoiceWorkflowTerminalDecision { exception, noAction };
template <> struct RawValueTable<VoiceWorkflowTerminalDecision> {
    static constexpr std::array<const char*, 2> names { "exception", "no_action" };
};

// The backend's routing of the request.
struct VoiceWorkflowIntentRoute {
    QString route;
    QString reason;

    bool operator==(const VoiceWorkflowIntentRoute&) const = default;
    static JsonResult<VoiceWorkflowIntentRoute> decode(const QJsonValue& value, const QString& path = QString());
};

struct VoiceWorkflowQuickCommandPlanContractIssue;

// The plan body. Decoding fixes every absent key to its default, refuses a terminal answer that
// lacks part of its shape and refuses a step id used twice (steps and continuation steps share
// one namespace); the counts are the backend's and are not checked against the arrays.
struct VoiceWorkflowWorkflow {
    qint64 planVersion = 1;
    QString catalogFingerprint;
    QString planFingerprint;
    VoiceWorkflowPlanMode mode = VoiceWorkflowPlanMode::none;
    QString summary;
    std::optional<QString> reason;
    std::optional<VoiceWorkflowTerminalDecision> terminalDecision;
    std::optional<QString> terminalReason;
    bool requiresConfirmation = true;
    qint64 stepCount = 0;
    qint64 dispatchableStepCount = 0;
    QList<VoiceWorkflowPlanStep> steps;
    QList<VoiceWorkflowPlanStep> continuationSteps;
    QList<VoiceWorkflowResolutionRequest> resolutionRequests;
    qint64 detectedStepCount = 0;
    qint64 remainingStepCount = 0;
    bool hasMoreSteps = false;
    std::optional<QString> outcomeContractVersion;
    QStringList removedOutcomeIDs;
    QStringList outcomeOrder;
    std::optional<VoiceCommandV2ScopeTree> scopeTree;
    std::optional<VoiceCommandV2ClarificationBundle> clarificationBundle;
    std::optional<VoiceCommandV2OverflowSummary> overflowSummary;
    std::optional<QString> semanticContractVersion;

    bool operator==(const VoiceWorkflowWorkflow&) const = default;
    static JsonResult<VoiceWorkflowWorkflow> decode(const QJsonValue& value, const QString& path = QString());
    // All 24 keys in declaration order, defaults spelled out, absent optionals left out.
    OrderedJsonObject encode() const;
};

struct VoiceWorkflowClassificationResponse;

// The planning backend's answer to a spoken quick command; only ever decoded. The served
// "workflow" object is also kept verbatim as `basePlanSnapshot`.
struct VoiceWorkflowPlanResponse {
    qint64 schemaVersion = 2;
    std::optional<QString> runID;
    std::optional<QString> planID;
    QString transcript;
    std::optional<QString> inputMode;
    std::optional<QString> inputLanguage;
    std::optional<double> inputLanguageConfidence;
    std::optional<QString> classificationSource;
    VoiceWorkflowWorkflow workflow;
    VoiceWorkflowBasePlanSnapshot basePlanSnapshot;
    std::optional<FirebaseBackendTiming> timingMilliseconds;
    std::optional<FirebaseBackendModel> model;
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTT;
    std::optional<VoiceWorkflowIntentRoute> intentRoute;

    // One JSON document; any failure anywhere fails the whole answer (first failure wins).
    static JsonResult<VoiceWorkflowPlanResponse> decode(const QByteArray& document);
    static JsonResult<VoiceWorkflowPlanResponse> decode(const QJsonObject& object);

    // The first break of the quick-command contract, or nothing (voice_workflow_plan_contract.cpp).
    std::optional<VoiceWorkflowQuickCommandPlanContractIssue> quickCommandPlanContractIssue() const;
    // Whether the plan keeps the authoritative-text contract (voice_workflow_text_contract.cpp).
    bool hasValidAuthoritativeTextV8Contract() const;
    // The single-step view of one step (voice_workflow_classification.cpp).
    VoiceWorkflowClassificationResponse classificationResponse(const VoiceWorkflowPlanStep& step) const;
};

size_t qHash(const VoiceWorkflowIntentRoute& route, size_t seed = 0);
size_t qHash(const VoiceWorkflowWorkflow& workflow, size_t seed = 0);

} // namespace venkal
