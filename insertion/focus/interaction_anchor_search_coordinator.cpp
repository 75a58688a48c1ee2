#include "insertion/focus/interaction_anchor_search_coordinator.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <utility>

namespace venkal {
namespace {

// One turn of the event loop, so that events queued meanwhile (newer submissions) are seen
// before the next search starts.
QCoro::Task<void> anchorYieldOnce()
{
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
}

} // namespace

InteractionAnchorSearchCoordinator::~InteractionAnchorSearchCoordinator() = default;

std::function<bool()> InteractionAnchorSearchCoordinator::stage(bool authorizesDestination, std::function<bool()> isCurrent)
{
    ++m_ordinaryRevision; // unsigned: wraps
    m_pendingOrdinary = nullptr;
    if (authorizesDestination) {
        ++m_authorityRevision;
        m_pendingAuthority = nullptr;
    }
    const uint64_t captured = authorizesDestination ? m_authorityRevision : m_ordinaryRevision;
    QPointer<InteractionAnchorSearchCoordinator> self(this);
    return [self, authorizesDestination, captured, isCurrent = std::move(isCurrent)] {
        if (!self)
            return false;
        const uint64_t now = authorizesDestination ? self->m_authorityRevision : self->m_ordinaryRevision;
        return now == captured && isCurrent();
    };
}

void InteractionAnchorSearchCoordinator::enqueue(bool authorizesDestination, Job job)
{
    (authorizesDestination ? m_pendingAuthority : m_pendingOrdinary) = std::move(job);
    if (m_workerRunning)
        return;
    m_workerRunning = true;
    // The worker owns itself: the task handle may go, the coroutine runs to its end.
    runWorker(QPointer<InteractionAnchorSearchCoordinator>(this));
}

void InteractionAnchorSearchCoordinator::invalidate()
{
    ++m_ordinaryRevision;
    ++m_authorityRevision;
    m_pendingOrdinary = nullptr;
    m_pendingAuthority = nullptr;
}

QCoro::Task<void> InteractionAnchorSearchCoordinator::runWorker(QPointer<InteractionAnchorSearchCoordinator> self)
{
    co_await anchorYieldOnce();
    while (self) {
        Job& slot = self->m_pendingAuthority ? self->m_pendingAuthority : self->m_pendingOrdinary;
        Job job = std::exchange(slot, nullptr);
        if (!job)
            break;
        QCoro::Task<void> running = job();
        co_await std::move(running);
        co_await anchorYieldOnce();
    }
    if (self)
        self->m_workerRunning = false;
}

} // namespace venkal
