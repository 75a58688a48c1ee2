#include "insertion/writer/unicode_typing.h"

#include "insertion/focus/focus_target_search.h"
#include "insertion/writer/typing_runs.h"
#include "platform/fake/recording_synthetic_keyboard.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <thread>

using namespace venkal;

namespace {

TEST(UnicodeTypingSegments, ClosesAtTwentyUnitsAndNeverSplitsAPair)
{
    const QString emoji = QStringLiteral("🙂");
    struct Case {
        QString text;
        std::vector<qsizetype> sizes;
    };
    const std::vector<Case> cases {
        { QString(45, QLatin1Char('a')), { 20, 20, 5 } },
        { QString(19, QLatin1Char('a')) + emoji, { 21 } },
        { QString(19, QLatin1Char('a')) + emoji + QStringLiteral("b"), { 21, 1 } },
        { emoji.repeated(11), { 20, 2 } },
        { QStringLiteral("line one\nline two"), { 17 } },
        { QString(), {} },
    };
    for (const Case& c : cases) {
        const std::vector<QString> segments = unicodeTypingSegments(c.text);
        std::vector<qsizetype> sizes;
        for (const QString& segment : segments)
            sizes.push_back(segment.size());
        EXPECT_EQ(sizes, c.sizes) << c.text.toStdString();
        EXPECT_EQ(QStringList(segments.begin(), segments.end()).join(QString()), c.text);
    }
}

AccessibilityElement typingElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.61"), QString::fromLatin1(path) };
}

// An editor frontmost whose text field has the focus; typing goes to a recording keyboard.
struct TypingDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    AccessibilityReader reader { client, 0.25F };
    TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    venkal::testing::ScriptedFocusWorkspace workspace;
    FocusTargetSearch search { reader, configuration, workspace };
    std::shared_ptr<RecordingSyntheticKeyboard> keyboard = std::make_shared<RecordingSyntheticKeyboard>();
    std::shared_ptr<InputTransportTransactionCoordinator> transport = InputTransportTransactionCoordinator::create();
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), {}, QStringLiteral("Editor") };
    AccessibilityElement app = typingElement("/root");
    AccessibilityElement field = typingElement("/field");
    int releases = 0;
    std::unique_ptr<UnicodeTypingWriter> writer;

    TypingDesk()
    {
        workspace.setFrontmost(editor);
        client->setApplication(812, app);
        client->setProcess(QStringLiteral(":1.61"), 812);
        // A field of lines, which takes a text's line breaks and tabs as they are.
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), field);
        UnicodeTypingWriter::Dependencies dependencies;
        dependencies.search = &search;
        dependencies.workspace = &workspace;
        dependencies.keyboard = keyboard;
        dependencies.inputTransport = transport;
        dependencies.leaseWait = std::chrono::milliseconds(60);
        dependencies.releaseKeyFocus = [this] {
            ++releases;
            return true;
        };
        writer = std::make_unique<UnicodeTypingWriter>(std::move(dependencies));
    }

    Result<Done, TextInjectorError> type(const QString& text) { return venkal::testing::resultOf(writer->simulateTyping(text)); }
};

TEST(SimulateTyping, TypesEverySegmentIntoAnotherApplicationsField)
{
    TypingDesk desk;
    const QString text = QString(25, QLatin1Char('x')) + QStringLiteral("\n🙂");
    EXPECT_TRUE(desk.type(text));
    EXPECT_EQ(desk.keyboard->typedTexts().join(QString()), text);
    EXPECT_EQ(desk.keyboard->typedTexts().size(), 2);
    // The transport is free again.
    EXPECT_FALSE(desk.transport->state().activeRequestID);
    // Nothing to type is no error and posts nothing.
    TypingDesk empty;
    EXPECT_TRUE(empty.type(QString()));
    EXPECT_TRUE(empty.keyboard->typedTexts().isEmpty());
}

// A keyboard that brings another window forward once it has typed `switchAfter` pieces, as a
// person does a few seconds into a long typing.
class WindowSwitchingKeyboard final : public SyntheticKeyboard {
public:
    WindowSwitchingKeyboard(venkal::testing::ScriptedFocusWorkspace& workspace, int switchAfter)
        : m_workspace(workspace), m_switchAfter(switchAfter) { }
    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier) override { return std::nullopt; }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t, bool) override { return Done {}; }
    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        typed.append(text);
        if (typed.size() == m_switchAfter)
            m_workspace.setFrontmostWindow(0x2200007);
        return Done {};
    }
    QStringList typed;

private:
    venkal::testing::ScriptedFocusWorkspace& m_workspace;
    int m_switchAfter;
};

