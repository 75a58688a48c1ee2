#include "platform/linux/atspi/atspi_accessibility_observers.h"
#include "platform/system/files/hmac_sha256_key.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

using namespace venkal;

namespace {

using Notice = AtspiAccessibilityObservers::Notice;

const QString kObject = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kWindow = QStringLiteral("org.a11y.atspi.Event.Window");
const AccessibilityElement kField { QStringLiteral(":1.7"), QStringLiteral("/field") };
const AccessibilityElement kOtherField { QStringLiteral(":1.7"), QStringLiteral("/other") };
const AccessibilityElement kApplication { QStringLiteral(":1.7"), QStringLiteral("/org/a11y/atspi/accessible/root") };
const AccessibilityElement kElsewhere { QStringLiteral(":1.9"), QStringLiteral("/field") };

TEST(AtspiAccessibilityObservers, EachBusNoticeNamesOnlyWhatItSaysAboutTheRegisteredElement)
{
    struct Case {
        const char* name;
        Notice notice;
        AccessibilityElement registered;
        QString notification;
        bool matches;
    };
    const Case cases[] = {
        { "text inserted", { kObject, "TextChanged", "insert", 0, kField, {} }, kField, "AXValueChanged", true },
        { "text of another field", { kObject, "TextChanged", "delete", 0, kOtherField, {} }, kField, "AXValueChanged", false },
        { "caret moved", { kObject, "TextCaretMoved", "", 3, kField, {} }, kField, "AXSelectedTextChanged", true },
        { "selection", { kObject, "TextSelectionChanged", "", 0, kField, {} }, kField, "AXSelectedTextSelectionChanged", true },
        { "a caret move is no value change", { kObject, "TextCaretMoved", "", 3, kField, {} }, kField, "AXValueChanged", false },
        { "focus to another element", { kObject, "StateChanged", "focused", 1, kOtherField, {} }, kApplication,
            "AXFocusedUIElementChanged", true },
        { "focus lost is no new focus", { kObject, "StateChanged", "focused", 0, kOtherField, {} }, kApplication,
            "AXFocusedUIElementChanged", false },
        { "focus in another application", { kObject, "StateChanged", "focused", 1, kElsewhere, {} }, kApplication,
            "AXFocusedUIElementChanged", false },
        { "window activated", { kWindow, "Activate", "", 0, kOtherField, {} }, kApplication, "AXFocusedWindowChanged", true },
        { "window deactivated", { kWindow, "Deactivate", "", 0, kOtherField, {} }, kApplication, "AXFocusedWindowChanged", true },
        { "defunct", { kObject, "StateChanged", "defunct", 1, kField, {} }, kField, "AXUIElementDestroyed", true },
        { "removed from its parent", { kObject, "ChildrenChanged", "remove", 0, kOtherField, kField }, kField, "AXUIElementDestroyed", true },
        { "a sibling removed", { kObject, "ChildrenChanged", "remove", 0, kOtherField, kOtherField }, kField, "AXUIElementDestroyed",
            false },
        { "a child added", { kObject, "ChildrenChanged", "add", 0, kOtherField, kField }, kField, "AXUIElementDestroyed", false },
    };
    for (const Case& c : cases) {
        const std::optional<QString> named = AtspiAccessibilityObservers::notificationFor(c.notice, c.registered, c.notification);
        EXPECT_EQ(named.has_value(), c.matches) << c.name;
        if (named) {
            EXPECT_EQ(*named, c.notification) << c.name;
        }
    }
}

TEST(AtspiAccessibilityObservers, WithoutABusNoObserverIsMade)
{
    AtspiAccessibilityObservers::Options options;
    options.bus = [] { return std::optional<QDBusConnection>(); };
    AtspiAccessibilityObservers observers(std::move(options));
    EXPECT_FALSE(observers.makeObserver(812, [](const QString&) { }));
}

TEST(HmacSha256Key, DigestsAreKeyedAndAWipedKeyMakesNone)
{
    std::optional<HmacSha256Key> first = HmacSha256Key::random();
    std::optional<HmacSha256Key> second = HmacSha256Key::random();
    ASSERT_TRUE(first && second);
    const QByteArray bytes = QByteArrayLiteral("Hello ");
    ASSERT_TRUE(first->digest(bytes));
    EXPECT_EQ(first->digest(bytes), first->digest(bytes));
    EXPECT_NE(first->digest(bytes), second->digest(bytes)) << "another key, another digest";
    EXPECT_NE(first->digest(bytes), first->digest(QByteArrayLiteral("Hello!")));
    EXPECT_TRUE(first->digest(QByteArray()));
    HmacSha256Key moved = std::move(*first);
    EXPECT_FALSE(first->digest(bytes)) << "a moved-from key is wiped";
    EXPECT_TRUE(moved.digest(bytes));
    moved.wipe();
    EXPECT_TRUE(moved.isWiped());
    EXPECT_FALSE(moved.digest(bytes));
    // The published digest of the empty input.
    const Sha256Digest empty = sha256(QByteArray());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(empty.data()), 4).toHex(), QByteArrayLiteral("e3b0c442"));
}

TEST(HmacSha256Key, DigestsMatchThePublishedValues)
{
    // RFC 4231 cases 1 and 2: HMAC pads a short key with zero bytes, so those keys followed by
    // zeros up to 32 bytes give the published digests.
    const auto hex = [](const std::optional<Sha256Digest>& digest) {
        return digest ? QByteArray(reinterpret_cast<const char*>(digest->data()), int(digest->size())).toHex() : QByteArray();
    };
    std::array<std::uint8_t, 32> first {};
    std::fill_n(first.begin(), 20, std::uint8_t(0x0b));
    EXPECT_EQ(hex(HmacSha256Key::fromBytes(first).digest(QByteArrayLiteral("Hi There"))),
        QByteArrayLiteral("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
    std::array<std::uint8_t, 32> second {};
    std::memcpy(second.data(), "Jefe", 4);
    EXPECT_EQ(hex(HmacSha256Key::fromBytes(second).digest(QByteArrayLiteral("what do ya want for nothing?"))),
        QByteArrayLiteral("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    const Sha256Digest abc = sha256(QByteArrayLiteral("abc"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(abc.data()), int(abc.size())).toHex(),
        QByteArrayLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace
