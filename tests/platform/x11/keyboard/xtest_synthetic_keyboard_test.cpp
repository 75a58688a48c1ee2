#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"

#include "platform/linux/x11/keyboard/ansi_key_table.h"
#include "platform/linux/x11/keyboard/x_client_input_drain.h"
#include "platform/linux/x11/keyboard/x_global_key_grabs.h"
#include "platform/linux/x11/keyboard/x_person_keyboard_hold.h"
#include "platform/linux/x11/keyboard/xtest_library.h"

#include "platform/linux/x11/keyboard/synthetic_keymap_emergency.h"
#include "platform/linux/x11/keyboard/synthetic_keymap_journal.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/events/xcb_basics.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/killed_key_holder.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/fixtures/mixed_script_text.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal {
namespace {

using testing::mixedScriptText;
using testing::TargetApp;
using testing::TestDesktop;

TestDesktop* syntheticKeysDesktop = nullptr;

// The tests of caught signals end their processes by SIGINT or SIGQUIT: a shell starts a job in
// the background with both ignored, and a signal ignored from the start ends nothing (the
// keyboard's handlers keep it so, and the keys stay down). Given their own action back before
// any keyboard installs its handlers.
[[maybe_unused]] const bool syntheticKeysSignalsActed = [] {
    for (const int signal : {SIGINT, SIGQUIT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            ::signal(signal, SIG_DFL);
    }
    return true;
}();

// Runs `work` on a thread of its own while the event loop turns, as the injector does.
template <class Work>
auto runKeysOffGuiThread(Work work)
{
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(testing::waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the synthetic keys"));
    return future.get();
}

// Types the pieces one after another within one typing run, off the GUI thread; false at the
// first piece refused.
bool typeInOneRun(XTestSyntheticKeyboard& keyboard, const QStringList& pieces)
{
    return runKeysOffGuiThread([&] {
        SyntheticTypingRun run(keyboard);
        for (const QString& piece : pieces) {
            if (!keyboard.typeText(piece))
                return false;
        }
        return true;
    });
}

// The text in pieces of about 20 UTF-16 units, as a delivery cuts them.
QStringList piecesAsADeliveryCutsThem(const QString& text)
{
    QStringList pieces {QString()};
    for (const char32_t character : text.toStdU32String()) {
        if (pieces.last().size() >= 20)
            pieces.append(QString());
        pieces.last() += QString::fromUcs4(&character, 1);
    }
    return pieces;
}

// Keys the server holds down right now, and whether Caps Lock is locked.
struct HeldKeysState {
    int keysDown = -1;
    bool capsLocked = false;
    // The modifiers held (XKB base modifiers).
    std::uint8_t heldModifiers = 0;
};

HeldKeysState heldKeysOnDisplay(const QByteArray& display)
{
    HeldKeysState held;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return held;
    }
    if (xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
        held.keysDown = 0;
        for (std::uint8_t bits : keymap->keys)
            held.keysDown += __builtin_popcount(bits);
        std::free(keymap);
    }
    std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    if (xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr)) {
        held.capsLocked = state->lockedMods & XCB_MOD_MASK_LOCK;
        held.heldModifiers = state->baseMods;
        std::free(state);
    }
    xcb_disconnect(connection);
    return held;
}

// Every keycode's keysyms as the core protocol gives them (what `xmodmap -pke` prints), so many
// a key from the display's lowest keycode on; empty when the server did not answer.
struct CoreKeysyms {
    std::uint8_t firstKeyCode = 0;
    int perKey = 0;
    std::vector<std::uint32_t> keysyms;
};

CoreKeysyms coreKeysymsOf(xcb_connection_t* connection)
{
    CoreKeysyms core;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    if (xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr)) {
        const xcb_keysym_t* first = xcb_get_keyboard_mapping_keysyms(mapping);
        core = {setup->min_keycode, mapping->keysyms_per_keycode, {first, first + xcb_get_keyboard_mapping_keysyms_length(mapping)}};
        std::free(mapping);
    }
    return core;
}

// The core keysyms (coreKeysymsOf), then XKB's symbol maps of every key (types, groups, width,
// symbols, as XkbGetMap gives them).
std::vector<std::uint32_t> keyboardMappingOnDisplay(const QByteArray& display)
{
    std::vector<std::uint32_t> keysyms;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
        keysyms = coreKeysymsOf(connection).keysyms;
        std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
        if (xcb_xkb_get_map_reply_t* map = xcb_xkb_get_map_reply(connection,
                xcb_xkb_get_map(connection, XCB_XKB_ID_USE_CORE_KBD, 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0, setup->min_keycode, count,
                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                nullptr)) {
            const auto* words = static_cast<const std::uint32_t*>(xcb_xkb_get_map_map(map));
            const std::size_t length = (32 + std::size_t(map->length) * 4 - sizeof(*map)) / 4;
            keysyms.insert(keysyms.end(), words, words + length);
            std::free(map);
        }
    }
    xcb_disconnect(connection);
    return keysyms;
}

// One desktop for the suite; each test starts the target app afresh on the US layout.
class XTestSyntheticKeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { syntheticKeysDesktop = new TestDesktop(); }
    static void TearDownTestSuite()
    {
        delete syntheticKeysDesktop;
        syntheticKeysDesktop = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(syntheticKeysDesktop->isRunning()) << syntheticKeysDesktop->errorText().toStdString();
        const QString missing = TestDesktop::missingProgram({QStringLiteral("setxkbmap"), QStringLiteral("xdotool")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        setLayout(QStringLiteral("us"));
        app = std::make_unique<TargetApp>(*syntheticKeysDesktop);
        ASSERT_TRUE(app->start()) << app->errorText().toStdString();
        ASSERT_TRUE(app->focus(QStringLiteral("singleLine"))) << app->errorText().toStdString();
    }

    void TearDown() override
    {
        app.reset();
        if (syntheticKeysDesktop->isRunning())
            setLayout(QStringLiteral("us"));
    }

    void setLayout(const QString& layout)
    {
        const auto run = syntheticKeysDesktop->setxkbmap({layout});
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
    }

    QByteArray display() const { return syntheticKeysDesktop->displayName(); }

    std::unique_ptr<TargetApp> app;
};

TEST_F(XTestSyntheticKeyboardTest, TypesLatinNonLatinAndEmojiAsOurOwnInputAndPutsTheSpareKeysBack)
{
    auto stream = XRawInputStream::shared(display());
    ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    XTestSyntheticKeyboard keyboard(XTestSyntheticKeyboard::registrationWith(stream), display());
    ASSERT_TRUE(keyboard.isAvailable());
    const std::vector<std::uint16_t> sparesBefore = keyboard.spareKeyCodes();
    ASSERT_FALSE(sparesBefore.empty()) << "the display has no keycode free to remap";
    const std::optional<RawInputCounters> countersBefore = stream->syncedCounters();
    ASSERT_TRUE(countersBefore);
    const std::uint64_t ownBefore = stream->ownSyntheticCount();
    const std::uint64_t foreignBefore = stream->foreignSyntheticCount();

    const QString text = QStringLiteral("Hello, World! ~{1+1=2} naïve Привет 日本 😀👍");
    const auto typed = runKeysOffGuiThread([&] { return keyboard.typeText(text); });
    ASSERT_TRUE(typed);
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), text)) << app->transcript().toStdString();

    // The spare keys go back once the field has the characters typed through them.
    EXPECT_TRUE(testing::waitUntil([&] { return keyboard.spareKeyCodes() == sparesBefore; }, "the spare keys back"));
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    // None of it counts as the user's: every event was registered before it was posted.
    const std::optional<RawInputCounters> countersAfter = stream->syncedCounters();
    ASSERT_TRUE(countersAfter);
    EXPECT_EQ(countersAfter->keyDown, countersBefore->keyDown);
    EXPECT_EQ(stream->foreignSyntheticCount(), foreignBefore);
    EXPECT_GE(stream->ownSyntheticCount() - ownBefore, std::uint64_t(text.size()) * 2 - 4);
    EXPECT_EQ(stream->pendingRegistrationCount(), 0u);
}

// Every start makes the keyboard; only its first key opens the extension's library (this test
// runs in a process of its own, which nothing else has typed in).
TEST_F(XTestSyntheticKeyboardTest, TheExtensionsLibraryOpensWithTheFirstKeyNotWithTheKeyboard)
{
    XTestSyntheticKeyboard keyboard(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display())), display());
    ASSERT_TRUE(keyboard.isAvailable());
    EXPECT_FALSE(systemLibraryIsLoaded(XTestLibrary::soname)) << "the keyboard's making opened the extension's library";
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("a")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("a"))) << app->transcript().toStdString();
    EXPECT_TRUE(systemLibraryIsLoaded(XTestLibrary::soname));
}

TEST_F(XTestSyntheticKeyboardTest, ChordsReleaseTheirKeysAndCapsLockIsKeptAsTheUserHadIt)
{
    XTestSyntheticKeyboard keyboard(nullptr, display());
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QStringLiteral("replace me")));

    // Ctrl+A selects everything; what is typed next replaces it.
    const std::optional<std::uint16_t> control = keyboard.modifierKeyCode(SyntheticModifier::control);
    ASSERT_TRUE(control);
    constexpr std::uint16_t kKeyA = 38;
    app->mark();
    ASSERT_TRUE(runKeysOffGuiThread([&] {
        return pressSyntheticChord(keyboard, SyntheticChord{{*control}, kKeyA, std::chrono::milliseconds(10), {}});
    }));
    EXPECT_TRUE(app->waitForLine([](const QJsonObject& line) {
        return line.value(QStringLiteral("field")).toString() == QStringLiteral("singleLine")
            && line.value(QStringLiteral("selectionLength")).toInt() == 10;
    }, "everything selected by Ctrl+A")) << app->transcript().toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);

    // Caps Lock on: the letters still come out as asked, and Caps Lock is on again after.
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}).succeeded());
    ASSERT_TRUE(heldKeysOnDisplay(display()).capsLocked);
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("aB1")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("aB1"))) << app->transcript().toStdString();
    EXPECT_TRUE(heldKeysOnDisplay(display()).capsLocked);
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}).succeeded());
}

TEST_F(XTestSyntheticKeyboardTest, TypesLinesAndFollowsTheLayoutInUse)
{
    XTestSyntheticKeyboard keyboard(nullptr, display());
    ASSERT_TRUE(app->focus(QStringLiteral("multiLine")));
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("one\ntwo")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("multiLine"), QStringLiteral("one\ntwo"))) << app->transcript().toStdString();

    // A Cyrillic layout gives its own letters by key; the Latin ones go through spare keys.
    setLayout(QStringLiteral("ru"));
    ASSERT_TRUE(app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("мир ok")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("мир ok"))) << app->transcript().toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
}

// A text typed in pieces within one run: a key remapped for one piece serves the next, so the
// pieces do not each wait out the hold, and the spare keys still go back once it is over.
TEST_F(XTestSyntheticKeyboardTest, ARunKeepsItsRemapsFromPieceToPieceAndPutsThemBackAfterTheHold)
{
    XTestSyntheticKeyboard::Options options;
    options.remapHold = std::chrono::milliseconds(2000);
    XTestSyntheticKeyboard keyboard(nullptr, display(), options);
    const std::vector<std::uint16_t> sparesBefore = keyboard.spareKeyCodes();
    ASSERT_FALSE(sparesBefore.empty()) << "the display has no keycode free to remap";
    // é in every piece, and a new letter the layout lacks in the later ones.
    const QStringList pieces {QStringLiteral("café "), QStringLiteral("crème é "), QStringLiteral("déjà")};
    QElapsedTimer elapsed;
    elapsed.start();
    const bool typed = typeInOneRun(keyboard, pieces);
    const qint64 took = elapsed.elapsed();
    ASSERT_TRUE(typed);
    // Putting the mappings back between pieces would have held each piece for 2 s.
    EXPECT_LT(took, 2000);
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), pieces.join(QString()))) << app->transcript().toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    EXPECT_TRUE(testing::waitUntil([&] { return keyboard.spareKeyCodes() == sparesBefore; }, "the spare keys back after the hold"));
}

// A modifier the person holds: nothing is typed while it is down, the key is still down after
// a typing that gave up, and once it comes up the text arrives as it is (no capitals from a
// held Shift, no shortcuts from a held Ctrl).
TEST_F(XTestSyntheticKeyboardTest, APersonsHeldModifierHoldsTheTypingAndStaysDown)
{
    struct Row {
        const char* key;
        std::uint8_t mask;
    };
    for (const Row& row : {Row {"shift", XCB_MOD_MASK_SHIFT}, Row {"ctrl", XCB_MOD_MASK_CONTROL}}) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keydown"), QString::fromLatin1(row.key)}).succeeded());
        ASSERT_TRUE(heldKeysOnDisplay(display()).heldModifiers & row.mask);

        XTestSyntheticKeyboard::Options brief;
        brief.modifierWait = std::chrono::milliseconds(200);
        XTestSyntheticKeyboard giving(nullptr, display(), brief);
        const auto refused = runKeysOffGuiThread([&] { return giving.typeText(QStringLiteral("hold é")); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), SyntheticKeyError::modifiersHeld);
        EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & row.mask) << "the person's key was released";

        // A text in pieces that gave up types none of its later pieces, the key up or not:
        // they would come after a gap.
        {
            SyntheticTypingRun run(giving);
            EXPECT_EQ(runKeysOffGuiThread([&] { return giving.typeText(QStringLiteral("first ")); }).error(),
                SyntheticKeyError::modifiersHeld);
            ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keyup"), QString::fromLatin1(row.key)}).succeeded());
            EXPECT_EQ(runKeysOffGuiThread([&] { return giving.typeText(QStringLiteral("second")); }).error(),
                SyntheticKeyError::modifiersHeld);
        }
        ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keydown"), QString::fromLatin1(row.key)}).succeeded());

        // Waiting long enough, the typing goes on once the key is up.
        XTestSyntheticKeyboard::Options patient;
        patient.modifierWait = std::chrono::seconds(60);
        XTestSyntheticKeyboard waiting(nullptr, display(), patient);
        auto typing = std::async(std::launch::async, [&] { return waiting.typeText(QStringLiteral("Hello World")); });
        ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keyup"), QString::fromLatin1(row.key)}).succeeded());
        EXPECT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            "the typing after the key came up"));
        EXPECT_TRUE(typing.get());
        // Nothing of the refused typing, and the letters as they are.
        EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Hello World"))) << app->transcript().toStdString();
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    }
}

// Many more characters the layout lacks than there are spare keys, typed in pieces as a
// delivery types them: the keys are mapped again and again, each only once the target has
// read what went through it, and every character arrives as it is.
TEST_F(XTestSyntheticKeyboardTest, AMixedTextLongerThanTheSpareKeysArrivesExactly)
{
    XTestSyntheticKeyboard keyboard(nullptr, display());
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    const QString text = mixedScriptText(400);
    const QStringList pieces = piecesAsADeliveryCutsThem(text);
    const bool typed = typeInOneRun(keyboard, pieces);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), text)) << app->transcript().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
}

// The group the person has locked now (-1: the server did not answer), and a lock of it.
int lockedGroupOnDisplay(const QByteArray& display, std::optional<std::uint8_t> lock = std::nullopt)
{
    int locked = -1;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
        if (lock)
            xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, *lock, 0, 0, 0);
        if (xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr)) {
            locked = state->lockedGroup;
            std::free(state);
        }
    }
    xcb_disconnect(connection);
    return locked;
}

// Whether the keyboard focus is in the window (on it or one of its children).
bool focusInWindowOnDisplay(const QByteArray& display, std::uint32_t window)
{
    bool inside = false;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        xcb_window_t at = XCB_NONE;
        if (xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
            at = focus->focus;
            std::free(focus);
        }
        for (int depth = 0; at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && depth < 16 && !inside; ++depth) {
            inside = at == window;
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
            at = tree && tree->parent != tree->root ? tree->parent : XCB_NONE;
            std::free(tree);
        }
    }
    xcb_disconnect(connection);
    return inside;
}

// 1,000 characters of nine scripts, most missing from the layout and some 160 of them
// different, typed as a delivery types them (pieces of about 20 UTF-16 units in one run that
// knows the whole text) into each kind of target: the keys hold a character in each of several
// groups at two levels, so the text takes a couple of remappings, and every character arrives
// as it is. The person's layout and locked group are theirs again after it, and the keymap is
// exactly as before once the hold is over.
TEST_F(XTestSyntheticKeyboardTest, AThousandMixedCharactersInOneRunArriveExactlyInEveryKindOfTarget)
{
    const QString text = mixedScriptText(1000);
    const QStringList pieces = piecesAsADeliveryCutsThem(text);
    enum class Target { qt, gtk3, xterm, lxterminal };
    const struct {
        const char* name;
        Target target;
        const char* layout;
        int lockedGroup;
    } rows[] = {{"Qt", Target::qt, "us", 0}, {"Qt, Russian locked", Target::qt, "us,ru", 1}, {"GTK 3", Target::gtk3, "us", 0},
        {"GTK 3, Russian locked", Target::gtk3, "us,ru", 1}, {"xterm", Target::xterm, "us", 0},
        {"lxterminal", Target::lxterminal, "us", 0},
        {"xterm, Russian locked", Target::xterm, "us,ru", 1}};
    // The GTK 3 entry, started once for its rows.
    std::unique_ptr<TargetApp> gtk3;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setLayout(QString::fromLatin1(row.layout));
        ASSERT_EQ(lockedGroupOnDisplay(display(), std::uint8_t(row.lockedGroup)), row.lockedGroup);
        const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
        std::unique_ptr<testing::TerminalProgram> terminal;
        if (row.target == Target::gtk3 && !gtk3) {
            gtk3 = std::make_unique<TargetApp>(*syntheticKeysDesktop, TargetApp::Options {.program = TargetApp::gtk3Program()});
            ASSERT_TRUE(gtk3->start()) << gtk3->errorText().toStdString();
        }
        TargetApp* const target = row.target == Target::gtk3 ? gtk3.get() : app.get();
        const QString field = row.target == Target::gtk3 ? QStringLiteral("entry") : QStringLiteral("singleLine");
        if (row.target == Target::qt || row.target == Target::gtk3) {
            ASSERT_TRUE(target->setText(field, QString()));
            ASSERT_TRUE(target->focus(field)) << target->errorText().toStdString();
        } else {
            terminal = std::make_unique<testing::TerminalProgram>(*syntheticKeysDesktop,
                row.target == Target::xterm ? testing::TerminalProgram::Kind::xterm : testing::TerminalProgram::Kind::lxterminal);
            ASSERT_TRUE(terminal->start()) << terminal->errorText().toStdString();
        }
        // The run keeps to the window that has the focus as it begins: the target's, once the
        // window manager has given it.
        const std::uint32_t window = terminal ? terminal->windowId() : target->windowId();
        ASSERT_TRUE(testing::waitUntil([&] { return focusInWindowOnDisplay(display(), window); }, "the target's focus"));
        // A target busy with a thousand keys on a loaded machine answers its ping late: the
        // keys wait for the answer (the condition), not for the patience a delivery has.
        XTestSyntheticKeyboard::Options patient;
        patient.pingPatience = std::chrono::seconds(60);
        XTestSyntheticKeyboard keyboard(nullptr, display(), patient);
        const Result<Done, SyntheticKeyError> typed = runKeysOffGuiThread([&]() -> Result<Done, SyntheticKeyError> {
            SyntheticTypingRun run(keyboard, text);
            for (const QString& piece : pieces) {
                if (Result<Done, SyntheticKeyError> piecesOutcome = keyboard.typeText(piece); !piecesOutcome)
                    return piecesOutcome;
            }
            return Done {};
        });
        ASSERT_TRUE(typed) << "stopped: " << int(typed.error());
        if (terminal)
            EXPECT_TRUE(terminal->waitForReceived(text.toUtf8())) << terminal->received().size() << " bytes: " << terminal->received().toStdString();
        else
            EXPECT_TRUE(target->waitForFieldText(field, text)) << target->transcript().right(2000).toStdString();
        EXPECT_EQ(lockedGroupOnDisplay(display()), row.lockedGroup);
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
        EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
        lockedGroupOnDisplay(display(), 0);
    }
}

