// The Smart Actions panel with the real program on its private desktop: the shortcut opens it
// over the target's selection, Return translates at the test backend, the result card's copy
// reaches the desktop's CLIPBOARD, and the target application keeps the keyboard throughout
// (the panel never takes the focus). A seeded create-in-app action to Notes writes the
// selection into the desktop's Gnote once, read back over its D-Bus service. The official e-mail
// draft's result view copies what it shows. The official writing check writes its suggestions
// back into the target's field.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QTest>

namespace venkal::testing {
namespace {

// What the test backend's "smart_translate" answers by default.
const QString kSmartActionsE2eAnswer = QStringLiteral("Translated by the test backend.");
const QString kSmartActionsE2eSelection = QStringLiteral("Bonjour tout le monde");

class SmartActionsEndToEnd : public E2eWindowTest {
protected:
    // A button of Venkal's pressed over the accessibility bus, as a screen reader does.
    bool press(const QString& name, const char* what)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            what);
    }

    bool pressCopy() { return press(QStringLiteral("Copy"), "the result card's Copy"); }

    // Every name Venkal shows on the accessibility bus, for a failure message.
    std::string venkalNames()
    {
        QStringList names;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString& name) { return !name.isEmpty(); }))
            names << tree->name(node);
        return names.join(QStringLiteral(" | ")).toStdString();
    }

    // Whether the desktop's CLIPBOARD comes to hold `expected`; the last text read otherwise.
    void expectClipboard(const QString& expected, const char* what)
    {
        std::optional<QString> clipboard;
        EXPECT_TRUE(waitUntil(
            [&] {
                clipboard = session->readClipboard();
                return clipboard == expected;
            },
            what))
            << (clipboard ? clipboard->toStdString() : std::string("nothing"));
    }

    // The text selected in the target's single-line field, which has the focus.
    void select(const QString& text)
    {
        const QString selected = e2eSelectInTarget(*session, text);
        ASSERT_TRUE(selected.isEmpty()) << selected.toStdString();
    }

    // Venkal with the official action added from Discover and selected in the draft, once this
    // run's catalog lists it (the action is offered only then).
    void startWithOfficialAction(const QString& id, const QString& title, const QString& symbol)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.officialActions.append({ id, title, symbol });
        options.contentActionConfiguration = QJsonObject { { QStringLiteral("lastUsedActionID"), id } };
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("official_catalog_refreshed"); },
            "the official catalog fetched at start-up"))
            << session->venkal().output().right(4000).toStdString();
    }

    // The built-in Smart Actions assistant's shortcut (Shift and Super held together) opens the
    // draft over the selection; Return, the panel's grabbed submit key once the draft holds it,
    // runs the selected action.
    void openAndSubmit()
    {
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                return session->venkal().output().contains("smart_translate_draft_open")
                    && session->venkal().output().contains("selection_present=true");
            },
            "the Smart Actions draft over the selection"))
            << session->venkal().output().right(4000).toStdString();
        QTest::qWait(300);
        ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    }
};

TEST_F(SmartActionsEndToEnd, ASelectionIsTranslatedAtTheBackendAndCopiedWhileTheTargetKeepsTheKeyboard)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    ASSERT_NO_FATAL_FAILURE(select(kSmartActionsE2eSelection));
    InputFocusSampler focus(session->desktop().displayName(), target.windowId());
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());
    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("smart_translate"); }, "the request at the backend"))
        << session->backend().output().right(3000).toStdString();
    ASSERT_TRUE(pressCopy()) << session->venkal().output().right(4000).toStdString();
    expectClipboard(kSmartActionsE2eAnswer, "the answer on the CLIPBOARD");

    focus.stop();
    EXPECT_GT(focus.sampleCount(), 0);
    EXPECT_TRUE(focus.strays().isEmpty()) << focus.strays().join(QStringLiteral("; ")).toStdString();
    // The selection was read, not typed over: the field holds what it held.
    EXPECT_EQ(target.lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject {}).value("text").toString(),
        kSmartActionsE2eSelection);
}