// The window frontmost at the start is asked before every piece: once another comes forward,
// not one more piece goes out, and the report says how much went in.
TEST(TypeUnicodeWhileFocusHolds, StopsBeforeThePieceAfterTheWindowChanged)
{
    const QString text = QString(95, QLatin1Char('x'));
    struct Case {
        const char* name;
        std::optional<quint32> window;
        int switchAfter;
        TypingReport report;
        int pieces;
    };
    const std::vector<Case> cases {
        { "the window holds", 0x1A00003, 99, { 95, true, false }, 5 },
        { "another window after two pieces", 0x1A00003, 2, { 40, false, true }, 2 },
        { "no window known: the application is watched", std::nullopt, 2, { 95, true, false }, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
        workspace->setFrontmost(RunningApplication { 812, QStringLiteral("xterm"), {}, QStringLiteral("XTerm") });
        workspace->setFrontmostWindow(c.window);
        WindowSwitchingKeyboard keyboard(*workspace, c.switchAfter);
        const std::function<bool()> holds = frontmostWindowHolds(workspace);
        ASSERT_TRUE(holds);
        const TypingReport report = typeUnicodeWhileFocusHolds(keyboard, text, holds, [](std::chrono::milliseconds) { });
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(keyboard.typed.size(), c.pieces);
    }

    // The person's stop (Escape) ends it before the next piece; the run counts what went out.
    {
        TypingRun run(text.size());
        RecordingSyntheticKeyboard keyboard;
        int pieces = 0;
        const TypingReport report = typeUnicodeWhileFocusHolds(
            keyboard, text, [&] {
                if (++pieces == 4)
                    run.requestStop();
                return true;
            },
            [](std::chrono::milliseconds) { }, &run);
        // Asked during the fourth piece's check: that piece goes out, the fifth never does.
        EXPECT_EQ(report, (TypingReport { 80, false, false, true }));
        EXPECT_EQ(run.typedUnits(), 80);
    }

    // The person holds the run's stop key, told to the run once its grab is made: the keyboard
    // asks for it with each piece and posts nothing while it is down (the keys would go to the
    // grab), and the typing ends stopped, counting only what went out before.
    {
        class StopKeyKeyboard final : public SyntheticKeyboard {
        public:
            std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier) override { return std::nullopt; }
            Result<Done, SyntheticKeyError> postKey(std::uint16_t, bool) override { return Done {}; }
            Result<Done, SyntheticKeyError> typeText(const QString&) override { return Done {}; }
            void setRunStopKey(std::function<std::optional<std::uint32_t>()> key) override { stopKey = std::move(key); }
            Result<Done, SyntheticKeyError> typeTextCounted(const QString& piece, qsizetype& typedUnits) override
            {
                typedUnits = 0;
                if (stopKey && stopKey() == std::optional<std::uint32_t>(53))
                    return Unexpected { SyntheticKeyError::stopKeyDown };
                ++pieces;
                typedUnits = piece.size();
                return Done {};
            }
            std::function<std::optional<std::uint32_t>()> stopKey;
            int pieces = 0;
        } keyboard;
        TypingRun run(text.size());
        int checks = 0;
        const TypingReport report = typeUnicodeWhileFocusHolds(
            keyboard, text, [&] {
                if (++checks == 3)
                    run.setStopKey(53);
                return true;
            },
            [](std::chrono::milliseconds) { }, &run);
        EXPECT_EQ(report, (TypingReport { 40, false, false, true }));
        EXPECT_EQ(run.typedUnits(), 40);
        EXPECT_EQ(keyboard.pieces, 2);
    }

    // The target stopped answering while a piece was typed: the rest is not typed into it, the
    // report is incomplete and counts what went out.
    {
        class UnansweredKeyboard final : public SyntheticKeyboard {
        public:
            std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier) override { return std::nullopt; }
            Result<Done, SyntheticKeyError> postKey(std::uint16_t, bool) override { return Done {}; }
            Result<Done, SyntheticKeyError> typeText(const QString&) override { return Done {}; }
            Result<Done, SyntheticKeyError> typeTextCounted(const QString& piece, qsizetype& typedUnits) override
            {
                ++pieces;
                typedUnits = pieces < 3 ? piece.size() : 5;
                if (pieces < 3)
                    return Done {};
                return Unexpected { SyntheticKeyError::clientUnresponsive };
            }
            int pieces = 0;
        } keyboard;
        const TypingReport report = typeUnicodeWhileFocusHolds(keyboard, text, [] { return true; }, [](std::chrono::milliseconds) { });
        EXPECT_EQ(report, (TypingReport { 45, false, false, false, true }));
        EXPECT_EQ(keyboard.pieces, 3);
    }

    // The application watched where no window is known: another one frontmost stops it.
    auto workspace = std::make_shared<venkal::testing::ScriptedFocusWorkspace>();
    workspace->setFrontmost(RunningApplication { 812, QStringLiteral("xterm"), {}, QStringLiteral("XTerm") });
    const std::function<bool()> holds = frontmostWindowHolds(workspace);
    workspace->setFrontmost(RunningApplication { 900, QStringLiteral("org.example.Other"), {}, QStringLiteral("Other") });
    RecordingSyntheticKeyboard keyboard;
    EXPECT_EQ(typeUnicodeWhileFocusHolds(keyboard, text, holds, [](std::chrono::milliseconds) { }), (TypingReport { 0, false, true }));
    EXPECT_TRUE(keyboard.typedTexts().isEmpty());
}