// A typing run holds the window that had the focus as it began: once another window has it,
// no key of the run goes out (the check and the keys under one grab of the server), not even
// after the focus came back; the other window gets nothing, and the part stopped is not
// counted as typed. Outside a run the keys go where the focus is.
TEST_F(XTestSyntheticKeyboardTest, ARunTypesNothingOnceAnotherWindowHasTheFocus)
{
    XTestSyntheticKeyboard keyboard(nullptr, display());
    std::optional<SyntheticTypingRun> run;
    run.emplace(keyboard);
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("abc")); }));
    ASSERT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abc"))) << app->transcript().toStdString();

    testing::TerminalProgram terminal(*syntheticKeysDesktop, testing::TerminalProgram::Kind::xterm);
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    for (const QString& piece : {QStringLiteral("def"), QStringLiteral("é and ж")}) {
        SCOPED_TRACE(piece.toStdString());
        qsizetype typedUnits = -1;
        const auto refused = runKeysOffGuiThread([&] { return keyboard.typeTextCounted(piece, typedUnits); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), SyntheticKeyError::focusMoved);
        EXPECT_EQ(typedUnits, 0);
    }
    ASSERT_TRUE(app->focus(QStringLiteral("singleLine"))) << app->errorText().toStdString();
    const auto stillRefused = runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("ghi")); });
    ASSERT_FALSE(stillRefused);
    EXPECT_EQ(stillRefused.error(), SyntheticKeyError::focusMoved);
    run.reset();

    // A letter typed now reaches each window after anything the run sent it.
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("q")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abcq"))) << app->transcript().toStdString();
    ASSERT_TRUE(terminal.focus()) << terminal.errorText().toStdString();
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("z")); }));
    EXPECT_TRUE(terminal.waitForReceived(QByteArrayLiteral("z"))) << terminal.received().toHex(' ').toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
}

// A run stopped by a key held under a grab of it (Escape, grabbed while a long typing shows
// its progress): once the person presses it the grab has the keyboard until the key comes up,
// and a piece posted then reaches the grab instead of the field. None goes out while the key
// is down, so what the run counts as typed is what the field got, and the run types nothing
// more after it.
TEST_F(XTestSyntheticKeyboardTest, ARunPostsNothingWhileItsGrabbedStopKeyIsDown)
{
    // Escape, as a stored key code names it.
    const std::optional<quint32> escape = ansi_key_table::positionKeycode(53);
    ASSERT_TRUE(escape);
    XGlobalKeyGrabs grabs(display());
    ASSERT_EQ(grabs.connectionError(), 0);
    ASSERT_TRUE(grabs.grab(*escape, 0, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    QList<quint32> grabbed;
    QObject::connect(&grabs, &GlobalKeyGrabs::keyPressed, [&](quint32 keyCode, quint32, quint32) { grabbed.append(keyCode); });
    // Every key event the grab's connection was sent so far, read.
    const auto readTheGrabsEvents = [&] {
        bool read = false;
        grabs.queryKeysDown();
        QTimer::singleShot(0, [&] { read = true; });
        return testing::waitUntil([&] { return read; }, "the grab's events read");
    };

    XTestSyntheticKeyboard keyboard(nullptr, display());
    std::optional<SyntheticTypingRun> run;
    run.emplace(keyboard);
    keyboard.setRunStopKey([] { return std::optional<std::uint32_t>(53); });
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("abc")); }));
    ASSERT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abc"))) << app->transcript().toStdString();

    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keydown"), QStringLiteral("Escape")}).succeeded());
    ASSERT_TRUE(testing::waitUntil([&] { return grabbed.contains(*escape); }, "the grab's Escape"));
    for (const QString& piece : {QStringLiteral("def"), QStringLiteral("é and ж")}) {
        SCOPED_TRACE(piece.toStdString());
        qsizetype typedUnits = -1;
        const auto refused = runKeysOffGuiThread([&] { return keyboard.typeTextCounted(piece, typedUnits); });
        ASSERT_FALSE(refused) << "typed while the grab had the keyboard";
        EXPECT_EQ(refused.error(), SyntheticKeyError::stopKeyDown);
        EXPECT_EQ(typedUnits, 0);
    }
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keyup"), QStringLiteral("Escape")}).succeeded());
    // The run gave up: nothing more of it once the key is up either.
    const auto stillRefused = runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("ghi")); });
    ASSERT_FALSE(stillRefused);
    EXPECT_EQ(stillRefused.error(), SyntheticKeyError::stopKeyDown);
    run.reset();

    // A letter typed now reaches the field after anything the run sent: the field has the
    // pieces typed before the stop, and the grab got Escape and no key of the run.
    ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("q")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abcq"))) << app->transcript().toStdString();
    ASSERT_TRUE(readTheGrabsEvents());
    EXPECT_EQ(grabbed, QList<quint32> {*escape});
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    grabs.ungrab(*escape, 0, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
}

// A top-level window of a client of its own that takes pings (_NET_WM_PING), as a busy client
// would: it handles its keys only as a ping comes (or when told), each key as the keymap gives
// it at that moment, then answers; or it never answers. What it handled is what it read.
class PingTakingWindow {
public:
    // whenAllowed: pings wait for allowAnswers(), as a client busy for as long would.
    enum class Answers { whenPinged, never, whenAllowed };

    PingTakingWindow(const QByteArray& display, Answers answers) : m_answers(answers)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }

    ~PingTakingWindow()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
    }

    // Maps the window and gives it the keyboard focus; its client then reads its events on a
    // thread of its own.
    bool open(const QByteArray& display)
    {
        if (xcb_connection_has_error(m_connection) || !m_context
            || !xkb_x11_setup_xkb_extension(m_connection, 1, 0, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
            return false;
        m_deviceId = xkb_x11_get_core_keyboard_device_id(m_connection);
        if (m_inOrder) {
            const std::uint16_t notices = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            xcb_xkb_select_events(m_connection, std::uint16_t(m_deviceId), notices, 0, notices, 0xFF, 0xFF, nullptr);
            if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id))
                m_xkbFirstEvent = xkb->first_event;
            m_keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (!m_keymap)
                return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        const std::uint32_t protocols = xcbAtom(m_connection, "WM_PROTOCOLS");
        m_pingAtom = xcbAtom(m_connection, "_NET_WM_PING");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, protocols, XCB_ATOM_ATOM, 32, 1, &m_pingAtom);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { readEvents(); });
        // Asked again until it has it: the window takes the focus once it is mapped.
        return testing::waitUntil([&] {
            xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
            return focusInWindowOnDisplay(display, m_window);
        }, "the pinged window's focus");
    }

    // The client handles the keys it has, without a ping.
    void handleKeysNow() { m_handleNow = true; }
    // Before open(): the client reads each key as it comes, with the keymap it had then, and
    // takes another keymap where the server's notice of it comes among the keys, as a client
    // that keeps up would.
    void readKeysInOrder() { m_inOrder = true; }
    // How many pings came; the answers from now on go out (those held first).
    int pingsSeen() const { return m_pingsSeen; }
    void allowAnswers() { m_allowed = true; }
    // whenAllowed: this many more pings are answered (held ones first) before answers wait again.
    void allowAnswers(int count) { m_answerBudget += count; }
    int answersGiven() const { return m_answersGiven; }

    QString handledText() const
    {
        std::lock_guard lock(m_mutex);
        return m_handled;
    }

private:
    void readEvents()
    {
        std::vector<xcb_key_press_event_t> keys;
        std::vector<xcb_client_message_event_t> held;
        const auto answer = [&](xcb_client_message_event_t ping) {
            // Every event before the ping is handled first: that is what its answer says.
            handle(keys);
            ping.window = m_root;
            xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&ping));
            // Counted once the server has handled it: what another client asks after comes later.
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
            ++m_answersGiven;
        };
        while (!m_stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const std::uint8_t type = event->response_type & 0x7F;
                if (type == XCB_KEY_PRESS) {
                    keys.push_back(*reinterpret_cast<xcb_key_press_event_t*>(event));
                    if (m_inOrder)
                        handle(keys);
                } else if (m_inOrder && m_xkbFirstEvent && type == m_xkbFirstEvent) {
                    xkb_keymap_unref(m_keymap);
                    m_keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
                } else if (type == XCB_CLIENT_MESSAGE && m_answers != Answers::never) {
                    const auto* ping = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (ping->data.data32[0] == m_pingAtom) {
                        ++m_pingsSeen;
                        if (m_answers == Answers::whenAllowed && !m_allowed && (!held.empty() || m_answerBudget <= 0))
                            held.push_back(*ping);
                        else if (m_answers == Answers::whenAllowed && !m_allowed && m_answerBudget-- > 0)
                            answer(*ping);
                        else
                            answer(*ping);
                    }
                }
                std::free(event);
            }
            if (m_allowed && !held.empty()) {
                for (const xcb_client_message_event_t& ping : held)
                    answer(ping);
                held.clear();
            }
            while (!held.empty() && m_answerBudget > 0) {
                --m_answerBudget;
                answer(held.front());
                held.erase(held.begin());
            }
            if (m_handleNow.exchange(false))
                handle(keys);
            if (xcb_connection_has_error(m_connection))
                return;
            pollfd descriptor {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, 50);
        }
    }

    // The characters of the keys, as the keymap gives them now, with each key's own state.
    void handle(std::vector<xcb_key_press_event_t>& keys)
    {
        xkb_keymap* keymap = m_inOrder ? xkb_keymap_ref(m_keymap)
                                       : xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
        QString read;
        for (const xcb_key_press_event_t& key : keys) {
            if (!state)
                break;
            xkb_state_update_mask(state, key.state & 0xFF, 0, 0, 0, 0, (key.state >> 13) & 3);
            if (const std::uint32_t character = xkb_keysym_to_utf32(xkb_state_key_get_one_sym(state, key.detail)); character >= 0x20) {
                const char32_t unit = character;
                read += QString::fromUcs4(&unit, 1);
            }
        }
        keys.clear();
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        std::lock_guard lock(m_mutex);
        m_handled += read;
    }

    Answers m_answers;
    xcb_connection_t* m_connection = nullptr;
    xkb_context* m_context = nullptr;
    std::int32_t m_deviceId = -1;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    std::uint32_t m_pingAtom = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping {false};
    std::atomic<bool> m_handleNow {false};
    std::atomic<int> m_pingsSeen {0};
    std::atomic<bool> m_allowed {false};
    std::atomic<int> m_answerBudget {0};
    std::atomic<int> m_answersGiven {0};
    bool m_inOrder = false;
    std::uint8_t m_xkbFirstEvent = 0;
    xkb_keymap* m_keymap = nullptr;
    mutable std::mutex m_mutex;
    QString m_handled;
};

// The options that remap the most often: two spare keys of one place each, and no hold, so
// nothing but the client's answer keeps a key's character while the client reads it.
XTestSyntheticKeyboard::Options remappingOftenOptions(std::chrono::milliseconds pingPatience)
{
    XTestSyntheticKeyboard::Options options;
    options.remapHold = std::chrono::milliseconds(0);
    options.pingPatience = pingPatience;
    options.maxSpareKeyCodes = 2;
    options.spareKeyGroups = 1;
    options.spareKeyLevels = 1;
    return options;
}

// A client that takes pings and has not answered has not handled the keys typed so far: they
// are never mapped anew before its answer, however late it comes, nor put back; through
// several remappings every character reads as it was typed, and the keymap is as it was after.
TEST_F(XTestSyntheticKeyboardTest, KeysAreNotMappedAnewBeforeTheClientAnswersItsPing)
{
    PingTakingWindow window(display(), PingTakingWindow::Answers::whenPinged);
    ASSERT_TRUE(window.open(display()));
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    XTestSyntheticKeyboard keyboard(nullptr, display(), remappingOftenOptions(std::chrono::seconds(60)));
    const QStringList pieces {QStringLiteral("aé bü"), QStringLiteral("ж çñ"), QStringLiteral(" øßд")};
    ASSERT_TRUE(typeInOneRun(keyboard, pieces));
    const QString text = pieces.join(QString());
    EXPECT_TRUE(testing::waitUntil([&] { return window.handledText() == text; }, "the text as the client read it"))
        << window.handledText().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
}

// A client that takes pings and never answers: the run ends unfinished before a key is mapped
// anew under it, every later piece refused, counted as far as it went; what the client got
// reads as typed once it handles it with the keymap put back.
TEST_F(XTestSyntheticKeyboardTest, ARunEndsUnfinishedWhenTheClientNeverAnswersItsPing)
{
    PingTakingWindow window(display(), PingTakingWindow::Answers::never);
    ASSERT_TRUE(window.open(display()));
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    XTestSyntheticKeyboard keyboard(nullptr, display(), remappingOftenOptions(std::chrono::milliseconds(300)));
    const QStringList pieces {QStringLiteral("ab"), QStringLiteral("cé"), QStringLiteral("üж"), QStringLiteral("de")};
    std::vector<std::pair<bool, SyntheticKeyError>> outcomes;
    qsizetype typedTotal = 0;
    runKeysOffGuiThread([&] {
        SyntheticTypingRun run(keyboard);
        for (const QString& piece : pieces) {
            qsizetype typedUnits = -1;
            const Result<Done, SyntheticKeyError> typed = keyboard.typeTextCounted(piece, typedUnits);
            outcomes.emplace_back(bool(typed), typed ? SyntheticKeyError::unavailable : typed.error());
            typedTotal += typedUnits;
        }
        return true;
    });
    ASSERT_EQ(outcomes.size(), std::size_t(pieces.size()));
    EXPECT_TRUE(outcomes[0].first);
    for (std::size_t piece = 1; piece < outcomes.size(); ++piece) {
        SCOPED_TRACE(pieces[qsizetype(piece)].toStdString());
        EXPECT_FALSE(outcomes[piece].first);
        EXPECT_EQ(outcomes[piece].second, SyntheticKeyError::clientUnresponsive);
    }
    EXPECT_EQ(typedTotal, 3);
    EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
    window.handleKeysNow();
    EXPECT_TRUE(testing::waitUntil([&] { return window.handledText() == QStringLiteral("abc"); }, "what the client got"))
        << window.handledText().toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
}

// A dead key (or Compose) the person pressed last waits in the focused client for its next key:
// the first typed character would finish it (the field got "óe ea" for "oe ea"). A typing does
// not begin then, nothing of it goes out, and it goes ahead once the person pressed another key.
TEST_F(XTestSyntheticKeyboardTest, ATypingDoesNotBeginOverADeadKeyThePersonLeftPending)
{
    // Dead keys of the layout, and Compose on the right Alt key, as a person would have them.
    ASSERT_TRUE(syntheticKeysDesktop->setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
        QStringLiteral("intl"), QStringLiteral("-option"), QStringLiteral("compose:ralt")}).succeeded());
    auto stream = XRawInputStream::shared(display());
    ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    XTestSyntheticKeyboard keyboard(XTestSyntheticKeyboard::registrationWith(stream), display());
    keyboard.watchPersonKeys(stream);
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    for (const char* pending : {"dead_acute", "Multi_key"}) {
        SCOPED_TRACE(pending);
        ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QString::fromLatin1(pending)}).succeeded());
        ASSERT_TRUE(stream->sync());
        qsizetype typedUnits = -1;
        const auto refused = runKeysOffGuiThread([&] { return keyboard.typeTextCounted(QStringLiteral("oe ea"), typedUnits); });
        ASSERT_FALSE(refused) << "typed over the pending key";
        EXPECT_EQ(refused.error(), SyntheticKeyError::composePending);
        EXPECT_EQ(typedUnits, 0);
        // The person's own key ends the sequence (whatever it makes of it); the typing then goes.
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QStringLiteral("space")}).succeeded());
        ASSERT_TRUE(stream->sync());
        ASSERT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("oe ea")); }));
        EXPECT_TRUE(app->waitForLine([](const QJsonObject& line) {
            return line.value(QStringLiteral("field")).toString() == QStringLiteral("singleLine")
                && line.value(QStringLiteral("text")).toString().endsWith(QStringLiteral("oe ea"));
        }, "the text as it is, after the person's key")) << app->transcript().toStdString();
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    }
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    ASSERT_TRUE(syntheticKeysDesktop->setxkbmap({QStringLiteral("-option"), QString(), QStringLiteral("-layout"), QStringLiteral("us")})
                    .succeeded());
}

