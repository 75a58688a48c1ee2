#include "insertion/selection/selected_text_reader.h"

#include "insertion/selection/ax_selection_read_worker.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/input/synthetic_keyboard.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace venkal {
namespace {

constexpr std::int32_t kReaderTargetPid = 4242;
constexpr std::uint16_t kReaderControlKey = 37;
constexpr std::uint16_t kReaderShiftKey = 50;
constexpr std::uint16_t kReaderCopyKey = 54;

// The frontmost application's focused field as accessibility shows it; read on the worker.
class ReaderDeskAccess final : public AXSelectionAccess {
public:
    void set(std::optional<QString> text, std::optional<AccessibilityRange> range)
    {
        std::lock_guard guard(m_lock);
        m_text = std::move(text);
        m_range = range;
    }
    void setFocusMovesWhileReading(bool moves)
    {
        std::lock_guard guard(m_lock);
        m_moves = moves;
    }

    bool isProcessTrusted() override { return true; }
    std::optional<std::int32_t> focusedProcessID() override { return kReaderTargetPid; }
    std::optional<AccessibilityElement> applicationElement(std::int32_t) override
    {
        return AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/root") };
    }
    std::optional<AccessibilityElement> elementAttribute(const QString& attribute, const AccessibilityElement&) override
    {
        std::lock_guard guard(m_lock);
        if (attribute == QLatin1String("AXFocusedUIElement"))
            return AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/field%1").arg(m_generation) };
        return AccessibilityElement { QStringLiteral(":1.9"), QStringLiteral("/window") };
    }
    std::optional<std::int32_t> processOfElement(const AccessibilityElement&) override { return kReaderTargetPid; }
    std::optional<QString> selectedText(const AccessibilityElement&) override
    {
        std::lock_guard guard(m_lock);
        if (m_moves)
            ++m_generation;
        return m_text;
    }
    std::optional<AccessibilityRange> selectedRange(const AccessibilityElement&) override
    {
        std::lock_guard guard(m_lock);
        return m_range;
    }

private:
    std::mutex m_lock;
    std::optional<QString> m_text;
    std::optional<AccessibilityRange> m_range = AccessibilityRange { 4, 0 };
    bool m_moves = false;
    int m_generation = 0;
};

// Records the keys and plays the target application: when the copy key comes up, it does
// whatever `onCopy` says on the GUI thread, as an application answering Ctrl+C would.
class ReaderDeskKeyboard final : public SyntheticKeyboard {
public:
    std::function<void()> onCopy;

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override
    {
        if (modifier == SyntheticModifier::control)
            return kReaderControlKey;
        if (modifier == SyntheticModifier::shift)
            return kReaderShiftKey;
        return std::nullopt;
    }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t keyCode, bool press) override
    {
        {
            std::lock_guard guard(m_lock);
            m_events.push_back({ keyCode, press });
        }
        if (keyCode == kReaderCopyKey && !press && onCopy)
            QMetaObject::invokeMethod(qApp, onCopy, Qt::QueuedConnection);
        return Done {};
    }
    Result<Done, SyntheticKeyError> typeText(const QString&) override { return Unexpected { SyntheticKeyError::unavailable }; }

    std::vector<std::pair<std::uint16_t, bool>> events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::uint16_t, bool>> m_events;
};

const ClipboardItemData kReaderUserItem { { QStringLiteral("UTF8_STRING"), QByteArray("user text") },
    { QStringLiteral("text/html"), QByteArray("<i>user text</i>") } };

// The user's clipboard, another application in front with a caret in its field, and the
// helper's reads played on the GUI thread (where the in-memory clipboard lives).
struct ReaderDesk {
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    std::shared_ptr<ReaderDeskAccess> access = std::make_shared<ReaderDeskAccess>();
    std::shared_ptr<ReaderDeskKeyboard> keyboard = std::make_shared<ReaderDeskKeyboard>();
    RunningApplication frontmost { kReaderTargetPid, QStringLiteral("org.example.Writer") };
    // What the PRIMARY selection holds (a terminal's selected text), and the helper's reads by
    // selection name.
    ClipboardItemData primary;
    std::map<QString, int> helperReads;
    // Runs while the copy waits for the modifiers: after the sentinel, before the keys.
    std::function<void()> duringModifierSettle;
    int modifierChecks = 0;
    int heldModifierChecks = 0;
    std::unique_ptr<SelectedTextReader> reader;

