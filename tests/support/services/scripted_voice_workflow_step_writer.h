#pragma once

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace venkal::testing {

// A connector writer whose every write answers as scripted, per step id and in order: created,
// accepted, a failure before or after the request left, or a hook run during the write (a cancel
// while it is awaited). Unscripted writes are created with proof of the item. It logs every write
// it was asked for and every write the run's gate let go; a refused write sends nothing. The hook
// runs once the gate let the request go, as a provider sees it arrive. Header-only; no real
// connector fails on demand with every error.
class ScriptedVoiceWorkflowStepWriter final : public VoiceWorkflowStepWriter {
public:
    struct Answer {
        std::optional<VoiceCommandEffectTerminal> terminal = VoiceCommandEffectTerminal::created;
        std::optional<CaughtError> error;
        bool requestWasIssued = false;
        std::function<void()> during;
        std::optional<QString> evidenceKind = QStringLiteral("provider_object_id");
        // Runs right before the gate, as the hub may change while the connector prepares.
        std::function<void()> beforeGate;

        static Answer created() { return {}; }
        static Answer createdWithoutEvidence() { return { VoiceCommandEffectTerminal::created, std::nullopt, false, {}, std::nullopt }; }
        static Answer accepted() { return { VoiceCommandEffectTerminal::accepted, std::nullopt, false, {}, std::nullopt }; }
        static Answer notCreated() { return { VoiceCommandEffectTerminal::notCreated, std::nullopt, false, {} }; }
        static Answer failedBeforeSending(CaughtError error) { return { std::nullopt, std::move(error), false, {} }; }
        static Answer failedAfterSending(CaughtError error) { return { std::nullopt, std::move(error), true, {} }; }
    };

    void script(const QString& stepID, Answer answer) { m_scripts[stepID].push_back(std::move(answer)); }

    QCoro::Task<Result<Receipt, Failure>> write(Write write) override
    {
        writes.append(write.step.id);
        Answer answer;
        if (auto found = m_scripts.find(write.step.id); found != m_scripts.end() && !found->empty()) {
            answer = std::move(found->front());
            found->pop_front();
        }
        // A failure before sending never reaches the gate.
        if (answer.error && !answer.requestWasIssued)
            co_return Unexpected { Failure { *answer.error, false } };
        if (answer.beforeGate)
            answer.beforeGate();
        if (write.authorize && !write.authorize())
            co_return Unexpected { Failure { CaughtError(PlatformErrorDescription { QStringLiteral("refused") }), false } };
        sent.append(write.step.id);
        if (answer.during)
            answer.during();
        if (answer.error)
            co_return Unexpected { Failure { *answer.error, true } };
        Receipt receipt { answer.terminal, std::nullopt };
        receipt.destinationName = QStringLiteral("Todoist");
        if (answer.terminal == VoiceCommandEffectTerminal::created)
            receipt.createdEvidenceKind = answer.evidenceKind;
        co_return receipt;
    }

    QStringList writes;
    // The writes the gate let go.
    QStringList sent;

private:
    QHash<QString, std::deque<Answer>> m_scripts;
};

} // namespace venkal::testing