// The keycode that gives `keysym` now (the first one), by the core mapping.
std::optional<std::uint16_t> keyCodeGivingOnDisplay(const QByteArray& display, std::uint32_t keysym)
{
    std::optional<std::uint16_t> found;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const CoreKeysyms core = coreKeysymsOf(connection);
        const auto given = std::find(core.keysyms.begin(), core.keysyms.end(), keysym);
        if (given != core.keysyms.end() && core.perKey > 0)
            found = std::uint16_t(core.firstKeyCode + (given - core.keysyms.begin()) / core.perKey);
    }
    xcb_disconnect(connection);
    return found;
}

// Gives a key one symbol on both levels through the core request, as xmodmap would.
void setKeySymbolOnDisplay(const QByteArray& display, std::uint16_t keyCode, std::uint32_t keysym)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_keysym_t symbols[2] = {keysym, keysym};
        xcb_change_keyboard_mapping(connection, 1, std::uint8_t(keyCode), 2, symbols);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}

// The person uses the keyboard while the typing waits for its target (here: a client slow to
// answer its ping before a key is mapped anew): a modifier pressed, another layout loaded (and
// one of the keys the typing had taken given a symbol of the layout's, as a JIS layout gives
// its ro and yen keys), the group switched. Every key after it would be a shortcut, a capital
// or another letter: the typing stops before them, counts what went in (exactly what the
// client got), leaves the person's key down, and puts back only the keys that still hold its
// own characters. A layout loaded before the client's answer tells the first piece as
// uncertain, read in time or not: a client busy until after the change (as a stopped xterm is)
// looks the keys up in the new layout, where "y" and "z" change places.
TEST_F(XTestSyntheticKeyboardTest, AKeyOrLayoutChangeOfThePersonsDuringATypingStopsItBeforeAnotherKey)
{
    constexpr std::uint32_t kYen = 0xa5;
    struct Row {
        const char* what;
        QString layout;
        SyntheticKeyError stop;
        std::function<void()> act;
        std::function<void()> undo;
        bool toldUncertain = false;
        bool readsLate = false;
    };
    std::optional<std::uint16_t> takenKey;
    const Row rows[] = {
        {"Shift pressed", QStringLiteral("us"), SyntheticKeyError::modifiersHeld,
            [&] { ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}).succeeded()); },
            [&] {
                EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift was released";
                ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}).succeeded());
            }},
        {"another layout loaded", QStringLiteral("us"), SyntheticKeyError::keymapChanged,
            [&] {
                takenKey = keyCodeGivingOnDisplay(display(), 0xe9);
                ASSERT_TRUE(takenKey) << "no key was taken for é";
                setLayout(QStringLiteral("de"));
                setKeySymbolOnDisplay(display(), *takenKey, kYen);
            },
            [] {}, true},
        {"another layout loaded before the client read the keys", QStringLiteral("us"), SyntheticKeyError::keymapChanged,
            [&] { setLayout(QStringLiteral("de")); }, [] {}, true, true},
        {"group switched", QStringLiteral("us,ru"), SyntheticKeyError::keymapChanged,
            [&] { ASSERT_EQ(lockedGroupOnDisplay(display(), 1), 1); }, [&] { lockedGroupOnDisplay(display(), 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setLayout(row.layout);
        PingTakingWindow window(display(), PingTakingWindow::Answers::whenAllowed);
        ASSERT_TRUE(window.open(display()));
        XTestSyntheticKeyboard::Options options = remappingOftenOptions(std::chrono::seconds(60));
        options.modifierWait = std::chrono::milliseconds(200);
        std::optional<XTestSyntheticKeyboard> keyboard;
        keyboard.emplace(nullptr, display(), options);
        // The first piece the layout types; the second needs a key taken for é first, and its
        // letters read otherwise with Shift, in another layout or group.
        const QStringList pieces {QStringLiteral("ab yz "), QStringLiteral("é xyz")};
        const QString text = pieces.join(QString());
        std::vector<Result<Done, SyntheticKeyError>> outcomes;
        qsizetype typedTotal = 0;
        qsizetype uncertain = 0;
        auto typing = std::async(std::launch::async, [&] {
            SyntheticTypingRun run(*keyboard);
            for (const QString& piece : pieces) {
                qsizetype typedUnits = 0;
                outcomes.push_back(keyboard->typeTextCounted(piece, typedUnits));
                typedTotal += typedUnits;
                uncertain = keyboard->uncertainUnitsOfLastTyping();
            }
        });
        // The typing waits for the client's answer (the second ping: the first went out behind
        // the first piece's keys, waited for by nothing); what it typed before is read as typed.
        ASSERT_TRUE(testing::waitUntil([&] { return window.pingsSeen() > 1; }, "the ping after the key is taken"));
        if (!row.readsLate) {
            window.handleKeysNow();
            ASSERT_TRUE(testing::waitUntil([&] { return window.handledText() == pieces.first(); }, "the first piece read"))
                << window.handledText().toStdString();
        }
        row.act();
        const std::vector<std::uint32_t> mappingAfterTheChange = keyboardMappingOnDisplay(display());
        window.allowAnswers();
        ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            "the typing's end"));
        typing.get();
        ASSERT_EQ(outcomes.size(), std::size_t(2));
        EXPECT_TRUE(outcomes[0]);
        ASSERT_FALSE(outcomes[1]) << "typed on over the person's change";
        EXPECT_EQ(outcomes[1].error(), row.stop);
        EXPECT_EQ(typedTotal, row.toldUncertain ? 0 : pieces.first().size());
        EXPECT_EQ(uncertain, row.toldUncertain ? pieces.first().size() : 0);
        window.handleKeysNow();
        EXPECT_TRUE(testing::waitUntil([&] { return window.handledText().size() == typedTotal + uncertain; }, "what the client got"))
            << window.handledText().toStdString();
        const QString handled = window.handledText();
        EXPECT_EQ(handled.left(typedTotal), text.left(typedTotal)) << handled.toStdString();
        if (row.readsLate)
            EXPECT_NE(handled, pieces.first()) << "the client read in time: the case shows nothing";
        else
            EXPECT_EQ(handled, text.left(typedTotal + uncertain));
        row.undo();
        // Once the keyboard is gone every key it took is back, and nothing else changed.
        keyboard.reset();
        if (takenKey) {
            EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingAfterTheChange) << "the put-back wrote over the layout's keys";
            setKeySymbolOnDisplay(display(), *takenKey, XCB_NO_SYMBOL);
            takenKey.reset();
        }
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    }
}

// A client that answered a ping before another layout was loaded had handled every key before
// it in the old layout: those count as typed, and only what went out after its answer is told
// uncertain, however late the client reads it. The run asks with its keys, not only where it
// maps a key anew: here the ping behind the first piece's keys is answered before the change,
// the next one (behind the second piece, or the third's remapping) after it.
TEST_F(XTestSyntheticKeyboardTest, KeysBeforeAPingAnsweredBeforeALayoutChangeCountAsTyped)
{
    setLayout(QStringLiteral("us"));
    PingTakingWindow window(display(), PingTakingWindow::Answers::whenAllowed);
    ASSERT_TRUE(window.open(display()));
    std::optional<XTestSyntheticKeyboard> keyboard;
    keyboard.emplace(nullptr, display(), remappingOftenOptions(std::chrono::seconds(60)));
    const QStringList pieces {QStringLiteral("ab yz "), QStringLiteral("cd zy "), QStringLiteral("é zy "), QStringLiteral("ü zy")};
    const QString text = pieces.join(QString());
    qsizetype typedTotal = 0;
    qsizetype uncertain = 0;
    std::optional<SyntheticKeyError> stop;
    auto typing = std::async(std::launch::async, [&] {
        SyntheticTypingRun run(*keyboard);
        for (const QString& piece : pieces) {
            qsizetype typedUnits = 0;
            const Result<Done, SyntheticKeyError> outcome = keyboard->typeTextCounted(piece, typedUnits);
            typedTotal += typedUnits;
            uncertain = keyboard->uncertainUnitsOfLastTyping();
            if (!outcome) {
                stop = outcome.error();
                return;
            }
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return window.pingsSeen() > 0; }, "the first ping"));
    window.allowAnswers(1);
    ASSERT_TRUE(testing::waitUntil([&] { return window.answersGiven() == 1 && window.pingsSeen() > 1; }, "a ping after the answered one"));
    setLayout(QStringLiteral("de"));
    window.allowAnswers();
    ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end"));
    typing.get();
    ASSERT_EQ(stop, SyntheticKeyError::keymapChanged);
    EXPECT_EQ(typedTotal, pieces.first().size()) << "keys the client had answered for told uncertain, or more told typed";
    EXPECT_EQ(uncertain, pieces.at(1).size());
    window.handleKeysNow();
    // A key taken for a character holds none in the new layout: the client reads nothing of it.
    ASSERT_TRUE(testing::waitUntil([&] { return window.handledText().size() >= typedTotal; }, "what went out read"))
        << window.handledText().toStdString();
    EXPECT_EQ(window.handledText().left(typedTotal), text.left(typedTotal))
        << "counted as typed: " << typedTotal << ", read: " << window.handledText().toStdString();
    EXPECT_LE(window.handledText().size(), typedTotal + uncertain) << "more went out than was told";
    keyboard.reset();
    setLayout(QStringLiteral("us"));
}

// Whether the process is stopped (SIGSTOP).
bool processStopped(qint64 pid);

// The same for a target in a process of its own that takes no pings (xterm): what it read is
// seen from its socket and its process before each piece. Another layout is loaded after the
// second piece went out; the third stops at it. Read through the first piece before the second,
// the terminal is known to have handled the first: told typed, the second uncertain. Stopped
// from the start, it has handled nothing: nothing told typed, and once it goes on it reads both
// pieces in the new layout ("z" and "y" as each other).
TEST_F(XTestSyntheticKeyboardTest, KeysATargetWithoutPingsWasSeenToReadBeforeALayoutChangeCountAsTyped)
{
    const QString piece = QStringLiteral("ab yz ");
    const struct {
        const char* name;
        bool stopped;
        qsizetype told;
        QByteArray readInTheEnd;
    } rows[] = {
        {"reading", false, 6, QByteArrayLiteral("ab yz ")},
        {"stopped", true, 0, QByteArrayLiteral("ab zy ab zy ")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setLayout(QStringLiteral("us"));
        testing::TerminalProgram terminal(*syntheticKeysDesktop, testing::TerminalProgram::Kind::xterm);
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        if (row.stopped) {
            ::kill(pid_t(terminal.pid()), SIGSTOP);
            ASSERT_TRUE(testing::waitUntil([&] { return processStopped(terminal.pid()); }, "the terminal stopped"));
        }
        const auto going = qScopeGuard([&] { ::kill(pid_t(terminal.pid()), SIGCONT); });
        XTestSyntheticKeyboard keyboard(nullptr, display());
        std::promise<void> pieceSent[2];
        std::promise<void> goOn[2];
        qsizetype typedTotal = 0;
        qsizetype uncertain = 0;
        std::vector<Result<Done, SyntheticKeyError>> outcomes;
        auto typing = std::async(std::launch::async, [&] {
            SyntheticTypingRun run(keyboard);
            for (int index = 0; index < 3; ++index) {
                qsizetype typedUnits = 0;
                outcomes.push_back(keyboard.typeTextCounted(piece, typedUnits));
                typedTotal += typedUnits;
                uncertain = keyboard.uncertainUnitsOfLastTyping();
                if (index < 2) {
                    pieceSent[index].set_value();
                    goOn[index].get_future().wait();
                }
            }
        });
        const auto sent = [&](int index) {
            auto future = pieceSent[index].get_future();
            return testing::waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, "a piece sent");
        };
        const bool firstSent = sent(0);
        const bool firstRead = firstSent && (row.stopped || terminal.waitForReceived(piece.toUtf8()));
        goOn[0].set_value();
        const bool secondSent = firstSent && sent(1);
        if (secondSent)
            setLayout(QStringLiteral("de"));
        goOn[1].set_value();
        ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            "the typing's end"));
        typing.get();
        ASSERT_TRUE(firstSent && secondSent);
        ASSERT_TRUE(firstRead) << terminal.received().toStdString();
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_TRUE(outcomes[0] && outcomes[1]);
        ASSERT_FALSE(outcomes[2]);
        EXPECT_EQ(outcomes[2].error(), SyntheticKeyError::keymapChanged);
        EXPECT_EQ(typedTotal, row.told) << "keys the terminal was seen to read told uncertain, or more told typed";
        EXPECT_EQ(uncertain, 2 * piece.size() - row.told);
        ::kill(pid_t(terminal.pid()), SIGCONT);
        EXPECT_TRUE(testing::waitUntil([&] { return terminal.received().size() >= 2 * piece.size(); }, "both pieces read"))
            << terminal.received().toStdString();
        EXPECT_TRUE(terminal.received().startsWith(row.readInTheEnd)) << terminal.received().toStdString();
        setLayout(QStringLiteral("us"));
    }
}

// Another layout loaded while a piece's keys go out: the server handles each of them before
// or after it. The typing stops, counts as typed exactly the keys the server handled before
// the change (they read as typed), and tells the rest of the piece as gone out after it, where
// "z" and "y" may have come out as each other.
TEST_F(XTestSyntheticKeyboardTest, ALayoutLoadedAmongAPiecesKeysIsToldAtTheFirstKeyAfterIt)
{
    setLayout(QStringLiteral("us"));
    PingTakingWindow window(display(), PingTakingWindow::Answers::whenPinged);
    window.readKeysInOrder();
    ASSERT_TRUE(window.open(display()));
    XTestSyntheticKeyboard::Options options;
    // Spaced keys, so that the change comes among them.
    options.keyInterval = std::chrono::milliseconds(15);
    XTestSyntheticKeyboard keyboard(nullptr, display(), options);
    const QString text = QStringLiteral("lazy yz lazy zy lazy yz lazy zy lazy");
    qsizetype typed = -1;
    auto typing = std::async(std::launch::async, [&] { return keyboard.typeTextCounted(text, typed); });
    ASSERT_TRUE(testing::waitUntil([&] { return window.handledText().size() >= 6; }, "the piece under way"));
    setLayout(QStringLiteral("de"));
    ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end"));
    const Result<Done, SyntheticKeyError> outcome = typing.get();
    const qsizetype uncertain = keyboard.uncertainUnitsOfLastTyping();
    ASSERT_FALSE(outcome) << "the change was not told";
    EXPECT_EQ(outcome.error(), SyntheticKeyError::keymapChanged);
    // Every key of the piece went out; the change came among them.
    EXPECT_EQ(typed + uncertain, text.size());
    ASSERT_TRUE(testing::waitUntil([&] { return window.handledText().size() == text.size(); }, "every key read"))
        << window.handledText().toStdString();
    const QString handled = window.handledText();
    EXPECT_GE(typed, 6);
    EXPECT_EQ(handled.left(typed), text.left(typed)) << "counted as typed: " << typed << ", read: " << handled.toStdString();
    // The tail told as uncertain did come out otherwise: the change is where the count says.
    EXPECT_NE(handled.mid(typed), text.mid(typed)) << "told uncertain from " << typed << ", read: " << handled.toStdString();
    setLayout(QStringLiteral("us"));
}

// Keys spaced so that another client's move, between two of them, comes among a piece's keys.
XTestSyntheticKeyboard::Options spacedKeys()
{
    XTestSyntheticKeyboard::Options options;
    options.keyInterval = std::chrono::milliseconds(15);
    return options;
}

// A run typing one short piece into `window` off the GUI thread, under way once the window has
// read its first keys.
struct SpacedTyping {
    SpacedTyping(XTestSyntheticKeyboard& keyboard, PingTakingWindow& window)
    {
        outcome = std::async(std::launch::async, [this, &keyboard] {
            const SyntheticTypingRun run(keyboard);
            return keyboard.typeTextCounted(text, typed);
        });
        underWay = testing::waitUntil([&] { return window.handledText().size() >= 6; }, "the piece under way");
    }
    const QString text = QStringLiteral("lazy word lazy word lazy word lazy");
    qsizetype typed = -1;
    std::future<Result<Done, SyntheticKeyError>> outcome;
    bool underWay = false;
};

// Another client grabbing the keyboard among a piece's keys (a menu opening, a shortcut's
// press): the window keeps the focus, but the keys sent while the grab lasts go to the grabber.
// Those the server handled before the grab are told as typed, the rest of the piece as possibly
// gone elsewhere, and the grabber holds exactly as many.
TEST_F(XTestSyntheticKeyboardTest, AKeyboardGrabbedAmongAPiecesKeysIsToldAtTheFirstKeyAfterIt)
{
    PingTakingWindow first(display(), PingTakingWindow::Answers::whenPinged);
    first.readKeysInOrder();
    ASSERT_TRUE(first.open(display()));
    XTestSyntheticKeyboard keyboard(nullptr, display(), spacedKeys());
    SpacedTyping spaced(keyboard, first);
    ASSERT_TRUE(spaced.underWay) << "the piece never got under way";
    const QString& text = spaced.text;
    qsizetype& typed = spaced.typed;
    auto& typing = spaced.outcome;
    xcb_connection_t* grabber = xcb_connect(display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(grabber));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(grabber)).data->root;
    xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
        grabber, xcb_grab_keyboard(grabber, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end"));
    const Result<Done, SyntheticKeyError> outcome = typing.get();
    const qsizetype uncertain = keyboard.uncertainUnitsOfLastTyping();
    // Every key the grabber was given, read once the server has handled all of them.
    std::free(xcb_get_input_focus_reply(grabber, xcb_get_input_focus(grabber), nullptr));
    qsizetype grabbed = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(grabber)) {
        grabbed += (event->response_type & 0x7F) == XCB_KEY_PRESS ? 1 : 0;
        std::free(event);
    }
    xcb_ungrab_keyboard(grabber, XCB_CURRENT_TIME);
    xcb_disconnect(grabber);
    ASSERT_FALSE(outcome) << "the grab was not told";
    EXPECT_EQ(outcome.error(), SyntheticKeyError::focusMoved);
    EXPECT_GE(typed, 6);
    // Every key of the piece went out; the grab came among them.
    EXPECT_EQ(typed + uncertain, text.size());
    EXPECT_EQ(grabbed, uncertain) << typed << " told typed";
    ASSERT_TRUE(testing::waitUntil([&] { return first.handledText().size() >= typed; }, "the typed keys read"));
    EXPECT_EQ(first.handledText(), text.left(typed)) << "counted as typed: " << typed;
}