    ReaderDesk()
    {
        pasteboard->copyAsOtherApplication(kReaderUserItem);
        SelectedTextReader::Dependencies d;
        d.transactions = InputTransportTransactionCoordinator::create();
        d.accessibilityWorker = std::make_shared<AXSelectionReadWorker>(access, 0.75, 77);
        d.frontmostApplication = [this]() -> QCoro::Task<std::optional<RunningApplication>> {
            // A copy: g++ 12 moves a member named in a co_return.
            co_return std::optional<RunningApplication>(frontmost);
        };
        d.pasteboard = pasteboard;
        d.helperRead = [this, pb = pasteboard](const QString& selection, const QString&, double, const CancellationToken&) {
            std::optional<ClipboardReadReply> reply;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    ++helperReads[selection];
                    ClipboardReadReply read;
                    const ClipboardItemData item = selection == QLatin1String("PRIMARY") ? primary : pb->itemAsOtherApplication();
                    if (!item.isEmpty())
                        read.items = { item };
                    read.complete = true;
                    for (const auto& [type, data] : item) {
                        if (type == QLatin1String("UTF8_STRING") || type == QLatin1String("text/plain"))
                            read.string = QString::fromUtf8(data);
                    }
                    reply = read;
                },
                Qt::BlockingQueuedConnection);
            return reply;
        };
        d.heldModifierFlags = [this]() -> std::optional<std::uint64_t> {
            if (duringModifierSettle)
                duringModifierSettle();
            return ++modifierChecks <= heldModifierChecks ? std::uint64_t(0x100000) : 0;
        };
        d.keyboard = keyboard;
        d.copyKeyCode = [] { return std::optional<std::uint16_t>(kReaderCopyKey); };
        reader = std::make_unique<SelectedTextReader>(std::move(d));
    }

    void targetCopies(const QByteArray& text, bool withHtml = false)
    {
        keyboard->onCopy = [this, text, withHtml] {
            ClipboardItemData item { { QStringLiteral("UTF8_STRING"), text } };
            if (withHtml)
                item.append({ QStringLiteral("text/html"), "<b>" + text + "</b>" });
            pasteboard->copyAsOtherApplication(item);
        };
    }
};

using ReaderKeys = std::vector<std::pair<std::uint16_t, bool>>;
const ReaderKeys kReaderCopyChord { { kReaderControlKey, true }, { kReaderCopyKey, true }, { kReaderCopyKey, false },
    { kReaderControlKey, false } };

TEST(SelectedTextReaderCopy, ACopiedSelectionIsReadAndTheUsersClipboardComesBack)
{
    ReaderDesk desk;
    desk.targetCopies("  copied words\n");
    desk.heldModifierChecks = 3;
    const std::int64_t before = desk.pasteboard->changeCount();
    const std::optional<QString> text = testing::resultOf(desk.reader->readSelectedText(true, false));
    EXPECT_EQ(text, std::optional<QString>(QStringLiteral("  copied words\n"))) << "the selection as it was copied";
    EXPECT_EQ(desk.keyboard->events(), kReaderCopyChord);
    EXPECT_GE(desk.modifierChecks, 4) << "the copy waits for the user's modifiers to come up";
    // Sentinel, the target's copy, the user's clipboard back.
    EXPECT_EQ(desk.pasteboard->changeCount(), before + 3);
    EXPECT_EQ(desk.pasteboard->itemAsOtherApplication(), kReaderUserItem);
}

