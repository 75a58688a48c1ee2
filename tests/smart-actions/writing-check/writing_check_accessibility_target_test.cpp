// The writing check's accessibility side over a scripted field: what a capture refuses, what
// the fingerprint sees, and every proof a replacement makes before, between and after its two
// writes.

#include "smart-actions/writing-check/writing_check_accessibility_target.h"

#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "platform/input/synthetic_keyboard.h"
#include "tests/support/runner/test_wait.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace venkal {
namespace {
namespace target_fixture {

using testing::resultOf;
using Outcome = WritingCheckMutationOutcome;
using Span = AccessibilityAttributedString::Run;
using Attributes = QMap<QString, QString>;

constexpr qint64 targetProcess = 4242;
constexpr qint64 ownProcess = 77;

const Attributes bold { { QStringLiteral("weight"), QStringLiteral("700") } };

AccessibilityAttributedString plain(const QString& text)
{
    return { text, { Span { { 0, text.size() }, {} } } };
}

// "I saw teh cat and teh dog." with "saw" bold.
AccessibilityAttributedString withBoldSaw()
{
    const QString text = QStringLiteral("I saw teh cat and teh dog.");
    return { text, { Span { { 0, 2 }, {} }, Span { { 2, 3 }, bold }, Span { { 5, text.size() - 5 }, {} } } };
}

constexpr std::uint16_t controlKey = 37;
constexpr std::uint16_t pasteKey = 55;

// The layout's paste key.
class FixedPasteKey final : public PasteShortcutKeyResolving {
public:
    std::optional<std::uint16_t> resolvePasteKeyCode() override { return pasteKey; }
};

// The insertion layer's keyboard over the scripted bus: what it types replaces the field's
// selection, changed on the way where the field changes typed text on its own; with a
// clipboard, Control with the paste key puts the clipboard's text there the same way.
class FieldTypingKeyboard final : public SyntheticKeyboard {
public:
    FieldTypingKeyboard(std::shared_ptr<ScriptedAccessibilityClient> client, AccessibilityElement field)
        : m_client(std::move(client))
        , m_field(std::move(field))
    {
    }

    std::optional<std::uint16_t> modifierKeyCode(SyntheticModifier modifier) override
    {
        return modifier == SyntheticModifier::control ? std::optional<std::uint16_t>(controlKey) : std::nullopt;
    }
    Result<Done, SyntheticKeyError> postKey(std::uint16_t key, bool press) override
    {
        std::lock_guard lock(m_mutex);
        if (key == controlKey)
            m_controlDown = press;
        if (key == pasteKey && press && m_controlDown && m_pasteboard) {
            const QString text = QString::fromUtf8(m_pasteboard->readAsOtherApplication(QStringLiteral("text/plain")));
            m_pasted << text;
            m_client->typeIntoField(m_field, m_changesTyping ? text.toUpper() : text);
        }
        return Done {};
    }
    void pasteFrom(std::shared_ptr<InMemoryPasteboard> pasteboard) { m_pasteboard = std::move(pasteboard); }
    QStringList pasted() const
    {
        std::lock_guard lock(m_mutex);
        return m_pasted;
    }
    Result<Done, SyntheticKeyError> typeText(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_typed << text;
        m_client->typeIntoField(m_field, m_changesTyping ? text.toUpper() : text);
        return Done {};
    }

    QStringList typed() const
    {
        std::lock_guard lock(m_mutex);
        return m_typed;
    }
    void changeTyping() { m_changesTyping = true; }

private:
    std::shared_ptr<ScriptedAccessibilityClient> m_client;
    AccessibilityElement m_field;
    mutable std::mutex m_mutex;
    QStringList m_typed;
    QStringList m_pasted;
    bool m_controlDown = false;
    std::shared_ptr<InMemoryPasteboard> m_pasteboard;
    std::atomic<bool> m_changesTyping { false };
};

const QByteArray usersClipboard = QByteArrayLiteral("the user's own words");

// A field of another application on a scripted bus, focused, with a selection.
struct Field {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    const AccessibilityElement app { QStringLiteral(":1.5"), QStringLiteral("/org/a11y/atspi/accessible/root") };
    const AccessibilityElement window { QStringLiteral(":1.5"), QStringLiteral("/window") };
    const AccessibilityElement element { QStringLiteral(":1.5"), QStringLiteral("/window/field") };
    std::atomic<qint64> focused { targetProcess };
    std::atomic<qint64> frontmost { targetProcess };
    std::atomic<bool> trusted { true };
    // Frontmost lookups that wait a turn of the event loop first, as the session's does.
    bool slowFrontmost = false;
    // The frontmost application's identifier.
    std::optional<QString> frontmostIdentifier;
    // The layer's keyboard handed to the target; none: no keyboard road.
    std::shared_ptr<FieldTypingKeyboard> keyboard;

