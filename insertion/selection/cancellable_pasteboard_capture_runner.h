#pragma once

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QUuid>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

// The five steps of borrowing the clipboard for an effect (the selection copy): take it over,
// wait until the effect may go, issue it, settle its result, give the clipboard back.
template <class Ownership, class Output> struct CancellablePasteboardCaptureSteps {
    // None: nothing was taken.
    std::function<QCoro::Task<std::optional<Ownership>>(CancellationToken)> beginTemporaryOwnership;
    // False: the wait failed (cancelled).
    std::function<QCoro::Task<bool>(CancellationToken)> waitForEffectReadiness;
    // False: not issued.
    std::function<QCoro::Task<bool>(Ownership, CancellationToken)> issueEffect;
    // Never cancelled: the output and the ownership that replaces the old one, or none.
    std::function<QCoro::Task<std::optional<std::pair<Output, Ownership>>>(Ownership)> settleEffectResult;
    // Never cancelled.
    std::function<QCoro::Task<void>(Ownership)> restoreIfStillOwned;
};

// Owns the order, the input transport lease, cancellation and the restore: once the clipboard
// was taken, the restore runs on every path (cancellation included) and the lease is released
// only after it.
class CancellablePasteboardCaptureRunner {
public:
    CancellablePasteboardCaptureRunner() = delete;

    // The longest wait for the lease: past one paste's settlement (a capture that waits longer
    // would copy into a clipboard the user has long moved on from).
    static constexpr std::chrono::milliseconds leaseWaitDeadline {3000};

    template <class Ownership, class Output>
    static QCoro::Task<std::optional<Output>> run(std::shared_ptr<InputTransportTransactionCoordinator> coordinator, QUuid requestID,
        CancellablePasteboardCaptureSteps<Ownership, Output> steps, CancellationToken token)
    {
        if (token.isCancelled())
            co_return std::nullopt;
        const std::uint64_t deadline = InputTransportTransactionCoordinator::uptimeNanoseconds()
            + std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(leaseWaitDeadline).count());
        QCoro::Task<std::optional<InputTransportTransactionCoordinator::Lease>> acquiring =
            coordinator->acquire(requestID, InputTransportTransactionPurpose::selectedTextCapture, deadline, token);
        const std::optional<InputTransportTransactionCoordinator::Lease> lease = co_await acquiring;
        if (!lease)
            co_return std::nullopt;
        InputTransportLeaseGuard guard(coordinator, *lease);
        if (token.isCancelled())
            co_return std::nullopt;

        std::optional<Ownership> held;
        std::optional<Output> output;
        do {
            if (token.isCancelled())
                break;
            QCoro::Task<std::optional<Ownership>> beginning = steps.beginTemporaryOwnership(token);
            held = co_await beginning;
            if (!held || token.isCancelled())
                break;
            QCoro::Task<bool> readiness = steps.waitForEffectReadiness(token);
            const bool ready = co_await readiness;
            if (!ready || token.isCancelled())
                break;
            QCoro::Task<bool> issuing = steps.issueEffect(*held, token);
            const bool issued = co_await issuing;
            if (!issued)
                break;
            QCoro::Task<std::optional<std::pair<Output, Ownership>>> settling = steps.settleEffectResult(*held);
            std::optional<std::pair<Output, Ownership>> settled = co_await settling;
            if (!settled)
                break;
            held = std::move(settled->second);
            if (!token.isCancelled())
                output = std::move(settled->first);
        } while (false);
        if (held) {
            QCoro::Task<void> restoring = steps.restoreIfStillOwned(*held);
            co_await restoring;
        }
        guard.release();
        if (token.isCancelled())
            co_return std::nullopt;
        co_return output;
    }
};

} // namespace venkal