// The official e-mail draft added from Discover, run on the selection: the backend asks what the
// e-mail is for, the purpose typed into the panel that asks it, and the draft's result view in the
// Smart Actions panel copies its subject, a blank line and its body to the desktop's CLIPBOARD.
TEST_F(SmartActionsEndToEnd, AnEmailDraftsResultViewCopiesSubjectBlankLineAndBody)
{
    ASSERT_NO_FATAL_FAILURE(startWithOfficialAction(QStringLiteral("official.draft_email"), QStringLiteral("Draft e-mail"), QStringLiteral("envelope")));

    const QString selection = QStringLiteral("Can we move the review to Thursday?");
    ASSERT_NO_FATAL_FAILURE(select(selection));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());

    // Asked without a purpose, the backend wants one: the panel asking for it takes the keyboard.
    const QByteArray intentPanel("venkal-reply-intent-panel");
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(intentPanel); }, "the e-mail purpose panel with the focus"))
        << session->venkal().output().right(4000).toStdString();
    const QString purpose = QStringLiteral("the review date");
    ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), purpose }).succeeded());
    ASSERT_TRUE(press(QStringLiteral("Draft email"), "the purpose panel's Draft email"));

    ASSERT_TRUE(pressCopy()) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !tree->findNamed(*venkal, QStringLiteral("Copied")).isEmpty(); }, "the receipt \"Copied\""))
        << session->venkal().output().right(4000).toStdString();
    const QString expected = QStringLiteral("About: ") + purpose + QStringLiteral("\n\nHello,\n\n") + selection
        + QStringLiteral("\n\nBest regards");
    expectClipboard(expected, "the draft on the CLIPBOARD");
}

// The official writing check on the target's selection: its suggestions panel replaces the first
// "teh" in the field the text came from, undoes it and replaces both, each by the control's
// accessible action; the field holds each step's text, the target keeps the X input focus
// throughout, and the analytics sink reports each of the three acts confirmed.
TEST_F(SmartActionsEndToEnd, TheWritingCheckReplacesUndoesAndReplacesAllInTheFieldTheTextCameFrom)
{
    ASSERT_NO_FATAL_FAILURE(
        startWithOfficialAction(QStringLiteral("official.writing_check"), QStringLiteral("Writing check"), QStringLiteral("checkmark.seal")));

    TargetApp& target = session->target();
    const QString checked = QStringLiteral("I saw teh cat and teh dog.");
    ASSERT_NO_FATAL_FAILURE(select(checked));
    InputFocusSampler focus(session->desktop().displayName(), target.windowId());
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());

    const auto fieldHolds = [&](const QString& text) { return target.waitForFieldText(QStringLiteral("singleLine"), text).has_value(); };
    ASSERT_TRUE(press(QStringLiteral("Replace"), "the first card's Replace")) << venkalNames();
    ASSERT_TRUE(fieldHolds(QStringLiteral("I saw the cat and teh dog.")))
        << session->venkal().output().right(4000).toStdString() << target.transcript().right(2000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Undo"), "the replaced card's Undo"));
    ASSERT_TRUE(fieldHolds(checked)) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Replace all"), "the panel's Replace all"));
    ASSERT_TRUE(fieldHolds(QStringLiteral("I saw the cat and the dog."))) << session->venkal().output().right(4000).toStdString();

    // The analytics sink's lines ("venkal.analytics" at debug level): each act confirmed.
    const auto acted = [&](const QString& action) {
        for (const QString& line : QString::fromUtf8(session->venkal().output()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("venkal.analytics")) && line.contains(QStringLiteral("writing_check_suggestion_acted"))
                && line.contains(QStringLiteral("action=\"%1\"").arg(action)) && line.contains(QStringLiteral("outcome=\"confirmed\"")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return acted(QStringLiteral("replace")) && acted(QStringLiteral("undo")) && acted(QStringLiteral("replace_all")); },
        "replace, undo and replace_all confirmed in the analytics"))
        << session->venkal().output().right(4000).toStdString();

    focus.stop();
    EXPECT_GT(focus.sampleCount(), 0);
    EXPECT_TRUE(focus.strays().isEmpty()) << focus.strays().join(QStringLiteral("; ")).toStdString();
}