// Tells, while it lives, whether a line holding `needle` was logged: what the keyboard is
// waiting for, where nothing else shows it. One at a time.
class LoggedLineWatch {
public:
    explicit LoggedLineWatch(const char* needle)
    {
        s_needle = needle;
        s_seen = false;
        s_before = qInstallMessageHandler(&LoggedLineWatch::note);
    }
    ~LoggedLineWatch() { qInstallMessageHandler(s_before); }
    LoggedLineWatch(const LoggedLineWatch&) = delete;
    LoggedLineWatch& operator=(const LoggedLineWatch&) = delete;
    bool seen() const { return s_seen; }

private:
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String(s_needle)))
            s_seen = true;
        if (s_before)
            s_before(type, context, message);
    }
    static inline const char* s_needle = "";
    static inline std::atomic<bool> s_seen {false};
    static inline QtMessageHandler s_before = nullptr;
};

// Another client's keyboard grab taken on its own window (a popup menu's) or on the root (a
// screenshot tool's), and the key presses it was given.
class OtherClientsKeyboardGrab {
public:
    OtherClientsKeyboardGrab(const QByteArray& display, bool onRoot) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_window_t window = screen->root;
        if (!onRoot) {
            window = xcb_generate_id(m_connection);
            const std::uint32_t values[] = {1};
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 40, 40, 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(m_connection, window);
        }
        xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
            m_connection, xcb_grab_keyboard(m_connection, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        m_held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(grab);
    }
    ~OtherClientsKeyboardGrab() { xcb_disconnect(m_connection); }
    OtherClientsKeyboardGrab(const OtherClientsKeyboardGrab&) = delete;
    OtherClientsKeyboardGrab& operator=(const OtherClientsKeyboardGrab&) = delete;

    bool held() const { return m_held; }
    void letGo()
    {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    // Every key press it was given, read once the server has handled all of them.
    qsizetype presses()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            m_presses += (event->response_type & 0x7F) == XCB_KEY_PRESS ? 1 : 0;
            std::free(event);
        }
        return m_presses;
    }

private:
    xcb_connection_t* m_connection;
    bool m_held = false;
    qsizetype m_presses = 0;
};

// A grab another client already holds as a typing begins (the focused window keeps the focus,
// so no notice of it ever comes): held on, nothing is typed and nothing reaches the grabber; let
// go while the typing waits for it, the whole text reaches the window.
TEST_F(XTestSyntheticKeyboardTest, AKeyboardGrabAlreadyHeldAsATypingBeginsTakesNoneOfItsKeys)
{
    struct Row {
        const char* name;
        bool onRoot;
        bool letGoDuringTheWait;
    };
    const Row rows[] = {
        {"a popup's grab held on", false, false},
        {"a screenshot tool's grab of the root held on", true, false},
        {"a popup's grab let go while the typing waits", false, true},
    };
    const QString text = QStringLiteral("Hello from the keyboard, typed whole.");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PingTakingWindow window(display(), PingTakingWindow::Answers::whenPinged);
        window.readKeysInOrder();
        ASSERT_TRUE(window.open(display()));
        OtherClientsKeyboardGrab grab(display(), row.onRoot);
        ASSERT_TRUE(grab.held());
        XTestSyntheticKeyboard::Options options;
        // Long enough that the grab is let go within it on a loaded machine too.
        if (row.letGoDuringTheWait)
            options.modifierWait = std::chrono::seconds(60);
        XTestSyntheticKeyboard keyboard(nullptr, display(), options);
        std::optional<LoggedLineWatch> grabWait;
        grabWait.emplace("Another client holds the keyboard grabbed: no key goes out");
        qsizetype typed = -1;
        auto typing = std::async(std::launch::async, [&] {
            const SyntheticTypingRun run(keyboard);
            return keyboard.typeTextCounted(text, typed);
        });
        if (row.letGoDuringTheWait) {
            EXPECT_TRUE(testing::waitUntil([&] { return grabWait->seen(); }, "the wait for the grab"));
            EXPECT_EQ(grab.presses(), 0) << "keys went out under the grab";
            grab.letGo();
        }
        const bool ended = testing::waitUntil(
            [&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, "the typing's end");
        grabWait.reset();
        ASSERT_TRUE(ended);
        const Result<Done, SyntheticKeyError> outcome = typing.get();
        EXPECT_EQ(grab.presses(), 0) << "the grabber was given the text's keys";
        if (row.letGoDuringTheWait) {
            EXPECT_TRUE(outcome);
            EXPECT_EQ(typed, text.size());
            EXPECT_TRUE(testing::waitUntil([&] { return window.handledText() == text; }, "the whole text read"))
                << window.handledText().toStdString();
        } else {
            ASSERT_FALSE(outcome) << "told typed";
            EXPECT_EQ(outcome.error(), SyntheticKeyError::focusMoved);
            EXPECT_EQ(typed, 0);
            EXPECT_EQ(keyboard.uncertainUnitsOfLastTyping(), 0);
        }
    }
}

// Another client's key through the XTest keyboard (an on-screen keyboard's): among a piece's
// keys it shares their Shift and their keys, and a character of the piece may come out as
// another or not at all, so the typing stops and the piece is told as in doubt, what is told
// typed arriving as it is; so does one held down while the piece goes out. Between two pieces it
// shares nothing, and the typing goes on.
TEST_F(XTestSyntheticKeyboardTest, AnotherClientsXTestKeyAmongAPiecesKeysStopsTheTypingAndBetweenPiecesDoesNot)
{
    auto stream = XRawInputStream::shared(display());
    ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    const std::optional<std::uint16_t> digit = keyCodeGivingOnDisplay(display(), 0x31);
    ASSERT_TRUE(digit);
    XTestSyntheticKeyboard otherClient(nullptr, display());
    const auto otherClientTaps = [&] {
        EXPECT_TRUE(otherClient.postKey(*digit, true));
        EXPECT_TRUE(otherClient.postKey(*digit, false));
    };
    const QString piece = QStringLiteral("Lazy Word! Lazy Word# ");
    enum class When { amongKeys, heldAcrossThePiece, betweenPieces };
    for (const When when : {When::amongKeys, When::heldAcrossThePiece, When::betweenPieces}) {
        const bool amongKeys = when != When::betweenPieces;
        SCOPED_TRACE(when == When::amongKeys ? "among a piece's keys" : when == When::heldAcrossThePiece ? "held across a piece" : "between pieces");
        PingTakingWindow window(display(), PingTakingWindow::Answers::whenPinged);
        window.readKeysInOrder();
        ASSERT_TRUE(window.open(display()));
        // Among: once the window has read the piece's first characters (the server has handled
        // those keys), before the next of its keys goes out.
        int registered = 0;
        XTestSyntheticKeyboard keyboard([&, inner = XTestSyntheticKeyboard::registrationWith(stream)](bool press, std::uint16_t key) {
            ++registered;
            // Pressed after the look, before the piece's first key, and let go after its last.
            if (when == When::heldAcrossThePiece && registered == 1) {
                EXPECT_TRUE(otherClient.postKey(*digit, true));
            }
            if (when == When::amongKeys && registered == 30) {
                EXPECT_TRUE(testing::waitUntil([&] { return window.handledText().size() >= 4; }, "the piece's start read"));
                otherClientTaps();
            }
            inner(press, key);
        }, display(), spacedKeys());
        keyboard.watchPersonKeys(stream);
        qsizetype told = 0;
        std::optional<SyntheticKeyError> stopped;
        {
            const SyntheticTypingRun run(keyboard);
            for (int index = 0; index < 2 && !stopped; ++index) {
                qsizetype units = 0;
                const Result<Done, SyntheticKeyError> outcome = keyboard.typeTextCounted(piece, units);
                told += units;
                if (!outcome)
                    stopped = outcome.error();
                else if (!amongKeys && index == 0)
                    otherClientTaps();
            }
        }
        if (when == When::heldAcrossThePiece) {
            EXPECT_TRUE(otherClient.postKey(*digit, false));
        }
        if (amongKeys) {
            ASSERT_TRUE(stopped) << "told typed over another client's key";
            EXPECT_EQ(*stopped, SyntheticKeyError::modifiersHeld);
            EXPECT_EQ(told, 0);
            EXPECT_EQ(keyboard.uncertainUnitsOfLastTyping(), piece.size());
            // The whole piece went out, the other client's key among it.
            EXPECT_TRUE(testing::waitUntil([&] { return window.handledText().size() >= piece.size(); }, "the piece read"))
                << window.handledText().toStdString();
        } else {
            EXPECT_FALSE(stopped) << "stopped by a key between pieces";
            EXPECT_EQ(told, 2 * piece.size());
            EXPECT_TRUE(testing::waitUntil([&] { return window.handledText() == piece + QStringLiteral("1") + piece; }, "both pieces and the key"))
                << window.handledText().toStdString();
        }
    }
}

// Another client giving the focus to another window among a piece's keys (the keyboard's last
// look cannot keep it out): the keys the server handled before the move are told as typed, the
// rest of the piece as possibly gone to the other window, and each window holds what it says.
TEST_F(XTestSyntheticKeyboardTest, AFocusMovedAmongAPiecesKeysIsToldAtTheFirstKeyAfterIt)
{
    PingTakingWindow first(display(), PingTakingWindow::Answers::whenPinged);
    first.readKeysInOrder();
    ASSERT_TRUE(first.open(display()));
    PingTakingWindow second(display(), PingTakingWindow::Answers::whenPinged);
    second.readKeysInOrder();
    XTestSyntheticKeyboard keyboard(nullptr, display(), spacedKeys());
    SpacedTyping spaced(keyboard, first);
    ASSERT_TRUE(spaced.underWay) << "the piece never got under way";
    const QString& text = spaced.text;
    qsizetype& typed = spaced.typed;
    auto& typing = spaced.outcome;
    ASSERT_TRUE(second.open(display()));
    ASSERT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end"));
    const Result<Done, SyntheticKeyError> outcome = typing.get();
    const qsizetype uncertain = keyboard.uncertainUnitsOfLastTyping();
    ASSERT_FALSE(outcome) << "the move was not told";
    EXPECT_EQ(outcome.error(), SyntheticKeyError::focusMoved);
    EXPECT_GE(typed, 6);
    // Every key of the piece went out; the move came among them.
    EXPECT_EQ(typed + uncertain, text.size());
    ASSERT_TRUE(testing::waitUntil([&] { return first.handledText().size() + second.handledText().size() == text.size(); },
        "every key read"))
        << "first: " << first.handledText().toStdString() << ", second: " << second.handledText().toStdString();
    EXPECT_EQ(first.handledText(), text.left(typed)) << "counted as typed: " << typed;
    EXPECT_EQ(second.handledText(), text.mid(typed)) << "told possibly elsewhere: " << uncertain;
}

// A key of the person's held as a typing begins (an ordinary one too): the typing waits for it,
// since its first stroke of that key would release it and eat a character; given up, nothing
// of it went out and the key is still down.
TEST_F(XTestSyntheticKeyboardTest, ATypingWaitsForAnOrdinaryKeyThePersonHolds)
{
    constexpr std::uint16_t kKeyA = 38;
    const auto keyADown = [&] {
        xcb_connection_t* connection = xcb_connect(display().constData(), nullptr);
        bool down = false;
        if (xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
            down = keys->keys[kKeyA / 8] & (1u << (kKeyA % 8));
            std::free(keys);
        }
        xcb_disconnect(connection);
        return down;
    };
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keydown"), QStringLiteral("a")}).succeeded());
    ASSERT_TRUE(keyADown());
    XTestSyntheticKeyboard::Options brief;
    brief.modifierWait = std::chrono::milliseconds(200);
    XTestSyntheticKeyboard giving(nullptr, display(), brief);
    const auto refused = runKeysOffGuiThread([&] { return giving.typeText(QStringLiteral("banana")); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SyntheticKeyError::modifiersHeld);
    EXPECT_TRUE(keyADown()) << "the person's key was released";

    XTestSyntheticKeyboard::Options patient;
    patient.modifierWait = std::chrono::seconds(60);
    XTestSyntheticKeyboard waiting(nullptr, display(), patient);
    auto typing = std::async(std::launch::async, [&] { return waiting.typeText(QStringLiteral("banana")); });
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("keyup"), QStringLiteral("a")}).succeeded());
    EXPECT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing after the key came up"));
    EXPECT_TRUE(typing.get());
    // The person's own "a" (and its repeats) first, then the word whole.
    EXPECT_TRUE(app->waitForLine([](const QJsonObject& line) {
        const QString text = line.value(QStringLiteral("text")).toString();
        return line.value(QStringLiteral("field")).toString() == QStringLiteral("singleLine") && text.endsWith(QStringLiteral("banana"))
            && QString(text).remove(QLatin1Char('a')).size() == 3;
    }, "the person's a, then banana")) << app->transcript().toStdString();
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
}

// The person tapping a modifier on their own keyboard (not XTest's, which the typing's keys go
// through) again and again while a long text is typed in pieces: a tap that comes while a
// piece's keys go out waits until the piece is in, so no key of the text is typed with it
// (Shift gave capitals, Ctrl shortcuts that ate the text), and none of the person's keys is left
// down or lost.
TEST_F(XTestSyntheticKeyboardTest, APersonsModifierTappedWhileAPieceGoesOutNeverCombinesWithItsKeys)
{
    QString text;
    while (text.size() < 1500)
        text += QStringLiteral("lazy word ");
    for (const auto& [name, keysym] : {std::pair {"Shift", 0xffe1u}, std::pair {"Ctrl", 0xffe3u}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        const QString first = syntheticKeysDesktop->personKey(keysym, true);
        ASSERT_TRUE(first.isEmpty()) << first.toStdString();
        ASSERT_TRUE(heldKeysOnDisplay(display()).keysDown > 0) << "the server's own keyboard does not reach the core keyboard";
        ASSERT_TRUE(syntheticKeysDesktop->personKey(keysym, false).isEmpty());
        {
            XTestSyntheticKeyboard::Options patient;
            patient.modifierWait = std::chrono::seconds(60);
            XTestSyntheticKeyboard keyboard(nullptr, display(), patient);
            std::atomic<bool> typed {false};
            std::atomic<int> taps {0};
            std::thread person([&, key = keysym] {
                while (!typed) {
                    syntheticKeysDesktop->personKey(key, true);
                    syntheticKeysDesktop->personKey(key, false);
                    ++taps;
                }
            });
            const bool done = typeInOneRun(keyboard, piecesAsADeliveryCutsThem(text));
            typed = true;
            person.join();
            EXPECT_TRUE(done);
            EXPECT_GT(taps, 20) << "too few taps to fall among the pieces";
            EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), text)) << app->transcript().right(2000).toStdString();
            EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
            EXPECT_EQ(heldKeysOnDisplay(display()).heldModifiers, 0);
        }
        // The person's keys posted again after a piece are let go on the XTest keyboard as well:
        // a Shift left down there swallows the Shift of every later typing.
        XTestSyntheticKeyboard next(nullptr, display());
        EXPECT_TRUE(runKeysOffGuiThread([&] { return next.typeText(QStringLiteral("Zq")); }));
        EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), text + QStringLiteral("Zq"))) << app->transcript().right(300).toStdString();
    }
}

// A client of the test display's own that posts keys through XTest, as the typist posts what its
// holds give back: the core keyboard it speaks for is the one its first core key request got
// (before it a hold on its connection finds no keyboard of the person's).
struct PostingClient {
    explicit PostingClient(const QByteArray& display)
        : connection(xcb_connect(display.constData(), nullptr))
    {
        if (!xcb_connection_has_error(connection))
            std::free(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    }
    ~PostingClient() { xcb_disconnect(connection); }
    PostingClient(const PostingClient&) = delete;
    PostingClient& operator=(const PostingClient&) = delete;

    bool usable() const { return xtest && !xcb_connection_has_error(connection); }
    void post(const HeldPersonKey& key) const
    {
        xtest->fake_input(connection, key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(key.keyCode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void roundTrip() const { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    const XTestLibrary* xtest = systemLibrary<XTestLibrary>().functions;
    xcb_connection_t* connection;
};

// The person typing on across the end of a hold: keys that came to it while held, keys typed
// as it ends and keys typed once it has ended reach the field in the order typed. Each moment
// is the person's: while held, after the held keys are posted again, and before each key the
// end posts (the server has the person's key before it has the one posted). A Shift let go as
// the end begins is let go before the letter after it.
TEST_F(XTestSyntheticKeyboardTest, ThePersonsKeysAcrossAHoldsEndArriveInTheOrderTyped)
{
    struct Stroke {
        std::uint32_t keysym;
        bool press;
    };
    const auto tap = [](char letter) { return std::vector<Stroke> {{std::uint32_t(letter), true}, {std::uint32_t(letter), false}}; };
    const struct {
        const char* name;
        std::vector<std::vector<Stroke>> moments;
        QString text;
    } rows[] = {
        {"a letter at every moment", {tap('a'), tap('b'), tap('c'), tap('d'), tap('e'), tap('f'), tap('g')}, QStringLiteral("abcdefg")},
        {"Shift let go as the end begins", {tap('x'), {{0xffe1, true}}, {{0xffe1, false}}, tap('a'), tap('b')}, QStringLiteral("xab")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        const PostingClient client(display());
        ASSERT_TRUE(client.usable());
        xcb_connection_t* connection = client.connection;
        std::size_t moment = 0;
        const auto personActs = [&] {
            if (moment < row.moments.size()) {
                for (const Stroke& stroke : row.moments[moment])
                    EXPECT_EQ(syntheticKeysDesktop->personKey(stroke.keysym, stroke.press), QString());
            }
            ++moment;
        };
        const auto post = [&](const HeldPersonKey& key) {
            personActs();
            client.post(key);
        };
        {
            XPersonKeyboardHold hold(connection);
            ASSERT_TRUE(hold.available());
            std::vector<xcb_generic_event_t*> other;
            ASSERT_FALSE(hold.take(other));
            ASSERT_TRUE(hold.holding());
            personActs();
            for (const HeldPersonKey& key : hold.letThrough(other))
                client.post(key);
            personActs();
            hold.end(other, post);
            for (xcb_generic_event_t* event : other)
                std::free(event);
        }
        xcb_flush(connection);
        EXPECT_GE(moment, row.moments.size()) << "the end posted too few keys for every moment to come";
        EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), row.text)) << app->transcript().right(600).toStdString();
        EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
    }
}

// A key of the person's that came to a hold and was posted again, then let go on the core
// keyboard while their keyboard's own record of it still shows it down (that record's release
// can come only under the next grab): the next hold does not take it for a key pressed just
// before its grab, so the field gets that press once.
TEST_F(XTestSyntheticKeyboardTest, AKeyPostedAgainByAHoldIsNotPressedAgainByTheNext)
{
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    const PostingClient client(display());
    ASSERT_TRUE(client.usable());
    xcb_connection_t* connection = client.connection;
    const auto post = [&](const HeldPersonKey& key) { client.post(key); };
    XPersonKeyboardHold hold(connection);
    ASSERT_TRUE(hold.available());
    std::uint16_t pressed = 0;
    for (int round = 0; round < 2; ++round) {
        std::vector<xcb_generic_event_t*> read;
        hold.take(read);
        for (xcb_generic_event_t* event : read)
            std::free(event);
        ASSERT_TRUE(hold.holding());
        if (round == 0) {
            ASSERT_EQ(syntheticKeysDesktop->personKey('a', true), QString());
        }
        std::vector<xcb_generic_event_t*> other;
        for (const HeldPersonKey& key : hold.letThrough(other)) {
            if (round == 0 && key.press)
                pressed = key.keyCode;
            post(key);
        }
        hold.end(other, post);
        for (xcb_generic_event_t* event : other)
            std::free(event);
        xcb_flush(connection);
        if (round == 0) {
            ASSERT_NE(pressed, 0) << "the person's press did not come to the hold";
            ASSERT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("a"))) << app->transcript().right(600).toStdString();
            // The core keyboard lets the key go; the person's keyboard still shows it down.
            post({pressed, false});
            client.roundTrip();
        }
    }
    ASSERT_EQ(syntheticKeysDesktop->personKey('a', false), QString());
    ASSERT_EQ(syntheticKeysDesktop->personKey('b', true), QString());
    ASSERT_EQ(syntheticKeysDesktop->personKey('b', false), QString());
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("ab"))) << app->transcript().right(600).toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
}

