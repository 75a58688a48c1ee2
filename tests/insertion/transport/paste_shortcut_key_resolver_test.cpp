#include "insertion/transport/paste_shortcut_key_resolver.h"

#include "platform/input/command_keyboard_layout.h"
#include "platform/fake/scripted_command_keyboard_layout_provider.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct PasteKeyTableCase {
    const char* name;
    QMap<std::uint16_t, QString> characters;
    std::optional<std::uint16_t> expected;
};

TEST(LogicalPasteShortcutKeyResolver, PicksTheSmallestKeyGivingVAlone)
{
    const PasteKeyTableCase cases[] = {
        {"only key 9 gives v", {{7, QStringLiteral("x")}, {9, QStringLiteral("v")}, {11, QStringLiteral("b")}}, 9},
        {"two keys give v: the smaller wins", {{60, QStringLiteral("v")}, {55, QStringLiteral("v")}}, 55},
        {"capital V counts", {{47, QStringLiteral("V")}}, 47},
        {"more than one character does not", {{30, QStringLiteral("vv")}, {31, QStringLiteral("v\u0301")}}, std::nullopt},
        {"a v-like letter of another script does not", {{55, QStringLiteral("\u043C")}, {56, QStringLiteral("\u1D20")}}, std::nullopt},
        {"key code 0 and the largest code are keys too", {{0, QStringLiteral("v")}, {65535, QStringLiteral("v")}}, 0},
        {"the largest code alone", {{65535, QStringLiteral("V")}}, 65535},
        {"no key gives v", {{38, QStringLiteral("a")}, {39, QStringLiteral("s")}}, std::nullopt},
        {"an empty table", {}, std::nullopt},
    };
    for (const PasteKeyTableCase& row : cases) {
        const CommandKeyboardLayoutSnapshot snapshot{QStringLiteral("layout"), row.characters};
        EXPECT_EQ(LogicalPasteShortcutKeyResolver::resolvePasteKeyCode(snapshot), row.expected) << row.name;
    }
}

TEST(LogicalPasteShortcutKeyResolver, AsksTheProviderEveryTimeAndHasNoKeyWithoutALayout)
{
    auto provider = std::make_shared<ScriptedCommandKeyboardLayoutProvider>();
    LogicalPasteShortcutKeyResolver resolver(provider);

    EXPECT_EQ(resolver.resolvePasteKeyCode(), std::nullopt);

    provider->setSnapshot(CommandKeyboardLayoutSnapshot{QStringLiteral("us"), {{55, QStringLiteral("v")}}});
    EXPECT_EQ(resolver.resolvePasteKeyCode(), std::optional<std::uint16_t>(55));

    // The resolver keeps nothing: a new layout answers at once.
    provider->setSnapshot(CommandKeyboardLayoutSnapshot{QStringLiteral("dvorak"), {{60, QStringLiteral("v")}, {55, QStringLiteral("k")}}});
    EXPECT_EQ(resolver.resolvePasteKeyCode(), std::optional<std::uint16_t>(60));
    EXPECT_EQ(provider->askCount(), 3);

    LogicalPasteShortcutKeyResolver withoutProvider(nullptr);
    EXPECT_EQ(withoutProvider.resolvePasteKeyCode(), std::nullopt);
}

} // namespace
} // namespace venkal
