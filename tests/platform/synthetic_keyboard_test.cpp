#include "platform/input/synthetic_keyboard.h"

#include "platform/fake/recording_synthetic_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>

namespace venkal {
namespace {

using ChordEvent = RecordingSyntheticKeyboard::Event;

TEST(SyntheticChord, PressesInOrderSpacedAndRunsTheHookBeforeTheKeyGoesDown)
{
    RecordingSyntheticKeyboard keyboard;
    std::size_t eventsBeforeHook = 99;
    const SyntheticChord chord{{37, 50}, 55, std::chrono::milliseconds(10), [&] { eventsBeforeHook = keyboard.events().size(); }};

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(pressSyntheticChord(keyboard, chord));
    const auto took = std::chrono::steady_clock::now() - started;

    const std::vector<ChordEvent> expected{{37, true}, {50, true}, {55, true}, {55, false}, {50, false}, {37, false}};
    EXPECT_EQ(keyboard.events(), expected);
    EXPECT_EQ(eventsBeforeHook, 2u);
    // Six events, five gaps.
    EXPECT_GE(took, std::chrono::milliseconds(50));
}

TEST(SyntheticChord, EveryKeyThatWentDownComesUpWhateverFails)
{
    struct ChordFailureCase {
        const char* name;
        int failFromPost;
        std::optional<std::uint16_t> refusedKey;
        std::vector<ChordEvent> expected;
        int expectedPosts;
    };
    const ChordFailureCase cases[] = {
        {"the first held key is refused", 0, 37, {}, 2},
        {"the second held key is refused", 0, 50, {{37, true}, {37, false}}, 4},
        {"the key is refused", 0, 55, {{37, true}, {50, true}, {50, false}, {37, false}}, 6},
        // The display stops taking anything after the key went down: the releases are still
        // tried, and none of them is lost from the guard's list before it gave up.
        {"everything from the key's release on is refused", 4, std::nullopt, {{37, true}, {50, true}, {55, true}}, 7},
    };
    for (const ChordFailureCase& row : cases) {
        RecordingSyntheticKeyboard keyboard;
        keyboard.failFromPost(row.failFromPost);
        keyboard.refuseKey(row.refusedKey);
        const auto pressed = pressSyntheticChord(keyboard, SyntheticChord{{37, 50}, 55, std::chrono::milliseconds(0), {}});
        ASSERT_FALSE(pressed) << row.name;
        EXPECT_EQ(pressed.error(), SyntheticKeyError::postFailed) << row.name;
        EXPECT_EQ(keyboard.events(), row.expected) << row.name;
        EXPECT_EQ(keyboard.postCount(), row.expectedPosts) << row.name;
    }
}

TEST(SyntheticChord, AGuardReleasesWhatIsStillDownLastFirstWhenItEnds)
{
    RecordingSyntheticKeyboard keyboard;
    {
        SyntheticKeyGuard guard(keyboard);
        ASSERT_TRUE(guard.press(37));
        ASSERT_TRUE(guard.press(62));
        ASSERT_TRUE(guard.press(38));
        ASSERT_TRUE(guard.release(62));
    }
    const std::vector<ChordEvent> expected{{37, true}, {62, true}, {38, true}, {62, false}, {38, false}, {37, false}};
    EXPECT_EQ(keyboard.events(), expected);
}

} // namespace
} // namespace venkal