// A key the person pressed just before a hold's grab (after the look that found every key up) is
// down at the grab: the hold tells it, for the look to wait for, wherever its keycode lies, the
// top keycodes too (a keyboard's count of keys starts at its lowest keycode).
TEST_F(XTestSyntheticKeyboardTest, AKeyOfThePersonsDownAtAHoldsGrabIsToldWhateverItsKeycode)
{
    const PostingClient client(display());
    ASSERT_TRUE(client.usable());
    xcb_connection_t* connection = client.connection;
    const std::vector<std::uint16_t> spares = XTestSyntheticKeyboard(nullptr, display()).spareKeyCodes();
    ASSERT_FALSE(spares.empty());
    ASSERT_GE(spares.front(), 248);
    // A character of its own on the top spare key, for the person's keyboard to press it by.
    constexpr xcb_keysym_t topCharacter = 0x100263A;
    const auto mapTop = [&](xcb_keysym_t keysym) {
        const xcb_keysym_t both[2] = {keysym, keysym};
        xcb_change_keyboard_mapping(connection, 1, std::uint8_t(spares.front()), 2, both);
        client.roundTrip();
    };
    mapTop(topCharacter);
    const auto unmapped = qScopeGuard([&] { mapTop(XCB_NO_SYMBOL); });
    const struct {
        const char* name;
        std::uint32_t keysym;
        std::uint16_t keyCode;
    } rows[] = {{"a letter", 'a', 38}, {"the top spare key", topCharacter, spares.front()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(syntheticKeysDesktop->personKey(row.keysym, true), QString());
        XPersonKeyboardHold hold(connection);
        ASSERT_TRUE(hold.available());
        std::vector<xcb_generic_event_t*> read;
        EXPECT_TRUE(hold.take(read)) << "the key down at the grab was not told";
        ASSERT_TRUE(hold.holding());
        const auto post = [&](const HeldPersonKey& key) { client.post(key); };
        for (const HeldPersonKey& key : hold.letThrough(read))
            post(key);
        hold.end(read, post);
        for (xcb_generic_event_t* event : read)
            std::free(event);
        client.roundTrip();
        ASSERT_EQ(syntheticKeysDesktop->personKey(row.keysym, false), QString());
        // Where it was posted again, it is down on the XTest keyboard too: let go there as a
        // hold's look does (a release of a key that is up changes nothing).
        client.post({row.keyCode, false});
        client.roundTrip();
        EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
    }
}

// The same key let go on the person's keyboard between the holds and pressed there again, while
// the core keyboard shows it up: its keyboard's own release came, so the key down at the next
// grab is the person's new press, which that hold gives back for the look to wait for (a Shift
// held so and skipped was typed through to the end).
TEST_F(XTestSyntheticKeyboardTest, AKeyPostedAgainThenLetGoAndPressedAgainIsGivenBackByTheNextHold)
{
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    const PostingClient client(display());
    ASSERT_TRUE(client.usable());
    xcb_connection_t* connection = client.connection;
    const auto post = [&](const HeldPersonKey& key) { client.post(key); };
    const auto roundTrip = [&] { client.roundTrip(); };
    XPersonKeyboardHold hold(connection);
    ASSERT_TRUE(hold.available());
    std::uint16_t pressed = 0;
    bool givenBack = false;
    for (int round = 0; round < 2; ++round) {
        std::vector<xcb_generic_event_t*> other;
        hold.take(other);
        ASSERT_TRUE(hold.holding()) << "round " << round;
        if (round == 0) {
            ASSERT_EQ(syntheticKeysDesktop->personKey('a', true), QString());
        }
        for (const HeldPersonKey& key : hold.letThrough(other)) {
            if (round == 0 && key.press)
                pressed = key.keyCode;
            givenBack = givenBack || (round == 1 && key.press && key.keyCode == pressed);
        }
        hold.end(other, [](const HeldPersonKey&) {});
        for (xcb_generic_event_t* event : other)
            std::free(event);
        xcb_flush(connection);
        if (round == 0) {
            ASSERT_NE(pressed, 0) << "the person's press did not come to the hold";
            // Posted again as a typing does: down on the XTest keyboard.
            post({pressed, true});
            roundTrip();
            ASSERT_EQ(syntheticKeysDesktop->personKey('a', false), QString());
            ASSERT_EQ(syntheticKeysDesktop->personKey('a', true), QString());
            // The core keyboard shows the key up, the person's keyboard down.
            post({pressed, false});
            roundTrip();
        }
    }
    EXPECT_TRUE(givenBack) << "the person's key down at the grab was taken for one already posted";
    ASSERT_EQ(syntheticKeysDesktop->personKey('a', false), QString());
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
}

// The person typing digits all through a long typing, on the way the typing really takes (their
// keys held back while each piece goes out and posted again after it): every digit arrives once,
// in the order typed, and the text around them is the text whole.
TEST_F(XTestSyntheticKeyboardTest, APersonTypingAllThroughATypingGetsEachKeyOnceInTheOrderTyped)
{
    QString text;
    while (text.size() < 1500)
        text += QStringLiteral("lazy word ");
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    XTestSyntheticKeyboard::Options patient;
    patient.modifierWait = std::chrono::seconds(60);
    XTestSyntheticKeyboard keyboard(nullptr, display(), patient);
    std::atomic<bool> typed {false};
    QString digits;
    std::thread person([&] {
        for (int i = 0; !typed; ++i) {
            const char digit = char('0' + i % 10);
            if (!syntheticKeysDesktop->personKey(std::uint32_t(digit), true).isEmpty() || !syntheticKeysDesktop->personKey(std::uint32_t(digit), false).isEmpty())
                return;
            digits += QLatin1Char(digit);
        }
    });
    const bool done = typeInOneRun(keyboard, piecesAsADeliveryCutsThem(text));
    typed = true;
    person.join();
    EXPECT_TRUE(done);
    EXPECT_GT(digits.size(), 20) << "too few of the person's keys to fall among the pieces";
    QString field;
    const auto split = [](const QString& all, bool wantDigits) {
        QString part;
        for (const QChar character : all) {
            if (character.isDigit() == wantDigits)
                part += character;
        }
        return part;
    };
    EXPECT_TRUE(testing::waitUntil([&] {
        const std::optional<QJsonObject> last = app->lastFieldState(QStringLiteral("singleLine"));
        field = last ? last->value(QStringLiteral("text")).toString() : QString();
        return split(field, true).size() >= digits.size() && split(field, false).size() >= text.size();
    }, "every digit of the person's and the whole text in the field"));
    EXPECT_EQ(split(field, true).toStdString(), digits.toStdString());
    EXPECT_EQ(split(field, false).toStdString(), text.toStdString());
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
}

// Keys the XTest keyboard itself holds down (the core keyboard may have let them go), -1 when
// the server does not say.
int xtestKeyboardKeysDown(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
    int down = -1;
    xcb_input_xi_query_device_reply_t* devices
        = xcb_input_xi_query_device_reply(connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    for (auto it = devices ? xcb_input_xi_query_device_infos_iterator(devices) : xcb_input_xi_device_info_iterator_t {}; it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
        if (name != "Virtual core XTEST keyboard")
            continue;
        xcb_input_query_device_state_reply_t* state = xcb_input_query_device_state_reply(
            connection, xcb_input_query_device_state(connection, std::uint8_t(it.data->deviceid)), nullptr);
        for (auto in = state ? xcb_input_query_device_state_classes_iterator(state) : xcb_input_input_state_iterator_t {}; in.rem;
             xcb_input_input_state_next(&in)) {
            if (in.data->class_id != XCB_INPUT_INPUT_CLASS_KEY)
                continue;
            const auto* keys = reinterpret_cast<const xcb_input_key_state_t*>(in.data);
            down = 0;
            for (const std::uint8_t bits : keys->keys)
                down += __builtin_popcount(bits);
        }
        std::free(state);
    }
    std::free(devices);
    xcb_disconnect(connection);
    return down;
}

// The person pressing Shift while a slow piece goes out (its keys spaced, so the press falls
// among them) and holding it: the piece goes in whole and in small letters, the typing stops at
// the next look, and once the person lets go, the key posted again for them is let go on the
// XTest keyboard too, soon and with the keyboard living on: another XTest client's Shift (a
// second typist's capital here) is not swallowed.
TEST_F(XTestSyntheticKeyboardTest, APersonsModifierPressedInsideAPieceStopsTheTypingAndIsLetGoWithThePerson)
{
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    XTestSyntheticKeyboard::Options slow;
    slow.keyInterval = std::chrono::milliseconds(10);
    slow.modifierWait = std::chrono::milliseconds(200);
    XTestSyntheticKeyboard keyboard(nullptr, display(), slow);
    QString text;
    while (text.size() < 400)
        text += QStringLiteral("lazy word ");
    auto typing = std::async(std::launch::async, [&] { return typeInOneRun(keyboard, piecesAsADeliveryCutsThem(text)); });
    ASSERT_TRUE(app->waitForLine([](const QJsonObject& line) { return line.value(QStringLiteral("text")).toString().size() >= 5; },
        "the typing under way"));
    ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe1, true), QString());
    EXPECT_TRUE(testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's stop"));
    EXPECT_FALSE(typing.get());
    EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift was lost";
    ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe1, false), QString());
    // Whole pieces of the text's start, none in part and no key of them with Shift.
    QString typed;
    EXPECT_TRUE(testing::waitUntil([&] {
        const std::optional<QJsonObject> last = app->lastFieldState(QStringLiteral("singleLine"));
        typed = last ? last->value(QStringLiteral("text")).toString() : QString();
        return !typed.isEmpty() && text.startsWith(typed) && typed.size() % 20 == 0;
    }, "the typed pieces in the field")) << typed.toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
    EXPECT_TRUE(testing::waitUntil([&] { return xtestKeyboardKeysDown(display()) == 0; }, "every key of the XTest keyboard up"));
    XTestSyntheticKeyboard other(nullptr, display());
    EXPECT_TRUE(runKeysOffGuiThread([&] { return other.typeText(QStringLiteral("Zq")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), typed + QStringLiteral("Zq"))) << app->transcript().right(300).toStdString();
}

// The person's Shift, held back among a typing's keys and posted again for them, let go after
// the typing and pressed again just as the keyboard lets the posted Shift go on the XTest
// keyboard (its registration of that release is the moment): the new press is not let go with
// it. The core keyboard keeps the person's Shift, so the next typing waits for it rather than
// typing under their finger, and once they let go every key is up and typing goes on.
TEST_F(XTestSyntheticKeyboardTest, APersonsKeyPressedAgainAsATypingLetsItsPostedKeyGoStaysDown)
{
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    const std::optional<std::uint16_t> shift = keyCodeGivingOnDisplay(display(), 0xffe1);
    ASSERT_TRUE(shift);
    // 0: the typing's first key is yet to go; 1: the person pressed Shift among its keys; 2: they
    // let go; 3: they pressed it again at the posted Shift's release.
    std::atomic<int> stage {0};
    std::atomic<bool> actedWell {true};
    const auto personKey = [&](bool press) { actedWell = actedWell && syntheticKeysDesktop->personKey(0xffe1, press).isEmpty(); };
    XTestSyntheticKeyboard::Options quick;
    quick.modifierWait = std::chrono::milliseconds(100);
    XTestSyntheticKeyboard keyboard(
        [&](bool press, std::uint16_t keyCode) {
            int expected = 0;
            if (press && stage.compare_exchange_strong(expected, 1))
                personKey(true);
            expected = 2;
            if (!press && keyCode == *shift && stage.compare_exchange_strong(expected, 3))
                personKey(true);
        },
        display(), quick);
    EXPECT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("abc")); }));
    ASSERT_TRUE(actedWell);
    ASSERT_EQ(stage, 1) << "the person's Shift did not fall among the typing's keys";
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abc"))) << app->transcript().right(300).toStdString();
    ASSERT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift was not posted again";
    stage = 2;
    personKey(false);
    ASSERT_TRUE(testing::waitUntil([&] { return stage == 3; }, "the posted Shift let go"));
    ASSERT_TRUE(actedWell);
    // Begun once the release's round is over (the keyboard's lock is held through it).
    const auto refused = runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("xyz")); });
    EXPECT_FALSE(refused) << "typed while the person holds Shift";
    if (!refused) {
        EXPECT_EQ(refused.error(), SyntheticKeyError::modifiersHeld);
    }
    EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift was let go under their finger";
    personKey(false);
    ASSERT_TRUE(actedWell);
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
    EXPECT_TRUE(testing::waitUntil([&] { return xtestKeyboardKeysDown(display()) == 0; }, "every key of the XTest keyboard up"));
    EXPECT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("Zq")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abcZq"))) << app->transcript().right(300).toStdString();
}

// A key pressed on the person's keyboard while another client holds it grabbed: their keyboard
// has it down, the core keyboard never saw it. Empty, or what went wrong.
QString personKeyUnseenByTheCoreKeyboard(const QByteArray& display, std::uint32_t keysym)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const auto closing = qScopeGuard([&] { xcb_disconnect(connection); });
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr));
    xcb_input_xi_query_device_reply_t* devices
        = xcb_input_xi_query_device_reply(connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    int device = -1;
    for (auto it = devices ? xcb_input_xi_query_device_infos_iterator(devices) : xcb_input_xi_device_info_iterator_t {}; it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && !name.contains("XTEST") && device < 0)
            device = it.data->deviceid;
    }
    std::free(devices);
    if (device < 0)
        return QStringLiteral("the server has no keyboard of its own");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
    xcb_input_xi_grab_device_reply_t* grabbed = xcb_input_xi_grab_device_reply(connection,
        xcb_input_xi_grab_device(connection, root, XCB_CURRENT_TIME, XCB_NONE, std::uint16_t(device), XCB_INPUT_GRAB_MODE_22_ASYNC,
            XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask),
        nullptr);
    const bool held = grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grabbed);
    if (!held)
        return QStringLiteral("the person's keyboard could not be grabbed");
    const QString pressed = syntheticKeysDesktop->personKey(keysym, true);
    xcb_input_xi_ungrab_device(connection, XCB_CURRENT_TIME, std::uint16_t(device));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return pressed;
}

