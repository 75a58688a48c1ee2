#include "platform/linux/x11/xtest_synthetic_keyboard.h"

#include "tests/support/test_wait.h"
#include "tests/support/xcb_child_test.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>

#include <xcb/xcb.h>
// The XKB protocol header names a field `explicit`, which C++ reserves.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>

namespace venkal {
namespace {

QProcessEnvironment keysDesktopEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return environment;
}

#define KEYS_RUN_IN_XCB_CHILD()                                                                                         \
    if (!testing::isXcbTestChild()) {                                                                                   \
        if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                                     \
            GTEST_SKIP() << "No X display (DISPLAY is not set): run the tests under xvfb-run to check synthetic keys."; \
        testing::runCurrentTestInXcbChild(keysDesktopEnvironment());                                                    \
        return;                                                                                                         \
    }                                                                                                                   \
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))

struct RegisteredKeyEvents {
    std::mutex mutex;
    std::vector<std::pair<bool, std::uint16_t>> events;
};

// Runs `work` on a thread of its own while the event loop turns, as the injector does.
template <class Work>
auto offGuiThread(Work work)
{
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(testing::waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the synthetic keys"));
    return future.get();
}

// Keys the server holds down right now.
int keysHeldOnDisplay()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    int held = 0;
    for (int i = 0; keymap && i < 32; ++i)
        held += __builtin_popcount(keymap->keys[i]);
    std::free(keymap);
    xcb_disconnect(connection);
    return held;
}

bool capsLockedOnDisplay()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const bool locked = state && (state->lockedMods & XCB_MOD_MASK_LOCK);
    std::free(state);
    xcb_disconnect(connection);
    return locked;
}

void runKeysTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    ASSERT_TRUE(tool.waitForFinished(20000)) << program.toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << program.toStdString() << ": " << tool.readAllStandardError().toStdString();
}

class FocusedLineEdit {
public:
    FocusedLineEdit()
    {
        m_edit.resize(400, 40);
        m_edit.show();
        m_edit.activateWindow();
        m_edit.setFocus();
    }
    bool waitForFocus()
    {
        return bool(testing::waitUntil([&] { return m_edit.hasFocus() && QGuiApplication::focusWindow(); }, "the line edit's focus"));
    }
    QLineEdit& edit() { return m_edit; }

private:
    QLineEdit m_edit;
};

TEST(XTestSyntheticKeyboard, TypesLatinNonLatinAndEmojiAndPutsTheSpareKeysBack)
{
    KEYS_RUN_IN_XCB_CHILD();
    runKeysTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    RegisteredKeyEvents registered;
    XTestSyntheticKeyboard keyboard([&](bool press, std::uint16_t keyCode) {
        std::lock_guard lock(registered.mutex);
        registered.events.emplace_back(press, keyCode);
    });
    ASSERT_TRUE(keyboard.isAvailable());
    const std::vector<std::uint16_t> sparesBefore = keyboard.spareKeyCodes();
    ASSERT_FALSE(sparesBefore.empty()) << "the display has no keycode free to remap";

    FocusedLineEdit target;
    ASSERT_TRUE(target.waitForFocus());
    const QString text = QStringLiteral("Hello, World! ~{1+1=2} naïve Привет 日本 😀👍");
    const auto typed = offGuiThread([&] { return keyboard.typeText(text); });
    ASSERT_TRUE(typed);
    ASSERT_TRUE(testing::waitUntil([&] { return target.edit().text() == text; }, "the typed text")) << target.edit().text().toStdString();

    EXPECT_EQ(keyboard.spareKeyCodes(), sparesBefore);
    EXPECT_EQ(keysHeldOnDisplay(), 0);
    // Every event was announced: as many presses as releases, key by key.
    std::map<std::uint16_t, int> balance;
    for (const auto& [press, keyCode] : registered.events)
        balance[keyCode] += press ? 1 : -1;
    for (const auto& [keyCode, open] : balance)
        EXPECT_EQ(open, 0) << "key " << keyCode;
    EXPECT_GE(registered.events.size(), std::size_t(text.size()) * 2);
}

TEST(XTestSyntheticKeyboard, ChordsUnderCapsLockAndAnotherLayout)
{
    KEYS_RUN_IN_XCB_CHILD();
    runKeysTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    XTestSyntheticKeyboard keyboard(nullptr);
    FocusedLineEdit target;
    ASSERT_TRUE(target.waitForFocus());
    target.edit().setText(QStringLiteral("replace me"));

    // Ctrl+A selects everything; what is typed next replaces it.
    const std::optional<std::uint16_t> control = keyboard.modifierKeyCode(SyntheticModifier::control);
    ASSERT_TRUE(control);
    constexpr std::uint16_t kKeyA = 38;
    const auto chord = offGuiThread([&] {
        return pressSyntheticChord(keyboard, SyntheticChord{{*control}, kKeyA, std::chrono::milliseconds(10), {}});
    });
    ASSERT_TRUE(chord);
    ASSERT_TRUE(testing::waitUntil([&] { return target.edit().selectedText() == QStringLiteral("replace me"); }, "Ctrl+A"));

    // Caps Lock on: the letters still come out as asked, and Caps Lock is on again after.
    runKeysTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    ASSERT_TRUE(capsLockedOnDisplay());
    ASSERT_TRUE(offGuiThread([&] { return keyboard.typeText(QStringLiteral("aB")); }));
    ASSERT_TRUE(testing::waitUntil([&] { return target.edit().text() == QStringLiteral("aB"); }, "typing under Caps Lock"))
        << target.edit().text().toStdString();
    EXPECT_TRUE(capsLockedOnDisplay());
    runKeysTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});

    // A Cyrillic layout types its own letters by key, and Latin ones through spare keys.
    runKeysTool(QStringLiteral("setxkbmap"), {QStringLiteral("ru")});
    target.edit().clear();
    ASSERT_TRUE(offGuiThread([&] { return keyboard.typeText(QStringLiteral("мир ok")); }));
    EXPECT_TRUE(testing::waitUntil([&] { return target.edit().text() == QStringLiteral("мир ok"); }, "typing on a Cyrillic layout"))
        << target.edit().text().toStdString();
    runKeysTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    EXPECT_EQ(keysHeldOnDisplay(), 0);
}

TEST(XTestSyntheticKeyboard, WithoutADisplayNothingIsPosted)
{
    XTestSyntheticKeyboard keyboard(nullptr, QByteArrayLiteral(":65000"));
    EXPECT_FALSE(keyboard.isAvailable());
    EXPECT_EQ(keyboard.postKey(38, true).error(), SyntheticKeyError::unavailable);
    EXPECT_EQ(keyboard.typeText(QStringLiteral("a")).error(), SyntheticKeyError::unavailable);
    EXPECT_EQ(keyboard.modifierKeyCode(SyntheticModifier::control), std::nullopt);
}

} // namespace
} // namespace venkal
