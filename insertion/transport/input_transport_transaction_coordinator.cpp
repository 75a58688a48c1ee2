#include "insertion/transport/input_transport_transaction_coordinator.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <ctime>

namespace venkal {

// The one-shot hand-back of a suspended acquisition: resolved once (with a lease, or empty
// for a refusal), and resumed on the caller's own thread through its event loop, never on the
// thread that resolved it and never under the coordinator's lock.
struct InputTransportTransactionCoordinator::Continuation {
    std::mutex lock;
    bool resolved = false;
    std::optional<Lease> outcome;
    std::coroutine_handle<> handle;
    QPointer<QObject> resumer;

    void resolve(std::optional<Lease> value)
    {
        std::coroutine_handle<> suspended;
        {
            std::lock_guard guard(lock);
            if (resolved)
                return;
            resolved = true;
            outcome = std::move(value);
            suspended = handle;
        }
        if (suspended)
            QMetaObject::invokeMethod(resumer.data(), [suspended] { suspended.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

struct TransportContinuationAwaiter {
    std::shared_ptr<InputTransportTransactionCoordinator::Continuation> continuation;

    bool await_ready() const
    {
        std::lock_guard guard(continuation->lock);
        return continuation->resolved;
    }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::lock_guard guard(continuation->lock);
        if (continuation->resolved)
            return false;
        continuation->handle = handle;
        return true;
    }
    std::optional<InputTransportTransactionCoordinator::Lease> await_resume() const
    {
        std::lock_guard guard(continuation->lock);
        return continuation->outcome;
    }
};

} // namespace

std::shared_ptr<InputTransportTransactionCoordinator> InputTransportTransactionCoordinator::shared()
{
    static const std::shared_ptr<InputTransportTransactionCoordinator> instance = create();
    return instance;
}

std::shared_ptr<InputTransportTransactionCoordinator> InputTransportTransactionCoordinator::create(StateObserver observer)
{
    return std::shared_ptr<InputTransportTransactionCoordinator>(
        new InputTransportTransactionCoordinator(std::move(observer)));
}

InputTransportTransactionCoordinator::InputTransportTransactionCoordinator(StateObserver observer)
    : m_stateDidChange(std::move(observer))
{
}

std::uint64_t InputTransportTransactionCoordinator::uptimeNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

QCoro::Task<std::optional<InputTransportTransactionCoordinator::Lease>> InputTransportTransactionCoordinator::acquire(
    QUuid requestID, InputTransportTransactionPurpose purpose, std::optional<std::uint64_t> deadlineUptimeNanoseconds,
    CancellationToken token)
{
    const std::shared_ptr<InputTransportTransactionCoordinator> self = shared_from_this();
    const std::weak_ptr<InputTransportTransactionCoordinator> weakSelf = self;
    const QUuid acquisitionID = QUuid::createUuid();
    if (token.isCancelled())
        co_return std::nullopt;

    // Lives on the caller's thread: the resumption and the deadline timer run there.
    auto resumer = std::make_unique<QObject>();
    if (deadlineUptimeNanoseconds) {
        const std::uint64_t deadline = *deadlineUptimeNanoseconds;
        if (uptimeNanoseconds() >= deadline)
            co_return std::nullopt;
        auto* timer = new QTimer(resumer.get());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        const auto arm = [timer, deadline] {
            const std::uint64_t now = uptimeNanoseconds();
            const std::uint64_t left = deadline > now ? deadline - now : 0;
            timer->start(int(std::min<std::uint64_t>((left + 999'999) / 1'000'000, 24u * 3600u * 1000u)));
        };
        QObject::connect(timer, &QTimer::timeout, timer, [weakSelf, acquisitionID, deadline, arm] {
            // A timer may fire a little early: wait out the rest.
            if (uptimeNanoseconds() < deadline) {
                arm();
                return;
            }
            if (const auto coordinator = weakSelf.lock())
                coordinator->cancelAcquisition(acquisitionID);
        });
        arm();
    }

    auto continuation = std::make_shared<Continuation>();
    continuation->resumer = resumer.get();
    CancellationToken::Registration cancellation = token.onCancel([weakSelf, acquisitionID] {
        if (const auto coordinator = weakSelf.lock())
            coordinator->cancelAcquisition(acquisitionID);
    });
    if (m_beforeQueueingForTesting)
        m_beforeQueueingForTesting();

    enum class Arrival { refused, granted, queued } arrival;
    std::optional<State> changed;
    {
        std::lock_guard guard(m_lock);
        if (token.isCancelled() || m_canceledBeforeEnqueue.erase(acquisitionID) > 0) {
            arrival = Arrival::refused;
        } else if (!m_activeLease) {
            m_activeLease = Lease { acquisitionID, requestID, purpose };
            changed = stateLocked();
            arrival = Arrival::granted;
        } else {
            m_waiters.push_back(Waiter { acquisitionID, requestID, purpose, continuation });
            changed = stateLocked();
            arrival = Arrival::queued;
        }
    }
    publish(changed);
    if (arrival == Arrival::refused)
        continuation->resolve(std::nullopt);
    else if (arrival == Arrival::granted)
        continuation->resolve(Lease { acquisitionID, requestID, purpose });

    TransportContinuationAwaiter awaiter { continuation };
    std::optional<Lease> lease = co_await awaiter;
    cancellation.reset();
    resumer.reset();
    if (lease && (token.isCancelled() || (deadlineUptimeNanoseconds && uptimeNanoseconds() >= *deadlineUptimeNanoseconds))) {
        // Granted too late: the transport goes on to the next waiter.
        release(*lease);
        lease.reset();
    }
    forgetEarlyCancellation(acquisitionID);
    co_return lease;
}

void InputTransportTransactionCoordinator::cancelAcquisition(const QUuid& acquisitionID)
{
    std::shared_ptr<Continuation> removed;
    std::optional<State> changed;
    {
        std::lock_guard guard(m_lock);
        const auto waiter = std::find_if(m_waiters.begin(), m_waiters.end(),
            [&](const Waiter& candidate) { return candidate.acquisitionID == acquisitionID; });
        if (waiter != m_waiters.end()) {
            removed = waiter->continuation;
            m_waiters.erase(waiter);
            changed = stateLocked();
        } else if (!m_activeLease || m_activeLease->id != acquisitionID) {
            // Not queued yet: the acquisition fails when it gets there.
            m_canceledBeforeEnqueue.insert(acquisitionID);
        }
    }
    publish(changed);
    if (removed)
        removed->resolve(std::nullopt);
}

void InputTransportTransactionCoordinator::forgetEarlyCancellation(const QUuid& acquisitionID)
{
    std::lock_guard guard(m_lock);
    m_canceledBeforeEnqueue.erase(acquisitionID);
}

void InputTransportTransactionCoordinator::release(const Lease& lease)
{
    std::shared_ptr<Continuation> next;
    std::optional<Lease> handedOver;
    std::optional<State> changed;
    {
        std::lock_guard guard(m_lock);
        if (!m_activeLease || m_activeLease->id != lease.id)
            return;
        if (!m_waiters.empty()) {
            Waiter waiter = std::move(m_waiters.front());
            m_waiters.pop_front();
            m_activeLease = Lease { waiter.acquisitionID, waiter.requestID, waiter.purpose };
            handedOver = m_activeLease;
            next = std::move(waiter.continuation);
        } else {
            m_activeLease.reset();
        }
        changed = stateLocked();
    }
    publish(changed);
    if (next)
        next->resolve(handedOver);
}

std::size_t InputTransportTransactionCoordinator::recordedEarlyCancellationsForTesting() const
{
    std::lock_guard guard(m_lock);
    return m_canceledBeforeEnqueue.size();
}

InputTransportTransactionCoordinator::State InputTransportTransactionCoordinator::state() const
{
    std::lock_guard guard(m_lock);
    return stateLocked();
}

InputTransportTransactionCoordinator::State InputTransportTransactionCoordinator::stateLocked() const
{
    State state;
    if (m_activeLease) {
        state.activeRequestID = m_activeLease->requestID;
        state.activePurpose = m_activeLease->purpose;
    }
    for (const Waiter& waiter : m_waiters)
        state.queuedTransactions.append(QueuedTransaction { waiter.requestID, waiter.purpose });
    return state;
}

void InputTransportTransactionCoordinator::publish(const std::optional<State>& state) const
{
    if (state && m_stateDidChange)
        m_stateDidChange(*state);
}

InputTransportLeaseGuard::InputTransportLeaseGuard(
    std::shared_ptr<InputTransportTransactionCoordinator> coordinator, InputTransportTransactionCoordinator::Lease lease)
    : m_coordinator(std::move(coordinator))
    , m_lease(std::move(lease))
{
}

InputTransportLeaseGuard::~InputTransportLeaseGuard()
{
    release();
}

InputTransportLeaseGuard::InputTransportLeaseGuard(InputTransportLeaseGuard&& other) noexcept
    : m_coordinator(std::move(other.m_coordinator))
    , m_lease(std::exchange(other.m_lease, std::nullopt))
{
}

InputTransportLeaseGuard& InputTransportLeaseGuard::operator=(InputTransportLeaseGuard&& other) noexcept
{
    if (this != &other) {
        release();
        m_coordinator = std::move(other.m_coordinator);
        m_lease = std::exchange(other.m_lease, std::nullopt);
    }
    return *this;
}

void InputTransportLeaseGuard::release()
{
    if (m_lease && m_coordinator)
        m_coordinator->release(*m_lease);
    m_lease.reset();
}

std::optional<InputTransportTransactionCoordinator::Lease> InputTransportLeaseGuard::take()
{
    return std::exchange(m_lease, std::nullopt);
}

} // namespace venkal
