#include "insertion/transport/pasteboard_promise_transport.h"

#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/recording_synthetic_keyboard.h"

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

const ClipboardItemData kPromiseUserItem {{QStringLiteral("UTF8_STRING"), QByteArray("user")}, {QStringLiteral("text/html"), QByteArray("<b>user</b>")}};

// The user's clipboard and a snapshot of it taken just now.
PasteboardSnapshot userClipboardSnapshot(InMemoryPasteboard& pasteboard)
{
    pasteboard.copyAsOtherApplication(kPromiseUserItem);
    return PasteboardSnapshot {{kPromiseUserItem}, true, pasteboard.changeCount(), pasteboard.changeCount()};
}

TEST(PasteboardPromiseTransport, APromiseIsMadeOnlyWhenReadAndReadsAreCountedAsReceipts)
{
    InMemoryPasteboard pasteboard;
    const PasteboardSnapshot snapshot = userClipboardSnapshot(pasteboard);
    const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(QStringLiteral("result"), pasteboard, snapshot);
    ASSERT_EQ(publication.kind, PasteboardPromisePublication::Kind::published);
    ASSERT_TRUE(publication.ownership);
    EXPECT_EQ(publication.countDelta, 1);
    EXPECT_EQ(pasteboard.types(), PasteboardPromiseTransport::promiseTypes());
    const auto provider = publication.ownership->provider;
    EXPECT_TRUE(PasteboardPasteReceiptProvider::isLive(provider.get()));

    // Markers are no receipts; the concealed hint is there for password-aware managers.
    EXPECT_EQ(pasteboard.readAsOtherApplication(QStringLiteral("org.nspasteboard.ConcealedType")), QByteArray());
    EXPECT_EQ(pasteboard.readAsOtherApplication(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_EQ(provider->preArmReadCount, 0);
    EXPECT_EQ(pasteboard.readAsOtherApplication(QStringLiteral("text/plain")), QByteArray("result"));
    EXPECT_EQ(pasteboard.readAsOtherApplication(QStringLiteral("text/plain;charset=utf-8")), QByteArray("result"));
    EXPECT_EQ(provider->preArmReadCount, 2);
    EXPECT_TRUE(provider->receiptUptimes.isEmpty());

    // An eager reader materialised it: published again, fresh and unarmed, the old one gone.
    const std::optional<PasteboardPromiseOwnership> again =
        PasteboardPromiseTransport::republishIfMaterialized(*publication.ownership, QStringLiteral("result"), pasteboard);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->changeCount, publication.ownership->changeCount + 1);
    EXPECT_NE(again->provider, provider);
    EXPECT_FALSE(PasteboardPasteReceiptProvider::isLive(provider.get()));
    EXPECT_EQ(again->provider->preArmReadCount, 0);
    // Nothing read since: the same ownership, nothing declared.
    const std::optional<PasteboardPromiseOwnership> same =
        PasteboardPromiseTransport::republishIfMaterialized(*again, QStringLiteral("result"), pasteboard);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->changeCount, again->changeCount);
    EXPECT_EQ(pasteboard.changeCount(), again->changeCount);

    again->provider->armedAtUptimeNanoseconds = again->provider->clock();
    EXPECT_EQ(pasteboard.readAsOtherApplication(QStringLiteral("text/plain")), QByteArray("result"));
    EXPECT_EQ(again->provider->receiptUptimes.size(), 1);
    EXPECT_EQ(again->provider->preArmReadCount, 0);

    EXPECT_EQ(PasteboardPromiseTransport::restore(snapshot, pasteboard, *again), PasteboardRestorationResult::restored);
    EXPECT_EQ(pasteboard.changeCount(), again->changeCount + 1);
    EXPECT_EQ(pasteboard.itemAsOtherApplication(), kPromiseUserItem);
    EXPECT_FALSE(PasteboardPasteReceiptProvider::isLive(again->provider.get()));
}

