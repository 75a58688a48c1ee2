#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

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

// A destination choice waiting for the user.
struct VoiceWorkflowPendingSelection {
    QVariantList candidates;
    int selectedIndex = 0;
    QDateTime deadline;

    bool operator==(const VoiceWorkflowPendingSelection&) const = default;
};

// A plan waiting for the user's confirmation.
struct VoiceWorkflowPendingPlanConfirmation {
    QVariant plan;

    bool operator==(const VoiceWorkflowPendingPlanConfirmation&) const = default;
};

// A missing field of a plan step being asked.
struct VoiceWorkflowPendingFieldClarification {
    QVariant step;
    QString input;
    std::optional<QVariant> selectedOption;
    std::optional<QString> validationMessage;

    bool operator==(const VoiceWorkflowPendingFieldClarification&) const = default;
};

class CaughtError;

// A failed dispatch that can be retried. Its contents are the voice-workflow feature's; the
// hub reads only the error that made it fail, whose text is what the user sees. With no
// equality, every write of it notifies.
struct VoiceWorkflowPlanRetryError {
    std::shared_ptr<const CaughtError> underlying;
    std::optional<QUuid> agentID;
};

// The state machine of the quick command now running, a value the voice-workflow feature
// defines. The hub holds the live one without looking inside: a writer copies it, checks its
// run, changes the copy and stores a new handle. With no equality, every store notifies.
struct VoiceWorkflowExecutionSession;
using VoiceWorkflowExecutionSessionHandle = std::shared_ptr<const VoiceWorkflowExecutionSession>;

} // namespace venkal