// The person's Shift, held back among a piece's keys and posted again for them, let go between
// pieces (their release reaches the core keyboard alone: the posted Shift stays down on the
// XTest keyboard), and pressed again inside the next hold, one that found another key of theirs
// down at its grab and so lets go before any look. Their new press reaches the core keyboard:
// the typing waits for it rather than going on under their finger.
TEST_F(XTestSyntheticKeyboardTest, APersonsModifierPressedAgainBeforeItsPostedCopyIsLetGoReachesTheCoreKeyboard)
{
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    const std::optional<std::uint16_t> shift = keyCodeGivingOnDisplay(display(), 0xffe1);
    const std::optional<std::uint16_t> mute = keyCodeGivingOnDisplay(display(), 0x1008ff12);
    ASSERT_TRUE(shift && mute);
    // 0: the typing's first key is yet to go; 1: the person pressed Shift among its keys; 2: they
    // let go as the next piece looks; 3: they pressed the mute key where the core keyboard does
    // not see it, as the look after that one ends; 4: the hold gave the mute key back, and they
    // pressed Shift again.
    std::atomic<int> stage {0};
    QString failed;
    const auto act = [&](const QString& what) {
        if (failed.isEmpty())
            failed = what;
    };
    XTestSyntheticKeyboard::Options quick;
    quick.modifierWait = std::chrono::milliseconds(200);
    XTestSyntheticKeyboard keyboard(
        [&](bool press, std::uint16_t keyCode) {
            int expected = 0;
            if (press && stage.compare_exchange_strong(expected, 1))
                act(syntheticKeysDesktop->personKey(0xffe1, true));
            expected = 3;
            if (press && keyCode == *mute && stage.compare_exchange_strong(expected, 4))
                act(syntheticKeysDesktop->personKey(0xffe1, true));
        },
        display(), quick);
    // Asked at every look of a run, once the server has answered it.
    const auto moments = [&]() -> std::optional<std::uint32_t> {
        int expected = 1;
        if (stage.compare_exchange_strong(expected, 2)) {
            act(syntheticKeysDesktop->personKey(0xffe1, false));
            return std::nullopt;
        }
        expected = 2;
        if (stage.compare_exchange_strong(expected, 3))
            act(personKeyUnseenByTheCoreKeyboard(display(), 0x1008ff12));
        return std::nullopt;
    };
    const bool typed = runKeysOffGuiThread([&] {
        SyntheticTypingRun run(keyboard);
        keyboard.setRunStopKey(moments);
        return keyboard.typeText(QStringLiteral("abc")) && keyboard.typeText(QStringLiteral("xyz"));
    });
    EXPECT_FALSE(typed) << "typed while the person holds Shift";
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_EQ(stage, 4) << "the moments did not come in turn";
    EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift pressed again did not reach the core keyboard";
    ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe1, false), QString());
    ASSERT_EQ(syntheticKeysDesktop->personKey(0x1008ff12, false), QString());
    EXPECT_TRUE(testing::waitUntil([&] { return heldKeysOnDisplay(display()).keysDown == 0; }, "every key up"));
    EXPECT_TRUE(testing::waitUntil([&] { return xtestKeyboardKeysDown(display()) == 0; }, "every key of the XTest keyboard up"));
    EXPECT_TRUE(runKeysOffGuiThread([&] { return keyboard.typeText(QStringLiteral("Zq")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("abcZq"))) << app->transcript().right(300).toStdString();
}

// The person pressing Shift among a slow piece's keys and still holding it when the program
// ends: the Shift posted again for them stays down on the XTest keyboard (a release there would
// let it go under their finger), and the next start lets it go, so a later XTest Shift is not
// swallowed by one already down there.
TEST_F(XTestSyntheticKeyboardTest, APersonsKeyPostedAgainAndHeldPastTheProgramsEndIsLetGoByTheNextStart)
{
    QString text;
    while (text.size() < 400)
        text += QStringLiteral("lazy word ");
    const QStringList pieces = piecesAsADeliveryCutsThem(text);
    const QByteArray displayName = display();
    // The press falls among a piece's keys (held back and posted again) or between two pieces
    // (seen by the look, never posted): tried until it fell among them.
    bool postedAgain = false;
    for (int attempt = 0; attempt < 10 && !postedAgain; ++attempt) {
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        // The typing's program, which ends normally once the typing stops.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool typed = false;
            std::thread keys([&] {
                XTestSyntheticKeyboard::Options slow;
                slow.keyInterval = std::chrono::milliseconds(10);
                slow.modifierWait = std::chrono::milliseconds(200);
                XTestSyntheticKeyboard keyboard(nullptr, displayName, slow);
                SyntheticTypingRun run(keyboard);
                typed = std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) { return bool(keyboard.typeText(piece)); });
            });
            keys.join();
            ::_exit(typed ? 0 : 1);
        }
        int status = 0;
        const auto ended = [&] { return ::waitpid(child, &status, WNOHANG) == child; };
        ASSERT_TRUE(app->waitForLine([](const QJsonObject& line) { return line.value(QStringLiteral("text")).toString().size() >= 5; },
            "the typing under way"));
        ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe1, true), QString());
        ASSERT_TRUE(testing::waitUntil(ended, "the typing's program ended"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the typing went on with Shift held";
        postedAgain = xtestKeyboardKeysDown(display()) == 1;
        EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's Shift let go under their finger";
        ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe1, false), QString());
    }
    ASSERT_TRUE(postedAgain) << "the person's Shift never fell among a piece's keys";
    ASSERT_EQ(xtestKeyboardKeysDown(display()), 1);
    XTestSyntheticKeyboard next(nullptr, display());
    EXPECT_EQ(xtestKeyboardKeysDown(display()), 0);
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    EXPECT_TRUE(runKeysOffGuiThread([&] { return next.typeText(QStringLiteral("Zq")); }));
    EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Zq"))) << app->transcript().right(300).toStdString();
}

// A target that takes no pings (xterm) stopped (SIGSTOP) while keys typed through a taken key
// wait for it: it reads them only once it goes on, with the keymap of that moment. No key is
// mapped anew, nor put back, while it is stopped: stopped past the patience, the run ends
// unfinished, and what went out reads, once it goes on, as it was typed.
TEST_F(XTestSyntheticKeyboardTest, NoKeyIsMappedAnewUnderAStoppedTarget)
{
    testing::TerminalProgram terminal(*syntheticKeysDesktop, testing::TerminalProgram::Kind::xterm);
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    XTestSyntheticKeyboard::Options options = remappingOftenOptions(std::chrono::seconds(3));
    // A hold the stop outlasts: without a look at the target, the keys were mapped anew after it.
    options.remapHold = std::chrono::milliseconds(1500);
    XTestSyntheticKeyboard keyboard(nullptr, display(), options);
    const QStringList pieces {QStringLiteral("aé"), QStringLiteral("bü"), QStringLiteral("cж"), QStringLiteral("dø")};
    const QString text = pieces.join(QString());
    std::vector<Result<Done, SyntheticKeyError>> outcomes;
    qsizetype typedTotal = 0;
    auto typing = std::async(std::launch::async, [&] {
        SyntheticTypingRun run(keyboard);
        for (const QString& piece : pieces) {
            qsizetype typedUnits = 0;
            outcomes.push_back(keyboard.typeTextCounted(piece, typedUnits));
            typedTotal += typedUnits;
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) != mappingBefore; }, "a key taken"));
    ::kill(pid_t(terminal.pid()), SIGSTOP);
    ASSERT_TRUE(testing::waitUntil([&] { return processStopped(terminal.pid()); }, "the terminal stopped"));
    const bool ended = testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end");
    ::kill(pid_t(terminal.pid()), SIGCONT);
    ASSERT_TRUE(ended);
    typing.get();
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes.back()) << "typed on into the stopped terminal";
    if (!outcomes.back()) {
        EXPECT_EQ(outcomes.back().error(), SyntheticKeyError::clientUnresponsive);
    }
    EXPECT_LT(typedTotal, text.size());
    // Once it goes on it reads what went out as it was typed, and nothing after it.
    ASSERT_TRUE(terminal.waitForReceived(text.left(typedTotal).toUtf8())) << terminal.received().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QStringLiteral("z")}).succeeded());
    EXPECT_TRUE(testing::waitUntil([&] { return terminal.received().endsWith('z'); }, "the key typed after the typing"));
    EXPECT_EQ(terminal.received(), text.left(typedTotal).toUtf8() + 'z');
}

// A target that takes no pings and reads nothing for a while though it is not stopped (frozen in
// a cgroup: to a look at its process it sleeps, as a busy one is not stopped either). With no
// hold at all, none of its keys is mapped anew or put back before it has read them all, seen
// from its connection's unread bytes and its wait for input: past the patience the run ends
// unfinished, and once it reads again it reads what went out as it was typed.
class CgroupFreezer {
public:
    explicit CgroupFreezer(qint64 pid)
        : m_folder(QStringLiteral("/sys/fs/cgroup/freezer/venkal-test-%1").arg(QCoreApplication::applicationPid()))
    {
        m_joined = QDir().mkpath(m_folder) && write(m_folder + QStringLiteral("/cgroup.procs"), QByteArray::number(pid));
    }
    ~CgroupFreezer()
    {
        thaw();
        // Its processes back where they came from, or the folder cannot go.
        QFile procs(m_folder + QStringLiteral("/cgroup.procs"));
        const QByteArray left = procs.open(QIODevice::ReadOnly) ? procs.readAll() : QByteArray();
        for (const QByteArray& pid : left.split('\n')) {
            if (!pid.isEmpty())
                write(QStringLiteral("/sys/fs/cgroup/freezer/cgroup.procs"), pid);
        }
        QDir().rmdir(m_folder);
    }
    bool available() const { return m_joined; }
    bool freeze() const { return write(m_folder + QStringLiteral("/freezer.state"), "FROZEN"); }
    bool thaw() const { return write(m_folder + QStringLiteral("/freezer.state"), "THAWED"); }

private:
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QString m_folder;
    bool m_joined = false;
};

TEST_F(XTestSyntheticKeyboardTest, NoKeyIsMappedAnewUnderATargetThatReadsNothing)
{
    testing::TerminalProgram terminal(*syntheticKeysDesktop, testing::TerminalProgram::Kind::xterm);
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    CgroupFreezer freezer(terminal.pid());
    if (!freezer.available())
        GTEST_SKIP() << "no cgroup freezer of this test's own";
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    // Patience a busy machine's newly started xterm meets for its first pings: the frozen one
    // never answers, however long the wait.
    XTestSyntheticKeyboard keyboard(nullptr, display(), remappingOftenOptions(std::chrono::seconds(10)));
    QStringList pieces;
    for (int round = 0; round < 4; ++round)
        pieces << QStringLiteral("aé bü") << QStringLiteral("cж çñ") << QStringLiteral("dø ßд");
    const QString text = pieces.join(QString());
    std::vector<Result<Done, SyntheticKeyError>> outcomes;
    qsizetype typedTotal = 0;
    auto typing = std::async(std::launch::async, [&] {
        SyntheticTypingRun run(keyboard, text);
        for (const QString& piece : pieces) {
            qsizetype typedUnits = 0;
            outcomes.push_back(keyboard.typeTextCounted(piece, typedUnits));
            typedTotal += typedUnits;
            if (!outcomes.back())
                break;
        }
    });
    ASSERT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) != mappingBefore; }, "a key taken"));
    ASSERT_TRUE(freezer.freeze());
    const bool ended = testing::waitUntil([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        "the typing's end");
    ASSERT_TRUE(freezer.thaw());
    ASSERT_TRUE(ended);
    typing.get();
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes.back()) << "typed on into the terminal that read nothing";
    if (!outcomes.back()) {
        EXPECT_EQ(outcomes.back().error(), SyntheticKeyError::clientUnresponsive);
    }
    ASSERT_TRUE(terminal.waitForReceived(text.left(typedTotal).toUtf8())) << terminal.received().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) == mappingBefore; }, "the keymap as it was"));
}

// What a client's reading is seen as: an idle one has read everything, a stopped one has not,
// and a process without an X connection of its own cannot be told.
TEST_F(XTestSyntheticKeyboardTest, AClientsReadingIsSeenFromItsConnectionAndItsWait)
{
    testing::TerminalProgram terminal(*syntheticKeysDesktop, testing::TerminalProgram::Kind::xterm);
    ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
    const pid_t pid = pid_t(terminal.pid());
    EXPECT_TRUE(testing::waitUntil([&] { return xClientInputDrain(pid) == XClientInputDrain::drained; }, "the idle terminal"));
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(testing::waitUntil([&] { return processStopped(pid); }, "the terminal stopped"));
    // A key sent to it now waits unread in its connection.
    ASSERT_TRUE(syntheticKeysDesktop->xdotool({QStringLiteral("key"), QStringLiteral("z")}).succeeded());
    EXPECT_EQ(xClientInputDrain(pid), XClientInputDrain::pending);
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(terminal.waitForReceived(QByteArrayLiteral("z"))) << terminal.received().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return xClientInputDrain(pid) == XClientInputDrain::drained; }, "the terminal idle again"));

    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_EQ(xClientInputDrain(pid_t(sleeper.processId())), XClientInputDrain::unknown);
    sleeper.kill();
    sleeper.waitForFinished();
}

// A typist killed while it types: a caught signal puts the keys back on its way out, and after
// SIGKILL the next keyboard on the display puts back what the record of the killed one names.
// Either way the keymap and the locked group are exactly as before, and no record is left.
void lockCapsOnDisplay(const QByteArray& display, bool locked);

TEST_F(XTestSyntheticKeyboardTest, ATypistKilledWhileItTypesLeavesTheKeymapAsItWas)
{
    const QString probe = testing::buildTreePath(QStringLiteral(VENKAL_DESKTOP_PROBE));
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    ASSERT_FALSE(mappingBefore.empty());
    const QString records = SyntheticKeymapJournal::defaultFolder();
    const auto recordsLeft = [&] {
        return QDir(records).entryList({QStringLiteral("*.json")}, QDir::Files);
    };
    // With Caps Lock on, the typist unlocks it while it types: the next start locks it again.
    for (const auto& [signal, capsLocked] : {std::pair {SIGTERM, false}, std::pair {SIGKILL, false}, std::pair {SIGKILL, true}}) {
        SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM" : "SIGKILL") + (capsLocked ? ", Caps Lock on" : ""));
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        lockCapsOnDisplay(display(), capsLocked);
        QProcess typist;
        QProcessEnvironment environment = syntheticKeysDesktop->environment();
        // Its records where this test's next keyboard looks for them.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        typist.setProcessEnvironment(environment);
        typist.start(probe, {QStringLiteral("type"), mixedScriptText(6000)});
        ASSERT_TRUE(typist.waitForStarted());
        // Mid-run: the keymap has keys of the typist's.
        ASSERT_TRUE(testing::waitUntil([&] { return keyboardMappingOnDisplay(display()) != mappingBefore; }, "a key remapped"));
        ::kill(pid_t(typist.processId()), signal);
        ASSERT_TRUE(testing::waitUntil([&] { return typist.state() == QProcess::NotRunning || typist.waitForFinished(10); },
            "the typist's end"));
        EXPECT_EQ(typist.exitStatus(), QProcess::CrashExit);
        if (signal == SIGTERM) {
            EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore) << "not put back on the way out";
        } else {
            EXPECT_FALSE(recordsLeft().isEmpty()) << "no record of what was remapped";
        }
        // The next start.
        XTestSyntheticKeyboard next(nullptr, display());
        ASSERT_TRUE(next.isAvailable());
        EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore);
        // A kill while a character went out in another group leaves the person's group locked.
        EXPECT_EQ(lockedGroupOnDisplay(display()), 0);
        EXPECT_EQ(heldKeysOnDisplay(display()).capsLocked, capsLocked);
        // A key the kill left down between its press and its release is up again: every typing
        // after it would wait for it.
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
        // The person's own keyboard, held while each piece went out, is theirs again: its keys
        // reach the core keyboard.
        EXPECT_EQ(syntheticKeysDesktop->personKey(0xffe1, true), QString());
        EXPECT_TRUE(heldKeysOnDisplay(display()).heldModifiers & XCB_MOD_MASK_SHIFT) << "the person's keyboard is still held";
        EXPECT_EQ(syntheticKeysDesktop->personKey(0xffe1, false), QString());
        EXPECT_TRUE(recordsLeft().isEmpty()) << recordsLeft().join(QLatin1Char(' ')).toStdString();
        lockCapsOnDisplay(display(), false);
    }
}

std::function<void(SyntheticKeymapEmergency::Step)> emergencyStepAction;

void onEmergencyStep(SyntheticKeymapEmergency::Step step)
{
    if (emergencyStepAction)
        emergencyStepAction(step);
}

// The handler's step hook unset and its keyboards free to type again, at the end of a test that
// runs it.
auto handlerLeftAsFound()
{
    return qScopeGuard([] {
        SyntheticKeymapEmergency::setStepHookForTesting(nullptr);
        emergencyStepAction = nullptr;
        SyntheticKeymapEmergency::resetForTesting();
    });
}

// A keyboard typing a character no key of the layout gives (it remaps a spare key first), on a
// thread of its own, held at a step of the remap until the test lets it go on; then held again
// once the server has carried the change out, until the end.
class RemapHeldAtStep {
public:
    using RemapStep = XTestSyntheticKeyboard::RemapStep;

    RemapHeldAtStep(const QByteArray& display, RemapStep heldAt)
    {
        XTestSyntheticKeyboard::Options options;
        options.journalFolder = m_records.path();
        options.remapStep = [this, heldAt](RemapStep step) {
            std::unique_lock held(m_lock);
            if (step == heldAt && !m_atStep) {
                m_atStep = true;
                m_moved.notify_all();
                waitFor(held, [&] { return m_goOn; });
            }
            if (step == RemapStep::changed && m_goOn) {
                m_changed = true;
                m_moved.notify_all();
                waitFor(held, [&] { return m_ended; });
            }
        };
        m_keyboard.emplace(nullptr, display, options);
        if (!m_keyboard->isAvailable())
            return;
        m_typing = std::async(std::launch::async, [this] {
            m_keyboard->typeText(QStringLiteral("Ж"));
            std::lock_guard held(m_lock);
            m_typingReturned = true;
            m_moved.notify_all();
        });
    }

    ~RemapHeldAtStep()
    {
        end();
        m_keyboard.reset();
    }

    // Whether the typing came to the step (not: it ended, or remapped nothing, before it).
    bool reachedStep()
    {
        std::unique_lock held(m_lock);
        waitFor(held, [&] { return m_atStep || m_typingReturned; });
        return m_atStep;
    }

    // The key the typing remaps, and the first symbol it puts there, as its record names them
    // once it is on the disk.
    std::optional<std::uint16_t> keyInRecord() const
    {
        const QJsonObject key = firstKeyInRecord();
        return key.isEmpty() ? std::nullopt : std::optional(std::uint16_t(key.value(QStringLiteral("keyCode")).toInt()));
    }
    std::optional<std::uint32_t> keysymInRecord() const
    {
        const QJsonObject key = firstKeyInRecord();
        return key.isEmpty() ? std::nullopt : std::optional(std::uint32_t(key.value(QStringLiteral("keysym")).toInteger()));
    }

    // Lets the typing go on until the server has carried out its change, or it gave it up.
    void goOnUntilChangedOrGivenUp()
    {
        std::unique_lock held(m_lock);
        m_goOn = true;
        m_moved.notify_all();
        waitFor(held, [&] { return m_changed || m_typingReturned; });
    }

    // The typing let go on and the keyboard ended: every put-back it makes has been tried.
    void endKeyboard()
    {
        end();
        m_keyboard.reset();
    }

