// A writing-check target on a real field of another application: the target application's
// formatted field on a private desktop, read and written over the accessibility bus.

#include "smart-actions/writing-check/writing_check_accessibility_target.h"

#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x_input_focus_process.h"
#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using Outcome = WritingCheckMutationOutcome;

class WritingCheckTargetOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A child on the xcb platform works on its parent's desktop.
        if (testing::isXcbTestChild())
            return;
        desktop = std::make_unique<testing::TestDesktop>();
        if (!desktop->isRunning())
            return;
        app = std::make_unique<testing::TargetApp>(*desktop);
        if (!app->start())
            return;
        client = testing::connectAccessibilityClient(*desktop, &clientError);
        session = std::make_shared<X11DesktopSession>(desktop->displayName());
        focus = std::make_shared<XInputFocusProcess>(desktop->displayName());
    }
    static void TearDownTestSuite()
    {
        focus.reset();
        session.reset();
        client.reset();
        app.reset();
        desktop.reset();
    }
    void SetUp() override
    {
        if (testing::isXcbTestChild())
            return;
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        ASSERT_TRUE(app->isRunning()) << app->errorText().toStdString();
        ASSERT_TRUE(client) << clientError.toStdString();
    }

    static WritingCheckTargetEnvironment environment()
    {
        WritingCheckTargetEnvironment made;
        made.reading.accessibility = client;
        made.reading.focusedProcess = [] { return focus->processId(); };
        made.reading.trusted = [] { return true; };
        made.reading.ownProcessID = QCoreApplication::applicationPid();
        made.frontmostApplication = []() -> QCoro::Task<std::optional<RunningApplication>> {
            auto lookup = session->frontmostApplication();
            co_return co_await std::move(lookup);
        };
        return made;
    }

    // The formatted field holding `html`, focused, with `selection` selected, as the desktop
    // reads it.
    static bool showField(const QString& html, const QString& plain, AccessibilityRange selection)
    {
        if (!app->command({ { "command", "activate" } })
            || !app->command({ { "command", "setHtml" }, { "field", "richText" }, { "html", html } }) || !app->focus("richText")
            || !app->command({ { "command", "select" }, { "field", "richText" }, { "start", int(selection.location) },
                { "length", int(selection.length) } }))
            return false;
        return bool(testing::waitUntil([&] {
            const std::optional<QJsonObject> state = app->lastFieldState("richText");
            const std::optional<qint64> focused = focus->processId();
            return state && state->value("text") == plain && state->value("selectionLength") == int(selection.length)
                && focused == app->pid();
        }));
    }

    static inline std::unique_ptr<testing::TestDesktop> desktop;
    static inline std::unique_ptr<testing::TargetApp> app;
    static inline std::shared_ptr<AtspiAccessibilityClient> client;
    static inline std::shared_ptr<X11DesktopSession> session;
    static inline std::shared_ptr<XInputFocusProcess> focus;
    static inline QString clientError;
};

