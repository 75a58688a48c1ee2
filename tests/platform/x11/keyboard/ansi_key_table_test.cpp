#include "platform/linux/x11/keyboard/ansi_key_table.h"

#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(AnsiKeyTableTest, EveryPositionRoundTripsThroughItsKeysym)
{
    QSet<quint32> keysyms;
    QSet<quint32> positions;
    for (int i = 0; i < ansi_key_table::entryCount(); ++i) {
        const quint32 code = ansi_key_table::keyCodeAt(i);
        const std::optional<quint32> keysym = ansi_key_table::keysymForKeyCode(code);
        ASSERT_TRUE(keysym) << code;
        EXPECT_EQ(ansi_key_table::keyCodeForKeysym(*keysym), code) << "code " << code;
        EXPECT_FALSE(keysyms.contains(*keysym)) << "two positions type keysym " << *keysym;
        keysyms.insert(*keysym);
        const std::optional<quint32> position = ansi_key_table::positionKeycode(code);
        ASSERT_TRUE(position) << code;
        EXPECT_GE(*position, 8u);
        EXPECT_FALSE(positions.contains(*position)) << "two codes share key position " << *position;
        positions.insert(*position);
    }
    EXPECT_GE(ansi_key_table::entryCount(), 100);
}

TEST(AnsiKeyTableTest, KnowsTheKeysTheShortcutsUse)
{
    const struct {
        quint32 code;
        quint32 keysym;
        quint32 position;
    } known[] = {
        { 40, 'k', 45 }, { 8, 'c', 54 }, { 0, 'a', 38 }, { 53, 0xff1b, 9 }, { 49, ' ', 65 }, { 48, 0xff09, 23 },
        { 18, '1', 10 }, { 122, 0xffbe, 67 }, { 55, 0xffe3, 37 }, { 59, 0xffeb, 133 },
    };
    for (const auto& key : known) {
        EXPECT_EQ(ansi_key_table::keysymForKeyCode(key.code), key.keysym) << key.code;
        EXPECT_EQ(ansi_key_table::positionKeycode(key.code), key.position) << key.code;
    }
    EXPECT_EQ(ansi_key_table::keyCodeForKeysym('K'), 40u) << "a capital names the same key";
    EXPECT_EQ(ansi_key_table::keysymForKeyCode(63), std::nullopt) << "fn types nothing";
    EXPECT_EQ(ansi_key_table::keysymForKeyCode(0xFFFFFFFD), std::nullopt);
    EXPECT_EQ(ansi_key_table::keyCodeForKeysym(0x20ac), std::nullopt) << "the euro sign has no position";
}

} // namespace
} // namespace venkal
