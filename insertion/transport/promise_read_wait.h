#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace venkal {

class SystemPasteboard;
struct PasteboardPromiseOwnership;

// After a paste chord, the confirmation must not start before the target had its chance to
// read the promised text: it waits (GUI thread) until a receipt arrives, someone else takes
// the clipboard, the promise is lost, or the confirmation window ends, checking every 15 ms.
// Returns at once when receipts cannot be observed on this desktop. `deadlineUptimeNanoseconds`
// is the end of the confirmation window on CLOCK_MONOTONIC; past it means the uptime is greater.
struct PromiseReadWait {
    using UptimeClock = std::function<std::uint64_t()>;
    static constexpr int pollMilliseconds = 15;

    static QCoro::Task<void> awaitTargetReadBeforeConfirmation(const PasteboardPromiseOwnership& ownership,
        bool receiptsAvailable, std::uint64_t deadlineUptimeNanoseconds, SystemPasteboard& pasteboard,
        UptimeClock clock = {}, CancellationToken token = {});
};

} // namespace venkal