    // The record's file and its document, as the keyboard left it.
    QString recordFile() const
    {
        const QStringList names = QDir(m_records.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
        return names.isEmpty() ? QString() : QDir(m_records.path()).filePath(names.first());
    }
    QString recordsFolder() const { return m_records.path(); }

    void end()
    {
        {
            std::lock_guard held(m_lock);
            m_goOn = true;
            m_ended = true;
            m_moved.notify_all();
        }
        if (m_typing.valid())
            m_typing.get();
    }

private:
    QJsonObject firstKeyInRecord() const
    {
        for (const QString& name : QDir(m_records.path()).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(QDir(m_records.path()).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonArray keys = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("keys")).toArray();
            if (!keys.isEmpty())
                return keys.first().toObject();
        }
        return {};
    }

    template <typename Condition>
    bool waitFor(std::unique_lock<std::mutex>& held, Condition condition)
    {
        // Only a typing that never comes to the step waits this long.
        return m_moved.wait_for(held, std::chrono::seconds(60), condition);
    }

    QTemporaryDir m_records;
    std::mutex m_lock;
    std::condition_variable m_moved;
    bool m_atStep = false;
    bool m_goOn = false;
    bool m_changed = false;
    bool m_ended = false;
    bool m_typingReturned = false;
    std::optional<XTestSyntheticKeyboard> m_keyboard;
    std::future<void> m_typing;
};

// A caught signal taken by another thread while the typing thread changes the keymap, placed at
// each step of the change, and the change going on at each step of the handler's way out: the
// key is put back, or its change never reaches the server. A change the handler does not read
// would stay for good once the handler has closed the typist's connection.
TEST_F(XTestSyntheticKeyboardTest, AKeyRemappedWhileACaughtSignalPutsTheKeysBackIsPutBackOrNeverChanged)
{
    using RemapStep = XTestSyntheticKeyboard::RemapStep;
    using HandlerStep = SyntheticKeymapEmergency::Step;
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    ASSERT_FALSE(mappingBefore.empty());
    const auto cleanUp = handlerLeftAsFound();
    const std::pair<RemapStep, const char*> remapSteps[]
        = {{RemapStep::recorded, "on the disk"}, {RemapStep::noted, "noted for the handler"}, {RemapStep::sent, "sent"}};
    const std::pair<HandlerStep, const char*> handlerSteps[]
        = {{HandlerStep::began, "as the handler begins"}, {HandlerStep::recordsTaken, "once it has read the keys remapped"}};
    for (const auto& [signalAt, remapName] : remapSteps) {
        for (const auto& [goesOnAt, handlerName] : handlerSteps) {
            SCOPED_TRACE(std::string("the signal with the change ") + remapName + ", the change going on " + handlerName);
            std::optional<RemapHeldAtStep> typing;
            typing.emplace(display(), signalAt);
            ASSERT_TRUE(typing->reachedStep()) << "the typing remapped no key";
            bool wentOn = false;
            emergencyStepAction = [&, goesOnAt = goesOnAt](HandlerStep step) {
                if (step == goesOnAt && !wentOn) {
                    wentOn = true;
                    typing->goOnUntilChangedOrGivenUp();
                }
            };
            SyntheticKeymapEmergency::setStepHookForTesting(onEmergencyStep);
            SyntheticKeymapEmergency::runForTesting();
            SyntheticKeymapEmergency::setStepHookForTesting(nullptr);
            EXPECT_TRUE(wentOn);
            EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore) << "a key left remapped";
            typing.reset();
            SyntheticKeymapEmergency::resetForTesting();
            EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore);
        }
    }
}

// A caught signal taken by another thread while the typing thread goes on: the server closes
// the typist's connection for the handler, so the typing gives up and its keyboard goes away
// while the handler still writes the keys back on its own connection. Closed under the handler,
// that connection takes the put-back with it: what is still to be written finds it gone.
TEST_F(XTestSyntheticKeyboardTest, AKeyboardEndedWhileACaughtSignalPutsItsKeysBackLeavesTheHandlerItsConnection)
{
    using HandlerStep = SyntheticKeymapEmergency::Step;
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    ASSERT_FALSE(mappingBefore.empty());
    const auto cleanUp = handlerLeftAsFound();
    std::optional<RemapHeldAtStep> typing;
    typing.emplace(display(), XTestSyntheticKeyboard::RemapStep::changed);
    ASSERT_TRUE(typing->reachedStep()) << "the typing remapped no key";
    ASSERT_NE(keyboardMappingOnDisplay(display()), mappingBefore);

    std::mutex lock;
    std::condition_variable moved;
    bool ended = false;
    bool keyboardWaits = false;
    std::future<void> ending;
    emergencyStepAction = [&](HandlerStep step) {
        std::unique_lock held(lock);
        if (step == HandlerStep::keyboardWaits) {
            keyboardWaits = true;
            moved.notify_all();
        } else if (step == HandlerStep::keysRead && !ending.valid()) {
            // The typing goes on over its closed connection and ends its keyboard, on its own
            // thread, before the handler writes the keys back.
            ending = std::async(std::launch::async, [&] {
                typing->endKeyboard();
                std::lock_guard done(lock);
                ended = true;
                moved.notify_all();
            });
            // Only a keyboard that neither ends nor waits for the handler keeps this long.
            moved.wait_for(held, std::chrono::seconds(60), [&] { return ended || keyboardWaits; });
        }
    };
    SyntheticKeymapEmergency::setStepHookForTesting(onEmergencyStep);
    SyntheticKeymapEmergency::runForTesting();
    SyntheticKeymapEmergency::setStepHookForTesting(nullptr);
    ASSERT_TRUE(ending.valid()) << "the handler read no keys";
    ending.get();
    EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore) << "the keys left remapped";
}

// A layout loaded while a caught signal finds a key noted as remapped whose change had not gone
// out (a symbol of the layout's on it now): the handler leaves the layout's symbols there, also
// where the layout's row happens to hold the typing's own symbol beside one of its own. The
// server adds no symbol of its own to the row of a key the typing remapped, so a symbol not the
// typing's is always another client's.
TEST_F(XTestSyntheticKeyboardTest, ACaughtSignalLeavesAKeyThatALayoutGaveASymbolSinceAsTheLayoutHasIt)
{
    const auto cleanUp = qScopeGuard([] { SyntheticKeymapEmergency::resetForTesting(); });
    const struct {
        const char* name;
        bool keepsOurs;
    } cases[] = {{"the layout's backslash and bar", false}, {"the typing's symbol and the layout's backslash", true}};
    for (const auto& layoutGives : cases) {
        SCOPED_TRACE(layoutGives.name);
        RemapHeldAtStep typing(display(), XTestSyntheticKeyboard::RemapStep::noted);
        ASSERT_TRUE(typing.reachedStep()) << "the typing remapped no key";
        const std::optional<std::uint16_t> key = typing.keyInRecord();
        const std::optional<std::uint32_t> ours = typing.keysymInRecord();
        ASSERT_TRUE(key && ours && *ours != 0);
        xcb_connection_t* layout = xcb_connect(display().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(layout));
        const auto disconnect = qScopeGuard([&] {
            const xcb_keysym_t none[2] = {XCB_NO_SYMBOL, XCB_NO_SYMBOL};
            xcb_change_keyboard_mapping(layout, 1, std::uint8_t(*key), 2, none);
            std::free(xcb_get_input_focus_reply(layout, xcb_get_input_focus(layout), nullptr));
            xcb_disconnect(layout);
        });
        // The JIS layout's backslash on what was a spare key.
        const xcb_keysym_t given[2] = {layoutGives.keepsOurs ? *ours : xcb_keysym_t(0x5c), xcb_keysym_t(layoutGives.keepsOurs ? 0x5c : 0x7c)};
        xcb_change_keyboard_mapping(layout, 1, std::uint8_t(*key), 2, given);
        std::free(xcb_get_input_focus_reply(layout, xcb_get_input_focus(layout), nullptr));
        const std::vector<std::uint32_t> mappingWithTheLayout = keyboardMappingOnDisplay(display());

        SyntheticKeymapEmergency::runForTesting();
        EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingWithTheLayout) << "the layout's symbol wiped";
        typing.end();
        EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingWithTheLayout);
        SyntheticKeymapEmergency::resetForTesting();
    }
}

// The server closed a typist's connection under it with a key remapped (as a caught signal's
// handler has it closed first, before the typist's own put-back): the typist cannot put the key
// back, and a record that forgot it would leave the next start nothing to put back.
TEST_F(XTestSyntheticKeyboardTest, AKeyATypistCouldNotPutBackAsItsConnectionClosedIsPutBackByTheNextStart)
{
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    ASSERT_FALSE(mappingBefore.empty());
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    RemapHeldAtStep typing(display(), XTestSyntheticKeyboard::RemapStep::changed);
    ASSERT_TRUE(typing.reachedStep()) << "the typing remapped no key";
    ASSERT_NE(keyboardMappingOnDisplay(display()), mappingBefore);
    QFile file(typing.recordFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::uint32_t client = std::uint32_t(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("client")).toInteger());
    file.close();
    ASSERT_NE(client, 0u);
    xcb_connection_t* closer = xcb_connect(display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(closer));
    xcb_kill_client(closer, client);
    std::free(xcb_get_input_focus_reply(closer, xcb_get_input_focus(closer), nullptr));
    xcb_disconnect(closer);
    typing.endKeyboard();
    ASSERT_NE(keyboardMappingOnDisplay(display()), mappingBefore) << "put back on a closed connection";

    // The record as a process that ended leaves it, for the next start.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no record left";
    QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    record.insert(QStringLiteral("pid"), endedPid);
    record.insert(QStringLiteral("started"), QStringLiteral("1"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    file.close();
    XTestSyntheticKeyboard::Options options;
    options.journalFolder = typing.recordsFolder();
    XTestSyntheticKeyboard next(nullptr, display(), options);
    ASSERT_TRUE(next.isAvailable());
    EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore) << "a key left remapped with no record of it";
}

// Whether the display answers a round trip of `connection` within `patience`: a server grabbed
// by a stopped client answers no other client until that one goes on.
bool displayAnswers(xcb_connection_t* connection, std::chrono::milliseconds patience)
{
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(connection);
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, asked.sequence, &reply, &error)) {
            std::free(reply);
            std::free(error);
            return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable {xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&readable, 1, int(left.count()));
    }
}

// Whether the process is stopped (its state in /proc is T).
bool processStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "T";
}

// A typist stopped (SIGSTOP) at a sweep of moments through a long typing in one run, as a
// delivery types: every other client of the display is answered while it is stopped (a server
// grab held across the stop would freeze the whole desktop until it goes on), and the text it
// typed until then is the start of the text.
TEST_F(XTestSyntheticKeyboardTest, AStoppedTypistNeverHoldsUpTheDisplay)
{
    const QString probe = testing::buildTreePath(QStringLiteral(VENKAL_DESKTOP_PROBE));
    ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    xcb_connection_t* other = xcb_connect(display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    QProcess typist;
    QProcessEnvironment environment = syntheticKeysDesktop->environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    typist.setProcessEnvironment(environment);
    const QString text = mixedScriptText(6000);
    typist.start(probe, {QStringLiteral("type"), QStringLiteral("--run"), text});
    ASSERT_TRUE(typist.waitForStarted());
    const pid_t pid = pid_t(typist.processId());
    int stops = 0;
    for (; stops < 30; ++stops) {
        // Some more of the text in the field since the last stop.
        app->mark();
        if (!app->waitForLine([](const QJsonObject& line) { return line.value(QStringLiteral("field")).toString() == QStringLiteral("singleLine"); },
                "more of the text"))
            break;
        ::kill(pid, SIGSTOP);
        ASSERT_TRUE(testing::waitUntil([&] { return processStopped(pid); }, "the typist stopped"));
        // As fast as a person notices a frozen desktop: a grab held across the stop holds every
        // other client until the typist goes on, however long.
        EXPECT_TRUE(displayAnswers(other, std::chrono::milliseconds(100))) << "the display held up by the stopped typist, stop " << stops;
        ::kill(pid, SIGCONT);
    }
    EXPECT_GE(stops, 10) << "the typist ended before the sweep";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(testing::waitUntil([&] { return typist.state() == QProcess::NotRunning || typist.waitForFinished(10); },
        "the typist's end"));
    xcb_disconnect(other);
    const std::optional<QJsonObject> last = app->lastFieldState(QStringLiteral("singleLine"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(text.startsWith(last->value(QStringLiteral("text")).toString()));
    XTestSyntheticKeyboard next(nullptr, display());
    EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore);
    EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
}

// Sets Caps Lock on the display as a person's key would lock it, or unlocks it.
void lockCapsOnDisplay(const QByteArray& display, bool locked)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
        xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, locked ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}

// Hears every change of the display's locked group (XKB's state notices) from its making on.
class LockedGroupChanges {
public:
    explicit LockedGroupChanges(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        std::free(xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), nullptr));
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
        if (!xkb || !xkb->present)
            return;
        m_firstEvent = xkb->first_event;
        xcb_xkb_select_events(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
            XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_listening = true;
    }
    ~LockedGroupChanges() { xcb_disconnect(m_connection); }
    LockedGroupChanges(const LockedGroupChanges&) = delete;
    LockedGroupChanges& operator=(const LockedGroupChanges&) = delete;

    // Returns once the locked group has become another than `own` for the `count`th time since
    // the watch began (false: the display said nothing of it within a minute, or `typing` said
    // the typist had ended before). The events of this process go on meanwhile, the target's
    // output read among them: a target whose output pipe is full stops, answers no ping, and
    // the typist gives up on it.
    bool awaitSwitchesAwayFrom(std::uint8_t own, int count, const std::function<bool()>& typing)
    {
        if (!m_listening)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (m_switches < count) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == m_firstEvent && event->pad0 == XCB_XKB_STATE_NOTIFY) {
                    const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                    const bool away = state->lockedGroup != own;
                    if (away && !m_away)
                        ++m_switches;
                    m_away = away;
                }
                std::free(event);
            }
            if (m_switches >= count)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_connection) || !typing())
                return false;
            QCoreApplication::processEvents();
            pollfd readable {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&readable, 1, int(std::min<long long>(left.count(), 5)));
        }
        return true;
    }

private:
    xcb_connection_t* m_connection;
    std::uint8_t m_firstEvent = 0;
    bool m_listening = false;
    bool m_away = false;
    int m_switches = 0;
};

// A signal caught while the typist's strokes go out in other groups than the person's, at a sweep
// of moments (the first switch away, and later ones): on its way out the process puts the keys
// back and locks the person's group and Caps Lock again as they were, with nothing started after
// it. Crash and termination signals alike; a termination signal comes to another thread than the
// typing one, which holds it back while a stroke is out. The person's group is the first or the
// second of a two-layout keyboard.
TEST_F(XTestSyntheticKeyboardTest, ATypistKilledByACaughtSignalMidStrokeLeavesTheGroupAndCapsLockAsTheyWere)
{
    const QString probe = testing::buildTreePath(QStringLiteral(VENKAL_DESKTOP_PROBE));
    setLayout(QStringLiteral("us,ru"));
    struct Moment {
        int signal;
        int switchesAway;
        int personGroup;
        bool capsLocked;
    } moments[] = {
        {SIGSEGV, 1, 0, false},
        {SIGABRT, 2, 1, true},
        {SIGBUS, 4, 0, true},
        {SIGSEGV, 7, 1, false},
        {SIGFPE, 11, 0, false},
        {SIGSEGV, 16, 0, true},
        {SIGILL, 23, 1, false},
        {SIGTERM, 3, 1, true},
        {SIGHUP, 9, 0, false},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(std::string(strsignal(moment.signal)) + " at switch " + std::to_string(moment.switchesAway) + ", group "
            + std::to_string(moment.personGroup) + (moment.capsLocked ? ", Caps Lock on" : ""));
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        ASSERT_EQ(lockedGroupOnDisplay(display(), std::uint8_t(moment.personGroup)), moment.personGroup);
        lockCapsOnDisplay(display(), moment.capsLocked);
        ASSERT_EQ(heldKeysOnDisplay(display()).capsLocked, moment.capsLocked);
        const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
        LockedGroupChanges changes(display());
        QProcess typist;
        QProcessEnvironment environment = syntheticKeysDesktop->environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("venkal.synthetic-keys*=true"));
        typist.setProcessEnvironment(environment);
        // A crash leaves no core file behind.
        typist.setChildProcessModifier([] {
            const rlimit none {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
        // Each key on its own, a millisecond apart: a stroke's group stays locked long enough
        // for the signal to come while it is out.
        typist.start(probe, {QStringLiteral("type"), QStringLiteral("--key-interval"), QStringLiteral("1"), mixedScriptText(6000)});
        ASSERT_TRUE(typist.waitForStarted());
        // A typist that ends on its own before the moment (keys the killed one left down, a client
        // that did not answer) fails the row at once, with what it said and what the display holds.
        if (!changes.awaitSwitchesAwayFrom(std::uint8_t(moment.personGroup), moment.switchesAway,
                [&] { return typist.state() != QProcess::NotRunning && !typist.waitForFinished(0); })) {
            if (typist.state() != QProcess::NotRunning) {
                typist.kill();
                typist.waitForFinished(-1);
            }
            const HeldKeysState held = heldKeysOnDisplay(display());
            FAIL() << "the typist made too few switches away; keys down " << held.keysDown << ", modifiers held "
                   << int(held.heldModifiers) << "; it said: " << typist.readAllStandardOutput().toStdString()
                   << typist.readAllStandardError().toStdString();
        }
        ::kill(pid_t(typist.processId()), moment.signal);
        ASSERT_TRUE(testing::waitUntil([&] { return typist.state() == QProcess::NotRunning || typist.waitForFinished(10); },
            "the typist's end"));
        // Ended by the signal (a sanitizer's handler, which comes after ours, reports it and exits).
        EXPECT_TRUE(typist.exitStatus() == QProcess::CrashExit || typist.exitCode() != 0)
            << typist.readAllStandardOutput().toStdString() << typist.readAllStandardError().toStdString();
        // As the process left them, before any keyboard starts again.
        EXPECT_EQ(lockedGroupOnDisplay(display()), moment.personGroup);
        EXPECT_EQ(heldKeysOnDisplay(display()).capsLocked, moment.capsLocked);
        // No key of a stroke cut short stays down (a held Shift stops the next typist).
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
        EXPECT_EQ(heldKeysOnDisplay(display()).heldModifiers, 0);
        EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore) << "not put back on the way out";
        // The record it left is the next start's to forget.
        XTestSyntheticKeyboard next(nullptr, display());
        ASSERT_TRUE(next.isAvailable());
    }
    lockCapsOnDisplay(display(), false);
    lockedGroupOnDisplay(display(), 0);
}

// Another XTest client of the display, pressing and letting go a key of its own (the key at
// the eleventh position), the server done with each before the next step.
class OtherXTestClient {
public:
    explicit OtherXTestClient(const QByteArray& display)
        : m_client(display)
        , m_keyCode(ansi_key_table::positionKeycode(11))
    {
    }

    bool ready() const { return m_keyCode && m_client.usable(); }
    void key(bool press)
    {
        m_client.post({std::uint16_t(*m_keyCode), press});
        m_client.roundTrip();
    }

private:
    PostingClient m_client;
    std::optional<quint32> m_keyCode;
};

// A process ended by a caught signal while keys of its chord are down (pressed, their release not
// sent): on its way out it releases them, its connection closed first, so the person is left with
// no Shift held. Only its own keys: one another client holds stays down. The process is a fork of
// this one, so the signal comes at the chosen moment, after the server has the presses.
TEST_F(XTestSyntheticKeyboardTest, AChordKilledMidwayByACaughtSignalLeavesNoKeyOfItDown)
{
    OtherXTestClient otherClient(display());
    ASSERT_TRUE(otherClient.ready());
    const std::optional<std::uint16_t> shift = XTestSyntheticKeyboard(nullptr, display()).modifierKeyCode(SyntheticModifier::shift);
    const std::optional<quint32> a = ansi_key_table::positionKeycode(0);
    ASSERT_TRUE(shift && a);
    enum class Key { shift, a };
    struct Event {
        Key key;
        bool press;
    };
    const struct {
        const char* name;
        int signal;
        std::vector<Event> events;
        // A key another client holds down throughout.
        bool otherClientHolds;
    } rows[] = {
        {"a crash with Shift and A down", SIGILL, {{Key::shift, true}, {Key::a, true}}, false},
        {"a termination with Shift down, A up again", SIGQUIT, {{Key::shift, true}, {Key::a, true}, {Key::a, false}}, false},
        {"a crash with Shift down beside another client's key", SIGABRT, {{Key::shift, true}}, true},
    };
    const QByteArray displayName = display();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
        if (row.otherClientHolds)
            otherClient.key(true);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A crash leaves no core file behind. Only the signal ends this process: an exit
            // code says what failed before it.
            const rlimit none {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            XTestSyntheticKeyboard keyboard(nullptr, displayName);
            if (!keyboard.isAvailable())
                ::_exit(3);
            for (const Event& event : row.events) {
                if (!keyboard.postKey(event.key == Key::shift ? *shift : std::uint16_t(*a), event.press))
                    ::_exit(4);
            }
            ::raise(row.signal);
            ::_exit(5);
        }
        int status = 0;
        const bool ended = testing::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, "the chord's process end");
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended);
        // Ended by the signal (a sanitizer's handler, which comes after ours, reports it and exits).
        const bool exitedBeforeTheSignal = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (WEXITSTATUS(status) >= 3 && WEXITSTATUS(status) <= 5));
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == row.signal : !exitedBeforeTheSignal) << "status " << status;
        const HeldKeysState held = heldKeysOnDisplay(display());
        EXPECT_EQ(held.keysDown, row.otherClientHolds ? 1 : 0);
        EXPECT_EQ(held.heldModifiers, 0);
        if (row.otherClientHolds)
            otherClient.key(false);
    }
}