TEST_F(WritingCheckTargetOnDesktop, ReplacesInsideOneFormattingAndRefusesAcrossItOrAfterTheFieldChanged)
{
    const QString text = QStringLiteral("I saw teh cat.");
    ASSERT_TRUE(showField(QStringLiteral("I <b>saw</b> teh cat."), text, { 0, 14 })) << app->transcript().toStdString();
    std::shared_ptr<AccessibilityWritingCheckTarget> target;
    ASSERT_TRUE(testing::waitUntil([&] {
        target = resultOf(AccessibilityWritingCheckTarget::capture(text, environment()));
        return target != nullptr;
    })) << "the selected formatted field is captured";
    ASSERT_TRUE(resultOf(target->matchesCapture(text)));
    ASSERT_TRUE(resultOf(target->prepare(text)));

    EXPECT_EQ(resultOf(target->replace(text, { 4, 3 }, QStringLiteral("w t"))), Outcome::unsupported) << "bold and plain text";
    EXPECT_EQ(resultOf(target->replace(text, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed) << app->transcript().toStdString();
    EXPECT_TRUE(app->waitForFieldText("richText", QStringLiteral("I saw the cat.")));
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I saw the cat."), { 2, 3 }, QStringLiteral("met"))), Outcome::confirmed);
    EXPECT_TRUE(app->waitForFieldText("richText", QStringLiteral("I met the cat.")));
    EXPECT_EQ(focus->processId(), app->pid()) << "the field kept the keyboard";

    // The field changes behind the target's back: nothing more is written through it.
    ASSERT_TRUE(app->command({ { "command", "setHtml" }, { "field", "richText" }, { "html", "I <b>met</b> the cats." } }));
    ASSERT_TRUE(app->waitForFieldText("richText", QStringLiteral("I met the cats.")));
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I met the cat."), { 0, 1 }, QStringLiteral("We"))), Outcome::stale);
    EXPECT_FALSE(target->isValid() && resultOf(target->prepare(QStringLiteral("I met the cats."))));
}

// The paste takes the clipboard through Qt, which needs the xcb platform: the target's field is
// made ready here, the paste runs in a child on the same desktop, and the field is read here.
TEST_F(WritingCheckTargetOnDesktop, AFieldWithoutTextEditingIsPastedOverAndTheUsersClipboardIsGivenBack)
{
    const QString text = QStringLiteral("I saw teh cat.");
    if (!testing::isXcbTestChild()) {
        ASSERT_TRUE(app->command({ { "command", "activate" } }));
        ASSERT_TRUE(app->setText("keysOnly", text));
        ASSERT_TRUE(app->focus("keysOnly"));
        ASSERT_TRUE(app->command({ { "command", "select" }, { "field", "keysOnly" }, { "start", 0 }, { "length", 14 } }));
        ASSERT_TRUE(testing::waitUntil([&] {
            const std::optional<QJsonObject> state = app->lastFieldState("keysOnly");
            return state && state->value("text") == text && state->value("selectionLength") == 14 && focus->processId() == app->pid();
        })) << app->transcript().toStdString();
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QStringLiteral("VENKAL_TEST_TARGET_PID"), QString::number(app->pid()));
        testing::runCurrentTestInXcbChild(environment);
        EXPECT_TRUE(app->waitForFieldText("keysOnly", QStringLiteral("I saw the cat."))) << app->transcript().toStdString();
        EXPECT_TRUE(app->transcript().contains(QStringLiteral("\"keyName\":\"V\""))) << "pasted by the chord, neither typed nor written";
        return;
    }

    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QByteArray display = qgetenv("DISPLAY");
    const qint64 targetPid = qEnvironmentVariableIntValue("VENKAL_TEST_TARGET_PID");
    QString error;
    const std::shared_ptr<AtspiAccessibilityClient> bus = testing::connectAccessibilityClient(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), display, AtspiAccessibilityClient::Options {}, &error);
    ASSERT_TRUE(bus) << error.toStdString();
    const auto keyboardFocus = std::make_shared<XInputFocusProcess>(display);
    const auto desktopSession = std::make_shared<X11DesktopSession>(display);
    // The user's clipboard, held by another client of the display.
    X11Pasteboard user(display);
    const QByteArray words = QByteArrayLiteral("the user's own words");
    ASSERT_TRUE(user.writeItem({ { QStringLiteral("text/plain"), words } }));

    WritingCheckTargetEnvironment writing;
    writing.reading.accessibility = bus;
    writing.reading.focusedProcess = [keyboardFocus] { return keyboardFocus->processId(); };
    writing.reading.trusted = [] { return true; };
    writing.reading.ownProcessID = QCoreApplication::applicationPid();
    writing.reading.keyboard
        = std::make_shared<XTestSyntheticKeyboard>(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    writing.frontmostApplication = [desktopSession]() -> QCoro::Task<std::optional<RunningApplication>> {
        auto lookup = desktopSession->frontmostApplication();
        co_return co_await std::move(lookup);
    };
    writing.paste.pasteboard = std::make_shared<X11Pasteboard>(display);
    writing.paste.keyResolver = std::make_shared<LogicalPasteShortcutKeyResolver>(
        std::make_shared<SystemCommandKeyboardLayoutProvider>(XkbKeymap::shared(display), display));
    writing.paste.clipboardRead = PasteboardSnapshot::inProcessReadOperation(display, false);
    std::shared_ptr<AccessibilityWritingCheckTarget> target;
    ASSERT_TRUE(testing::waitUntil([&] {
        target = resultOf(AccessibilityWritingCheckTarget::capture(text, writing));
        return target != nullptr;
    })) << "a field that lets its selection be set is captured for the keyboard roads";
    ASSERT_TRUE(resultOf(target->prepare(text)));

    EXPECT_EQ(resultOf(target->replace(text, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed);
    const std::optional<ClipboardReadReply> after
        = resultOf(PasteboardSnapshot::readBounded(user, 2.0, PasteboardSnapshot::inProcessReadOperation(display, true)));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string, QString::fromUtf8(words)) << "the user's clipboard is given back";
    EXPECT_EQ(keyboardFocus->processId(), targetPid) << "the field kept the keyboard";
}

TEST_F(WritingCheckTargetOnDesktop, NoTargetForAPasswordFieldOrWithoutASelection)
{
    ASSERT_TRUE(app->setText("password", "secret teh"));
    ASSERT_TRUE(app->command({ { "command", "select" }, { "field", "password" }, { "start", 0 }, { "length", 6 } }));
    ASSERT_TRUE(app->focus("password"));
    ASSERT_TRUE(testing::waitUntil([&] { return focus->processId() == app->pid(); }));
    EXPECT_FALSE(resultOf(AccessibilityWritingCheckTarget::capture(std::nullopt, environment())));
    ASSERT_TRUE(showField(QStringLiteral("plain teh"), QStringLiteral("plain teh"), { 3, 0 }));
    EXPECT_FALSE(resultOf(AccessibilityWritingCheckTarget::capture(std::nullopt, environment()))) << "a caret only";
}

} // namespace
} // namespace venkal
