#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace venkal {

enum class InputTransportTransactionPurpose { selectedTextCapture, deliveryWrite };

// The synthetic input of the whole process as one resource. A caller about to post synthetic
// keys or to swap the clipboard for a paste or a copy takes a lease first and gives it back
// when its transaction (clipboard restore included) is over. One lease at a time; further
// callers wait strictly in arrival order. A wait ends at its deadline or when its token is
// cancelled, and the caller cannot tell the two apart. The purpose is carried for observers
// only: it decides nothing.
//
// Any thread may call it. A waiting caller resumes on its own thread (through its event loop);
// observers run on the thread that made the change, after the lock is dropped, before any
// waiter resumes, so both may call back into the coordinator.
class InputTransportTransactionCoordinator : public std::enable_shared_from_this<InputTransportTransactionCoordinator> {
public:
    struct Lease {
        // Minted by the acquisition that obtained the lease; the only thing release() compares.
        QUuid id;
        QUuid requestID;
        InputTransportTransactionPurpose purpose = InputTransportTransactionPurpose::deliveryWrite;
        friend bool operator==(const Lease&, const Lease&) = default;
    };
    struct QueuedTransaction {
        QUuid requestID;
        InputTransportTransactionPurpose purpose = InputTransportTransactionPurpose::deliveryWrite;
        friend bool operator==(const QueuedTransaction&, const QueuedTransaction&) = default;
    };
    struct State {
        std::optional<QUuid> activeRequestID;
        std::optional<InputTransportTransactionPurpose> activePurpose;
        QList<QueuedTransaction> queuedTransactions;
        friend bool operator==(const State&, const State&) = default;
    };
    using StateObserver = std::function<void(const State&)>;

    // The process-wide instance, made on first use without an observer; it lives until the
    // process ends.
    static std::shared_ptr<InputTransportTransactionCoordinator> shared();
    static std::shared_ptr<InputTransportTransactionCoordinator> create(StateObserver observer = {});

    // CLOCK_MONOTONIC in nanoseconds: the clock of acquisition deadlines.
    static std::uint64_t uptimeNanoseconds();

    // A lease with a new id and the given request and purpose; empty when the token was or
    // became cancelled, or the deadline (absolute, uptimeNanoseconds()) was or became reached,
    // before the caller resumed with the lease (a grant that arrives too late is released at
    // once, so the next waiter gets the transport). Without a deadline it waits as long as it
    // takes. Must be awaited on a thread with a Qt event loop.
    QCoro::Task<std::optional<Lease>> acquire(QUuid requestID, InputTransportTransactionPurpose purpose,
        std::optional<std::uint64_t> deadlineUptimeNanoseconds, CancellationToken token);

    // Gives the transport to the first waiter, or leaves it idle. A lease that is not the
    // active one (released already, or never granted) changes nothing.
    void release(const Lease& lease);

    State state() const;

    // Runs between an acquisition's registration of its cancellation and its arrival at the
    // queue: a test cancels there to play a cancellation that wins that race.
    void setBeforeQueueingForTesting(std::function<void()> hook) { m_beforeQueueingForTesting = std::move(hook); }
    // Cancellations recorded for acquisitions not queued yet (none once every call returned).
    std::size_t recordedEarlyCancellationsForTesting() const;

    struct Continuation;

private:
    struct Waiter {
        QUuid acquisitionID;
        QUuid requestID;
        InputTransportTransactionPurpose purpose;
        std::shared_ptr<Continuation> continuation;
    };

    explicit InputTransportTransactionCoordinator(StateObserver observer);
    void cancelAcquisition(const QUuid& acquisitionID);
    void forgetEarlyCancellation(const QUuid& acquisitionID);
    State stateLocked() const;
    void publish(const std::optional<State>& state) const;

    mutable std::mutex m_lock;
    const StateObserver m_stateDidChange;
    std::optional<Lease> m_activeLease;
    std::deque<Waiter> m_waiters;
    std::set<QUuid> m_canceledBeforeEnqueue;
    std::function<void()> m_beforeQueueingForTesting;
};

// Holds a lease and releases it when it goes, on every path out of the transaction. take()
// hands the lease on (to a settlement that releases it later) without releasing it.
class InputTransportLeaseGuard {
public:
    InputTransportLeaseGuard() = default;
    InputTransportLeaseGuard(std::shared_ptr<InputTransportTransactionCoordinator> coordinator,
        InputTransportTransactionCoordinator::Lease lease);
    ~InputTransportLeaseGuard();
    InputTransportLeaseGuard(InputTransportLeaseGuard&& other) noexcept;
    InputTransportLeaseGuard& operator=(InputTransportLeaseGuard&& other) noexcept;
    InputTransportLeaseGuard(const InputTransportLeaseGuard&) = delete;
    InputTransportLeaseGuard& operator=(const InputTransportLeaseGuard&) = delete;

    bool holdsLease() const { return m_lease.has_value(); }
    const std::optional<InputTransportTransactionCoordinator::Lease>& lease() const { return m_lease; }
    void release();
    std::optional<InputTransportTransactionCoordinator::Lease> take();

private:
    std::shared_ptr<InputTransportTransactionCoordinator> m_coordinator;
    std::optional<InputTransportTransactionCoordinator::Lease> m_lease;
};

} // namespace venkal