    // The layer's paste road: a clipboard holding the user's own words, read whole unless
    // told otherwise; `duringClipboardRead` plays what happens while it is read.
    std::shared_ptr<InMemoryPasteboard> pasteboard;
    std::atomic<bool> clipboardWhole { true };
    std::function<void()> duringClipboardRead;

    void withoutTextEditing()
    {
        client->setSettable(element, "AXSelectedText", false);
        keyboard = std::make_shared<FieldTypingKeyboard>(client, element);
    }
    void withPasteRoad()
    {
        withoutTextEditing();
        pasteboard = std::make_shared<InMemoryPasteboard>();
        pasteboard->copyAsOtherApplication({ { QStringLiteral("text/plain"), usersClipboard } });
        keyboard->pasteFrom(pasteboard);
    }

    Field(AccessibilityAttributedString text = withBoldSaw(), AccessibilityRange selection = { 0, 26 })
    {
        client->setApplication(targetProcess, app);
        client->setValue(app, "AXFocusedUIElement", element);
        client->setValue(app, "AXFocusedWindow", window);
        client->setValue(window, "AXRole", QStringLiteral("AXWindow"));
        client->setValue(element, "AXWindow", window);
        client->setValue(element, "AXRole", QStringLiteral("AXTextArea"));
        client->setValue(element, "AXEnabled", true);
        client->setTextField(element, std::move(text), selection);
    }

    WritingCheckTargetEnvironment environment()
    {
        WritingCheckTargetEnvironment made;
        made.reading.accessibility = client;
        made.reading.focusedProcess = [this] { return std::optional<qint64>(focused.load()); };
        made.reading.trusted = [this] { return trusted.load(); };
        made.reading.ownProcessID = ownProcess;
        made.reading.keyboard = keyboard;
        if (pasteboard) {
            made.paste.pasteboard = pasteboard;
            made.paste.keyResolver = std::make_shared<FixedPasteKey>();
            made.paste.clipboardRead = [this](const QString&, const QString&, double,
                                           const CancellationToken&) -> std::optional<ClipboardReadReply> {
                ClipboardReadReply reply;
                reply.items = { pasteboard->itemAsOtherApplication() };
                reply.complete = clipboardWhole.load();
                reply.start = reply.end = pasteboard->changeCount();
                if (duringClipboardRead)
                    duringClipboardRead();
                return reply;
            };
        }
        made.frontmostApplication = [this]() -> QCoro::Task<std::optional<RunningApplication>> {
            if (slowFrontmost) {
                auto turn = QCoro::sleepFor(std::chrono::milliseconds(1));
                co_await std::move(turn);
            }
            RunningApplication application;
            application.processIdentifier = frontmost.load();
            application.bundleIdentifier = frontmostIdentifier;
            co_return application;
        };
        return made;
    }

    WritingCheckAXReader reader()
    {
        return WritingCheckAXReader(targetProcess, environment().reading);
    }

    std::shared_ptr<AccessibilityWritingCheckTarget> capture(std::optional<QString> text = std::nullopt)
    {
        return resultOf(AccessibilityWritingCheckTarget::capture(std::move(text), environment()));
    }

    // A target captured on the selection and prepared with it.
    std::shared_ptr<AccessibilityWritingCheckTarget> prepared()
    {
        const std::shared_ptr<AccessibilityWritingCheckTarget> target = capture();
        if (!target)
            return nullptr;
        const QString selected = text().text.mid(selection().location, selection().length);
        return resultOf(target->prepare(selected)) ? target : nullptr;
    }

