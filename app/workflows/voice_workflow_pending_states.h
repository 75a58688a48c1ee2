#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

// The state of a quick command that waits for the user or for a write, as the hub holds it.
// The voice-workflow feature owns the contents; the plan, its steps and the candidates are
// carried opaquely.

// Whether a connector write request has left the application for the current step: when the
// step then fails, a write that was issued has an unknown outcome rather than a failed one.
class VoiceWorkflowWritePhase {
public:
    static VoiceWorkflowWritePhase idle() { return {}; }
    static VoiceWorkflowWritePhase requestIssued(const QUuid& runID, const QString& destination)
    {
        VoiceWorkflowWritePhase phase;
        phase.m_request = Request { runID, destination };
        return phase;
    }

    bool isIdle() const { return !m_request.has_value(); }
    bool isRequestIssued() const { return m_request.has_value(); }
    // Both none while idle.
    std::optional<QUuid> runID() const { return m_request ? std::optional(m_request->runID) : std::nullopt; }
    std::optional<QString> destination() const
    {
        return m_request ? std::optional(m_request->destination) : std::nullopt;
    }

    bool operator==(const VoiceWorkflowWritePhase&) const = default;

private:
    struct Request {
        QUuid runID;
        QString destination;
        bool operator==(const Request&) const = default;
    };
    std::optional<Request> m_request;
};

// The plan records of the voice-workflow feature, held by the records below without the hub
// looking inside. Each is shared and immutable once stored: a writer makes a new one, so the
// records compare them by identity.
struct VoiceWorkflowCandidate;
struct VoiceWorkflowClassificationResponse;
struct VoiceWorkflowPlanResponse;
struct VoiceWorkflowPlanStep;
struct VoiceWorkflowQuickCommandRequestContext;
struct VoiceWorkflowResolutionIdentity;
struct VoiceWorkflowResolutionRequest;

// A destination choice waiting for the user.
struct VoiceWorkflowPendingSelection {
    QUuid runID;
    // The single-step view of the step whose destination is open, and the whole plan.
    std::shared_ptr<const VoiceWorkflowClassificationResponse> response;
    std::shared_ptr<const VoiceWorkflowPlanResponse> planResponse;
    QString planStepID;
    // In display order.
    std::shared_ptr<const QList<VoiceWorkflowCandidate>> candidates;
    int selectedIndex = 0;
    QDateTime startedAt;
    // Recorded for diagnostics only: an open choice stays until it is answered or cleared.
    QDateTime expiresAt;
    std::optional<QUuid> agentID;

    bool operator==(const VoiceWorkflowPendingSelection&) const = default;
};

// A plan waiting for the user's confirmation.
struct VoiceWorkflowPendingPlanConfirmation {
    QUuid runID;
    std::shared_ptr<const VoiceWorkflowPlanResponse> response;
    // The steps the confirmation runs, and those shown with them that still need the user.
    std::shared_ptr<const QList<VoiceWorkflowPlanStep>> steps;
    std::shared_ptr<const QList<VoiceWorkflowPlanStep>> attentionSteps;
    QDateTime startedAt;
    // Recorded, never enforced, as for the selection.
    QDateTime expiresAt;
    std::optional<QUuid> agentID;

    bool operator==(const VoiceWorkflowPendingPlanConfirmation&) const = default;
};

// A missing field, transcript or structured question of a plan step being asked.
struct VoiceWorkflowPendingFieldClarification {
    QUuid runID;
    std::shared_ptr<const VoiceWorkflowPlanResponse> response;
    std::shared_ptr<const VoiceWorkflowPlanStep> step;
    // What the user has typed so far.
    QString input;
    // The server's question, when the question came from one; null otherwise.
    std::shared_ptr<const VoiceWorkflowResolutionRequest> resolutionRequest;
    int selectedOptionIndex = 0;
    std::optional<QString> validationMessage;
    QDateTime startedAt;
    // Steps of the run already completed when the question was asked.
    int completedStepCount = 0;
    std::optional<QUuid> agentID;
    // The resolution lifecycle this question answers; null when none.
    std::shared_ptr<const VoiceWorkflowResolutionIdentity> resolutionIdentity;

    bool operator==(const VoiceWorkflowPendingFieldClarification&) const = default;
};

class CaughtError;

// A plan that stopped part-way and may be retried; also the error a dispatch that failed after
// some steps succeeded reports. The hub reads only the error that made it fail, whose text is
// what the user sees. With no equality, every write of it notifies.
struct VoiceWorkflowPlanRetryError {
    std::shared_ptr<const CaughtError> underlying;
    QUuid runID;
    std::shared_ptr<const VoiceWorkflowPlanResponse> response;
    // The steps the plan was dispatching, and those that still needed the user.
    std::shared_ptr<const QList<VoiceWorkflowPlanStep>> steps;
    std::shared_ptr<const QList<VoiceWorkflowPlanStep>> attentionSteps;
    QDateTime startedAt;
    std::optional<QUuid> agentID;
    // The request context the run was planned under: a retry checks its writes against the same
    // bindings as the first dispatch. Null for runs planned without one.
    std::shared_ptr<const VoiceWorkflowQuickCommandRequestContext> requestContext;
};

// The state machine of the quick command now running, a value the voice-workflow feature
// defines. The hub holds the live one without looking inside: a writer copies it, checks its
// run, changes the copy and stores a new handle. With no equality, every store notifies.
struct VoiceWorkflowExecutionSession;
using VoiceWorkflowExecutionSessionHandle = std::shared_ptr<const VoiceWorkflowExecutionSession>;

} // namespace venkal
