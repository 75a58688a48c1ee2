#pragma once

#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"
#include "voice-workflows/runs/voice_workflow_outcome_projection.h"
#include "voice-workflows/runs/voice_workflow_unknown_outcome_decision.h"
#include "voice-workflows/session/voice_workflow_session_neighbours.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

enum class VoiceWorkflowExecutionRecoveryKind {
    missingInformation,
    connectorUnavailable,
    authenticationRequired,
    accessDenied,
    rateLimited,
    planningServiceUnavailable,
    invalidPlan,
    multipleOutcomes,
    policyBlocked,
    stepOverflow,
    retryableFailure,
    outcomeUnknown,
    noAction,
};
template <> struct RawValueTable<VoiceWorkflowExecutionRecoveryKind> {
    static constexpr std::array<const char*, 13> names { "missing_information", "connector_unavailable",
        "authentication_required", "access_denied", "rate_limited", "planning_service_unavailable", "invalid_plan",
        "multiple_outcomes", "policy_blocked", "step_overflow", "retryable_failure", "outcome_unknown", "no_action" };
};

// What a run is stopped in, as the recovery panel shows it.
struct VoiceWorkflowExecutionRecovery {
    VoiceWorkflowExecutionRecoveryKind kind = VoiceWorkflowExecutionRecoveryKind::retryableFailure;
    std::optional<QString> stepID;
    QString message;
    QString input;
    std::optional<QString> validationMessage;
    bool allowsRetry = false;
    std::optional<QString> errorCode;
    // After a write whose outcome is unknown: the destination's own words on it (which app did
    // not answer, what to check there). The panel's question is fixed text that names no app.
    std::optional<QString> connectorDetail;

    // The trimmed error code, or "user_finished_recovery" when that leaves nothing.
    QString terminalErrorCode() const;
    // Retry is offered by default only where trying again can help.
    static bool defaultAllowsRetry(VoiceWorkflowExecutionRecoveryKind kind);

    bool operator==(const VoiceWorkflowExecutionRecovery&) const = default;
};

// One activation of one resolution request: an answer carrying an earlier activation's
// identity never matches the current one.
struct VoiceWorkflowResolutionIdentity {
    QUuid runID;
    QString planID;
    qint64 planVersion = 0;
    QString requestID;
    qint64 lifecycleGeneration = 0;

    bool operator==(const VoiceWorkflowResolutionIdentity&) const = default;
};
size_t qHash(const VoiceWorkflowResolutionIdentity& identity, size_t seed = 0);

// What the session asks the application to do next.
struct VoiceWorkflowExecutionEffect {
    enum class Kind {
        dispatch,
        resolveOption,
        requestField,
        requestDestination,
        requestClarification,
        requestConfirmation,
        requestRecovery,
        finishWithUnknown,
        finish,
    };
    Kind kind = Kind::finish;
    QStringList stepIDs;   // dispatch, requestConfirmation
    QString stepID;        // resolveOption and the single-step requests
    QString requestID;     // resolveOption
    QString optionID;      // resolveOption
    bool isFullPlan = false; // requestConfirmation
    std::optional<VoiceWorkflowExecutionRecovery> recovery; // requestRecovery

    static VoiceWorkflowExecutionEffect dispatch(QStringList stepIDs);
    static VoiceWorkflowExecutionEffect resolveOption(QString stepID, QString requestID, QString optionID);
    static VoiceWorkflowExecutionEffect requestField(QString stepID);
    static VoiceWorkflowExecutionEffect requestDestination(QString stepID);
    static VoiceWorkflowExecutionEffect requestClarification(QString stepID);
    static VoiceWorkflowExecutionEffect requestConfirmation(QStringList stepIDs, bool isFullPlan);
    static VoiceWorkflowExecutionEffect requestRecovery(VoiceWorkflowExecutionRecovery recovery);
    static VoiceWorkflowExecutionEffect finishWithUnknown();
    static VoiceWorkflowExecutionEffect finish();

    bool operator==(const VoiceWorkflowExecutionEffect&) const = default;
};

// The result of the user's decision after a write whose result is unknown.
struct VoiceWorkflowUnknownOutcomeDecisionApplication {
    enum class Kind { stopRemaining, continueUnrelated };
    Kind kind = Kind::stopRemaining;
    // stopRemaining: steps that never started and will not run; continueUnrelated: eligible
    // unrelated steps that may now run (never empty). Plan order.
    QStringList stepIDs;

    bool operator==(const VoiceWorkflowUnknownOutcomeDecisionApplication&) const = default;
};

using VoiceWorkflowDependencyGraph = QHash<QString, QSet<QString>>;

// One run of a backend-planned voice workflow as a plain value: the plan, how far it got, and
// the questions open on it. It performs no input or output; every decision is handed out as an
// effect for the application to carry out. Operations never throw and never choose texts of
// their own: a refused operation returns nothing or false and changes nothing.
//
// Callers copy the live session, check its `runID`, mutate the copy and write it back.
struct VoiceWorkflowExecutionSession {
    QUuid runID;
    QDateTime startedAt;
    std::optional<QUuid> agentID;
    std::optional<ContentActionPlanningContext> contentActionContext;
    std::optional<VoiceWorkflowQuickCommandRequestContext> quickCommandRequestContext;
    VoiceWorkflowPlanResponse response;
    VoiceWorkflowBasePlanSnapshot basePlanSnapshot;
    qsizetype cursor = 0;
    bool requiresFullPlanConfirmation = false;
    bool fullPlanConfirmationGranted = false;
    QSet<QString> confirmedStepIDs;
    std::optional<VoiceWorkflowExecutionRecovery> recovery;
    // Steps whose write may have happened: set aside for good, never dispatched again.
    QSet<QString> deferredOutcomeStepIDs;
    std::optional<VoiceWorkflowUnknownOutcomeGate> unknownOutcomeGate;
    QSet<QString> eligibleUnrelatedOutcomeStepIDs;
    std::optional<VoiceWorkflowUnknownOutcomeDecisionEvent> acceptedUnknownOutcomeDecision;
    QSet<QString> consumedUnknownOutcomeDecisionIDs;
    std::optional<QString> unknownGateScopeSignature;
    // The three counters only grow; an operation that would carry one past its range is refused.
    qint64 unknownGateRevisionCounter = 0;
    qint64 revisionGeneration = 0;
    std::optional<VoiceWorkflowResolutionIdentity> activeResolutionIdentity;
    std::optional<VoiceWorkflowResolutionIdentity> resolvingIdentity;
    qint64 resolutionLifecycleGeneration = 0;

    // A new run's session: the plan as received, its own snapshot, everything else empty.
    static VoiceWorkflowExecutionSession create(const QUuid& runID, const QDateTime& startedAt,
        std::optional<QUuid> agentID, std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext,
        VoiceWorkflowPlanResponse response);

    void setRecovery(VoiceWorkflowExecutionRecoveryKind kind, std::optional<QString> stepID, QString message,
        std::optional<bool> allowsRetry = std::nullopt, std::optional<QString> errorCode = std::nullopt);

    // Plan predicates.
    bool usesVoiceCommandV2HUDContract() const;
    static bool hasCompleteQuickCommandEnvelope(const VoiceWorkflowPlanResponse& response);
    // The response's envelope, and the snapshot agreeing with it.
    bool hasCompleteQuickCommandEnvelope() const;
    VoiceWorkflowResolutionAuthorizationState resolutionAuthorizationState(const QDateTime& at) const;
    static bool covers(const VoiceWorkflowResolutionRequest& request, const QString& stepID);

    // Effect selection and resolution activation.
    VoiceWorkflowExecutionEffect nextEffect(const QList<VoiceWorkflowConnectorConfig>& connectors,
        const MCPIntentPreferenceStore* preferenceStore, const VoiceWorkflowLedgerStatuses& ledgerStatuses);
    std::optional<VoiceWorkflowResolutionIdentity> activateResolution(const QString& requestID, const QDateTime& at);
    std::optional<VoiceWorkflowResolutionRequest> activeVoiceCommandV2ResolutionRequest(const QString& stepID) const;

