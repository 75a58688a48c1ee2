#pragma once

#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/translation_learning_cards.h"
#include "app/learning/translation_learning_stream.h"

#include <QList>

#include <coroutine>
#include <utility>

namespace venkal::testing {

// A card request's stream whose outcome the test hands over with arrive(); a cancellation
// ends the wait with an empty outcome. Every request it was asked about is kept.
class ScriptedLearningStream final : public TranslationLearningStream {
public:
    QCoro::Task<LearningCardOutcome> outcome(LearningCardRequest request) override
    {
        asked.append(request);
        co_await Arrival { this };
        co_return m_outcome;
    }
    void finishWithCancellation() override
    {
        ++finished;
        arrive();
    }
    void arrive(const LearningCardOutcome& outcome = {})
    {
        if (m_arrived)
            return;
        m_arrived = true;
        m_outcome = outcome;
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    QList<LearningCardRequest> asked;
    int finished = 0;

private:
    struct Arrival {
        ScriptedLearningStream* stream;
        bool await_ready() const noexcept { return stream->m_arrived; }
        void await_suspend(std::coroutine_handle<> handle) { stream->m_waiter = handle; }
        void await_resume() const noexcept { }
    };
    bool m_arrived = false;
    LearningCardOutcome m_outcome;
    std::coroutine_handle<> m_waiter;
};

} // namespace venkal::testing