// Gnote's notes on the desktop's bus, over its remote control: every note's address, and a
// note's whole text (its first line the title).
QStringList gnoteNotes(const QString& busAddress)
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("smart-actions-e2e-gnote"));
    const QDBusMessage answer = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"),
        QStringLiteral("/org/gnome/Gnote/RemoteControl"), QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("ListAllNotes")));
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toStringList()
                                                                                      : QStringList {};
}

QString gnoteNoteText(const QString& busAddress, const QString& uri)
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("smart-actions-e2e-gnote"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("GetNoteContents"));
    call << uri;
    const QDBusMessage answer = bus.call(call);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toString() : QString();
}

TEST_F(SmartActionsEndToEnd, ASeededCreateInNotesActionWritesTheSelectionIntoGnoteOnce)
{
    const QString kSaveToNotes = QStringLiteral("custom.save-to-notes");
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notes = true;
    options.connectors.append({ QStringLiteral("apple_notes"), QStringLiteral("Notes"), {}, std::nullopt });
    const QJsonObject action { { QStringLiteral("id"), kSaveToNotes }, { QStringLiteral("version"), 1 },
        { QStringLiteral("origin"), QStringLiteral("custom") }, { QStringLiteral("kind"), QStringLiteral("create_in_app") },
        { QStringLiteral("title"), QStringLiteral("Save to Notes") }, { QStringLiteral("systemImageName"), QStringLiteral("square.and.arrow.down") },
        { QStringLiteral("instruction"), QStringLiteral("Save the selection as a note.") }, { QStringLiteral("outputMode"), QStringLiteral("create") },
        { QStringLiteral("isEnabled"), true }, { QStringLiteral("connectorKind"), QStringLiteral("apple_notes") } };
    options.contentActionConfiguration = QJsonObject { { QStringLiteral("customActions"), QJsonArray { action } },
        { QStringLiteral("lastUsedActionID"), kSaveToNotes } };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString bus = session->desktop().dbusAddress();
    const QStringList before = gnoteNotes(bus);

    const QString selection = QStringLiteral("Pick up the dry cleaning before noon");
    // The seeded action is the draft's selected one: Return runs it.
    ASSERT_NO_FATAL_FAILURE(select(selection));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());

    QStringList created;
    ASSERT_TRUE(waitUntil(
        [&] {
            created.clear();
            for (const QString& uri : gnoteNotes(bus)) {
                if (!before.contains(uri))
                    created << uri;
            }
            return !created.isEmpty();
        },
        "a new note in Gnote"))
        << session->venkal().output().right(4000).toStdString();
    const QString text = gnoteNoteText(bus, created.first());
    EXPECT_TRUE(text.startsWith(selection)) << text.toStdString();
    EXPECT_TRUE(text.contains(selection)) << text.toStdString();

    // The write went through the safe-write record, settled as created.
    const QString ledgerPath = session->venkalDataFolder() + QStringLiteral("/content-action-effect-ledger-v1.json");
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile ledger(ledgerPath);
            return ledger.open(QIODevice::ReadOnly) && ledger.readAll().contains("\"terminal\":\"created\"");
        },
        "the write settled as created in the content-action ledger"));

    // A second Return once the panel closed writes nothing more.
    QTest::qWait(1500);
    ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    QTest::qWait(1500);
    int fresh = 0;
    for (const QString& uri : gnoteNotes(bus))
        fresh += before.contains(uri) ? 0 : 1;
    EXPECT_EQ(fresh, 1);
}

} // namespace
} // namespace venkal::testing
