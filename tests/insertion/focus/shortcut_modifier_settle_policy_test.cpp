#include "insertion/focus/shortcut_modifier_settle_policy.h"

#include "platform/linux/x11/windows/x11_desktop_session.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace venkal;

TEST(ShortcutModifierSettle, WaitsForTheKeysUpOrTheLimit)
{
    struct Case {
        const char* name;
        int maximum;
        int heldChecks; // checks that still see a modifier down; -1: held throughout
        quint64 flags;
        int minimumChecks;
        int maximumChecks;
    };
    const Case cases[] = {
        { "nothing held", 500, 0, 0x100000, 1, 1 },
        { "released after three checks", 500, 3, 0x100000, 4, 4 },
        { "a negative limit checks once", -5, -1, 0x20000, 1, 1 },
        { "held past the limit", 60, -1, 0x80000, 2, 8 },
        { "caps lock and other flags do not count", 500, -1, 0x10000 | 0x800000, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        auto flags = [&] {
            ++checks;
            return c.heldChecks < 0 || checks <= c.heldChecks ? c.flags : 0;
        };
        const auto started = std::chrono::steady_clock::now();
        venkal::testing::resultOf(ShortcutModifierSettlePolicy::waitForRelease(c.maximum, flags));
        EXPECT_GE(checks, c.minimumChecks);
        EXPECT_LE(checks, c.maximumChecks);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(std::max(0, c.maximum) + 200));
    }
}

TEST(ShortcutModifierSettle, ACancelledWaitEndsAtOnce)
{
    CancellationToken token;
    token.cancel();
    int checks = 0;
    venkal::testing::resultOf(ShortcutModifierSettlePolicy::waitForRelease(
        5000, [&] { return ++checks, quint64(0x100000); }, token));
    EXPECT_EQ(checks, 1);
}

// The real session's flags: a key the user (here xdotool) holds keeps the wait going until it
// comes up, and each X modifier lands on its own stored mask.
TEST(ShortcutModifierSettleDesktop, TheSessionsHeldModifiersHoldTheWaitUntilReleased)
{
    venkal::testing::TestDesktop desktop(venkal::testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    X11DesktopSession session(desktop.displayName());
    ASSERT_EQ(session.heldModifierFlags(), std::optional<std::uint64_t>(0));

    struct Held {
        const char* key;
        std::uint64_t flag;
    };
    for (const Held held : { Held { "shift", 0x20000 }, Held { "ctrl", 0x100000 }, Held { "alt", 0x80000 }, Held { "super", 0x40000 },
             // AltGr gives other characters, as Option does.
             Held { "ISO_Level3_Shift", 0x80000 } }) {
        SCOPED_TRACE(held.key);
        ASSERT_TRUE(desktop.xdotool({ QStringLiteral("keydown"), QString::fromLatin1(held.key) }).succeeded());
        EXPECT_EQ(session.heldModifierFlags(), std::optional<std::uint64_t>(held.flag));
        ASSERT_TRUE(desktop.xdotool({ QStringLiteral("keyup"), QString::fromLatin1(held.key) }).succeeded());
        EXPECT_EQ(session.heldModifierFlags(), std::optional<std::uint64_t>(0));
    }

    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl") }).succeeded());
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] { desktop.xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl") }); });
    release.start(150);
    const auto started = std::chrono::steady_clock::now();
    venkal::testing::resultOf(ShortcutModifierSettlePolicy::waitForRelease(5000, ShortcutModifierSettlePolicy::sessionFlags(session)));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    EXPECT_EQ(session.heldModifierFlags(), std::optional<std::uint64_t>(0));
}

TEST(ShortcutModifierSettleDesktop, ASessionWithoutADisplayTellsNothingAndHoldsNothingUp)
{
    X11DesktopSession session(QByteArrayLiteral(":65003"));
    EXPECT_EQ(session.heldModifierFlags(), std::nullopt);
    int checks = 0;
    auto flags = ShortcutModifierSettlePolicy::sessionFlags(session);
    venkal::testing::resultOf(ShortcutModifierSettlePolicy::waitForRelease(5000, [&] { return ++checks, flags(); }));
    EXPECT_EQ(checks, 1);
}
