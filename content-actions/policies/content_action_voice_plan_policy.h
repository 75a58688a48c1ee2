#pragma once

#include "app/workflows/voice_workflow_connector_kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace venkal {

// What a content action reads of one planner step. The plan's own records live above this
// library: whoever holds the plan fills these from it.
struct ContentActionVoicePlanStep {
    // The planner's verdict on the step, coarser than the plan's own: only what a content
    // action tells apart.
    enum class Decision { absent, autoExecute, clarify, exception, noAction };

    QString id;
    // The step's status is `ready`.
    bool isReady = false;
    bool isDispatchable = false;
    bool needsClarification = false;
    std::optional<QString> missingCapability;
    QStringList confirmationReasons;
    Decision decision = Decision::absent;
};

enum class ContentActionVoicePlanDecision { noAction, prepareReview, handoffToSmartWorkflow, executionException };

enum class ContentActionVoiceMissingCapabilityDisposition {
    handoffToSmartWorkflow,
    connectorUnavailable,
    invalidPayload,
    unsupportedCalendarCapability,
};

// What a planner step's missing capability means for a content action, and how a plan for a
// content action, which creates one item at most, is classified.
namespace ContentActionVoicePlanPolicy {

// Absent without a missing capability (blank counts as none).
std::optional<ContentActionVoiceMissingCapabilityDisposition> missingCapabilityDisposition(
    const std::optional<QString>& missingCapability);
// The error code under which the step cannot be executed, if any.
std::optional<QString> executionExceptionReason(const ContentActionVoicePlanStep& step);
// `multi` is the only mode that counts; the resolution requests are given by their step ids.
ContentActionVoicePlanDecision decision(
    bool isMultiMode, const QList<ContentActionVoicePlanStep>& steps, const QStringList& resolutionRequestStepIDs);

} // namespace ContentActionVoicePlanPolicy

// What follows when a plan yields nothing to create.
struct ContentActionVoiceTextFallbackDisposition {
    enum class Kind { fallbackToText, handoffToSmartWorkflow, blocked };
    Kind kind = Kind::fallbackToText;
    QString errorCode; // blocked only

    bool operator==(const ContentActionVoiceTextFallbackDisposition&) const = default;

    static ContentActionVoiceTextFallbackDisposition of(const std::optional<QString>& intentRouteReason, bool hasResolutionRequests);
};

enum class ContentActionCreatePresentation { directExecution, review, calendarPlanning, unsupported };

// How a create request to a connector kind is presented.
ContentActionCreatePresentation contentActionCreatePresentation(VoiceWorkflowConnectorKind kind);

enum class ContentActionSmartWorkflowHandoffRoute { currentDraft, previewRequired };

// A hand-off continues in the open Smart Actions draft only when it is the draft the plan was
// made for: the same source snapshot and the same assistant.
ContentActionSmartWorkflowHandoffRoute contentActionSmartWorkflowHandoffRoute(const std::optional<QUuid>& draftSourceSnapshotID,
    const std::optional<QUuid>& draftAgentID, const QUuid& planningSourceSnapshotID, const QUuid& agentID);

// The result of preparing a review from a plan.
struct ContentActionVoiceReviewPreparationOutcome {
    enum class Kind {
        connectorUnavailable, // payload: the destination's name, shown
        connectorFailureAlreadyPresented, // payload: the error code, recorded only
        policyBlocked, // payload: the message shown and the code recorded
        prepared,
        invalidPayload,
        unsupportedCalendarCapability,
    };
    Kind kind = Kind::prepared;
    QString destinationName;
    QString message;
    QString errorCode;

    bool operator==(const ContentActionVoiceReviewPreparationOutcome&) const = default;
};

// The connector's name in content-action analytics, which differs from its raw value.
QString contentActionAnalyticsValue(VoiceWorkflowConnectorKind kind);

} // namespace venkal