// A process SIGKILLed with its paste chord down (Ctrl and a letter pressed through XTest, their
// releases never sent) leaves them held on the XTest keyboard: the desktop sees Ctrl held and no
// Ctrl shortcut starts. The next keyboard on the display releases exactly the keys the killed
// one recorded that the XTest keyboard still holds: another XTest client's key stays down, and
// so does a recorded key the person holds on their own keyboard.
TEST_F(XTestSyntheticKeyboardTest, AChordKilledBySigkillIsReleasedByTheNextKeyboardAndNoOtherKey)
{
    OtherXTestClient otherClient(display());
    ASSERT_TRUE(otherClient.ready());
    const std::optional<std::uint16_t> control = XTestSyntheticKeyboard(nullptr, display()).modifierKeyCode(SyntheticModifier::control);
    const std::optional<quint32> letter = ansi_key_table::positionKeycode(0);
    ASSERT_TRUE(control && letter);
    // Typing takes the spare keys from the top of the keycodes down: the device's count of keys
    // starts at its lowest keycode, so the top ones lie past that count.
    const std::vector<std::uint16_t> spares = XTestSyntheticKeyboard(nullptr, display()).spareKeyCodes();
    ASSERT_FALSE(spares.empty());
    ASSERT_GE(spares.front(), 248);
    const QByteArray displayName = display();
    const auto coreHolds = [&](std::uint16_t keyCode) {
        xcb_connection_t* connection = xcb_connect(displayName.constData(), nullptr);
        xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
        const bool down = keymap && (keymap->keys[keyCode / 8] & (1u << (keyCode % 8)));
        std::free(keymap);
        xcb_disconnect(connection);
        return down;
    };
    const struct {
        const char* name;
        bool otherClientHolds;
        // The chord's Ctrl was let go before the kill, and the person holds their own Ctrl as
        // the next keyboard starts: a release of it through XTest would let it go there too.
        bool personHoldsControl;
        std::uint16_t key;
    } rows[] = {
        {"alone", false, false, std::uint16_t(*letter)},
        {"beside another client's key", true, false, std::uint16_t(*letter)},
        {"with the person's own Ctrl held", false, true, std::uint16_t(*letter)},
        {"through the top spare key", false, false, spares.front()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(xtestKeyboardKeysDown(display()), 0);
        if (row.otherClientHolds)
            otherClient.key(true);
        ASSERT_TRUE(testing::killWithKeysDown(displayName, {*control, row.key},
            row.personHoldsControl ? std::vector<std::uint16_t> {*control} : std::vector<std::uint16_t> {}));
        // The kill left the chord held, as a killed paste leaves it.
        ASSERT_EQ(xtestKeyboardKeysDown(display()), (row.otherClientHolds ? 3 : 2) - (row.personHoldsControl ? 1 : 0));
        if (row.personHoldsControl) {
            ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe3, true), QString());
            ASSERT_TRUE(coreHolds(*control));
        }
        {
            const XTestSyntheticKeyboard next(nullptr, displayName);
            ASSERT_TRUE(next.isAvailable());
        }
        EXPECT_EQ(xtestKeyboardKeysDown(display()), row.otherClientHolds ? 1 : 0);
        EXPECT_FALSE(coreHolds(row.key));
        EXPECT_EQ(coreHolds(*control), row.personHoldsControl) << "the person's own Ctrl let go by another's release";
        if (row.personHoldsControl) {
            ASSERT_EQ(syntheticKeysDesktop->personKey(0xffe3, false), QString());
        }
        EXPECT_EQ(heldKeysOnDisplay(display()).heldModifiers, 0);
        if (row.otherClientHolds)
            otherClient.key(false);
    }
}


// XKB's symbol map of one key, as the server has it now.
QByteArray symbolMapOfKey(xcb_connection_t* connection, std::uint8_t keyCode)
{
    std::free(xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr));
    QByteArray map;
    if (xcb_xkb_get_map_reply_t* reply = xcb_xkb_get_map_reply(connection,
            xcb_xkb_get_map(connection, XCB_XKB_ID_USE_CORE_KBD, 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0, keyCode, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
            nullptr)) {
        const auto* bytes = static_cast<const char*>(xcb_xkb_get_map_map(reply));
        std::uint16_t symbols = 0;
        std::memcpy(&symbols, bytes + 6, 2);
        map = QByteArray(bytes, 8 + qsizetype(symbols) * 4);
        std::free(reply);
    }
    return map;
}

// What a typist killed by SIGKILL leaves as the next keyboard finds it, made by hand so the
// moment of the kill is the one that matters: the typist's connection (this test's own) had
// given a spare key one character, the record already names the next one, and that change
// either never reached the server or is still on its way while the server holds the connection.
// Either way the key is put back, and it stays back once the connection is gone.
TEST_F(XTestSyntheticKeyboardTest, AKeyLeftByAKillBetweenItsRecordAndItsChangeIsPutBack)
{
    // The person had the first group locked; the killed typist was typing in the second.
    setLayout(QStringLiteral("us,ru"));
    const std::vector<std::uint32_t> mappingBefore = keyboardMappingOnDisplay(display());
    std::uint16_t key = 0;
    {
        XTestSyntheticKeyboard probe(nullptr, display());
        ASSERT_FALSE(probe.spareKeyCodes().empty());
        key = probe.spareKeyCodes().front();
    }
    // An ended process for the record to name.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    constexpr std::uint32_t given = 0x1000416; // Cyrillic Ж, on the key before the kill
    constexpr std::uint32_t recorded = 0x10005D0; // Hebrew alef, the change the record names

    const struct {
        const char* name;
        bool changeLandsLate;
    } cases[] = {{"killed before the change was sent", false}, {"the change lands after the kill", true}};
    for (const auto& kill : cases) {
        SCOPED_TRACE(kill.name);
        xcb_connection_t* typist = xcb_connect(display().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(typist));
        const QByteArray original = symbolMapOfKey(typist, std::uint8_t(key));
        ASSERT_EQ(original.size(), 8);
        const xcb_keysym_t before[2] = {given, given};
        xcb_change_keyboard_mapping(typist, 1, std::uint8_t(key), 2, before);
        ASSERT_FALSE(symbolMapOfKey(typist, std::uint8_t(key)) == original);
        ASSERT_TRUE(xcbServerNamesClientProcesses(typist));
        const std::uint32_t base = xcb_get_setup(typist)->resource_id_base;
        const std::optional<std::uint32_t> typistPid = xcbClientProcess(typist, base);
        ASSERT_TRUE(typistPid);
        const QJsonObject record {{"pid", endedPid}, {"started", QStringLiteral("1")}, {"display", QString::fromLocal8Bit(display())},
            {"client", qint64(base)}, {"clientPid", qint64(*typistPid)}, {"lockedGroup", 0},
            {"keys", QJsonArray {QJsonObject {{"keyCode", int(key)}, {"keysym", qint64(recorded)}, {"previous", qint64(given)},
                         {"original", QString::fromLatin1(original.toHex())}}}}};
        const QString folder = SyntheticKeymapJournal::defaultFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("%1-1-0.json").arg(endedPid)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
        file.close();

        ASSERT_EQ(lockedGroupOnDisplay(display(), 1), 1);
        if (!kill.changeLandsLate)
            xcb_disconnect(typist);
        std::optional<LoggedLineWatch> endedConnectionWait;
        endedConnectionWait.emplace("still holds the connection of an ended process");
        auto next = std::async(std::launch::async, [&] { return XTestSyntheticKeyboard(nullptr, display()).isAvailable(); });
        if (kill.changeLandsLate) {
            // The change the killed typist sent last reaches the server only now, and then the
            // server closes its connection.
            EXPECT_TRUE(testing::waitUntil([&] { return endedConnectionWait->seen(); }, "the wait for the ended connection"));
            const xcb_keysym_t late[2] = {recorded, recorded};
            xcb_change_keyboard_mapping(typist, 1, std::uint8_t(key), 2, late);
            xcb_flush(typist);
            xcb_disconnect(typist);
        }
        EXPECT_TRUE(testing::waitUntil([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, "the next start"));
        EXPECT_TRUE(next.get());
        endedConnectionWait.reset();
        EXPECT_EQ(keyboardMappingOnDisplay(display()), mappingBefore);
        EXPECT_EQ(lockedGroupOnDisplay(display()), 0);
        EXPECT_FALSE(file.exists()) << "the record is left";
    }
}

TEST(XTestSyntheticKeyboard, WithoutADisplayNothingIsPosted)
{
    XTestSyntheticKeyboard keyboard(nullptr, QByteArrayLiteral(":65000"));
    EXPECT_FALSE(keyboard.isAvailable());
    EXPECT_EQ(keyboard.postKey(38, true).error(), SyntheticKeyError::unavailable);
    EXPECT_EQ(keyboard.typeText(QStringLiteral("a")).error(), SyntheticKeyError::unavailable);
    EXPECT_EQ(keyboard.modifierKeyCode(SyntheticModifier::control), std::nullopt);
}


// A dead key, Compose or Caps Lock pressed while a long typing goes out, on the person's own
// keyboard or through another client's XTest keys (an on-screen keyboard): the next key typed
// would finish the sequence or come out in capitals ("ẃorld", "MIXED TYPING"). The typing stops,
// and what it tells as typed arrived as it is; the person's keyboard's keys come after a piece,
// so nothing of it is in doubt there.
TEST_F(XTestSyntheticKeyboardTest, APersonsDeadKeyComposeOrLockDuringATypingStopsItWithWhatWentInExact)
{
    ASSERT_TRUE(syntheticKeysDesktop->setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
        QStringLiteral("intl"), QStringLiteral("-option"), QStringLiteral("compose:ralt")}).succeeded());
    auto stream = XRawInputStream::shared(display());
    ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    struct Row {
        const char* name;
        std::uint32_t keysym;
        bool throughXTest;
    };
    const Row rows[] {
        {"dead_acute, the person's keyboard", 0xfe51, false},
        {"Multi_key, the person's keyboard", 0xff20, false},
        {"Caps_Lock, the person's keyboard", 0xffe5, false},
        {"dead_acute through XTest", 0xfe51, true},
        {"Caps_Lock through XTest", 0xffe5, true},
    };
    XTestSyntheticKeyboard otherClient(nullptr, display());
    for (const bool amongKeys : {false, true})
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (amongKeys ? ", among a piece's keys" : ", between pieces"));
        ASSERT_TRUE(app->setText(QStringLiteral("singleLine"), QString()));
        const std::optional<std::uint16_t> keyCode = keyCodeGivingOnDisplay(display(), row.keysym);
        ASSERT_TRUE(keyCode);
        const auto tap = [&] {
            if (row.throughXTest) {
                otherClient.postKey(*keyCode, true);
                otherClient.postKey(*keyCode, false);
            } else {
                syntheticKeysDesktop->personKey(row.keysym, true);
                syntheticKeysDesktop->personKey(row.keysym, false);
            }
        };
        // Among a piece's keys: long pieces, their keys spaced, and the tap made once the piece
        // has posted some of them, while the person's keyboard is held (their key is posted
        // again after the piece). Between pieces: right after one returned.
        XTestSyntheticKeyboard::Options spaced;
        spaced.keyInterval = std::chrono::milliseconds(amongKeys ? 1 : 0);
        std::atomic<int> posted {0};
        std::atomic<int> tapAtPosted {0};
        XTestSyntheticKeyboard keyboard([inner = XTestSyntheticKeyboard::registrationWith(stream), &posted](bool press, std::uint16_t key) {
            inner(press, key);
            ++posted;
        }, display(), spaced);
        keyboard.watchPersonKeys(stream);
        std::atomic<bool> tapAsked {false};
        std::atomic<bool> tapped {false};
        std::thread person([&] {
            while (!tapAsked || posted < tapAtPosted)
                std::this_thread::yield();
            tap();
            tapped = true;
        });
        QString typed;
        qsizetype told = 0;
        std::optional<SyntheticKeyError> stopped;
        runKeysOffGuiThread([&] {
            SyntheticTypingRun run(keyboard);
            // Pieces keep going until the tap is made and a few more went out after it.
            int afterTap = 0;
            for (int piece = 0; piece < 5000 && afterTap < 3; ++piece) {
                const QString text = QStringLiteral("lazy word%1 ").arg(piece % 10).repeated(amongKeys ? 20 : 1);
                qsizetype typedUnits = 0;
                const Result<Done, SyntheticKeyError> outcome = keyboard.typeTextCounted(text, typedUnits);
                typed += text;
                told += typedUnits;
                if (!outcome) {
                    stopped = outcome.error();
                    break;
                }
                if (piece == 4) {
                    tapAtPosted = posted + (amongKeys ? 100 : 0);
                    tapAsked = true;
                }
                if (tapped)
                    ++afterTap;
            }
            tapAsked = true;
            tapAtPosted = 0;
            return true;
        });
        person.join();
        EXPECT_TRUE(stopped) << "the typing went on over the key";
        EXPECT_EQ(stopped.value_or(SyntheticKeyError::unavailable), SyntheticKeyError::modifiersHeld);
        const QString toldText = typed.left(told);
        if (row.throughXTest) {
            EXPECT_TRUE(app->waitForLine([&](const QJsonObject& line) {
                return line.value(QStringLiteral("field")).toString() == QStringLiteral("singleLine")
                    && line.value(QStringLiteral("text")).toString().startsWith(toldText);
            }, "what was told as typed, as it is")) << app->transcript().right(600).toStdString();
            EXPECT_LE(keyboard.uncertainUnitsOfLastTyping(), amongKeys ? 240 : 12);
        } else {
            EXPECT_TRUE(app->waitForFieldText(QStringLiteral("singleLine"), toldText)) << app->transcript().right(600).toStdString();
            EXPECT_EQ(keyboard.uncertainUnitsOfLastTyping(), 0);
        }
        // The person's sequence or lock is theirs to finish: a space ends it, a second tap unlocks.
        if (row.keysym == 0xffe5) {
            tap();
        } else {
            // What the space finishes reaches the field before the application reports the
            // space's release: waited for, so it cannot land in the next row's emptied field.
            app->mark();
            syntheticKeysDesktop->personKey(0x20, true);
            syntheticKeysDesktop->personKey(0x20, false);
            EXPECT_TRUE(app->waitForLine([](const QJsonObject& line) {
                return line.value(QStringLiteral("event")).toString() == QStringLiteral("key")
                    && line.value(QStringLiteral("keyName")).toString() == QStringLiteral("Space")
                    && line.value(QStringLiteral("type")).toString() == QStringLiteral("release");
            }, "the space that ends the sequence, handled")) << app->transcript().right(600).toStdString();
        }
        EXPECT_TRUE(testing::waitUntil([&] { return !heldKeysOnDisplay(display()).capsLocked; }, "Caps Lock off again"));
        EXPECT_EQ(heldKeysOnDisplay(display()).keysDown, 0);
    }
    ASSERT_TRUE(syntheticKeysDesktop->setxkbmap({QStringLiteral("-option"), QString(), QStringLiteral("-layout"), QStringLiteral("us")})
                    .succeeded());
}

} // namespace
} // namespace venkal
