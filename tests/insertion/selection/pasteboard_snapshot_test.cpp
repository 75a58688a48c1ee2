#include "insertion/selection/pasteboard_snapshot.h"

#include "insertion/selection/bounded_input_read_coordinator.h"

#include "platform/fake/in_memory_pasteboard.h"
#include "tests/support/runner/test_wait.h"

#include <QCryptographicHash>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace venkal {
namespace {

// The helper's read of an in-memory clipboard: what another application finds, counted from
// zero as the helper counts; `during` plays something happening while it reads.
PasteboardSnapshot::ReadOperation inMemoryHelperRead(InMemoryPasteboard& pasteboard, std::function<void()> during = {})
{
    return [&pasteboard, during](const QString&, const QString&, double, const CancellationToken&) {
        ClipboardReadReply reply;
        const QList<QPair<QString, QByteArray>> item = pasteboard.itemAsOtherApplication();
        if (!item.isEmpty())
            reply.items = {item};
        if (during)
            during();
        reply.complete = true;
        for (const auto& [type, data] : item) {
            if (type == QLatin1String("UTF8_STRING"))
                reply.string = QString::fromUtf8(data);
        }
        return std::optional<ClipboardReadReply>(reply);
    };
}

const ClipboardItemData kUserClipboardItem {{QStringLiteral("UTF8_STRING"), QByteArray("user text")},
    {QStringLiteral("text/html"), QByteArray("<b>user text</b>")}};

PasteboardSnapshot userSnapshotAt(std::int64_t count)
{
    return PasteboardSnapshot {{kUserClipboardItem}, true, count, count};
}

// Writes an item of ours and claims it, as a capture does with its sentinel.
PasteboardOwnershipClaim writeAndClaim(InMemoryPasteboard& pasteboard, const ClipboardItemData& item)
{
    const std::optional<std::int64_t> count = pasteboard.writeItem(item);
    EXPECT_TRUE(count);
    const PasteboardStringObservation observation = PasteboardStringObservation::capture(pasteboard);
    EXPECT_TRUE(observation.representationsAreComplete);
    return PasteboardOwnershipClaim {count.value_or(0), observation.fingerprint};
}

TEST(PasteboardPayloadFingerprint, TypeOrderInsideAnItemDoesNotMatterItemOrderDoes)
{
    const QByteArray zeroCount(8, '\0');
    EXPECT_EQ(PasteboardPayloadFingerprint(QList<ClipboardItemData>()).digest, QCryptographicHash::hash(zeroCount, QCryptographicHash::Sha256));
    const ClipboardItemData ab {{QStringLiteral("a"), QByteArray("1")}, {QStringLiteral("b"), QByteArray("2")}};
    const ClipboardItemData ba {{QStringLiteral("b"), QByteArray("2")}, {QStringLiteral("a"), QByteArray("1")}};
    const ClipboardItemData c {{QStringLiteral("c"), QByteArray()}};
    EXPECT_EQ(PasteboardPayloadFingerprint({ab}), PasteboardPayloadFingerprint({ba}));
    EXPECT_NE(PasteboardPayloadFingerprint({ab, c}), PasteboardPayloadFingerprint({c, ab}));
    // Lengths are part of the form: moving a byte from type to data changes the digest.
    EXPECT_NE(PasteboardPayloadFingerprint({{{QStringLiteral("ab"), QByteArray("c")}}}),
        PasteboardPayloadFingerprint({{{QStringLiteral("a"), QByteArray("bc")}}}));
    EXPECT_EQ(PasteboardPayloadFingerprint({ab}).digest.size(), 32);
}

TEST(PasteboardSnapshotRestore, WritesBackOnlyWhileTheClaimStillOwnsTheClipboard)
{
    {
        SCOPED_TRACE("still ours: restored at claim + 1 and readable as before");
        InMemoryPasteboard pasteboard;
        pasteboard.copyAsOtherApplication(kUserClipboardItem);
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        EXPECT_EQ(userSnapshotAt(1).restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::restored);
        EXPECT_EQ(pasteboard.changeCount(), claim.changeCount + 1);
        EXPECT_EQ(pasteboard.itemAsOtherApplication(), kUserClipboardItem);
    }
    {
        SCOPED_TRACE("someone copied after us: untouched");
        InMemoryPasteboard pasteboard;
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("newer")}});
        EXPECT_EQ(userSnapshotAt(0).restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::ownershipLost);
        EXPECT_EQ(pasteboard.itemAsOtherApplication().value(0).second, QByteArray("newer"));
    }
    {
        SCOPED_TRACE("the payload was replaced at the same count");
        InMemoryPasteboard pasteboard;
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        pasteboard.writeItem({{QStringLiteral("UTF8_STRING"), QByteArray("other")}});
        pasteboard.setChangeCount(claim.changeCount);
        EXPECT_EQ(userSnapshotAt(0).restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::ownershipLost);
    }
    {
        SCOPED_TRACE("snapshots that are not restorable, and a count that cannot advance");
        InMemoryPasteboard pasteboard;
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        PasteboardSnapshot incomplete = userSnapshotAt(0);
        incomplete.representationsAreComplete = false;
        PasteboardSnapshot moved = userSnapshotAt(0);
        moved.captureEndChangeCount = 1;
        EXPECT_EQ(incomplete.restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::failed);
        EXPECT_EQ(moved.restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::failed);
        EXPECT_EQ(testing::resultOf(moved.restoreBounded(pasteboard, claim, inMemoryHelperRead(pasteboard))),
            PasteboardRestorationResult::ownershipLost);
        EXPECT_EQ(pasteboard.itemAsOtherApplication().value(0).second, QByteArray("SENTINEL"));

        pasteboard.setChangeCount(std::numeric_limits<std::int64_t>::max());
        const PasteboardOwnershipClaim atMaximum {std::numeric_limits<std::int64_t>::max(), claim.payloadFingerprint};
        EXPECT_EQ(userSnapshotAt(0).restore(pasteboard, atMaximum, std::nullopt), PasteboardRestorationResult::failed);
    }
    {
        SCOPED_TRACE("an empty clipboard comes back empty");
        InMemoryPasteboard pasteboard;
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        EXPECT_EQ((PasteboardSnapshot { {}, true, 0, 0 }).restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::restored);
        EXPECT_TRUE(pasteboard.itemAsOtherApplication().isEmpty());
    }
    {
        SCOPED_TRACE("a write refused by the desktop");
        InMemoryPasteboard pasteboard;
        const PasteboardOwnershipClaim claim = writeAndClaim(pasteboard, {{QStringLiteral("UTF8_STRING"), QByteArray("SENTINEL")}});
        pasteboard.setRefuseWrites(true);
        EXPECT_EQ(userSnapshotAt(0).restore(pasteboard, claim, std::nullopt), PasteboardRestorationResult::failed);
    }
}

