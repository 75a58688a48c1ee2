#include "insertion/transport/paste_shortcut_key_resolver.h"

#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <xcb/xcb.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace venkal {
namespace {

using testing::TestDesktop;

TestDesktop* pasteKeyDesktop = nullptr;

// Locks the core keyboard's group, as a layout switcher does.
bool lockPasteKeyGroup(const QByteArray& display, std::uint8_t group)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool locked = false;
    if (!xcb_connection_has_error(connection)) {
        std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
        xcb_generic_error_t* error = xcb_request_check(connection,
            xcb_xkb_latch_lock_state_checked(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0));
        locked = !error;
        std::free(error);
    }
    xcb_disconnect(connection);
    return locked;
}

class PasteKeyDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasteKeyDesktop = new TestDesktop(TestDesktop::Options{.windowManager = false, .accessibility = false});
    }
    static void TearDownTestSuite()
    {
        delete pasteKeyDesktop;
        pasteKeyDesktop = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(pasteKeyDesktop->isRunning()) << pasteKeyDesktop->errorText().toStdString();
        const QString missing = TestDesktop::missingProgram({QStringLiteral("setxkbmap")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        setLayout({QStringLiteral("-layout"), QStringLiteral("us")});
        keymap = std::make_shared<XkbKeymap>(pasteKeyDesktop->displayName());
        ASSERT_TRUE(keymap->isAvailable()) << keymap->unavailableReason().toStdString();
        provider = std::make_shared<SystemCommandKeyboardLayoutProvider>(keymap, pasteKeyDesktop->displayName());
    }

    void setLayout(const QStringList& arguments)
    {
        const auto run = pasteKeyDesktop->setxkbmap(arguments);
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
        if (keymap) {
            ASSERT_TRUE(keymap->sync());
        }
    }

    std::shared_ptr<XkbKeymap> keymap;
    std::shared_ptr<SystemCommandKeyboardLayoutProvider> provider;
};

TEST_F(PasteKeyDesktopTest, ThePasteKeyFollowsTheLayoutAfterSetxkbmap)
{
    struct PasteKeyLayoutCase {
        QStringList setxkbmap;
        std::uint8_t group;
        std::optional<std::uint16_t> expected;
    };
    const PasteKeyLayoutCase cases[] = {
        {{QStringLiteral("-layout"), QStringLiteral("us")}, 0, 55},
        {{QStringLiteral("-layout"), QStringLiteral("de")}, 0, 55},
        {{QStringLiteral("-layout"), QStringLiteral("fr")}, 0, 55},
        // Dvorak moves "v" to the key of "." on a US keyboard.
        {{QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")}, 0, 60},
        // No Latin group at all: no key gives "v".
        {{QStringLiteral("-layout"), QStringLiteral("ru"), QStringLiteral("-variant"), QStringLiteral("")}, 0, std::nullopt},
        // Russian in use beside a Latin layout: shortcuts are matched in the Latin group.
        {{QStringLiteral("-layout"), QStringLiteral("us,ru")}, 1, 55},
        {{QStringLiteral("-layout"), QStringLiteral("ru,us"), QStringLiteral("-variant"), QStringLiteral(",dvorak")}, 0, 60},
        {{QStringLiteral("-layout"), QStringLiteral("us")}, 0, 55},
    };
    LogicalPasteShortcutKeyResolver resolver(provider);
    for (const PasteKeyLayoutCase& row : cases) {
        SCOPED_TRACE(row.setxkbmap.join(QLatin1Char(' ')).toStdString());
        setLayout(row.setxkbmap);
        if (row.group != 0) {
            ASSERT_TRUE(lockPasteKeyGroup(pasteKeyDesktop->displayName(), row.group));
            ASSERT_TRUE(keymap->sync());
            ASSERT_EQ(keymap->currentGroup(), row.group);
        }
        EXPECT_EQ(resolver.resolvePasteKeyCode(), row.expected);
    }
}

TEST_F(PasteKeyDesktopTest, TheTableIsReadOncePerLayoutAndAgainAfterAChange)
{
    const std::optional<CommandKeyboardLayoutSnapshot> first = provider->currentSnapshot();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->commandModifiedCharacters.value(55), QStringLiteral("v"));
    EXPECT_EQ(provider->currentSnapshot(), first);
    EXPECT_EQ(provider->translationCount(), 1);

    // The same layout set again is a new keymap: the table is read again, and is the same.
    setLayout({QStringLiteral("-layout"), QStringLiteral("us")});
    const std::optional<CommandKeyboardLayoutSnapshot> again = provider->currentSnapshot();
    ASSERT_TRUE(again);
    EXPECT_EQ(provider->translationCount(), 2);
    EXPECT_NE(again->inputSourceID, first->inputSourceID);
    EXPECT_EQ(again->commandModifiedCharacters, first->commandModifiedCharacters);

    // A group switch is another layout; switching back reads it once more.
    setLayout({QStringLiteral("-layout"), QStringLiteral("us,de")});
    // The server keeps the locked group across keymaps: start from the first.
    ASSERT_TRUE(lockPasteKeyGroup(pasteKeyDesktop->displayName(), 0));
    ASSERT_TRUE(keymap->sync());
    const std::optional<CommandKeyboardLayoutSnapshot> english = provider->currentSnapshot();
    ASSERT_TRUE(english);
    EXPECT_EQ(english->commandModifiedCharacters.value(29), QStringLiteral("y"));
    const int beforeSwitch = provider->translationCount();
    ASSERT_TRUE(lockPasteKeyGroup(pasteKeyDesktop->displayName(), 1));
    ASSERT_TRUE(keymap->sync());
    const std::optional<CommandKeyboardLayoutSnapshot> german = provider->currentSnapshot();
    ASSERT_TRUE(german);
    EXPECT_EQ(provider->translationCount(), beforeSwitch + 1);
    EXPECT_EQ(german->commandModifiedCharacters.value(29), QStringLiteral("z"));
    EXPECT_EQ(provider->currentSnapshot(), german);
    EXPECT_EQ(provider->translationCount(), beforeSwitch + 1);
}

// A spare key mapped and put back, as the typist does around a character the layout lacks, is a
// new keymap; the paste that comes next looks its key up inside its commit lease. The table is
// read from the keymap's own copy: it comes while another client holds the server (and would
// answer no connection of its own), and it is the layout's table still.
TEST_F(PasteKeyDesktopTest, TheTableAfterATypistsKeyWentBackIsReadWithoutTheServer)
{
    const std::optional<CommandKeyboardLayoutSnapshot> first = provider->currentSnapshot();
    ASSERT_TRUE(first);
    const std::vector<std::uint16_t> spare = XTestSyntheticKeyboard(nullptr, pasteKeyDesktop->displayName()).spareKeyCodes();
    ASSERT_FALSE(spare.empty());
    xcb_connection_t* connection = xcb_connect(pasteKeyDesktop->displayName().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const std::uint64_t generationBefore = keymap->generation();
    for (const xcb_keysym_t keysym : {xcb_keysym_t(0xe9), xcb_keysym_t(0)}) {
        const xcb_keysym_t symbols[2] = {keysym, keysym};
        xcb_change_keyboard_mapping(connection, 1, std::uint8_t(spare.front()), 2, symbols);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    ASSERT_TRUE(keymap->sync());
    ASSERT_GT(keymap->generation(), generationBefore);

    xcb_grab_server(connection);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    auto reading = std::async(std::launch::async, [&] { return provider->currentSnapshot(); });
    const bool served = bool(testing::waitUntil(
        [&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, "the table while the server is held"));
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    const std::optional<CommandKeyboardLayoutSnapshot> after = reading.get();
    xcb_disconnect(connection);
    EXPECT_TRUE(served) << "the table waited for the server";
    ASSERT_TRUE(after);
    EXPECT_EQ(provider->translationCount(), 2);
    EXPECT_EQ(after->commandModifiedCharacters, first->commandModifiedCharacters);
}

TEST(SystemCommandKeyboardLayoutProvider, NoKeymapGivesNoSnapshot)
{
    auto keymap = std::make_shared<XkbKeymap>(QByteArrayLiteral(":65000"));
    SystemCommandKeyboardLayoutProvider provider(keymap, QByteArrayLiteral(":65000"));
    EXPECT_EQ(provider.currentSnapshot(), std::nullopt);
    EXPECT_EQ(provider.translationCount(), 0);
    LogicalPasteShortcutKeyResolver resolver(std::make_shared<SystemCommandKeyboardLayoutProvider>(nullptr));
    EXPECT_EQ(resolver.resolvePasteKeyCode(), std::nullopt);
}

} // namespace
} // namespace venkal
