#include "platform/linux/x11/keyboard/xkb_command_translation.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

// Keycodes of the evdev rules every X server here uses: the physical keys, not characters.
constexpr std::uint16_t kKeyAD01 = 24; // "q" on a US keyboard
constexpr std::uint16_t kKeyAD06 = 29; // "y" on a US keyboard
constexpr std::uint16_t kKeyAB04 = 55; // "v" on a US keyboard
constexpr std::uint16_t kKeyAB09 = 60; // "." on a US keyboard

struct CompiledKeymap {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{nullptr, xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, xkb_keymap_unref};
};

CompiledKeymap compileCommandKeymap(const char* layout, const char* variant)
{
    CompiledKeymap compiled;
    compiled.context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
    if (compiled.context)
        compiled.keymap.reset(xkb_keymap_new_from_names(compiled.context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return compiled;
}

struct CommandLayoutCase {
    const char* layout;
    const char* variant;
    std::uint32_t currentGroup;
    std::uint32_t expectedCommandGroup;
    std::uint16_t key;
    QString expectedText;
};

TEST(XkbCommandTranslation, CtrlModifiedTextFollowsTheLayoutOrTheFirstLatinGroup)
{
    const CommandLayoutCase cases[] = {
        {"us", "", 0, 0, kKeyAB04, QStringLiteral("v")},
        {"de", "", 0, 0, kKeyAD06, QStringLiteral("z")},
        {"fr", "", 0, 0, kKeyAD01, QStringLiteral("a")},
        {"fr", "", 0, 0, kKeyAB04, QStringLiteral("v")},
        {"us", "dvorak", 0, 0, kKeyAB09, QStringLiteral("v")},
        // Cyrillic alone: no Latin group to fall back on, the key gives its own letter.
        {"ru", "", 0, 0, kKeyAB04, QStringLiteral("\u043C")},
        // With a Latin group beside it, shortcuts are matched in that group.
        {"us,ru", ",", 1, 0, kKeyAB04, QStringLiteral("v")},
        {"ru,us", ",", 0, 1, kKeyAB04, QStringLiteral("v")},
        {"ru,us(dvorak)", ",", 0, 1, kKeyAB09, QStringLiteral("v")},
        {"us,de", ",", 1, 1, kKeyAD06, QStringLiteral("z")},
    };
    for (const CommandLayoutCase& row : cases) {
        SCOPED_TRACE(std::string(row.layout) + "(" + row.variant + ") group " + std::to_string(row.currentGroup));
        const CompiledKeymap compiled = compileCommandKeymap(row.layout, row.variant);
        ASSERT_TRUE(compiled.keymap) << "the XKB data (xkb-data) is missing";
        const std::uint32_t group = xkbcommand::commandGroup(compiled.keymap.get(), row.currentGroup);
        EXPECT_EQ(group, row.expectedCommandGroup);
        const auto characters = xkbcommand::commandModifiedCharacters(compiled.keymap.get(), group);
        EXPECT_EQ(characters.value(row.key), row.expectedText);
    }
}

TEST(XkbCommandTranslation, KeysWithoutCharactersAreLeftOutAndCtrlGivesNoControlCharacters)
{
    const CompiledKeymap compiled = compileCommandKeymap("us", "");
    ASSERT_TRUE(compiled.keymap);
    const auto characters = xkbcommand::commandModifiedCharacters(compiled.keymap.get(), 0);
    constexpr std::uint16_t kKeyLeftCtrl = 37;
    constexpr std::uint16_t kKeyF1 = 67;
    EXPECT_FALSE(characters.contains(kKeyLeftCtrl));
    EXPECT_FALSE(characters.contains(kKeyF1));
    for (auto entry = characters.cbegin(); entry != characters.cend(); ++entry)
        EXPECT_FALSE(entry.value().isEmpty()) << entry.key();
    // Every Latin letter is there once, lower-case: Ctrl did not turn them into control
    // characters (U+0001 to U+001A) as text conversion with Ctrl would.
    int letters = 0;
    for (auto entry = characters.cbegin(); entry != characters.cend(); ++entry)
        letters += entry.value().size() == 1 && entry.value().at(0) >= QLatin1Char('a') && entry.value().at(0) <= QLatin1Char('z');
    EXPECT_EQ(letters, 26);
}

TEST(XkbCommandTranslation, NoKeymapGivesNothing)
{
    EXPECT_TRUE(xkbcommand::commandModifiedCharacters(nullptr, 0).isEmpty());
    EXPECT_EQ(xkbcommand::commandGroup(nullptr, 2), 2u);
    EXPECT_FALSE(xkbcommand::groupHasLatinLetters(nullptr, 0));
    const CompiledKeymap compiled = compileCommandKeymap("us", "");
    ASSERT_TRUE(compiled.keymap);
    EXPECT_FALSE(xkbcommand::groupHasLatinLetters(compiled.keymap.get(), 5));
}

} // namespace
} // namespace venkal