// The placeholder parked on the clipboard during the copy is Venkal's own moment there, as the
// paste's content is: clipboard histories are told not to keep it, and a password manager's
// hint calls it a secret.
TEST(SelectedTextReaderCopy, ThePlaceholderOnTheClipboardCarriesThePastesMarks)
{
    ReaderDesk desk;
    desk.targetCopies("copied words");
    QStringList typesWhileParked;
    QByteArray hintWhileParked;
    desk.duringModifierSettle = [&] {
        if (!typesWhileParked.isEmpty())
            return;
        typesWhileParked = desk.pasteboard->types();
        hintWhileParked = desk.pasteboard->readAsOtherApplication(QStringLiteral("x-kde-passwordManagerHint"));
    };
    EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::optional<QString>(QStringLiteral("copied words")));
    ASSERT_TRUE(typesWhileParked.contains(QStringLiteral("text/plain"))) << typesWhileParked.join(u' ').toStdString();
    for (const char* mark : { "org.nspasteboard.TransientType", "org.nspasteboard.ConcealedType",
             "org.nspasteboard.AutoGeneratedType", "x-kde-passwordManagerHint" })
        EXPECT_TRUE(typesWhileParked.contains(QLatin1String(mark))) << mark;
    EXPECT_EQ(hintWhileParked, QByteArray("secret"));
    EXPECT_EQ(desk.pasteboard->itemAsOtherApplication(), kReaderUserItem);
}

TEST(SelectedTextReaderCopy, ASingleItemCopyKeepsItsFormatsAndTheLeaseOfItsField)
{
    ReaderDesk desk;
    desk.targetCopies("copied words", true);
    const auto source = testing::resultOf(desk.reader->readSourceRepresentation(true, false, std::nullopt, false));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->rawText, QStringLiteral("copied words"));
    EXPECT_EQ(source->html, std::optional<QByteArray>("<b>copied words</b>"));
    ASSERT_TRUE(source->selectionAuthority.has_value());
    EXPECT_EQ(source->selectionAuthority->processID, kReaderTargetPid);
    EXPECT_EQ(desk.pasteboard->itemAsOtherApplication(), kReaderUserItem);
}

// Every failed copy gives nothing; the clipboard is given back only while it still holds
// what the copy itself put there, else left as the other application made it.
TEST(SelectedTextReaderCopy, AFailedCopyGivesNothingAndLeavesNoSentinelBehind)
{
    struct CopyFailure {
        const char* name;
        std::function<void(ReaderDesk&)> script;
        // The clipboard afterwards: the user's item, else what the target copied.
        std::optional<ClipboardItemData> after;
        bool keysPosted;
    };
    const CopyFailure cases[] = {
        { "the target copies nothing", [](ReaderDesk&) { }, kReaderUserItem, true },
        { "a blank copy", [](ReaderDesk& d) { d.targetCopies(" \n\t "); },
            ClipboardItemData { { QStringLiteral("UTF8_STRING"), QByteArray(" \n\t ") } }, true },
        { "two writes after the sentinel", [](ReaderDesk& d) {
             d.keyboard->onCopy = [&d] {
                 d.pasteboard->copyAsOtherApplication({ { QStringLiteral("UTF8_STRING"), QByteArray("copied") } });
                 d.pasteboard->copyAsOtherApplication({ { QStringLiteral("UTF8_STRING"), QByteArray("manager") } });
             };
         },
            ClipboardItemData { { QStringLiteral("UTF8_STRING"), QByteArray("manager") } }, true },
        { "another application comes to the front before the keys go", [](ReaderDesk& d) {
             d.targetCopies("copied");
             d.duringModifierSettle = [&d] { d.frontmost = RunningApplication { 5151, QStringLiteral("org.example.Other") }; };
         },
            kReaderUserItem, false },
    };
    for (const CopyFailure& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderDesk desk;
        c.script(desk);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(desk.pasteboard->itemAsOtherApplication(), c.after);
        EXPECT_EQ(desk.keyboard->events().empty(), !c.keysPosted);
    }
}

