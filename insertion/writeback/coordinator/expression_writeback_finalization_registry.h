#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

namespace writeback_delivery_start {

// A function run by the main thread's event loop before the events of ordinary priority
// already queued there.
class StartEvent final : public QEvent {
public:
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit StartEvent(std::function<void()> run)
        : QEvent(eventType())
        , m_run(std::move(run))
    {
    }
    void run() { std::exchange(m_run, {})(); }

private:
    std::function<void()> m_run;
};

class Starter final : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* event) override
    {
        if (event->type() != StartEvent::eventType())
            return QObject::event(event);
        static_cast<StartEvent*>(event)->run();
        return true;
    }
};

// Main thread. The receiver lives with the application, as a call queued on it did.
inline void postAhead(std::function<void()> run)
{
    static QPointer<Starter> starter;
    if (!starter)
        starter = new Starter(QCoreApplication::instance());
    QCoreApplication::postEvent(starter, new StartEvent(std::move(run)), Qt::HighEventPriority);
}

} // namespace writeback_delivery_start

// The one delivery task of an effect key, shared by every caller of that key: each awaits
// the same receipt. Main thread.
template <class Receipt> class SharedWritebackDelivery {
    // Declared ahead of the awaiter that holds it: a member's type must be known where the
    // member is declared.
    struct State;

public:
    SharedWritebackDelivery() : m_state(std::make_shared<State>()) { }

    bool isFinished() const { return m_state->receipt.has_value(); }
    const std::optional<Receipt>& receipt() const { return m_state->receipt; }
    bool operator==(const SharedWritebackDelivery& other) const { return m_state == other.m_state; }

    struct Awaiter {
        std::shared_ptr<typename SharedWritebackDelivery::State> state;
        bool await_ready() const noexcept { return state->receipt.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        Receipt await_resume() const { return *state->receipt; }
    };
    Awaiter operator co_await() const { return Awaiter { m_state }; }

    // The task's end: stores the receipt and resumes every caller waiting for it.
    void finish(Receipt receipt) const
    {
        m_state->receipt = std::move(receipt);
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(m_state->waiters);
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

private:
    struct State {
        std::optional<Receipt> receipt;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state;
};

// Keeps each writeback delivery single and orderly: at most one delivery task runs per
// effect key, callers arriving while it runs join it, a key that has ended is never
// delivered again while remembered, and exactly one owner finalizes the receipt. At most
// 128 keys are remembered, running and ended together. Main thread.
//
// Generic over the receipt so that its rules can be exercised with any value; the
// application uses it with the delivery receipt.
template <class Receipt> class BasicExpressionWritebackFinalizationRegistry {
public:
    static constexpr int terminalCapacity = 128;

    struct Admission {
        WritebackEffectKey key;
        QUuid nonce;
        bool operator==(const Admission&) const = default;
    };

    enum class OwnerResult { consumed, staleOrSuperseded };

    using Delivery = SharedWritebackDelivery<Receipt>;
    struct AdmissionResult {
        enum class Kind { admitted, joined, rejected };
        Kind kind = Kind::rejected;
        // Present unless rejected.
        std::optional<Delivery> task;
    };

    using Operation = std::function<QCoro::Task<Receipt>(Admission)>;
    using LifecycleCheck = std::function<bool(const WritebackEffectKey&)>;

    // A delivery task starts from the event loop, never inside admit, so the operation
    // always finds its own entry registered.
    AdmissionResult admit(const WritebackEffectKey& key, const LifecycleCheck& lifecycleIsActive, Operation operation)
    {
        if (const auto running = m_active.constFind(key); running != m_active.constEnd())
            return { AdmissionResult::Kind::joined, running->task };
        if (m_terminal.contains(key) || !lifecycleIsActive(key))
            return { AdmissionResult::Kind::rejected, std::nullopt };
        while (m_terminal.size() + m_active.size() >= terminalCapacity) {
            const auto forgettable = std::find_if(m_terminalOrder.begin(), m_terminalOrder.end(),
                [&](const WritebackEffectKey& remembered) { return !lifecycleIsActive(remembered); });
            if (forgettable == m_terminalOrder.end())
                return { AdmissionResult::Kind::rejected, std::nullopt };
            m_terminal.remove(*forgettable);
            m_terminalOrder.erase(forgettable);
        }

        const Admission admission { key, QUuid::createUuid() };
        Delivery task;
        m_active.insert(key, ActiveEntry { admission.nonce, task });
        // Ahead of the work the loop queued before: the window runs from the moment the result
        // was ready, and a page rebuilt meanwhile (Home after the account's data came in takes
        // hundreds of milliseconds on a busy machine) must not spend its time to find the target.
        writeback_delivery_start::postAhead([operation = std::move(operation), admission, task]() mutable {
            QCoro::Task<void> running = runDelivery(std::move(operation), admission, task);
            // Detached: the delivery owns itself and ends by finishing the shared task.
            QCoro::connect(std::move(running), QCoreApplication::instance(), [] {});
        });
        return { AdmissionResult::Kind::admitted, task };
    }

    // The owner's end of a delivery: nothing for a stale or foreign ticket.
    std::optional<OwnerResult> complete(const Admission& admission, bool consumedForegroundAuthority)
    {
        if (!takeActive(admission))
            return std::nullopt;
        return consumedForegroundAuthority ? OwnerResult::consumed : OwnerResult::staleOrSuperseded;
    }

    void abandon(const Admission& admission) { takeActive(admission); }

    // For tests and diagnostics.
    int activeCount() const { return int(m_active.size()); }
    int terminalCount() const { return int(m_terminal.size()); }
    bool isTerminal(const WritebackEffectKey& key) const { return m_terminal.contains(key); }
    bool isActive(const WritebackEffectKey& key) const { return m_active.contains(key); }

private:
    struct ActiveEntry {
        QUuid nonce;
        Delivery task;
    };

    static QCoro::Task<void> runDelivery(Operation operation, Admission admission, Delivery task)
    {
        auto delivering = operation(admission);
        Receipt receipt = co_await delivering;
        task.finish(std::move(receipt));
    }

    bool takeActive(const Admission& admission)
    {
        const auto entry = m_active.find(admission.key);
        if (entry == m_active.end() || entry->nonce != admission.nonce)
            return false;
        m_active.erase(entry);
        rememberTerminal(admission.key);
        return true;
    }

    void rememberTerminal(const WritebackEffectKey& key)
    {
        if (m_terminal.contains(key))
            return;
        m_terminal.insert(key);
        m_terminalOrder.append(key);
    }

    QHash<WritebackEffectKey, ActiveEntry> m_active;
    QSet<WritebackEffectKey> m_terminal;
    QList<WritebackEffectKey> m_terminalOrder;
};

} // namespace venkal
