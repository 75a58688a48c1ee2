#include "insertion/transport/promise_read_wait.h"

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace venkal {
namespace {

using ReadWaitMillis = std::chrono::milliseconds;

struct ReadWaitCase {
    const char* name;
    bool receiptsAvailable;
    // What happens 40 ms into the wait (nothing when empty).
    std::function<void(InMemoryPasteboard&, PasteboardPromiseOwnership&)> meanwhile;
    ReadWaitMillis window;
    // The wait must end within [earliest, latest).
    ReadWaitMillis earliest;
    ReadWaitMillis latest;
};

TEST(PromiseReadWait, EndsOnAReceiptAnotherOwnerALostPromiseOrTheWindowAndNotBefore)
{
    const ReadWaitCase cases[] = {
        {"receipts cannot be observed", false, {}, ReadWaitMillis(5000), ReadWaitMillis(0), ReadWaitMillis(1500)},
        {"the target reads the promised text", true,
            [](InMemoryPasteboard& pasteboard, PasteboardPromiseOwnership&) {
                pasteboard.readAsOtherApplication(QStringLiteral("text/plain"), InputTransportTransactionCoordinator::uptimeNanoseconds());
            },
            ReadWaitMillis(5000), ReadWaitMillis(35), ReadWaitMillis(1500)},
        {"another application copies", true,
            [](InMemoryPasteboard& pasteboard, PasteboardPromiseOwnership&) {
                pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("other")}});
            },
            ReadWaitMillis(5000), ReadWaitMillis(35), ReadWaitMillis(1500)},
        {"a marker read is no receipt: the window ends it", true,
            [](InMemoryPasteboard& pasteboard, PasteboardPromiseOwnership&) {
                pasteboard.readAsOtherApplication(QStringLiteral("org.nspasteboard.ConcealedType"));
            },
            ReadWaitMillis(200), ReadWaitMillis(190), ReadWaitMillis(1500)},
        {"the promise was lost", true,
            [](InMemoryPasteboard&, PasteboardPromiseOwnership& ownership) { ownership.provider->ownershipLost = true; },
            ReadWaitMillis(5000), ReadWaitMillis(35), ReadWaitMillis(1500)},
    };
    for (const ReadWaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryPasteboard pasteboard;
        pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("user")}});
        const PasteboardSnapshot user {{{{QStringLiteral("UTF8_STRING"), QByteArray("user")}}}, true, pasteboard.changeCount(), pasteboard.changeCount()};
        PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(QStringLiteral("result"), pasteboard, user);
        ASSERT_TRUE(publication.ownership);
        PasteboardPromiseOwnership ownership = *publication.ownership;
        ownership.provider->armedAtUptimeNanoseconds = InputTransportTransactionCoordinator::uptimeNanoseconds();

        QTimer meanwhile;
        meanwhile.setSingleShot(true);
        if (c.meanwhile)
            QObject::connect(&meanwhile, &QTimer::timeout, [&] { c.meanwhile(pasteboard, ownership); });
        meanwhile.start(40);
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t deadline = InputTransportTransactionCoordinator::uptimeNanoseconds()
            + std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(c.window).count());
        testing::resultOf(PromiseReadWait::awaitTargetReadBeforeConfirmation(ownership, c.receiptsAvailable, deadline, pasteboard));
        const auto elapsed = std::chrono::duration_cast<ReadWaitMillis>(std::chrono::steady_clock::now() - started);
        EXPECT_GE(elapsed, c.earliest);
        EXPECT_LT(elapsed, c.latest);
        ownership.provider->release();
    }
}

} // namespace
} // namespace venkal
