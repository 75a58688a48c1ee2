#include "platform/linux/x11/keyboard/xkb_keymap.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QSignalSpy>
#include <QThread>

#include <xcb/xcb.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"
#include <xkbcommon/xkbcommon-keysyms.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::TestDesktop;

// Locks the core keyboard's group, as a layout switcher does.
bool lockKeyboardGroup(const QByteArray& display, std::uint8_t group)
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

// Each test changes the layout, so each has a desktop of its own.
class XkbKeymapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        const QString missing = TestDesktop::missingProgram({ QStringLiteral("setxkbmap") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        setLayout({ QStringLiteral("-layout"), QStringLiteral("us") });
    }

    void setLayout(const QStringList& arguments)
    {
        const auto run = desktop.setxkbmap(arguments);
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
    }

    TestDesktop desktop { TestDesktop::Options { .windowManager = false, .accessibility = false } };
};

TEST_F(XkbKeymapTest, FindsTheLowestKeyAndLevelOfAKeysymInTheUsLayout)
{
    XkbKeymap keymap(desktop.displayName());
    ASSERT_TRUE(keymap.isAvailable()) << keymap.unavailableReason().toStdString();
    EXPECT_EQ(keymap.currentGroup(), 0u);
    const auto masks = keymap.modifierMasks();
    EXPECT_EQ(masks.shift, 0x01u);
    EXPECT_EQ(masks.lock, 0x02u);
    EXPECT_EQ(masks.control, 0x04u);
    EXPECT_EQ(masks.alt, 0x08u) << "Mod1";
    EXPECT_EQ(masks.numLock, 0x10u) << "Mod2";
    EXPECT_EQ(masks.super, 0x40u) << "Mod4";
    EXPECT_EQ(masks.altGr, 0x80u) << "Mod5";

    struct Case {
        std::uint32_t keysym;
        std::optional<XkbKeymap::KeyLevel> expected;
    };
    const Case cases[] = {
        { XKB_KEY_a, XkbKeymap::KeyLevel { 38, 0, 0 } },
        { XKB_KEY_A, XkbKeymap::KeyLevel { 38, 1, masks.shift } },
        { XKB_KEY_v, XkbKeymap::KeyLevel { 55, 0, 0 } },
        { XKB_KEY_exclam, XkbKeymap::KeyLevel { 10, 1, masks.shift } },
        // Return is on two keys (main and keypad): the lower keycode wins.
        { XKB_KEY_Return, XkbKeymap::KeyLevel { 36, 0, 0 } },
        { XKB_KEY_Cyrillic_a, std::nullopt },
        { XKB_KEY_NoSymbol, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(keymap.keyForKeysym(c.keysym, 0), c.expected);
    }
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_a, 5), std::nullopt) << "a group the keymap does not have";
    EXPECT_EQ(keymap.keysymsAt(38, 0, 1), std::vector<std::uint32_t> { XKB_KEY_A });
}

TEST_F(XkbKeymapTest, ANewLayoutReplacesTheKeymapAndSaysSo)
{
    XkbKeymap keymap(desktop.displayName());
    ASSERT_TRUE(keymap.isAvailable()) << keymap.unavailableReason().toStdString();
    QSignalSpy changed(&keymap, &XkbKeymap::changed);
    const auto generation = keymap.generation();
    ASSERT_EQ(keymap.keyForKeysym(XKB_KEY_y, 0)->keycode, 29u);

    setLayout({ QStringLiteral("-layout"), QStringLiteral("de") });
    ASSERT_TRUE(keymap.sync());
    EXPECT_GT(keymap.generation(), generation);
    EXPECT_TRUE(testing::waitUntil([&] { return changed.count() > 0; }, "the keymap's changed signal"));
    // German swaps Y and Z.
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_y, 0)->keycode, 52u);
    EXPECT_TRUE(keymap.groupName(0).contains(QStringLiteral("German"))) << keymap.groupName(0).toStdString();
}

TEST_F(XkbKeymapTest, ASwitchOfGroupIsFollowed)
{
    setLayout({ QStringLiteral("-layout"), QStringLiteral("us,ru") });
    XkbKeymap keymap(desktop.displayName());
    ASSERT_TRUE(keymap.isAvailable()) << keymap.unavailableReason().toStdString();
    ASSERT_EQ(keymap.groupCount(), 2u);
    EXPECT_EQ(keymap.currentGroup(), 0u);
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_Cyrillic_ef, 0), std::nullopt);
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_Cyrillic_ef, 1)->keycode, 38u);
    // A key with one group (Control) is found in every group.
    EXPECT_TRUE(keymap.keyForKeysym(XKB_KEY_Control_L, 1).has_value());

    const auto generation = keymap.generation();
    ASSERT_TRUE(lockKeyboardGroup(desktop.displayName(), 1));
    ASSERT_TRUE(testing::waitUntil([&] { return keymap.currentGroup() == 1u; }, "the second group"));
    EXPECT_GT(keymap.generation(), generation);
}

