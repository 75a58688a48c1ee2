#include "platform/linux/x11/keyboard/xkb_typing_plan.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <memory>
#include <tuple>

namespace venkal {
namespace {

struct TypingKeymap {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{nullptr, xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, xkb_keymap_unref};
};

TypingKeymap compileTypingKeymap(const char* layout)
{
    TypingKeymap compiled;
    compiled.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", layout, nullptr, nullptr};
    if (compiled.context)
        compiled.keymap.reset(xkb_keymap_new_from_names(compiled.context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return compiled;
}

// Plays the plan on a fresh keyboard state, as a receiving client would see it: a spare key
// gives what its segment (or an earlier one, or `given`) put at the stroke's group and level
// (the shifted one with Shift held), every other key what the keymap says with the stroke's
// modifiers held. Answers the keysyms typed.
std::vector<std::uint32_t> replayTypingPlan(xkb_keymap* keymap, std::uint32_t group, const XkbTypingPlan& plan,
    const std::vector<SpareKeyRemap>& given = {})
{
    constexpr std::uint16_t kShiftKey = 50;
    std::map<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>, std::uint32_t> onKeys;
    for (const SpareKeyRemap& place : given)
        onKeys[{place.keyCode, place.group, place.level}] = place.keysym;
    std::vector<std::uint32_t> typed;
    for (const TypingSegment& segment : plan.segments) {
        for (const SpareKeyRemap& place : segment.remaps)
            onKeys[{place.keyCode, place.group, place.level}] = place.keysym;
        for (const TypingStroke& stroke : segment.strokes) {
            const std::uint32_t strokeGroup = stroke.group < 0 ? group : std::uint32_t(stroke.group);
            const bool shifted = std::find(stroke.modifierKeyCodes.begin(), stroke.modifierKeyCodes.end(), kShiftKey) != stroke.modifierKeyCodes.end();
            const auto place = onKeys.find({stroke.keyCode, strokeGroup, shifted ? 1u : 0u});
            if (place != onKeys.end()) {
                EXPECT_LE(stroke.modifierKeyCodes.size(), shifted ? 1u : 0u);
                typed.push_back(place->second);
                continue;
            }
            EXPECT_LT(stroke.group, 0) << "a layout key typed in another group";
            std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap), xkb_state_unref);
            xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
            for (std::uint16_t modifier : stroke.modifierKeyCodes)
                xkb_state_update_key(state.get(), modifier, XKB_KEY_DOWN);
            typed.push_back(xkb_state_key_get_one_sym(state.get(), stroke.keyCode));
        }
    }
    return typed;
}

std::vector<std::uint32_t> expectedTypingKeysyms(const std::u32string& text)
{
    std::vector<std::uint32_t> keysyms;
    for (char32_t c : text)
        keysyms.push_back(typingKeysymForCharacter(c));
    return keysyms;
}

TEST(XkbTypingPlan, TypesLayoutCharactersByKeyAndLevelAndTheRestThroughSpareKeys)
{
    struct TypingPlanCase {
        const char* layout;
        std::uint32_t group;
        std::u32string text;
        std::size_t expectedRemaps;
    };
    const TypingPlanCase cases[] = {
        {"us", 0, U"Hello, World! 1+1=2 {x}\t~", 0},
        {"de", 0, U"Grüße @ € ß Zäune", 0},
        {"fr", 0, U"àéèçù azerty AZERTY", 0},
        {"ru", 0, U"Привет, мир!", 0},
        {"us,ru", 1, U"мир", 0},
        // Not in the layout: each distinct character takes one spare key.
        {"us", 0, U"naïve café 😀 😀", 3},
        {"ru", 0, U"ok", 2},
    };
    const std::vector<std::uint16_t> spares{255, 254, 253, 252};
    for (const TypingPlanCase& row : cases) {
        SCOPED_TRACE(std::string(row.layout) + ": " + QString::fromStdU32String(row.text).toStdString());
        const TypingKeymap compiled = compileTypingKeymap(row.layout);
        ASSERT_TRUE(compiled.keymap) << "the XKB data (xkb-data) is missing";
        const XkbTypingPlan plan = XkbTypingPlan::make(compiled.keymap.get(), row.group, row.text, spares);
        EXPECT_TRUE(plan.complete);
        std::size_t remaps = 0;
        for (const TypingSegment& segment : plan.segments)
            remaps += segment.remaps.size();
        EXPECT_EQ(remaps, row.expectedRemaps);
        EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), row.group, plan), expectedTypingKeysyms(row.text));
    }
}

TEST(XkbTypingPlan, SegmentsWhenTheSpareKeysRunOutAndReusesAKeyWithinASegment)
{
    const TypingKeymap compiled = compileTypingKeymap("us");
    ASSERT_TRUE(compiled.keymap);
    const std::u32string text = U"αβαγ-δ";
    const XkbTypingPlan plan = XkbTypingPlan::make(compiled.keymap.get(), 0, text, {200, 201});
    ASSERT_TRUE(plan.complete);
    ASSERT_EQ(plan.segments.size(), 2u);
    // α and β fill both spare keys; α again reuses its key; γ needs a new segment.
    const std::vector<SpareKeyRemap> firstRemaps{{200, typingKeysymForCharacter(U'α')}, {201, typingKeysymForCharacter(U'β')}};
    EXPECT_EQ(plan.segments[0].remaps, firstRemaps);
    EXPECT_EQ(plan.segments[0].strokes.size(), 3u);
    const std::vector<SpareKeyRemap> secondRemaps{{200, typingKeysymForCharacter(U'γ')}, {201, typingKeysymForCharacter(U'δ')}};
    EXPECT_EQ(plan.segments[1].remaps, secondRemaps);
    EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), 0, plan), expectedTypingKeysyms(text));
}