// Accessibility first: a selection it reads needs no copy; a caret needs one only where the
// caller allows it; an answer that cannot be trusted gives nothing, and no copy either.
TEST(SelectedTextReaderRead, AccessibilityDecidesWhetherTheClipboardIsTouched)
{
    struct ProbeRoute {
        const char* name;
        std::optional<QString> selected;
        std::optional<AccessibilityRange> range;
        bool focusMoves;
        bool allowFallback;
        bool prefer;
        std::optional<QString> expected;
        bool copied;
    };
    const ProbeRoute cases[] = {
        { "a selection read by accessibility, kept as read", QStringLiteral("  picked\n"), AccessibilityRange { 2, 8 }, false, true, false,
            QStringLiteral("  picked\n"), false },
        { "a caret with the copy allowed", std::nullopt, AccessibilityRange { 4, 0 }, false, true, false, QStringLiteral("copied"), true },
        { "a caret without the copy", std::nullopt, AccessibilityRange { 4, 0 }, false, false, false, std::nullopt, false },
        { "whitespace selected", QStringLiteral("  "), AccessibilityRange { 0, 2 }, false, true, false, QStringLiteral("copied"), true },
        { "the focus moved while reading", QStringLiteral("picked"), AccessibilityRange { 0, 6 }, true, true, false, std::nullopt, false },
        { "an application that prefers the copy", QStringLiteral("picked"), AccessibilityRange { 0, 6 }, false, true, true,
            QStringLiteral("copied"), true },
        { "preferring the copy that is not allowed", QStringLiteral("picked"), AccessibilityRange { 0, 6 }, false, false, true,
            std::nullopt, false },
    };
    for (const ProbeRoute& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderDesk desk;
        desk.access->set(c.selected, c.range);
        desk.access->setFocusMovesWhileReading(c.focusMoves);
        desk.targetCopies("copied");
        const std::int64_t before = desk.pasteboard->changeCount();
        EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(c.allowFallback, c.prefer)), c.expected);
        EXPECT_EQ(desk.keyboard->events().empty(), !c.copied);
        EXPECT_EQ(desk.pasteboard->changeCount(), c.copied ? before + 3 : before);
    }
}

TEST(SelectedTextReaderRead, ThisApplicationAndTheSelfSelectionSwitchReadNothingElse)
{
    ReaderDesk desk;
    desk.access->set(QStringLiteral("picked"), AccessibilityRange { 0, 6 });
    desk.frontmost.processIdentifier = QCoreApplication::applicationPid();
    EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::nullopt);
    EXPECT_EQ(testing::resultOf(desk.reader->readSourceRepresentation(true, false, std::nullopt, false)), std::nullopt);

    desk.frontmost.processIdentifier = kReaderTargetPid;
    SelectedTextReader::allowsSelfSelection = true;
    SelectedTextReader::selfSelection = QStringLiteral("  demo  ");
    EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::optional<QString>(QStringLiteral("  demo  ")));
    const auto demo = testing::resultOf(desk.reader->readSourceRepresentation(true, false, std::nullopt, false));
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->rawText, QStringLiteral("  demo  "));
    SelectedTextReader::selfSelection = QStringLiteral("   ");
    EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::nullopt);
    SelectedTextReader::allowsSelfSelection = false;
    SelectedTextReader::selfSelection.reset();
    EXPECT_TRUE(desk.keyboard->events().empty());
}

// A panel that opened on a formatted selection keeps it while the same text is still
// selected in the same field; when a re-read finds nothing, only its plain text is kept.
TEST(SelectedTextReaderRead, APreservedFormattedSelectionSurvivesAReReadOnlyWhileItsLeaseHolds)
{
    ReaderDesk desk;
    desk.targetCopies("copied words", true);
    const auto first = testing::resultOf(desk.reader->readSourceRepresentation(true, true, std::nullopt, false));
    ASSERT_TRUE(first && first->html && first->selectionAuthority);

    desk.access->set(QStringLiteral("copied words"), AccessibilityRange { 4, 0 });
    const auto kept = testing::resultOf(desk.reader->readSourceRepresentation(false, false, first, false));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->id, first->id);
    EXPECT_EQ(kept->html, first->html);

    desk.access->set(QStringLiteral("copied words"), AccessibilityRange { 5, 0 });
    const auto moved = testing::resultOf(desk.reader->readSourceRepresentation(false, false, first, false));
    ASSERT_TRUE(moved.has_value());
    EXPECT_NE(moved->id, first->id);
    EXPECT_FALSE(moved->formatAvailability());
    EXPECT_FALSE(moved->selectionAuthority.has_value());

    desk.access->set(std::nullopt, std::nullopt);
    const auto plain = testing::resultOf(desk.reader->readSourceRepresentation(false, false, first, false));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->rawText, first->rawText);
    EXPECT_FALSE(plain->formatAvailability());
    EXPECT_NE(plain->id, first->id);
}