// Holds the X server for this connection alone: every other client's requests wait until the
// grab ends, so whatever a client does meanwhile without waiting for the server is done.
class ServerGrab {
public:
    explicit ServerGrab(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_grab_server(m_connection);
        // The reply follows the grab: it is in force once this returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_held = true;
    }
    ~ServerGrab()
    {
        end();
        xcb_disconnect(m_connection);
    }
    bool isHeld() const { return m_held; }
    void end()
    {
        if (!std::exchange(m_held, false))
            return;
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    bool m_held = false;
};

// A keymap read ahead on another thread is the one the next keymap of the display takes: made
// while the server answers nobody, it has the layout as it was read, and it follows the server's
// changes from then on through the connection it was read with.
TEST_F(XkbKeymapTest, AKeymapPreparedOnAnotherThreadIsTakenWithoutAskingTheServer)
{
    struct Case {
        QStringList layout;
        std::uint32_t keysym;
        std::uint32_t group;
        std::uint32_t keycode;
        std::uint32_t groups;
    };
    const Case cases[] = {
        { { QStringLiteral("-layout"), QStringLiteral("us") }, XKB_KEY_y, 0, 29, 1 },
        // German swaps Y and Z.
        { { QStringLiteral("-layout"), QStringLiteral("de") }, XKB_KEY_y, 0, 52, 1 },
        { { QStringLiteral("-layout"), QStringLiteral("us,ru") }, XKB_KEY_Cyrillic_ef, 1, 38, 2 },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.layout.join(QLatin1Char(' ')).toStdString());
        setLayout(item.layout);
        std::thread([display = desktop.displayName()] { XkbKeymap::prepare(display); }).join();

        ServerGrab grab(desktop.displayName());
        ASSERT_TRUE(grab.isHeld());
        std::unique_ptr<XkbKeymap> keymap;
        std::atomic<bool> made = false;
        QThread* const testThread = QThread::currentThread();
        std::thread making([&] {
            keymap = std::make_unique<XkbKeymap>(desktop.displayName());
            keymap->moveToThread(testThread);
            made = true;
        });
        const bool madeDuringTheGrab = testing::waitUntil([&] { return made.load(); }, "the keymap made");
        grab.end();
        making.join();
        EXPECT_TRUE(madeDuringTheGrab) << "the keymap asked the server for what was read ahead";
        ASSERT_TRUE(keymap->isAvailable()) << keymap->unavailableReason().toStdString();
        EXPECT_EQ(keymap->groupCount(), item.groups);
        const auto key = keymap->keyForKeysym(item.keysym, item.group);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->keycode, item.keycode);

        const auto generation = keymap->generation();
        setLayout({ QStringLiteral("-layout"), QStringLiteral("fr") });
        ASSERT_TRUE(keymap->sync());
        EXPECT_GT(keymap->generation(), generation);
        // French types A where US types Q.
        EXPECT_EQ(keymap->keyForKeysym(XKB_KEY_a, 0)->keycode, 24u);
    }
}

// A layout changed between the read ahead and the keymap's making is not lost: the server's
// notice waited on the connection.
TEST_F(XkbKeymapTest, ALayoutChangedAfterThePreparedReadIsFollowed)
{
    std::thread([display = desktop.displayName()] { XkbKeymap::prepare(display); }).join();
    setLayout({ QStringLiteral("-layout"), QStringLiteral("de") });
    XkbKeymap keymap(desktop.displayName());
    ASSERT_TRUE(keymap.isAvailable()) << keymap.unavailableReason().toStdString();
    ASSERT_TRUE(keymap.sync());
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_y, 0)->keycode, 52u);
}

TEST(XkbKeymapUnavailable, WithoutADisplayTheKeymapSaysWhy)
{
    XkbKeymap keymap(QByteArrayLiteral(":65001"));
    EXPECT_FALSE(keymap.isAvailable());
    EXPECT_FALSE(keymap.unavailableReason().isEmpty());
    EXPECT_EQ(keymap.keyForKeysym(XKB_KEY_a, 0), std::nullopt);
    EXPECT_FALSE(keymap.sync());
}

} // namespace
} // namespace venkal