    // The quick-command contract path.
    std::optional<VoiceWorkflowQuickCommandPlanContractIssue> quickCommandPlanContractIssue() const;
    void refreshWorkflowMetadata();
    bool beginResolving(const VoiceWorkflowResolutionIdentity& identity, const QDateTime& at);
    std::optional<qsizetype> overflowContinuationIndex() const;
    static VoiceWorkflowExecutionRecovery emptyWorkflowRecovery(const VoiceWorkflowPlanResponse& response,
        std::optional<QString> stepID, bool requiresVoiceCommandV2TerminalContract, bool hasCompleteEnvelope);
    void refreshUnknownOutcomeGate(const QStringList& unknownOutcomeIDs, const QList<VoiceWorkflowConnectorConfig>& connectors);
    VoiceWorkflowExecutionEffect nextVoiceCommandV2Effect(const QList<VoiceWorkflowConnectorConfig>& connectors,
        const MCPIntentPreferenceStore* preferenceStore, const VoiceWorkflowLedgerStatuses& ledgerStatuses);

    // Effect resolution checks.
    VoiceWorkflowExecutionEffect resolveEffect(qsizetype position, const QList<VoiceWorkflowConnectorConfig>& connectors,
        const MCPIntentPreferenceStore* preferenceStore, bool ignoresConfirmation);
    std::optional<VoiceWorkflowExecutionEffect> quickCommandTypedTerminalEffect(const VoiceWorkflowPlanStep& step);
    QSet<QString> signedUnrelatedOutcomeIDs(
        const QStringList& unknownOutcomeIDs, const QList<VoiceWorkflowConnectorConfig>& connectors) const;
    static bool hasDependencyCycle(const VoiceWorkflowDependencyGraph& graph);
    static bool hasDependencyPath(const QString& from, const QString& to, const VoiceWorkflowDependencyGraph& graph);

    // The resolution exchange.
    std::optional<VoiceWorkflowResolutionEvent> beginResolution(const VoiceWorkflowResolutionIdentity& identity,
        const std::optional<QString>& selectedOptionID, const std::optional<QString>& customText,
        std::optional<VoiceWorkflowResolutionEventKind> controlKind, const QDateTime& at);
    bool acceptResolvedPlan(const VoiceWorkflowPlanResponse& newResponse, const VoiceWorkflowResolutionIdentity& identity);
    std::optional<VoiceWorkflowResolutionIdentity> resumeResolutionAfterFailure(
        const VoiceWorkflowResolutionIdentity& identity, const QDateTime& at);
    void updateStep(const VoiceWorkflowPlanStep& step, const std::optional<QString>& resolvedRequestID);
    bool skipOptionalField(const QString& stepID, const QString& requestID);

    // Course changes at the user's request.
    std::optional<VoiceWorkflowUnknownOutcomeDecisionApplication> applyUnknownOutcomeDecision(
        const VoiceWorkflowUnknownOutcomeDecisionEvent& event, const VoiceWorkflowLedgerStatuses& ledgerStatuses);
    void replaceRemainingSteps(const VoiceWorkflowPlanResponse& with, bool deferCurrentOutcome);
    bool submitContinuesOverflow() const;
    bool continueOverflow();

private:
    VoiceWorkflowExecutionEffect storeRecovery(VoiceWorkflowExecutionRecovery recovery);
    VoiceWorkflowExecutionEffect unknownOutcomeRecovery(const VoiceWorkflowPlanStep& step);
    QString messageOfStep(const VoiceWorkflowPlanStep& step) const;
    bool snapshotAgreesWithPlan() const;
    std::optional<qsizetype> positionOf(const QString& stepID) const;
};

// The test every path that applies a backend resolution answer calls first.
namespace VoiceWorkflowResolutionCompletionGate {
bool owns(const VoiceWorkflowResolutionIdentity& identity, const VoiceWorkflowExecutionSession* execution);
} // namespace VoiceWorkflowResolutionCompletionGate

} // namespace venkal