TEST(PasteboardSnapshotRestore, AForeignPayloadIsRestoredAfterAnOutOfProcessCheck)
{
    InMemoryPasteboard pasteboard;
    pasteboard.copyAsOtherApplication(kUserClipboardItem);
    const PasteboardSnapshot before = userSnapshotAt(pasteboard.changeCount());
    // The target application's copy: not ours, so only the helper reads it.
    pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("copied")}});
    const std::optional<PasteboardStringObservation> copied =
        testing::resultOf(PasteboardStringObservation::captureBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard)));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->string, std::optional<QString>(QStringLiteral("copied")));
    EXPECT_EQ(copied->captureStartChangeCount, pasteboard.changeCount());
    const PasteboardOwnershipClaim claim {copied->captureStartChangeCount, copied->fingerprint};
    EXPECT_TRUE(testing::resultOf(claim.stillOwnsBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard))));
    // In process a foreign payload cannot be read: never proof of ownership.
    EXPECT_FALSE(claim.stillOwns(pasteboard));

    EXPECT_EQ(testing::resultOf(before.restoreBounded(pasteboard, claim, inMemoryHelperRead(pasteboard))),
        PasteboardRestorationResult::restored);
    EXPECT_EQ(pasteboard.itemAsOtherApplication(), kUserClipboardItem);
    EXPECT_FALSE(testing::resultOf(claim.stillOwnsBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard))));
}

