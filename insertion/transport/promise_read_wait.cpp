#include "insertion/transport/promise_read_wait.h"

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/input/pasteboard.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace venkal {

QCoro::Task<void> PromiseReadWait::awaitTargetReadBeforeConfirmation(const PasteboardPromiseOwnership& ownership,
    bool receiptsAvailable, std::uint64_t deadlineUptimeNanoseconds, SystemPasteboard& pasteboard, UptimeClock clock,
    CancellationToken token)
{
    if (!clock)
        clock = [] { return InputTransportTransactionCoordinator::uptimeNanoseconds(); };
    // The provider is shared with the clipboard owner; keep it alive across the sleeps even
    // if the caller's ownership record goes away.
    const std::shared_ptr<PasteboardPasteReceiptProvider> provider = ownership.provider;
    const std::int64_t publishedCount = ownership.changeCount;
    while (!token.isCancelled()) {
        const std::uint64_t now = clock();
        if (now > deadlineUptimeNanoseconds || !receiptsAvailable || !provider || provider->ownershipLost)
            co_return;
        if (!provider->receiptUptimes.isEmpty())
            co_return;
        // An unobservable count differs from every published one: nothing more to wait for.
        if (pasteboard.changeCount() != publishedCount)
            co_return;
        const std::uint64_t wake = std::min<std::uint64_t>(clock() + std::uint64_t(pollMilliseconds) * 1'000'000U, deadlineUptimeNanoseconds);
        const std::uint64_t current = clock();
        if (wake <= current)
            continue;
        auto sleep = QCoro::sleepFor(std::chrono::nanoseconds(wake - current));
        co_await sleep;
    }
}

} // namespace venkal