TEST(PasteboardPromiseTransport, NothingIsWrittenOverAStaleSnapshotOrSomeoneElsesCopy)
{
    {
        SCOPED_TRACE("the clipboard changed after the snapshot");
        InMemoryPasteboard pasteboard;
        const PasteboardSnapshot snapshot = userClipboardSnapshot(pasteboard);
        pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("newer")}});
        EXPECT_EQ(PasteboardPromiseTransport::publish(QStringLiteral("r"), pasteboard, snapshot).kind,
            PasteboardPromisePublication::Kind::snapshotStale);
        PasteboardSnapshot incomplete = PasteboardSnapshot {{kPromiseUserItem}, false, pasteboard.changeCount(), pasteboard.changeCount()};
        EXPECT_EQ(PasteboardPromiseTransport::publish(QStringLiteral("r"), pasteboard, incomplete).kind,
            PasteboardPromisePublication::Kind::snapshotStale);
        EXPECT_EQ(pasteboard.itemAsOtherApplication().value(0).second, QByteArray("newer"));
    }
    {
        SCOPED_TRACE("the user copied while the promise was out");
        InMemoryPasteboard pasteboard;
        const PasteboardSnapshot snapshot = userClipboardSnapshot(pasteboard);
        const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(QStringLiteral("r"), pasteboard, snapshot);
        ASSERT_TRUE(publication.ownership);
        pasteboard.copyAsOtherApplication({{QStringLiteral("UTF8_STRING"), QByteArray("copied meanwhile")}});
        EXPECT_TRUE(publication.ownership->provider->ownershipLost);
        EXPECT_EQ(PasteboardPromiseTransport::republishIfMaterialized(*publication.ownership, QStringLiteral("r"), pasteboard), std::nullopt);
        EXPECT_EQ(PasteboardPromiseTransport::restore(snapshot, pasteboard, *publication.ownership), PasteboardRestorationResult::ownershipLost);
        EXPECT_EQ(pasteboard.itemAsOtherApplication().value(0).second, QByteArray("copied meanwhile"));
    }
    {
        SCOPED_TRACE("a count that cannot advance");
        InMemoryPasteboard pasteboard;
        pasteboard.setChangeCount(std::numeric_limits<std::int64_t>::max());
        const PasteboardSnapshot snapshot {{}, true, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
        EXPECT_EQ(PasteboardPromiseTransport::publish(QStringLiteral("r"), pasteboard, snapshot).kind,
            PasteboardPromisePublication::Kind::unavailable);
    }
    {
        SCOPED_TRACE("an empty clipboard comes back empty");
        InMemoryPasteboard pasteboard;
        const PasteboardSnapshot empty {{}, true, 0, 0};
        const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(QStringLiteral("r"), pasteboard, empty);
        ASSERT_TRUE(publication.ownership);
        EXPECT_EQ(PasteboardPromiseTransport::restore(empty, pasteboard, *publication.ownership), PasteboardRestorationResult::restored);
        EXPECT_TRUE(pasteboard.itemAsOtherApplication().isEmpty());
    }
}

TEST(PasteChord, EveryKeyThatWentDownComesUpEvenWhenAnEventFails)
{
    RecordingSyntheticKeyboard keyboard;
    keyboard.setModifierKeyCode(SyntheticModifier::control, 37);
    keyboard.setModifierKeyCode(SyntheticModifier::shift, 50);
    const std::optional<PasteChord> plain = PasteChord::make(keyboard, 55, false);
    const std::optional<PasteChord> terminal = PasteChord::make(keyboard, 55, true);
    ASSERT_TRUE(plain && terminal);
    using Event = RecordingSyntheticKeyboard::Event;

    int beforeCalls = 0;
    std::size_t eventsBeforeKeyDown = 0;
    EXPECT_TRUE(plain->press(keyboard, [&] {
        ++beforeCalls;
        eventsBeforeKeyDown = keyboard.events().size();
    }));
    EXPECT_EQ(beforeCalls, 1);
    EXPECT_EQ(eventsBeforeKeyDown, 1u);
    EXPECT_EQ(keyboard.events(), (std::vector<Event> {{37, true}, {55, true}, {55, false}, {37, false}}));

    RecordingSyntheticKeyboard failing;
    failing.setModifierKeyCode(SyntheticModifier::control, 37);
    failing.setModifierKeyCode(SyntheticModifier::shift, 50);
    failing.refuseKey(55);
    EXPECT_FALSE(PasteChord::make(failing, 55, true)->press(failing, {}));
    // Control and Shift went down; the paste key was refused; both came up again.
    EXPECT_EQ(failing.events(), (std::vector<Event> {{37, true}, {50, true}, {50, false}, {37, false}}));

    RecordingSyntheticKeyboard noControl;
    EXPECT_FALSE(PasteChord::make(noControl, 55, false).has_value());
}

} // namespace
} // namespace venkal