// A terminal runs the user's program: Ctrl+C there is an interrupt, not a copy. Its selection is
// what it holds in PRIMARY; nothing is pressed and the user's clipboard is never touched.
TEST(SelectedTextReaderCopy, ATerminalsSelectionIsReadFromPrimaryWithNoKeyPressed)
{
    const ClipboardItemData selected { { QStringLiteral("UTF8_STRING"), QByteArray("tail -f build.log") },
        { QStringLiteral("STRING"), QByteArray("tail -f build.log") } };
    for (const QString& terminal :
        { QStringLiteral("XTerm"), QStringLiteral("UXTerm"), QStringLiteral("lxterminal"), QStringLiteral("org.gnome.Terminal") }) {
        SCOPED_TRACE(terminal.toStdString());
        ReaderDesk desk;
        desk.frontmost = RunningApplication { kReaderTargetPid, terminal };
        desk.primary = selected;
        desk.targetCopies("copied");
        const std::int64_t before = desk.pasteboard->changeCount();
        for (const bool prefer : { false, true }) {
            EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, prefer)), std::optional<QString>(QStringLiteral("tail -f build.log")));
            const auto source = testing::resultOf(desk.reader->readSourceRepresentation(true, prefer, std::nullopt, false));
            ASSERT_TRUE(source.has_value());
            EXPECT_EQ(source->rawText, QStringLiteral("tail -f build.log"));
            ASSERT_TRUE(source->selectionAuthority.has_value());
            EXPECT_EQ(source->selectionAuthority->processID, kReaderTargetPid);
        }
        EXPECT_TRUE(desk.keyboard->events().empty());
        EXPECT_EQ(desk.pasteboard->changeCount(), before);
        EXPECT_EQ(desk.helperReads[QStringLiteral("CLIPBOARD")], 0) << "the clipboard is not even read";
        EXPECT_EQ(desk.helperReads[QStringLiteral("PRIMARY")], 4);

        // Nothing selected there: nothing, and still no key.
        desk.primary = { { QStringLiteral("UTF8_STRING"), QByteArray(" \n") } };
        EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::nullopt);
        desk.primary = {};
        EXPECT_EQ(testing::resultOf(desk.reader->readSelectedText(true, false)), std::nullopt);
        EXPECT_TRUE(desk.keyboard->events().empty());
        EXPECT_EQ(desk.pasteboard->itemAsOtherApplication(), kReaderUserItem);
    }
}

// X cannot post to one process: the chord goes only while the target is still in front, and
// never to a terminal.
TEST(SelectedTextReaderCopy, TheCopyChordGoesOnlyToTheFrontmostTarget)
{
    struct ChordCase {
        const char* name;
        RunningApplication frontmost;
        bool posted;
        ReaderKeys keys;
    };
    const ChordCase cases[] = {
        { "the target in front", RunningApplication { kReaderTargetPid, QStringLiteral("org.example.Writer") }, true, kReaderCopyChord },
        { "xterm in front", RunningApplication { kReaderTargetPid, QStringLiteral("XTerm") }, false, {} },
        { "a terminal in front", RunningApplication { kReaderTargetPid, QStringLiteral("org.gnome.Terminal") }, false, {} },
        { "another application in front", RunningApplication { 5151, QStringLiteral("org.example.Writer") }, false, {} },
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderDesk desk;
        desk.frontmost = c.frontmost;
        EXPECT_EQ(testing::resultOf(desk.reader->postCopyShortcut(kReaderTargetPid)), c.posted);
        EXPECT_EQ(desk.keyboard->events(), c.keys);
    }
}