    AccessibilityAttributedString text() const { return *client->fieldText(element); }
    AccessibilityRange selection() const { return *client->fieldSelection(element); }
    int textWrites() const
    {
        int count = 0;
        for (const auto& [attribute, value] : client->writes())
            count += attribute == QLatin1String("AXSelectedText") ? 1 : 0;
        return count;
    }
};

TEST(WritingCheckAXReader, CapturesOnlyAFocusedEnabledWritableTextFieldWithASelection)
{
    const struct {
        const char* label;
        std::function<void(Field&)> change;
        bool captured;
    } cases[] = {
        { "a text area with a selection", [](Field&) {}, true },
        { "a text field without AXEnabled", [](Field& f) {
             f.client->setValue(f.element, "AXRole", QStringLiteral("AXTextField"));
             f.client->removeAttribute(f.element, "AXEnabled"); }, true },
        { "not trusted", [](Field& f) { f.trusted = false; }, false },
        { "a password field", [](Field& f) {
             f.client->setValue(f.element, "AXRole", QStringLiteral("AXTextField"));
             f.client->setValue(f.element, "AXSubrole", QStringLiteral("AXSecureTextField")); }, false },
        { "a combo box", [](Field& f) { f.client->setValue(f.element, "AXRole", QStringLiteral("AXComboBox")); }, false },
        { "static text", [](Field& f) { f.client->setValue(f.element, "AXRole", QStringLiteral("AXStaticText")); }, false },
        { "disabled", [](Field& f) { f.client->setValue(f.element, "AXEnabled", false); }, false },
        { "a caret only", [](Field& f) { f.client->setTextField(f.element, withBoldSaw(), { 3, 0 }); }, false },
        { "selected text of another length", [](Field& f) {
             f.client->setValue(f.element, "AXSelectedText", QStringLiteral("I saw")); }, false },
        { "another window's element", [](Field& f) {
             f.client->setValue(f.element, "AXWindow", AccessibilityElement { ":1.5", "/other" }); }, false },
        { "a selection that cannot be written", [](Field& f) { f.client->setSettable(f.element, "AXSelectedText", false); }, false },
        { "a field without text editing, with the layer's keyboard", [](Field& f) { f.withoutTextEditing(); }, true },
        { "a selection that cannot be set", [](Field& f) {
             f.withoutTextEditing();
             f.client->setSettable(f.element, "AXSelectedTextRange", false); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Field field;
        c.change(field);
        const std::optional<WritingCheckIdentity> identity = field.reader().captureIdentity(std::nullopt);
        EXPECT_EQ(identity.has_value(), c.captured);
        if (identity) {
            EXPECT_EQ(identity->element, field.element);
            EXPECT_EQ(identity->window, field.window);
            EXPECT_EQ(identity->selection, (AccessibilityRange { 0, 26 }));
        }
    }
    Field field;
    EXPECT_TRUE(field.reader().captureIdentity(QStringLiteral("I saw teh cat and teh dog.")));
    EXPECT_FALSE(field.reader().captureIdentity(QStringLiteral("I saw teh cat and teh dog"))) << "the text read must be selected";
}

TEST(WritingCheckAXReader, TheProofNeedsTheTargetProcessFocusedAndTheSnapshotTheWholeTextInItsOwnLength)
{
    Field field;
    EXPECT_TRUE(field.reader().sameTarget(field.element, field.window));
    field.focused = ownProcess;
    EXPECT_FALSE(field.reader().sameTarget(field.element, field.window)) << "this application focused";
    field.focused = 9;
    EXPECT_FALSE(field.reader().sameTarget(field.element, field.window));
    field.focused = targetProcess;
    field.client->setValue(field.app, "AXFocusedUIElement", AccessibilityElement { ":1.5", "/window/other" });
    EXPECT_FALSE(field.reader().sameTarget(field.element, field.window)) << "another field focused";

    Field counted;
    ASSERT_TRUE(counted.reader().snapshot(counted.element));
    EXPECT_EQ(*counted.reader().snapshot(counted.element), withBoldSaw());
    counted.client->setValue(counted.element, "AXNumberOfCharacters", qint64(25));
    EXPECT_FALSE(counted.reader().snapshot(counted.element)) << "a value of another length than the count";
}

TEST(WritingCheckAXReader, TheFingerprintSeesTextAndFormattingButNotSpellingMarks)
{
    const auto print = [](const AccessibilityAttributedString& text) {
        Field field(text);
        const std::optional<AccessibilityAttributedString> snapshot = field.reader().snapshot(field.element);
        return snapshot ? WritingCheckAXReader::fingerprint(*snapshot) : std::nullopt;
    };
    const std::optional<QByteArray> base = print(withBoldSaw());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->size(), 32);
    AccessibilityAttributedString marked = withBoldSaw();
    marked.runs = { Span { { 0, 2 }, {} }, Span { { 2, 3 }, bold }, Span { { 5, 1 }, {} },
        Span { { 6, 3 }, { { QStringLiteral("invalid"), QStringLiteral("spelling") } } }, Span { { 9, 17 }, {} } };
    EXPECT_EQ(print(marked), base) << "a misspelling underline is no change";
    EXPECT_NE(print(plain(withBoldSaw().text)), base) << "the same text without the bold word";
    AccessibilityAttributedString italic = withBoldSaw();
    italic.runs[1].attributes = { { QStringLiteral("style"), QStringLiteral("italic") } };
    EXPECT_NE(print(italic), base);
    EXPECT_FALSE(print(plain(QStringLiteral("a \uFFFC b")))) << "an embedded object has no fingerprint";
}

TEST(WritingCheckTarget, NoTargetWhileThisApplicationIsFrontmostOrTheFrontmostChangesDuringTheCapture)
{
    Field own;
    own.frontmost = ownProcess;
    EXPECT_FALSE(own.capture());

    Field moving;
    moving.client->onMessage = [&](const ScriptedAccessibilityClient::SentMessage& message) {
        if (message.attribute == QLatin1String("AXSelectedText"))
            moving.frontmost = 31;
    };
    EXPECT_FALSE(moving.capture());

    Field field;
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.capture();
    ASSERT_TRUE(target);
    EXPECT_TRUE(resultOf(target->matchesCapture(QStringLiteral("I saw teh cat and teh dog."))));
    EXPECT_FALSE(resultOf(target->matchesCapture(QStringLiteral("I saw teh cat"))));
}

TEST(WritingCheckTarget, AFieldOfThisApplicationIsNeverATarget)
{
    // This application's own field, focused and frontmost, on the bus as any other's.
    Field own;
    own.client->setApplication(ownProcess, own.app);
    own.focused = ownProcess;
    own.frontmost = ownProcess;
    EXPECT_FALSE(own.capture());
    EXPECT_TRUE(own.client->writes().empty());
}

TEST(WritingCheckTarget, PrepareHappensOnceAndAReplaceBeforeItEndsTheTarget)
{
    Field field;
    const QString text = QStringLiteral("I saw teh cat and teh dog.");
    const std::shared_ptr<AccessibilityWritingCheckTarget> unprepared = field.capture();
    ASSERT_TRUE(unprepared);
    EXPECT_EQ(resultOf(unprepared->replace(text, { 6, 3 }, QStringLiteral("the"))), Outcome::stale);
    EXPECT_FALSE(resultOf(unprepared->prepare(text))) << "the worker is invalid now";
    EXPECT_EQ(field.textWrites(), 0);

    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.capture();
    ASSERT_TRUE(target);
    EXPECT_FALSE(resultOf(target->prepare(QStringLiteral("I saw")))) << "another text than the selection";
    ASSERT_TRUE(resultOf(target->prepare(text)));
    EXPECT_FALSE(resultOf(target->prepare(text))) << "a prepared target is never prepared again";
    EXPECT_EQ(resultOf(target->replace(text, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed);
}

TEST(WritingCheckTarget, ReplacementsFollowTheFieldAndRefuseWhatCannotBeWrittenFaithfully)
{
    Field field;
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
    ASSERT_TRUE(target);
    QString expected = QStringLiteral("I saw teh cat and teh dog.");

    EXPECT_EQ(resultOf(target->replace(expected, { 4, 4 }, QStringLiteral("w th"))), Outcome::unsupported)
        << "across the bold word and the plain text";
    EXPECT_EQ(resultOf(target->replace(expected, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed)
        << "unsupported leaves the target usable";
    expected = QStringLiteral("I saw the cat and teh dog.");
    EXPECT_EQ(field.text().text, expected);
    EXPECT_EQ(field.text().runs, withBoldSaw().runs) << "the new word is as plain as the one it replaced";
    EXPECT_EQ(resultOf(target->replace(expected, { 18, 3 }, QStringLiteral("the"))), Outcome::confirmed)
        << "the next edit goes against the edited text";
    EXPECT_EQ(field.text().text, QStringLiteral("I saw the cat and the dog."));
    EXPECT_EQ(resultOf(target->replace(expected, { 0, 1 }, QStringLiteral("We"))), Outcome::stale)
        << "the text before the last edit is no longer the field's";
    EXPECT_EQ(field.textWrites(), 2);
}

TEST(WritingCheckTarget, EveryChangeOfTheFieldAfterThePreparationIsStaleButASpellingMarkIsNot)
{
    const QString text = QStringLiteral("I saw teh cat and teh dog.");
    const struct {
        const char* label;
        std::function<void(Field&)> change;
        Outcome outcome;
    } cases[] = {
        { "a spelling underline", [](Field& f) {
             AccessibilityAttributedString marked = withBoldSaw();
             marked.runs = { Span { { 0, 2 }, {} }, Span { { 2, 3 }, bold }, Span { { 5, 16 }, {} },
                 Span { { 21, 5 }, { { QStringLiteral("invalid"), QStringLiteral("spelling") } } } };
             f.client->setTextField(f.element, marked, { 0, 26 }); }, Outcome::confirmed },
        { "a character typed", [](Field& f) {
             AccessibilityAttributedString typed = withBoldSaw();
             typed.text.append(QLatin1Char('!'));
             typed.runs.back().range.length += 1;
             f.client->setTextField(f.element, typed, { 0, 26 }); }, Outcome::stale },
        { "a word made bold", [](Field& f) {
             AccessibilityAttributedString bolder = withBoldSaw();
             bolder.runs = { Span { { 0, 2 }, {} }, Span { { 2, 3 }, bold }, Span { { 5, 1 }, {} }, Span { { 6, 3 }, bold },
                 Span { { 9, 17 }, {} } };
             f.client->setTextField(f.element, bolder, { 0, 26 }); }, Outcome::stale },
        // The caret moved (End pressed), the text as it was: the text proves the field.
        { "only the caret moved", [](Field& f) { f.client->setTextField(f.element, withBoldSaw(), { 26, 0 }); }, Outcome::confirmed },
        { "only the selection moved", [](Field& f) { f.client->setTextField(f.element, withBoldSaw(), { 2, 3 }); }, Outcome::confirmed },
        { "another application focused", [](Field& f) { f.focused = 9; }, Outcome::stale },
        { "another application frontmost", [](Field& f) { f.frontmost = 9; }, Outcome::stale },
        { "another field focused", [](Field& f) {
             f.client->setValue(f.app, "AXFocusedUIElement", AccessibilityElement { ":1.5", "/window/other" }); }, Outcome::stale },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Field field;
        const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
        ASSERT_TRUE(target);
        c.change(field);
        EXPECT_EQ(resultOf(target->replace(text, { 6, 3 }, QStringLiteral("the"))), c.outcome);
        if (c.outcome == Outcome::stale) {
            EXPECT_EQ(field.textWrites(), 0);
            EXPECT_FALSE(target->isValid() && resultOf(target->prepare(text))) << "nothing more through this target";
        }
    }
}

// A write the field does not take, read back unchanged, failed; one that changed the field
// on the way is stale or unknown. Either way the target writes nothing more.
TEST(WritingCheckTarget, AWriteTheFieldDoesNotTakeFailedOnlyWhileTheFieldStillHoldsItsText)
{
    const QString text = QStringLiteral("I saw teh cat and teh dog.");
    using Message = ScriptedAccessibilityClient::SentMessage;
    using Answer = std::optional<AccessibilityStatus>;
    static constexpr auto isWrite = [](const Message& m, const char* attribute) {
        return m.kind == ScriptedAccessibilityClient::MessageKind::setValue && m.attribute == QLatin1String(attribute);
    };
    // The new text put in after the range, and the range's text never taken out.
    const auto bothTexts = [](Field& f) {
        AccessibilityAttributedString both = withBoldSaw();
        both.text.insert(9, QStringLiteral("the"));
        both.runs.back().range.length += 3;
        f.client->setTextField(f.element, both, { 12, 0 });
    };
    const struct {
        const char* label;
        std::function<Answer(Field&, const Message&)> write;
        Outcome outcome;
        int textWrites;
    } cases[] = {
        { "the range is selected and the field keeps its selection",
            [](Field&, const Message& m) -> Answer {
                return isWrite(m, "AXSelectedTextRange") ? Answer(AccessibilityStatus::success) : std::nullopt;
            },
            Outcome::failed, 0 },
        { "the range cannot be selected",
            [](Field&, const Message& m) -> Answer {
                return isWrite(m, "AXSelectedTextRange") ? Answer(AccessibilityStatus::failure) : std::nullopt;
            },
            Outcome::failed, 0 },
        // As a GTK 4 entry does: the failed attempt clears the selection.
        { "the range cannot be selected and the selection is cleared",
            [attempts = std::make_shared<int>(0)](Field& f, const Message& m) -> Answer {
                if (!isWrite(m, "AXSelectedTextRange") || ++*attempts > 1)
                    return std::nullopt;
                f.client->setTextField(f.element, withBoldSaw(), { 0, 0 });
                return AccessibilityStatus::failure;
            },
            Outcome::failed, 0 },
        { "the range does not take and a character was typed meanwhile",
            [](Field& f, const Message& m) -> Answer {
                if (!isWrite(m, "AXSelectedTextRange"))
                    return std::nullopt;
                AccessibilityAttributedString typed = withBoldSaw();
                typed.text.append(QLatin1Char('!'));
                typed.runs.back().range.length += 1;
                f.client->setTextField(f.element, typed, { 0, 26 });
                return AccessibilityStatus::success;
            },
            Outcome::stale, 0 },
        { "the text edit is refused and nothing changes",
            [](Field&, const Message& m) -> Answer {
                return isWrite(m, "AXSelectedText") ? Answer(AccessibilityStatus::failure) : std::nullopt;
            },
            Outcome::failed, 1 },
        { "the insertion goes in and the deletion after it fails",
            [bothTexts](Field& f, const Message& m) -> Answer {
                if (!isWrite(m, "AXSelectedText"))
                    return std::nullopt;
                bothTexts(f);
                return AccessibilityStatus::failure;
            },
            Outcome::unknown, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Field field;
        const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
        ASSERT_TRUE(target);
        field.client->onWrite = [&](const Message& m, const AccessibilityValue&) { return c.write(field, m); };
        EXPECT_EQ(resultOf(target->replace(text, { 6, 3 }, QStringLiteral("the"))), c.outcome);
        EXPECT_EQ(field.textWrites(), c.textWrites);
        if (c.outcome == Outcome::failed) {
            EXPECT_EQ(field.text(), withBoldSaw()) << "the field holds its text";
            EXPECT_EQ(field.selection(), (AccessibilityRange { 0, 26 })) << "the person's selection given back";
        }
        field.client->onWrite = nullptr;
        EXPECT_FALSE(target->isValid() && resultOf(target->prepare(text)));
        EXPECT_EQ(resultOf(target->replace(field.text().text, { 6, 3 }, QStringLiteral("the"))), Outcome::stale)
            << "nothing more through this target";
        EXPECT_EQ(field.textWrites(), c.textWrites);
    }
}

TEST(WritingCheckTarget, DeletionsBesideOtherFormattingAndFieldsGrownTooLongAreUnsupported)
{
    {
        Field field(withBoldSaw(), { 2, 24 });
        const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
        ASSERT_TRUE(target);
        EXPECT_EQ(resultOf(target->replace(QStringLiteral("saw teh cat and teh dog."), { 0, 3 }, QString())), Outcome::unsupported)
            << "the plain character before the bold word";
        EXPECT_EQ(resultOf(target->replace(QStringLiteral("saw teh cat and teh dog."), { 3, 4 }, QString())), Outcome::unsupported)
            << "the bold character before the plain space";
        EXPECT_EQ(resultOf(target->replace(QStringLiteral("saw teh cat and teh dog."), { 4, 4 }, QString())), Outcome::confirmed);
        EXPECT_EQ(field.text().text, QStringLiteral("I saw cat and teh dog."));
    }
    {
        Field field(plain(QStringLiteral("teh")), { 0, 3 });
        const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
        ASSERT_TRUE(target);
        EXPECT_EQ(resultOf(target->replace(QStringLiteral("teh"), { 0, 3 }, QString())), Outcome::unsupported)
            << "no neighbour to keep the field's formatting";
        const QString huge(WritingCheckAXReader::maximumLength + 1, QLatin1Char('x'));
        EXPECT_EQ(resultOf(target->replace(QStringLiteral("teh"), { 0, 3 }, huge)), Outcome::unsupported);
        EXPECT_EQ(field.selection(), (AccessibilityRange { 0, 3 })) << "refused before the selection moved";
        EXPECT_TRUE(field.client->writes().empty());
    }
}

TEST(WritingCheckTarget, AFieldThatChangesTheInsertedTextOnItsOwnLeavesTheEffectUnknown)
{
    Field field;
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
    ASSERT_TRUE(target);
    bool wrote = false;
    field.client->onMessage = [&](const ScriptedAccessibilityClient::SentMessage& message) {
        if (message.kind == ScriptedAccessibilityClient::MessageKind::setValue && message.attribute == QLatin1String("AXSelectedText")) {
            wrote = true;
        } else if (wrote && message.attribute == QLatin1String("AXNumberOfCharacters")) {
            wrote = false;
            // Capitalised by the application after the write.
            AccessibilityAttributedString changed = field.text();
            changed.text.replace(6, 3, QStringLiteral("The"));
            field.client->setTextField(field.element, changed, { 9, 0 });
        }
    };
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I saw teh cat and teh dog."), { 6, 3 }, QStringLiteral("the"))), Outcome::unknown);
    field.client->onMessage = nullptr;
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I The cat and teh dog."), { 0, 1 }, QStringLiteral("We"))), Outcome::stale);
    EXPECT_EQ(field.textWrites(), 1);
}

TEST(WritingCheckTarget, AFieldWithoutTextEditingIsTypedOverItsSelectedRangeAndTheFieldDecides)
{
    Field field;
    field.withoutTextEditing();
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
    ASSERT_TRUE(target);
    QString expected = QStringLiteral("I saw teh cat and teh dog.");
    EXPECT_EQ(resultOf(target->replace(expected, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed);
    expected = QStringLiteral("I saw the cat and teh dog.");
    EXPECT_EQ(field.text().text, expected);
    EXPECT_EQ(field.text().runs, withBoldSaw().runs);
    EXPECT_EQ(field.keyboard->typed(), QStringList { QStringLiteral("the") });
    EXPECT_EQ(field.textWrites(), 0) << "the field has no text editing to write through";
    EXPECT_EQ(field.client->writes().size(), 1u) << "only the range was selected through accessibility";

    // Typed keys only add text: a deletion types the character before the range over both.
    EXPECT_EQ(resultOf(target->replace(expected, { 9, 4 }, QString())), Outcome::confirmed);
    expected = QStringLiteral("I saw the and teh dog.");
    EXPECT_EQ(field.text().text, expected);
    EXPECT_EQ(field.keyboard->typed(), (QStringList { QStringLiteral("the"), QStringLiteral("e") }));
    EXPECT_EQ(field.selection(), (AccessibilityRange { 9, 0 }));

    // The field capitalises what is typed: the effect is not the expected one.
    field.keyboard->changeTyping();
    EXPECT_EQ(resultOf(target->replace(expected, { 14, 3 }, QStringLiteral("the"))), Outcome::unknown);
    EXPECT_EQ(field.text().text, QStringLiteral("I saw the and THE dog."));
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I saw the and the dog."), { 0, 1 }, QStringLiteral("We"))), Outcome::stale);
    EXPECT_EQ(field.keyboard->typed().size(), 3) << "an unknown effect ends the target's writing";

    // Invalidated once the range is selected: nothing is typed.
    Field invalidated;
    invalidated.withoutTextEditing();
    const std::shared_ptr<AccessibilityWritingCheckTarget> stopped = invalidated.prepared();
    ASSERT_TRUE(stopped);
    std::atomic<bool> selectedRange { false };
    invalidated.client->onMessage = [&](const ScriptedAccessibilityClient::SentMessage& message) {
        if (message.kind == ScriptedAccessibilityClient::MessageKind::setValue)
            selectedRange = true;
        else if (selectedRange)
            stopped->invalidate();
    };
    EXPECT_EQ(resultOf(stopped->replace(QStringLiteral("I saw teh cat and teh dog."), { 6, 3 }, QStringLiteral("the"))), Outcome::stale);
    invalidated.client->onMessage = nullptr;
    EXPECT_TRUE(invalidated.keyboard->typed().isEmpty());
    EXPECT_EQ(invalidated.text().text, QStringLiteral("I saw teh cat and teh dog."));
}

TEST(WritingCheckTarget, AFieldWithoutTextEditingIsPastedOverItsSelectedRangeAndTheClipboardIsGivenBack)
{
    Field field;
    field.withPasteRoad();
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
    ASSERT_TRUE(target);
    const auto clipboardIsTheUsers = [&] {
        return field.pasteboard->readAsOtherApplication(QStringLiteral("text/plain")) == usersClipboard;
    };
    QString expected = QStringLiteral("I saw teh cat and teh dog.");
    EXPECT_EQ(resultOf(target->replace(expected, { 6, 3 }, QStringLiteral("the"))), Outcome::confirmed);
    expected = QStringLiteral("I saw the cat and teh dog.");
    EXPECT_EQ(field.text().text, expected);
    EXPECT_EQ(field.text().runs, withBoldSaw().runs);
    EXPECT_EQ(field.keyboard->pasted(), QStringList { QStringLiteral("the") });
    EXPECT_TRUE(field.keyboard->typed().isEmpty()) << "pasted, not typed";
    EXPECT_EQ(field.textWrites(), 0);
    EXPECT_TRUE(clipboardIsTheUsers()) << "the user's clipboard is given back";

    // A deletion pastes the character before the range over both.
    EXPECT_EQ(resultOf(target->replace(expected, { 9, 4 }, QString())), Outcome::confirmed);
    expected = QStringLiteral("I saw the and teh dog.");
    EXPECT_EQ(field.text().text, expected);
    EXPECT_EQ(field.keyboard->pasted(), (QStringList { QStringLiteral("the"), QStringLiteral("e") }));
    EXPECT_TRUE(clipboardIsTheUsers());

    // The field changes what is pasted: unknown, and the clipboard still comes back.
    field.keyboard->changeTyping();
    EXPECT_EQ(resultOf(target->replace(expected, { 14, 3 }, QStringLiteral("the"))), Outcome::unknown);
    EXPECT_EQ(field.text().text, QStringLiteral("I saw the and THE dog."));
    EXPECT_TRUE(clipboardIsTheUsers());
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I saw the and the dog."), { 0, 1 }, QStringLiteral("We"))), Outcome::stale);
    EXPECT_EQ(field.keyboard->pasted().size(), 3) << "an unknown effect ends the target's writing";
}

TEST(WritingCheckTarget, APasteThatCannotBeMadeIsTypedAndAnInvalidationDuringTheClipboardReadPastesNothing)
{
    // A clipboard that cannot be read whole could not be given back, and xterm's chords paste
    // nothing from the clipboard: the text is typed.
    const struct {
        const char* label;
        std::function<void(Field&)> change;
    } typedCases[] = {
        { "a clipboard that cannot be read whole", [](Field& f) { f.clipboardWhole = false; } },
        { "an application without a paste chord", [](Field& f) { f.frontmostIdentifier = QStringLiteral("xterm"); } },
    };
    for (const auto& c : typedCases) {
        SCOPED_TRACE(c.label);
        Field partial;
        partial.withPasteRoad();
        c.change(partial);
        const std::shared_ptr<AccessibilityWritingCheckTarget> typed = partial.prepared();
        ASSERT_TRUE(typed);
        const std::int64_t count = partial.pasteboard->changeCount();
        EXPECT_EQ(resultOf(typed->replace(QStringLiteral("I saw teh cat and teh dog."), { 6, 3 }, QStringLiteral("the"))),
            Outcome::confirmed);
        EXPECT_EQ(partial.text().text, QStringLiteral("I saw the cat and teh dog."));
        EXPECT_EQ(partial.keyboard->typed(), QStringList { QStringLiteral("the") });
        EXPECT_TRUE(partial.keyboard->pasted().isEmpty());
        EXPECT_EQ(partial.pasteboard->changeCount(), count) << "the clipboard was never taken";
    }

    // Invalidated while the clipboard is read: nothing goes into the field, and the user's
    // clipboard is never taken.
    Field stopped;
    stopped.withPasteRoad();
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = stopped.prepared();
    ASSERT_TRUE(target);
    const std::int64_t clipboardCount = stopped.pasteboard->changeCount();
    stopped.duringClipboardRead = [&] { target->invalidate(); };
    EXPECT_EQ(resultOf(target->replace(QStringLiteral("I saw teh cat and teh dog."), { 6, 3 }, QStringLiteral("the"))), Outcome::stale);
    stopped.duringClipboardRead = nullptr;
    EXPECT_TRUE(stopped.keyboard->pasted().isEmpty());
    EXPECT_TRUE(stopped.keyboard->typed().isEmpty());
    EXPECT_EQ(stopped.text().text, QStringLiteral("I saw teh cat and teh dog."));
    EXPECT_EQ(stopped.pasteboard->changeCount(), clipboardCount);
}

TEST(WritingCheckTarget, InvalidatingDuringAReplacementWritesNothing)
{
    Field field;
    field.slowFrontmost = true;
    const std::shared_ptr<AccessibilityWritingCheckTarget> target = field.prepared();
    ASSERT_TRUE(target);
    QCoro::Task<Outcome> replacing = target->replace(QStringLiteral("I saw teh cat and teh dog."), { 6, 3 }, QStringLiteral("the"));
    target->invalidate();
    EXPECT_EQ(resultOf(std::move(replacing)), Outcome::stale);
    EXPECT_TRUE(field.client->writes().empty());
    EXPECT_FALSE(target->isValid());
}

} // namespace target_fixture
} // namespace
} // namespace venkal
