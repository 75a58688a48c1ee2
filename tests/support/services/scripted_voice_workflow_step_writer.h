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
// while it is awaited). Unscripted writes are created. It logs every write it was asked for.
// Header-only; no real connector fails on demand with every error.
class ScriptedVoiceWorkflowStepWriter final : public VoiceWorkflowStepWriter {
public:
    struct Answer {
        std::optional<VoiceCommandEffectTerminal> terminal = VoiceCommandEffectTerminal::created;
        std::optional<CaughtError> error;
        bool requestWasIssued = false;
        std::function<void()> during;

        static Answer created() { return {}; }
        static Answer accepted() { return { VoiceCommandEffectTerminal::accepted, std::nullopt, false, {} }; }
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
        if (answer.during)
            answer.during();
        if (answer.error)
            co_return Unexpected { Failure { *answer.error, answer.requestWasIssued } };
        co_return Receipt { answer.terminal, std::nullopt };
    }

    QStringList writes;

private:
    QHash<QString, std::deque<Answer>> m_scripts;
};

} // namespace venkal::testing