TEST(SelectedTextReaderPolicy, TheTwoFlagsOfTheFeatures)
{
    using Id = std::optional<QString>;
    EXPECT_FALSE(SelectedTextReader::shouldUseClipboardFallback(false, Id("org.other"), Id("com.olvo.venkal")));
    EXPECT_FALSE(SelectedTextReader::shouldUseClipboardFallback(true, Id(" COM.olvo.Venkal\n"), Id("com.olvo.venkal")));
    EXPECT_TRUE(SelectedTextReader::shouldUseClipboardFallback(true, Id("org.other"), Id("com.olvo.venkal")));
    EXPECT_TRUE(SelectedTextReader::shouldUseClipboardFallback(true, Id("  "), Id("com.olvo.venkal")));
    EXPECT_TRUE(SelectedTextReader::shouldUseClipboardFallback(true, std::nullopt, Id("com.olvo.venkal")));

    EXPECT_TRUE(SelectedTextReader::prefersClipboardSelection(Id("MD.Obsidian"), std::nullopt));
    EXPECT_FALSE(SelectedTextReader::prefersClipboardSelection(Id(" md.obsidian"), std::nullopt));
    EXPECT_TRUE(SelectedTextReader::prefersClipboardSelection(Id(" md.obsidian"), Id("  OBSIDIAN \n")));
    EXPECT_FALSE(SelectedTextReader::prefersClipboardSelection(std::nullopt, Id("Obsidian Notes")));
}

// Every identity the terminal list names, as the desktop reports them (WM_CLASS classes in
// their own letter case, desktop-file ids): a terminal left out would be pasted into with
// Ctrl+V, a control character for the program it runs.
TEST(SelectedTextReaderPolicy, EachTerminalIdentityGetsItsPasteChord)
{
    using Chord = TerminalClipboardChordPolicy::PasteChord;
    const struct {
        std::optional<QString> identity;
        Chord paste;
    } cases[] = {
        { QStringLiteral("XTerm"), Chord::none }, { QStringLiteral("UXTerm"), Chord::none },
        { QStringLiteral("debian-xterm"), Chord::none }, { QStringLiteral("debian-uxterm"), Chord::none },
        { QStringLiteral("org.gnome.Terminal"), Chord::controlShift }, { QStringLiteral("gnome-terminal"), Chord::controlShift },
        { QStringLiteral("org.gnome.Console"), Chord::controlShift }, { QStringLiteral("kgx"), Chord::controlShift },
        { QStringLiteral("org.kde.konsole"), Chord::controlShift }, { QStringLiteral("konsole"), Chord::controlShift },
        { QStringLiteral("xfce4-terminal"), Chord::controlShift }, { QStringLiteral("org.xfce.terminal"), Chord::controlShift },
        { QStringLiteral("com.gexperts.Tilix"), Chord::controlShift }, { QStringLiteral("tilix"), Chord::controlShift },
        { QStringLiteral("kitty"), Chord::controlShift }, { QStringLiteral("Alacritty"), Chord::controlShift },
        { QStringLiteral("org.wezfurlong.wezterm"), Chord::controlShift }, { QStringLiteral("Terminator"), Chord::controlShift },
        { QStringLiteral("Lxterminal"), Chord::controlShift }, { QStringLiteral("mate-terminal"), Chord::controlShift },
        { QStringLiteral("qterminal"), Chord::controlShift }, { QStringLiteral("io.elementary.terminal"), Chord::controlShift },
        { QStringLiteral("com.raggesilver.BlackBox"), Chord::controlShift }, { QStringLiteral("foot"), Chord::controlShift },
        { QStringLiteral(" org.gnome.Terminal\n"), Chord::controlShift },
        { QStringLiteral("org.gnome.TextEditor"), Chord::control }, { QStringLiteral("xterminal"), Chord::control },
        { std::nullopt, Chord::control },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(TerminalClipboardChordPolicy::pasteChord(c.identity), c.paste);
        EXPECT_EQ(TerminalClipboardChordPolicy::isTerminal(c.identity), c.paste != Chord::control);
    }
}

} // namespace
} // namespace venkal
