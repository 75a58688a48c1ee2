#pragma once

// Scripted roles of the correction observation: a clock the test moves by hand, a lease whose
// field the test edits, a provider that hands it out and an extractor the test can hold.

#include "insertion/observation/correction_observation_authorization.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "learning/correction/correction_candidate_extractor.h"
#include "learning/observation/correction_observation_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <vector>

namespace venkal::scripted_observation {

// Every turn of the event loop the coordinator's queued wake-ups need.
inline void drainEvents()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

// Time moves only when the test says so. Sleepers wake in order of their wake-up time, each
// at its own instant; a cancelled sleeper wakes on the next turn of the event loop.
class ManualObservationClock final : public CorrectionObservationClock {
public:
    struct Sleeper {
        quint64 wakeAt = 0;
        std::coroutine_handle<> handle;
        bool woken = false;
    };

    quint64 uptime = 5'000'000'000'000;
    std::vector<int> sleeps;

    QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) override
    {
        sleeps.push_back(milliseconds);
        if (cancellation.isCancelled())
            co_return;
        auto sleeper = std::make_shared<Sleeper>();
        sleeper->wakeAt = uptime + quint64(std::max(milliseconds, 0)) * 1'000'000;
        m_sleepers.push_back(sleeper);
        std::weak_ptr<Sleeper> weak = sleeper;
        auto registration = cancellation.onCancel([this, weak] {
            QTimer::singleShot(0, [this, weak] {
                if (const auto s = weak.lock())
                    wake(s);
            });
        });
        struct Awaiter {
            std::shared_ptr<Sleeper> sleeper;
            bool await_ready() const { return false; }
            void await_suspend(std::coroutine_handle<> handle) { sleeper->handle = handle; }
            void await_resume() const { }
        };
        // Named, not a temporary of the co_await: GCC 12 destroys such a temporary's members
        // twice when the coroutine resumes, and this one holds a reference count.
        Awaiter awaiter { sleeper };
        co_await awaiter;
    }
    quint64 uptimeNanoseconds() const override { return uptime; }

    void advance(qint64 milliseconds)
    {
        const quint64 target = uptime + quint64(milliseconds) * 1'000'000;
        while (true) {
            drainEvents();
            auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                [](const auto& a, const auto& b) { return a->wakeAt < b->wakeAt; });
            if (next == m_sleepers.end() || (*next)->wakeAt > target)
                break;
            const std::shared_ptr<Sleeper> due = *next;
            uptime = std::max(uptime, due->wakeAt);
            wake(due);
        }
        uptime = target;
        drainEvents();
    }
    int sleeping() const { return int(m_sleepers.size()); }

private:
    void wake(std::shared_ptr<Sleeper> sleeper)
    {
        std::erase(m_sleepers, sleeper);
        if (sleeper->woken || !sleeper->handle)
            return;
        sleeper->woken = true;
        sleeper->handle.resume();
    }

    std::vector<std::shared_ptr<Sleeper>> m_sleepers;
};

// A field holding the written segment. Every read needs the authorization token, when one is
// given, to stand: a revoked token reads as an unavailable field.
class ScriptedLease final : public CorrectionObservationTargetLease {
public:
    TargetToken token;
    CorrectionTargetAnchor anchor;
    bool invalidated = false;
    bool contradiction = false;
    bool subscribed = true;
    bool prepares = true;
    CorrectionCompositionState composition = CorrectionCompositionState::inactive;
    // The segment's text; nothing when it cannot be read.
    std::optional<QString> segment;
    bool empty = false;
    std::shared_ptr<CorrectionObservationAuthorizationToken> authorization;
    std::deque<CorrectionTargetEvent> pendingEvents;
    int reads = 0;
    int invalidations = 0;

    TargetToken targetToken() const override { return token; }
    bool isInvalidated() const override { return invalidated; }
    bool hasPreHandoffContradiction() const override { return contradiction; }
    bool hasCompositionWakeupSubscription() const override { return subscribed; }
    CorrectionTargetAnchor prearmedAnchor() const override { return anchor; }
    bool prepareForObservation(const CorrectionTargetAnchor&) override { return prepares; }
    void setHandler(EventHandler handler) override
    {
        m_handler = std::move(handler);
        while (m_handler && !pendingEvents.empty()) {
            const CorrectionTargetEvent event = pendingEvents.front();
            pendingEvents.pop_front();
            m_handler(event);
        }
    }
    CorrectionCompositionState compositionState() override
    {
        return readable() ? composition : CorrectionCompositionState::unavailable;
    }
    std::optional<QString> readCurrentSegment(const CorrectionTargetAnchor&) override
    {
        ++reads;
        return readable() ? segment : std::nullopt;
    }
    bool targetIsEmpty() override { return readable() && empty; }
    void invalidate() override
    {
        if (invalidated)
            return;
        invalidated = true;
        ++invalidations;
        m_handler = {};
    }

    // The user's change of the field, or any other notice.
    void send(CorrectionTargetEvent event)
    {
        if (m_handler)
            m_handler(event);
        else if (!invalidated)
            pendingEvents.push_back(event);
    }
    void edit(const QString& text)
    {
        segment = text;
        send(CorrectionTargetEvent::valueChanged);
    }

private:
    bool readable() const { return !invalidated && (!authorization || !authorization->isRevoked()); }
    EventHandler m_handler;
};

class ScriptedLeaseProvider final : public CorrectionObservationTargetLeaseProviding {
public:
    std::shared_ptr<ScriptedLease> lease = std::make_shared<ScriptedLease>();
    bool permits = true;
    bool makesLease = true;
    std::vector<QUuid> permissionQuestions;

    std::shared_ptr<CorrectionObservationTargetLease> makeCorrectionObservationLease(const WritePlan&) override
    {
        return makesLease ? lease : nullptr;
    }
    bool permitsPrivateRead(const QUuid& requestID) const override
    {
        const_cast<ScriptedLeaseProvider*>(this)->permissionQuestions.push_back(requestID);
        return permits;
    }
};

// The real extractor, run at once; or held until the test releases it.
class ScriptedExtractor {
public:
    std::vector<CorrectionExtractionInput> inputs;
    bool holds = false;

    std::function<QCoro::Task<CorrectionExtractionResult>(CorrectionExtractionInput)> function()
    {
        return [this](CorrectionExtractionInput input) { return run(std::move(input)); };
    }
    bool isHolding() const { return bool(m_held); }
    void release()
    {
        if (auto held = std::exchange(m_held, {}))
            held.resume();
        drainEvents();
    }

private:
    QCoro::Task<CorrectionExtractionResult> run(CorrectionExtractionInput input)
    {
        inputs.push_back(input);
        if (holds) {
            struct Awaiter {
                std::coroutine_handle<>& held;
                bool await_ready() const { return false; }
                void await_suspend(std::coroutine_handle<> handle) { held = handle; }
                void await_resume() const { }
            };
            co_await Awaiter { m_held };
        }
        co_return CorrectionCandidateExtractor::analyze(input, true);
    }
    std::coroutine_handle<> m_held;
};

} // namespace venkal::scripted_observation