// A keyboard whose second piece waits until the typing under way is marked as having lost its
// field, as the GUI thread's check marks it while the keys go out.
class FieldCheckedKeyboard final : public SyntheticKeyboard {
public:
    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier) override { return std::nullopt; }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t, bool) override { return Done {}; }
    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        typed.append(text);
        if (typed.size() == 2) {
            const std::shared_ptr<TypingRun> run = TypingRuns::instance().current();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (run && !run->focusLeft() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Done {};
    }
    QStringList typed;
};

// Another field of the same window takes the focus: the window is the same, so only the field
// check on the GUI thread can tell, and its first no stops the keys before the next piece.
TEST(TypeUnicodeOnWorker, AnotherFieldOfTheWindowFocusedStopsTheTyping)
{
    auto keyboard = std::make_shared<FieldCheckedKeyboard>();
    int checks = 0;
    const TypingReport report = venkal::testing::resultOf(typeUnicodeOnWorker(keyboard, QString(200, QLatin1Char('x')),
        [] { return true; }, [&] {
            ++checks;
            return false;
        }));
    EXPECT_EQ(report, (TypingReport { 40, false, true, false }));
    EXPECT_EQ(keyboard->typed.size(), 2);
    EXPECT_EQ(checks, 1) << "the check stops once it said no";
    EXPECT_FALSE(TypingRuns::instance().current()) << "the run ended with the typing";
}

// The field check reads the frontmost application's focused element: another field of it stops
// the typing; the same field, or another application's focus, does not.
TEST(FocusedElementHolds, OnlyAnotherFieldOfTheSameApplicationSaysNo)
{
    TypingDesk desk;
    const std::function<bool()> holds = focusedElementHolds(desk.search, desk.workspace);
    ASSERT_TRUE(holds);
    EXPECT_TRUE(holds());
    const AccessibilityElement other = typingElement("/other");
    desk.client->setValue(other, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
    desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), other);
    EXPECT_FALSE(holds()) << "another field of the editor";
    const AccessibilityElement elsewhere { QStringLiteral(":1.77"), QStringLiteral("/field") };
    desk.client->setProcess(QStringLiteral(":1.77"), 900);
    desk.client->setValue(elsewhere, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
    desk.client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), elsewhere);
    EXPECT_TRUE(holds()) << "another application's focus is the window check's";

    TypingDesk unfocused;
    unfocused.client->setProcess(QStringLiteral(":1.61"), 900);
    EXPECT_FALSE(focusedElementHolds(unfocused.search, unfocused.workspace)) << "no field of the frontmost application to watch";
}

// The re-insert types what every road writes: no control character, and into a terminal a
// space for a tab and no line break at all.
TEST(SimulateTyping, TypesTheCleanedTextAndNoLineBreakIntoATerminal)
{
    struct Case {
        const char* name;
        QString application;
        QString text;
        QString typed;
        std::optional<TextInjectorError> refusal;
        // The focused field is one of one line.
        bool entry = false;
    };
    const std::vector<Case> cases {
        { "an editor", QStringLiteral("org.example.Editor"), QStringLiteral("a\x03" "b\tc\r\nd"), QStringLiteral("ab\tc\nd"),
            std::nullopt },
        { "xterm, one line", QStringLiteral("xterm"), QStringLiteral("echo\ta\x1B"), QStringLiteral("echo a"), std::nullopt },
        { "xterm, two lines", QStringLiteral("xterm"), QStringLiteral("ls\nrm x"), QString(), TextInjectorError::terminalLineBreak },
        // A field of one line: Return would submit its form, Tab move on to the next field.
        { "an entry", QStringLiteral("org.example.Editor"), QStringLiteral("one\r\ntwo\tthree"), QStringLiteral("one two three"),
            std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypingDesk desk;
        desk.workspace.setFrontmost(RunningApplication { 812, c.application, {}, QStringLiteral("App") });
        if (c.entry)
            desk.client->setValue(desk.field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
        const auto answer = desk.type(c.text);
        EXPECT_EQ(desk.keyboard->typedTexts().join(QString()), c.typed);
        if (c.refusal) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), *c.refusal);
        } else {
            EXPECT_TRUE(answer);
        }
    }
}