TEST(PasteboardSnapshotReadBounded, AReadDuringAChangeOrPastItsTimeIsNoRead)
{
    InMemoryPasteboard pasteboard;
    pasteboard.copyAsOtherApplication(kUserClipboardItem);
    const std::optional<ClipboardReadReply> calm = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard)));
    ASSERT_TRUE(calm);
    EXPECT_EQ(calm->start, pasteboard.changeCount());
    EXPECT_EQ(calm->end, pasteboard.changeCount());
    EXPECT_EQ(PasteboardSnapshot::fromReply(*calm), userSnapshotAt(pasteboard.changeCount()));

    const auto copyDuringRead = [&pasteboard] { pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("x")}}); };
    EXPECT_EQ(testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard, copyDuringRead))), std::nullopt);

    const PasteboardSnapshot::ReadOperation helperSawAChange
        = [](const QString&, const QString&, double, const CancellationToken&) {
              return std::optional<ClipboardReadReply>(ClipboardReadReply { {}, false, 0, 1, {} });
          };
    EXPECT_EQ(testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.75, helperSawAChange)), std::nullopt);

    const PasteboardSnapshot::ReadOperation slowHelper
        = [](const QString&, const QString&, double, const CancellationToken&) {
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              return std::optional<ClipboardReadReply>(ClipboardReadReply { {}, true, 0, 0, {} });
          };
    EXPECT_EQ(testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.05, slowHelper)), std::nullopt);
    ASSERT_TRUE(testing::waitUntil([] { return !PasteboardSnapshot::readCoordinator().isBusy(); }, "the slow read returning"));
}

// The read given the pasteboard to keep takes both counts on its worker, around the helper's
// run: the same answers as the read counted on the calling thread (a calm read at the count, a
// change during the read or one the helper saw gives none), with no round trip on this thread.
TEST(PasteboardSnapshotReadBounded, ThePasteboardKeptByTheReadIsCountedOnItsWorker)
{
    const auto copyDuringRead = [](InMemoryPasteboard& pasteboard) {
        return [&pasteboard] { pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("x")}}); };
    };
    const PasteboardSnapshot::ReadOperation helperSawAChange
        = [](const QString&, const QString&, double, const CancellationToken&) {
              return std::optional<ClipboardReadReply>(ClipboardReadReply { {}, false, 0, 1, {} });
          };
    struct Case {
        const char* name;
        bool changeDuringRead;
        bool helperSeesAChange;
        bool snapshot;
    };
    for (const Case& c : { Case { "a calm read", false, false, true }, Case { "another copy during the read", true, false, false },
             Case { "a change the helper saw", false, true, false } }) {
        SCOPED_TRACE(c.name);
        const auto pasteboard = std::make_shared<InMemoryPasteboard>();
        pasteboard->copyAsOtherApplication(kUserClipboardItem);
        const PasteboardSnapshot::ReadOperation read = c.helperSeesAChange ? helperSawAChange
            : c.changeDuringRead ? inMemoryHelperRead(*pasteboard, copyDuringRead(*pasteboard))
                                 : inMemoryHelperRead(*pasteboard);
        const std::int64_t before = pasteboard->changeCount();
        const int ownBefore = pasteboard->changeCountRoundTripsOnItsOwnThread();
        const int allBefore = pasteboard->changeCountRoundTrips();
        const std::optional<ClipboardReadReply> reply = testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.75, read));
        EXPECT_EQ(pasteboard->changeCountRoundTripsOnItsOwnThread(), ownBefore) << "no round trip on the calling thread";
        EXPECT_EQ(pasteboard->changeCountRoundTrips(), allBefore + 2) << "the counts before and after the run, on the worker";
        ASSERT_EQ(reply.has_value(), c.snapshot);
        if (c.snapshot) {
            EXPECT_EQ(reply->start, before);
            EXPECT_EQ(reply->end, before);
            EXPECT_EQ(PasteboardSnapshot::fromReply(*reply), userSnapshotAt(before));
        }
    }
}

// The waiter's token reaches the read itself: a read given up stops its work, and the next one
// is admitted at once instead of being refused until the abandoned one ran out of time.
TEST(PasteboardSnapshotReadBounded, ACancelledReadIsToldToStop)
{
    InMemoryPasteboard pasteboard;
    pasteboard.copyAsOtherApplication(kUserClipboardItem);
    const PasteboardSnapshot::ReadOperation readUntilStopped
        = [](const QString&, const QString&, double, const CancellationToken& cancellation) {
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
              while (!cancellation.isCancelled() && std::chrono::steady_clock::now() < giveUp)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              return std::optional<ClipboardReadReply>(ClipboardReadReply { {}, true, 0, 0, {} });
          };
    const CancellationToken cancellation;
    QTimer::singleShot(30, [cancellation] { cancellation.cancel(); });
    EXPECT_EQ(testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 5.0, readUntilStopped, cancellation)),
        std::nullopt);
    EXPECT_TRUE(PasteboardSnapshot::waitForReadsToEnd(std::chrono::milliseconds(500))) << "the cancelled read went on";
    EXPECT_TRUE(testing::resultOf(PasteboardSnapshot::readBounded(pasteboard, 0.75, inMemoryHelperRead(pasteboard))));
}

} // namespace
} // namespace venkal