// A key the typist remapped itself may be mapped again: its present symbol is not typed with,
// or the segment that maps it anew would type the new character in its place.
TEST(XkbTypingPlan, AKeyToBeMappedAgainIsNotTypedWithAsItIs)
{
    const TypingKeymap compiled = compileTypingKeymap("us");
    ASSERT_TRUE(compiled.keymap);
    constexpr std::uint16_t kKeyA = 38;
    const std::u32string text = U"aé";
    const XkbTypingPlan plan = XkbTypingPlan::make(compiled.keymap.get(), 0, text, {kKeyA, 200}, {kKeyA});
    ASSERT_TRUE(plan.complete);
    ASSERT_EQ(plan.segments.size(), 1u);
    const std::vector<SpareKeyRemap> remaps{{kKeyA, typingKeysymForCharacter(U'a')}, {200, typingKeysymForCharacter(U'é')}};
    EXPECT_EQ(plan.segments[0].remaps, remaps);
    EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), 0, plan), expectedTypingKeysyms(text));
}

// Each spare key holds a character in every group and level a remapping gives it: the
// person's group first, plain before shifted, then the other groups (locked for the stroke).
// One remapping takes the characters the text and the rest of the run need next, as many as
// the places hold; the next piece types through them without a remapping of its own.
TEST(XkbTypingPlan, ARemappingFillsEveryGroupAndLevelWithWhatTheRunNeedsNext)
{
    const auto sym = [](char32_t character) { return typingKeysymForCharacter(character); };
    struct Row {
        const char* name;
        const char* layout;
        std::uint32_t group;
        std::u32string text;
        std::u32string lookahead;
        std::vector<SpareKeyRemap> firstRemaps;
        std::size_t segments;
    };
    const Row rows[] = {
        {"eight places, the ninth character remaps", "us", 0, U"αβγδ εζηθι", U"",
            {{200, sym(U'α'), 0, 0}, {201, sym(U'β'), 0, 0}, {200, sym(U'γ'), 0, 1}, {201, sym(U'δ'), 0, 1}, {200, sym(U'ε'), 1, 0},
                {201, sym(U'ζ'), 1, 0}, {200, sym(U'η'), 1, 1}, {201, sym(U'θ'), 1, 1}},
            2},
        {"what the run types next is mapped with the piece", "us", 0, U"αa", U"bβγ",
            {{200, sym(U'α'), 0, 0}, {201, sym(U'β'), 0, 0}, {200, sym(U'γ'), 0, 1}}, 1},
        {"the person's locked group first", "us,ru", 1, U"éüñçøж", U"",
            {{200, sym(U'é'), 1, 0}, {201, sym(U'ü'), 1, 0}, {200, sym(U'ñ'), 1, 1}, {201, sym(U'ç'), 1, 1}, {200, sym(U'ø'), 0, 0}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TypingKeymap compiled = compileTypingKeymap(row.layout);
        ASSERT_TRUE(compiled.keymap);
        const SpareKeyRoom room {2, 2, {}, row.lookahead};
        const XkbTypingPlan plan = XkbTypingPlan::make(compiled.keymap.get(), row.group, row.text, {200, 201}, {}, room);
        ASSERT_TRUE(plan.complete);
        ASSERT_EQ(plan.segments.size(), row.segments);
        EXPECT_EQ(plan.segments[0].remaps, row.firstRemaps);
        EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), row.group, plan), expectedTypingKeysyms(row.text));

        // The run's next piece types through the places as they are.
        if (!row.lookahead.empty()) {
            const XkbTypingPlan next = XkbTypingPlan::make(compiled.keymap.get(), row.group, row.lookahead, {200, 201}, {200, 201},
                SpareKeyRoom {2, 2, row.firstRemaps, {}});
            ASSERT_TRUE(next.complete);
            ASSERT_EQ(next.segments.size(), 1u);
            EXPECT_TRUE(next.segments[0].remaps.empty());
            EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), row.group, next, row.firstRemaps), expectedTypingKeysyms(row.lookahead));
        }
    }
}

TEST(XkbTypingPlan, LineBreaksAndWhatCannotBeTyped)
{
    const TypingKeymap compiled = compileTypingKeymap("us");
    ASSERT_TRUE(compiled.keymap);
    // CR LF is one Return; LF and CR alone are one each.
    const XkbTypingPlan lines = XkbTypingPlan::make(compiled.keymap.get(), 0, U"a\r\nb\nc\r", {});
    ASSERT_TRUE(lines.complete);
    const std::vector<std::uint32_t> keysyms{XKB_KEY_a, XKB_KEY_Return, XKB_KEY_b, XKB_KEY_Return, XKB_KEY_c, XKB_KEY_Return};
    EXPECT_EQ(replayTypingPlan(compiled.keymap.get(), 0, lines), keysyms);

    // Without spare keys a character outside the layout cannot be typed.
    EXPECT_FALSE(XkbTypingPlan::make(compiled.keymap.get(), 0, U"aé", {}).complete);
    EXPECT_FALSE(XkbTypingPlan::make(nullptr, 0, U"a", {250}).complete);
    EXPECT_TRUE(XkbTypingPlan::make(compiled.keymap.get(), 0, U"", {}).segments.empty());
}

} // namespace
} // namespace venkal