TEST(SimulateTyping, RefusesBeforeAnyKeyIsPosted)
{
    struct Case {
        const char* name;
        std::function<void(TypingDesk&)> change;
        TextInjectorError expected;
    };
    const std::vector<Case> cases {
        { "not trusted", [](TypingDesk& d) { d.workspace.trusted = false; }, TextInjectorError::accessibilityDenied },
        { "secure input", [](TypingDesk& d) { d.workspace.secureInput = true; }, TextInjectorError::accessibilityDenied },
        { "no frontmost application", [](TypingDesk& d) { d.workspace.setFrontmost(std::nullopt); }, TextInjectorError::accessibilityDenied },
        { "this application frontmost", [](TypingDesk& d) { d.workspace.ownProcess = 812; }, TextInjectorError::accessibilityDenied },
        { "password field",
            [](TypingDesk& d) { d.client->setValue(d.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField")); },
            TextInjectorError::accessibilityDenied },
        { "focus held by a third process", [](TypingDesk& d) { d.client->setProcess(QStringLiteral(":1.61"), 900); },
            TextInjectorError::accessibilityDenied },
        // Another delivery keeps the keyboard past the wait: typing now would mix with its keys.
        { "keyboard busy",
            [](TypingDesk& d) {
                venkal::testing::resultOf(d.transport->acquire(
                    QUuid::createUuid(), InputTransportTransactionPurpose::deliveryWrite, std::nullopt, CancellationToken {}));
            },
            TextInjectorError::keyboardEventUnavailable },
    };
    for (const Case& c : cases) {
        TypingDesk desk;
        c.change(desk);
        const auto answer = desk.type(QStringLiteral("hello"));
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error(), c.expected) << c.name;
        EXPECT_TRUE(desk.keyboard->typedTexts().isEmpty()) << c.name;
    }
}

// A typing the keyboard ended on the way is answered by why it ended: a field's program that
// stopped answering has words of its own, unlike a refused key.
TEST(SimulateTyping, ATypingEndedOnTheWaySaysWhy)
{
    struct Case {
        const char* name;
        SyntheticKeyError keyboardError;
        TextInjectorError expected;
        QStringList typed;
    };
    const QString text = QString(20, QLatin1Char('a')) + QString(20, QLatin1Char('b')) + QStringLiteral("ccccc");
    const std::vector<Case> cases {
        { "the field's program stopped answering", SyntheticKeyError::clientUnresponsive, TextInjectorError::clientUnresponsive,
            { QString(20, QLatin1Char('a')) } },
        { "a key refused", SyntheticKeyError::postFailed, TextInjectorError::keyboardEventUnavailable,
            { QString(20, QLatin1Char('a')) } },
        // The person's keys or layout: a stop of theirs, not a failure of the keyboard.
        { "the person's keys held", SyntheticKeyError::modifiersHeld, TextInjectorError::stopped, { QString(20, QLatin1Char('a')) } },
        { "the layout changed", SyntheticKeyError::keymapChanged, TextInjectorError::stopped, { QString(20, QLatin1Char('a')) } },
        { "a dead key pending", SyntheticKeyError::composePending, TextInjectorError::stopped, { QString(20, QLatin1Char('a')) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypingDesk desk;
        desk.keyboard->failTypingFrom(2, c.keyboardError);
        const auto answer = desk.type(text);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.expected);
        EXPECT_EQ(desk.keyboard->typedTexts(), c.typed);
    }
}

TEST(AwaitExternalKeyboardFocus, AnswersAtOnceForAnExternalFocusAndGivesBackOurPanelOnce)
{
    TypingDesk desk;
    EXPECT_TRUE(venkal::testing::resultOf(desk.writer->awaitExternalKeyboardFocus(300)));

    // Our own panel holds the keyboard: it is asked once to let go; a negative time-out checks once.
    desk.client->setProcess(QStringLiteral(":1.61"), desk.workspace.ownProcess);
    EXPECT_FALSE(venkal::testing::resultOf(desk.writer->awaitExternalKeyboardFocus(-5)));
    EXPECT_EQ(desk.releases, 1);
    EXPECT_FALSE(venkal::testing::resultOf(desk.writer->awaitExternalKeyboardFocus(70)));
    EXPECT_EQ(desk.releases, 2);
}

} // namespace
