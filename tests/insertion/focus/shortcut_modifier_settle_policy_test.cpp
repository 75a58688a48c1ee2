#include "insertion/focus/shortcut_modifier_settle_policy.h"

#include "tests/support/test_wait.h"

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
