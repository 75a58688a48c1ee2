#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// Where the onboarding voice-command demo stands, and which assistant, recording, processing
// task and run belong to it.
struct OnboardingVozudiRidiLifecycle {
    enum class Phase {
        teaching,
        recording,
        processing,
        awaitingConfirmation,
        confirming,
        awaitingExecution,
        executing,
        confirmationUnknown,
        outcomeUnknown,
        failed,
        cancelled,
        completed,
    };

    Phase phase = Phase::teaching;
    // Identifies the current arming; a new one on every arming with another assistant and on
    // every disarming.
    QUuid activationID;
    std::optional<QUuid> agentID;
    std::optional<QUuid> recordingID;
    std::optional<QUuid> processingTaskID;
    std::optional<QString> runID;

    // A disarmed value with a fresh activation identifier.
    static OnboardingVozudiRidiLifecycle fresh()
    {
        OnboardingVozudiRidiLifecycle value;
        value.activationID = QUuid::createUuid();
        return value;
    }

    bool operator==(const OnboardingVozudiRidiLifecycle&) const = default;
};

} // namespace venkal
