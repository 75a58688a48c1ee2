// The Smart Actions panel with the real program on its private desktop: the shortcut opens it
// over the target's selection, Return translates at the test backend, the result card's copy
// reaches the desktop's CLIPBOARD, and the target application keeps the keyboard throughout
// (the panel never takes the focus). A seeded create-in-app action to Notes writes the
// selection into the desktop's Gnote once, read back over its D-Bus service. The official e-mail
// draft's result view copies what it shows. The official writing check writes its suggestions
// back into the target's field. A spoken instruction on content typed into the panel is planned
// as one note at the test backend, reviewed and created in a vault; a seeded create-in-app action
// to the calendar is planned as an event, reviewed and created in the desktop's data server; one
// to Notion is reviewed under the connector's inbox page and written there once.
#include "tests/e2e/e2e_everyday_titles.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/services/fake_content_action_plans.h"
#include "tests/support/services/eds_task_list_reader.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/desktop/accessibility_event_recorder.h"
#include "tests/support/desktop/gnote_notes.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

#include <unistd.h>

namespace venkal::testing {
namespace {

// What the test backend's "smart_translate" answers by default.
const QString kSmartActionsE2eAnswer = QStringLiteral("Translated by the test backend.");
const QString kSmartActionsE2eSelection = QStringLiteral("Bonjour tout le monde");

// The content-action ledger's records, as the program stored them: the store's, with what each
// whole line of the journal beside it changed since.
QList<QJsonObject> smartActionsE2eLedgerRecords(const QString& dataFolder)
{
    const QString path = dataFolder + QStringLiteral("/content-action-effect-ledger-v1.json");
    const auto bytesOf = [](const QString& file) {
        QFile opened(file);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    };
    QJsonObject records = QJsonDocument::fromJson(bytesOf(path)).object().value(QLatin1String("records")).toObject();
    const QList<QByteArray> lines = bytesOf(path + QStringLiteral(".journal")).split('\n');
    // The last piece is what follows the last line end: no line.
    for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
        const QJsonObject changed = QJsonDocument::fromJson(lines.at(index)).object().value(QLatin1String("records")).toObject();
        for (auto entry = changed.constBegin(); entry != changed.constEnd(); ++entry)
            records.insert(entry.key(), entry.value());
    }
    QList<QJsonObject> found;
    for (const QJsonValue& record : std::as_const(records))
        found.append(record.toObject());
    return found;
}

// How many of the ledger's records settled as created.
qsizetype smartActionsE2eCreatedRecords(const QString& dataFolder)
{
    const QList<QJsonObject> records = smartActionsE2eLedgerRecords(dataFolder);
    return std::count_if(records.cbegin(), records.cend(),
        [](const QJsonObject& record) { return record.value(QLatin1String("terminal")).toString() == QLatin1String("created"); });
}

namespace plans = content_action_plans;

QString smartActionsE2eFileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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

    // The Smart Actions panel opened over no selection, and `text` typed into it once it has the
    // keyboard.
    void typeIntoEmptyPanel(const QString& text)
    {
        const QString focused = session->focusTarget(QStringLiteral("singleLine"));
        ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("smart_translate_draft_open"); }, "the Smart Actions draft"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused("venkal-smart-actions-hud"); }, "the empty panel with the keyboard"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text }).succeeded());
    }

    // Whether the Smart Actions panel is on screen with `text` in it, read over the bus.
    bool panelShowsText(const QString& text)
    {
        if (!session->windowWithRoleShown("venkal-smart-actions-hud"))
            return false;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
            if (const std::optional<QString> held = tree->text(node); held && held->contains(text))
                return true;
            if (tree->name(node).contains(text) || tree->description(node).contains(text))
                return true;
        }
        return false;
    }
    QString panelTexts()
    {
        QStringList texts;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; }))
            texts << tree->name(node) + QLatin1Char('|') + tree->text(node).value_or(QString());
        return texts.join(QLatin1Char('\n'));
    }

    // The clip spoken through the panel's voice button, Return (the panel's submit key) ending
    // the recording.
    void speakThroughThePanel(const SpokenClip& clip)
    {
        const QString speak = session->speakBetween(
            [&] { return press(QStringLiteral("Speak an action instruction"), "the panel's voice button") ? qint64(1) : qint64(-1); },
            [&] { return session->venkal().output().contains("voice_capture_start"); },
            [&] { return session->pressKey(QStringLiteral("Return")); }, clip);
        ASSERT_TRUE(speak.isEmpty()) << speak.toStdString();
    }

    // The panel's voice button pressed over content typed into the panel, the recording begun.
    void startSpeakingOverTypedContent(const QString& content)
    {
        ASSERT_NO_FATAL_FAILURE(typeIntoEmptyPanel(content));
        ASSERT_TRUE(waitUntil([&] { return panelShowsText(content); }, "the typed content in the panel"));
        ASSERT_TRUE(press(QStringLiteral("Speak an action instruction"), "the panel's voice button"));
        ASSERT_TRUE(session->venkal().waitForOutput("voice_capture_start")) << session->venkal().output().right(4000).toStdString();
    }

    // The program with a vault connected, the backend transcribing whatever it is sent as
    // `instruction`.
    void startWithTheVaultHearing(const QString& instruction)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        options.transcript = instruction + QLatin1Char('.');
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    }

    // The review's Create, once the review shows what it will write.
    bool pressCreate() { return press(QStringLiteral("Create"), "the review's Create"); }

    // The timed event planned from `selection` by the calendar's seeded action, its review open.
    void openTheEventsReview(const QString& selection)
    {
        ASSERT_TRUE(session->setContentActionPlan(QLatin1String(plans::timedEvent)));
        ASSERT_NO_FATAL_FAILURE(select(selection));
        ASSERT_NO_FATAL_FAILURE(openAndSubmit());
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Create")).has_value(); }, "the review's Create"))
            << session->venkal().output().right(4000).toStdString();
    }

    // What a screen reader is told from here on. A status card shows for a moment only: it is
    // read from what the screen reader was told as it showed, which a slow machine cannot miss.
    void listenAsAScreenReader()
    {
        heard = std::make_unique<AccessibilityEventRecorder>(*tree);
        ASSERT_TRUE(heard->error().isEmpty()) << heard->error().toStdString();
    }

    // The descriptions of the objects named `name` a screen reader was told of as they showed.
    QStringList describedAsShown(const QString& name) const
    {
        QStringList described;
        for (const AccessibilityEventRecorder::Event& event : heard->shown(name)) {
            if (!described.contains(event.description))
                described << event.description;
        }
        return described;
    }

    // After Create: the status card named `title` is spoken as an alert as it shows, described by
    // `reason`, and neither the ledger nor the calendar holds a write.
    void expectToldAndNoEventWritten(const QString& title, const QString& reason)
    {
        std::optional<AccessibilityEventRecorder::Event> told;
        EXPECT_TRUE(waitUntil([&] { return (told = heard->alert(title)).has_value(); },
            qPrintable(QStringLiteral("the status \"%1\" as an alert").arg(title))))
            << "alerts a screen reader was given: " << heard->alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
            << session->venkal().output().right(4000).toStdString();
        const QString described = told ? told->description : QString();
        EXPECT_TRUE(described.contains(reason)) << "described as \"" << described.toStdString() << "\"";
        std::fprintf(stdout, "e2e: the status \"%s\" reads \"%s\"\n", qPrintable(title), qPrintable(described));
        std::fflush(stdout);
        EXPECT_EQ(smartActionsE2eCreatedRecords(session->venkalDataFolder()), 0);
        const QString calendar = smartActionsE2eFileText(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"))
            + QStringLiteral("/evolution/calendar/system/calendar.ics"));
        EXPECT_EQ(calendar.count(QStringLiteral("BEGIN:VEVENT")), 0) << calendar.toStdString();
    }

    // Whether the content-action ledger comes to hold one write settled as created.
    bool ledgerSaysCreated()
    {
        return waitUntil([&] { return smartActionsE2eCreatedRecords(session->venkalDataFolder()) == 1; },
            "the write settled as created in the content-action ledger");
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

    // The Return presses that reached the target application.
    qsizetype returnPressesAtTarget() const
    {
        qsizetype presses = 0;
        for (const QString& line : session->target().transcript().split(QLatin1Char('\n')))
            presses += line.contains(QLatin1String("\"keyName\":\"Return\"")) && line.contains(QLatin1String("\"type\":\"press\"")) ? 1 : 0;
        return presses;
    }

    // Each title selected in the target's field in turn and saved by the seeded create-in-app
    // action with Return, one run a title: each waits until `written` counts it, and for the
    // status to go (a key pressed before would go to it).
    void saveEachSelectedTitle(const QStringList& titles, const std::function<qsizetype()>& written)
    {
        for (qsizetype index = 0; index < titles.size(); ++index) {
            SCOPED_TRACE(titles.at(index).toStdString());
            ASSERT_NO_FATAL_FAILURE(select(titles.at(index)));
            ASSERT_NO_FATAL_FAILURE(openAndSubmit());
            ASSERT_TRUE(waitUntil([&] { return written() == index + 1; }, "the title's note written"))
                << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(waitUntil([&] { return smartActionsE2eCreatedRecords(session->venkalDataFolder()) == index + 1; },
                "the note settled as created in the content-action ledger"))
                << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(waitUntil([&] { return session->venkal().output().count("venkal.hud info: hide success") == index + 1; },
                "the saved note's status to go"))
                << session->venkal().output().right(4000).toStdString();
        }
    }

    // Each title selected and saved into the vault by an action to it, read back from the files.
    void expectEachTitleSavedIntoTheVaultReadsBackAsStored(const QList<E2eEverydayTitle>& titles, QStringList contents = {});

    std::unique_ptr<AccessibilityEventRecorder> heard;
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
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Copied")).has_value(); }, "the receipt \"Copied\""))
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

// The same over a GTK 4 text view, whose accessible text this check writes through another
// toolkit's answers: Replace on the first card either lands in the view, or, where the view
// will not take the write, the panel says the replacement failed and offers it to copy. It
// never files the view as changed while it still holds the checked text.
TEST_F(SmartActionsEndToEnd, TheWritingCheckInAGtk4TextViewReplacesOrSaysTheWriteFailed)
{
    const QString program = TargetApp::gtk4Program();
    if (program.isEmpty())
        GTEST_SKIP() << "built without GTK 4";
    ASSERT_NO_FATAL_FAILURE(
        startWithOfficialAction(QStringLiteral("official.writing_check"), QStringLiteral("Writing check"), QStringLiteral("checkmark.seal")));
    TargetApp view(session->desktop(), { .program = program });
    ASSERT_TRUE(view.start()) << view.errorText().toStdString();
    const QString field = QStringLiteral("textView");
    const QString checked = QStringLiteral("I saw teh cat and teh dog.");
    ASSERT_TRUE(view.setText(field, checked)) << view.errorText().toStdString();
    const QString focused = session->focusTarget(view, field);
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
    ASSERT_TRUE(view.command({ { "command", "select" }, { "field", field }, { "start", 0 }, { "length", int(checked.size()) } }));
    ASSERT_TRUE(waitUntil([&] { return view.lastFieldState(field).value_or(QJsonObject {}).value("selectionLength") == checked.size(); },
        "the view's text selected"))
        << view.transcript().toStdString();
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());

    ASSERT_TRUE(press(QStringLiteral("Replace"), "the first card's Replace")) << venkalNames();
    const QString replaced = QStringLiteral("I saw the cat and teh dog.");
    const auto viewText = [&] { return view.lastFieldState(field).value_or(QJsonObject {}).value("text").toString(); };
    const auto shown = [&](const QString& name) { return tree->firstNamed(*venkal, name).has_value(); };
    const QString failed = QStringLiteral("Couldn't replace. Copy the change instead.");
    const QString changed = QStringLiteral("Text changed. Run Writing Check again.");
    ASSERT_TRUE(waitUntil([&] { return viewText() == replaced || shown(failed) || shown(changed); }, "the replacement's end"))
        << venkalNames() << "\n"
        << session->venkal().output().right(4000).toStdString() << view.transcript().right(2000).toStdString();
    ASSERT_FALSE(shown(changed)) << "the view holds " << viewText().toStdString();
    if (viewText() == replaced) {
        std::fprintf(stderr, "e2e: the GTK 4 text view took the replacement\n");
    } else {
        // GTK 4.8 answers the selection of the range as done and leaves a caret where it ends.
        const QByteArray log = session->venkal().output();
        const qsizetype refusal = log.indexOf("replacement refused:");
        const QJsonObject state = view.lastFieldState(field).value_or(QJsonObject {});
        std::fprintf(stderr,
            "e2e: the GTK 4 text view refused the write (%s; the view's selection %d+%d): the panel said so and offered the copy\n",
            refusal < 0 ? "no reason logged" : log.mid(refusal, log.indexOf('\n', refusal) - refusal).constData(),
            state.value("selectionStart").toInt(), state.value("selectionLength").toInt());
        EXPECT_EQ(viewText(), checked) << "a refused write leaves the view as it was";
        ASSERT_TRUE(press(QStringLiteral("Copy replacement"), "the failed card's Copy replacement")) << venkalNames();
        expectClipboard(QStringLiteral("the"), "the replacement on the CLIPBOARD");
    }
}

// A session whose Smart Actions draft runs a create-in-app action of the user's own into the
// desktop's Gnote, through a Notes connector.
DictationSession::Options smartActionsE2eGnoteOptions()
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notes = true;
    options.connectors.append({ QStringLiteral("apple_notes"), QStringLiteral("Notes"), {}, std::nullopt });
    options.contentActionConfiguration = e2eCreateInAppActionConfiguration(QStringLiteral("custom.save-to-notes"),
        QStringLiteral("Save to Notes"), QStringLiteral("square.and.arrow.down"), QStringLiteral("Save the selection as a note."),
        QStringLiteral("apple_notes"));
    return options;
}

TEST_F(SmartActionsEndToEnd, ASeededCreateInNotesActionWritesTheSelectionIntoGnoteOnce)
{
    const QString started = start(smartActionsE2eGnoteOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString bus = session->desktop().dbusAddress();
    const QStringList before = e2eGnoteNotes(bus);

    const QString selection = QStringLiteral("Pick up the dry cleaning before noon");
    // The seeded action is the draft's selected one: Return runs it.
    ASSERT_NO_FATAL_FAILURE(select(selection));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());

    QStringList created;
    ASSERT_TRUE(waitUntil(
        [&] {
            created.clear();
            for (const QString& uri : e2eGnoteNotes(bus)) {
                if (!before.contains(uri))
                    created << uri;
            }
            return !created.isEmpty();
        },
        "a new note in Gnote"))
        << session->venkal().output().right(4000).toStdString();
    const QString text = e2eGnoteNoteText(bus, created.first());
    EXPECT_TRUE(text.startsWith(selection)) << text.toStdString();
    EXPECT_TRUE(text.contains(selection)) << text.toStdString();

    // The write went through the safe-write record, settled as created.
    EXPECT_TRUE(waitUntil([&] { return smartActionsE2eCreatedRecords(session->venkalDataFolder()) > 0; },
        "the write settled as created in the content-action ledger"));

    // A second Return once the run gave the submit key up writes nothing more: it reaches the
    // target's field, never Venkal.
    ASSERT_TRUE(waitUntil([&] { return !returnGrabbedSince(0); }, "the submit key given up"))
        << session->venkal().output().right(4000).toStdString();
    const qsizetype taken = returnsTakenByVenkal();
    const qsizetype seen = returnPressesAtTarget();
    ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    ASSERT_TRUE(waitUntil([&] { return returnPressesAtTarget() > seen; }, "the second Return at the target's field"))
        << session->target().transcript().right(2000).toStdString();
    EXPECT_EQ(returnsTakenByVenkal(), taken);
    int fresh = 0;
    for (const QString& uri : e2eGnoteNotes(bus))
        fresh += before.contains(uri) ? 0 : 1;
    EXPECT_EQ(fresh, 1);
}

// Everyday titles (a Japanese one, a no-break space before a colon, decomposed accents, an emoji
// with a skin tone, a right-to-left override, Russian, 31 accents) and the hostile ones and other
// scripts (a tab, byte order marks, a line separator with an override and noncharacters,
// isolates, joiners, Arabic, Hindi, Thai, Korean letters, Vietnamese marks), each selected and
// saved into Gnote by the seeded action: each note's first line, read over Gnote's own bus, is the
// title as every store keeps it; the status card where the person acted names the note by that
// text, as a screen reader is told it, and so does the row of Home's history (as its preview
// shows a title): plain text, never markup, never another title.
TEST_F(SmartActionsEndToEnd, EverydayAndHostileTitlesSavedIntoGnoteReadBackAndAreToldAsTheOneStoredTitle)
{
    QStringList planned;
    QStringList expected;
    // And a title that reads as markup where text is taken for rich text.
    const E2eEverydayTitle markup { QStringLiteral("<b>Budget</b> &amp; <i>plan</i>"), QStringLiteral("<b>Budget</b> &amp; <i>plan</i>") };
    e2eEverydayTitleLists(e2eEverydayTitles(true) + e2eHostileAndOtherScriptTitles() + QList<E2eEverydayTitle> { markup }, planned, expected);
    const QString started = start(smartActionsE2eGnoteOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString bus = session->desktop().dbusAddress();
    const QStringList before = e2eGnoteNotes(bus);
    const auto newNotes = [&] {
        QStringList made = e2eGnoteNotes(bus);
        made.removeIf([&](const QString& uri) { return before.contains(uri); });
        return made;
    };
    ASSERT_NO_FATAL_FAILURE(listenAsAScreenReader());
    ASSERT_NO_FATAL_FAILURE(saveEachSelectedTitle(planned, [&] { return newNotes().size(); }));

    QStringList held;
    for (const QString& uri : newNotes())
        held << e2eGnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
    held.sort();
    EXPECT_EQ(held, expected) << qPrintable(e2eCodePoints(held)) << "\nexpected " << qPrintable(e2eCodePoints(expected));
    // Each card was shown before the next title was saved: every one the screen reader heard of.
    QStringList told;
    for (const QString& said : describedAsShown(QStringLiteral("Saved to Notes")))
        told << said;
    QStringList toldOf;
    for (const QString& title : expected)
        toldOf << QStringLiteral("Saved as \u201c%1\u201d.").arg(title);
    told.sort();
    toldOf.sort();
    EXPECT_EQ(told, toldOf) << qPrintable(e2eCodePoints(told)) << "\nexpected " << qPrintable(e2eCodePoints(toldOf));

    // Home's full history lists each save by that text, as its row's own words.
    const QString activated = session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    ASSERT_TRUE(press(QStringLiteral("Dashboard"), "the sidebar's Dashboard"));
    // History lies below the cards at the window's height: the page is scrolled to it as a person does.
    WheelSweep sweep;
    ASSERT_TRUE(pressUntil(
        QStringLiteral("View all"), [&] { return tree->firstNamed(*venkal, QStringLiteral("Clear all history")).has_value(); },
        "the full History from the Dashboard's View all", &sweep));
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& window : tree->children(*venkal)) {
                if (tree->firstNamed(window, QStringLiteral("Clear all history")))
                    return (sheet = window).has_value();
            }
            return false;
        },
        "the full-history sheet"));
    // Each row is named by its title and its time (to the second when another row shares its
    // minute); its menu's name ("More actions: " and the row's) is not a row. Home shows a title
    // as its preview: each run of white space one space (the no-break space too), cut past 48
    // characters, which none of these is.
    QStringList previews;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    for (QString title : expected)
        previews << title.replace(whiteSpace, QStringLiteral(" "));
    previews.sort();
    static const QRegularExpression row(QStringLiteral("^(?!More actions: )(.*), [A-Z][a-z]{2} \\d{1,2}, \\d{1,2}:\\d{2}(?::\\d{2})?[\\s\\x{202F}][AP]M$"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList listed;
    EXPECT_TRUE(waitUntil(
        [&] {
            listed.clear();
            for (const AccessibleTree::Node& node : tree->findNamed(*sheet, [](const QString& name) { return row.match(name).hasMatch(); }))
                listed << row.match(tree->name(node)).captured(1);
            listed.sort();
            return listed == previews;
        },
        "every title's row in the history"))
        << "rows of " << qPrintable(e2eCodePoints(listed)) << "\nexpected " << qPrintable(e2eCodePoints(previews)) << "\nthe sheet holds "
        << describedNames(*sheet);
}

// One title saved into Gnote twice: Gnote numbers the second note, and the status card where the
// person acted names each note as Gnote holds it, as a screen reader reads it; Gnote's own file
// holds the numbered title.
TEST_F(SmartActionsEndToEnd, ATitleGnoteHoldsAlreadyIsToldAsTheNumberedTitleGnoteGaveIt)
{
    const QString started = start(smartActionsE2eGnoteOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString title = QStringLiteral("Weekly plan 5e1");
    const QStringList told { title, title + QStringLiteral(" (2)") };
    ASSERT_NO_FATAL_FAILURE(listenAsAScreenReader());
    for (qsizetype index = 0; index < told.size(); ++index) {
        SCOPED_TRACE(told.at(index).toStdString());
        ASSERT_NO_FATAL_FAILURE(select(title));
        ASSERT_NO_FATAL_FAILURE(openAndSubmit());
        const QString expected = QStringLiteral("Saved as \u201c%1\u201d.").arg(told.at(index));
        EXPECT_TRUE(waitUntil([&] { return describedAsShown(QStringLiteral("Saved to Notes")).contains(expected); },
            "the status naming the note as Gnote holds it"))
            << "described as \"" << describedAsShown(QStringLiteral("Saved to Notes")).join(QStringLiteral("\" | \"")).toStdString()
            << "\"\n" << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().count("venkal.hud info: hide success") == index + 1; },
            "the saved note's status to go"))
            << session->venkal().output().right(4000).toStdString();
    }

    // Gnote's note files, each by its title.
    QStringList filed;
    QDirIterator files(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote"),
        { QStringLiteral("*.note") }, QDir::Files);
    while (files.hasNext()) {
        QXmlStreamReader note(smartActionsE2eFileText(files.next()).toUtf8());
        while (!note.atEnd()) {
            if (note.readNext() == QXmlStreamReader::StartElement && note.name() == QLatin1String("title")) {
                filed << note.readElementText();
                break;
            }
        }
    }
    filed.sort();
    EXPECT_EQ(filed.filter(title), told) << filed.join(QStringLiteral(" | ")).toStdString();
}

// The titles saved into the vault by a seeded action to it, on the road that writes the
// selection as the note's content: each note's file is named by the title as every store keeps
// it (after its time and id, the characters a file name cannot hold on every system a space, said
// once there), and holds the selection as every store keeps a body (`contents`; by default the
// stored titles, where a body keeps the same text).
void SmartActionsEndToEnd::expectEachTitleSavedIntoTheVaultReadsBackAsStored(const QList<E2eEverydayTitle>& titles, QStringList contents)
{
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(titles, planned, expected);
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    options.contentActionConfiguration = e2eCreateInAppActionConfiguration(QStringLiteral("custom.save-to-vault"),
        QStringLiteral("Save to vault"), QStringLiteral("square.and.arrow.down"), QStringLiteral("Save the selection as a note."),
        QStringLiteral("obsidian_vault"));
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const auto notes = [&] {
        QStringList found;
        QDirIterator it(session->vaultFolder(), { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(saveEachSelectedTitle(planned, [&] { return notes().size(); }));

    QStringList named;
    QStringList held;
    // "2027-01-03-145746-d4472778-<title>.md"
    const QRegularExpression name(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{6}-[0-9a-f]{8}-(.+)\\.md$"));
    for (const QString& path : notes()) {
        const QRegularExpressionMatch match = name.match(QFileInfo(path).fileName());
        named << (match.hasMatch() ? match.captured(1) : QFileInfo(path).fileName());
        held << smartActionsE2eFileText(path).trimmed();
    }
    named.sort();
    QStringList nameable;
    for (QString title : expected) {
        for (const QChar unsafe : QStringLiteral("/\\:?%*|<>\""))
            title.replace(unsafe, QLatin1Char(' '));
        nameable << title;
    }
    nameable.sort();
    EXPECT_EQ(named, nameable) << qPrintable(e2eCodePoints(named)) << "\nexpected " << qPrintable(e2eCodePoints(nameable));
    held.sort();
    if (contents.isEmpty())
        contents = expected;
    contents.sort();
    EXPECT_EQ(held, contents) << qPrintable(e2eCodePoints(held)) << "\nexpected " << qPrintable(e2eCodePoints(contents));
}

TEST_F(SmartActionsEndToEnd, EverydayTitlesSavedIntoTheVaultReadBackAsTheOneStoredTitle)
{
    expectEachTitleSavedIntoTheVaultReadsBackAsStored(e2eEverydayTitles(true));
}

// Titles a store could mangle and text of other scripts, on the same road: the note's file is
// named by the one title the other stores keep, and holds the selection as a body is kept (a tab
// and a line break stay, a line separator is a line feed, a leading byte-order mark goes, the
// direction controls and noncharacters go, the invisible edges of text stay).
TEST_F(SmartActionsEndToEnd, HostileAndOtherScriptTitlesSavedIntoTheVaultReadBackAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eHostileAndOtherScriptTitles();
    QStringList bodies;
    for (const E2eEverydayTitle& title : titles)
        bodies << title.stored;
    // The rows whose body differs from their title: the first five of the table.
    ASSERT_GE(bodies.size(), 5);
    bodies[0] = QStringLiteral("Tabbed\ttitle");
    bodies[1] = QStringLiteral("Budget review \uFEFF");
    bodies[2] = QStringLiteral("Plan\nB evil x");
    bodies[4] = QStringLiteral("\u200B\u2060Budget\uFEFFreview\u00AD\u200B");
    expectEachTitleSavedIntoTheVaultReadsBackAsStored(titles, bodies);
}

// Where the write into Gnote is held: right after the ledger's begin, before Gnote got the
// request that creates the note; or once Gnote created it, while the write still fills it in.
enum class GnoteHold { beforeTheNote, afterTheNote };

// The hold, and the account whose session is stored: the guest's, or a signed-in one.
struct KilledGnoteWrite {
    GnoteHold hold = GnoteHold::beforeTheNote;
    bool signedIn = false;
};

class SmartActionsAcrossAKill : public SmartActionsEndToEnd, public ::testing::WithParamInterface<KilledGnoteWrite> {};

// A write into Gnote held by stopping Gnote (so that the write waits for an answer) and Venkal
// killed there, on the profile a person has (the guest's or a signed-in account's session stored
// in the keyring). The next start asks "Previous write needs confirmation" and keeps asking once
// the account's session is back; the answer a person gives after looking into Gnote settles the
// record, and nothing is written again.
TEST_P(SmartActionsAcrossAKill, AGnoteWriteCutOffByAKillIsAskedAboutAtTheNextStartAndSettledByTheAnswer)
{
    DictationSession::Options options = smartActionsE2eGnoteOptions();
    if (GetParam().signedIn)
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("uid-ana") };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    if (!GetParam().signedIn) {
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
    }
    ASSERT_EQ(attachAccessibility(), QString());
    const QString bus = session->desktop().dbusAddress();
    const QStringList before = e2eGnoteNotes(bus);
    const qint64 gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
    ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";

    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Return the library books on Friday")));
    // Gnote answers the connector's check before the write: it stops at the ledger's begin, or
    // when the note it made is being filled in.
    auto resumeGnote = qScopeGuard([&] { ::kill(pid_t(gnote), SIGCONT); });
    const auto issued = [&] {
        const QList<QJsonObject> records = smartActionsE2eLedgerRecords(session->venkalDataFolder());
        return records.size() == 1 && records.first().value(QLatin1String("state")).toString() == QLatin1String("effect_issued");
    };
    {
        const std::unique_ptr<StopProcessWhen> hold = GetParam().hold == GnoteHold::beforeTheNote
            ? StopProcessWhen::fileHolds(session->venkalDataFolder() + QStringLiteral("/content-action-effect-ledger-v1.json"),
                  QByteArrayLiteral("\"state\":\"effect_issued\""), pid_t(gnote))
            : StopProcessWhen::called(bus, QStringLiteral("SetNoteContents"), pid_t(gnote));
        ASSERT_TRUE(waitUntil([&] { return hold->watching(); }, "the hold watching"));
        ASSERT_NO_FATAL_FAILURE(openAndSubmit());
        ASSERT_TRUE(waitUntil([&] { return hold->stopped(); }, "Gnote stopped in the write"))
            << session->venkal().output().right(4000).toStdString();
    }
    ASSERT_TRUE(issued()) << "the write ended before Gnote stopped: " << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(session->killVenkal());
    resumeGnote.dismiss();
    ::kill(pid_t(gnote), SIGCONT);
    ASSERT_TRUE(issued()) << "the record did not stay begun";

    // What the killed run left in Gnote is what the person finds there.
    const QStringList left = e2eGnoteNotes(bus);
    const bool created = left.size() > before.size();
    std::fprintf(stdout, "e2e: the killed write left %lld new notes in Gnote\n", static_cast<long long>(left.size() - before.size()));
    std::fflush(stdout);
    // Held at the begin, the stop can still land after Gnote made the note: the person answers
    // by what is there.
    if (GetParam().hold == GnoteHold::afterTheNote) {
        EXPECT_TRUE(created) << "Gnote was stopped before it made the note";
    }

    const auto backendListings = [&] {
        const std::optional<QJsonObject> agents = session->backendAgents();
        qsizetype listings = 0;
        for (const QJsonValue& line : agents ? agents->value(QLatin1String("log")).toArray() : QJsonArray {})
            listings += line.toString().startsWith(QLatin1String("agent_list")) ? 1 : 0;
        return listings;
    };
    const qsizetype listingsBefore = backendListings();
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QByteArray question = "title: Previous write needs confirmation";
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains(question); }, "\"Previous write needs confirmation\""))
        << session->venkal().output().right(6000).toStdString();
    const QString log = QString::fromUtf8(session->venkal().output());
    const qsizetype shownAt = log.indexOf(QString::fromUtf8(question));
    const QString lifecycle = log.mid(shownAt, log.indexOf(QLatin1Char('\n'), shownAt) - shownAt).section(QLatin1Char(' '), -1).trimmed();
    ASSERT_TRUE(lifecycle.startsWith(QLatin1String("content_action_restarted_outcome_unknown_"))) << lifecycle.toStdString();
    // The account's session back and at work (this start's listing of its assistants at the
    // backend): the question is still up.
    ASSERT_TRUE(waitUntil([&] { return backendListings() > listingsBefore; }, "the account's session at work again"))
        << session->venkal().output().right(4000).toStdString();
    const QRegularExpression hidden(QStringLiteral("hide \\S+ reason: \\S+ lifecycle: ") + QRegularExpression::escape(lifecycle));
    EXPECT_FALSE(QString::fromUtf8(session->venkal().output()).contains(hidden))
        << "the question was taken down: " << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->statusHudShown());

    // The person looked into Gnote and answers.
    const QString answer = created ? QStringLiteral("It was created") : QStringLiteral("Not created");
    ASSERT_EQ(clickStatusPanelAction(answer), QString());
    const QByteArray settled = created ? QByteArrayLiteral("title: Creation confirmed. Venkal will not write it again.")
                                       : QByteArrayLiteral("title: Marked as not created.");
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains(settled); }, "the answer taken"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            const QList<QJsonObject> records = smartActionsE2eLedgerRecords(session->venkalDataFolder());
            return records.size() == 1 && records.first().value(QLatin1String("state")).toString() == QLatin1String("terminal")
                && records.first().value(QLatin1String("terminal")).toString() != QLatin1String("unknown");
        },
        "the record settled by the answer"));
    for (const QJsonObject& record : smartActionsE2eLedgerRecords(session->venkalDataFolder()))
        std::fprintf(stdout, "e2e: the ledger's record: %s\n", QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    // Nothing was written again: Gnote holds what the killed run left.
    EXPECT_EQ(e2eGnoteNotes(bus).size(), left.size());
    EXPECT_LE(left.size(), before.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(GnoteHolds, SmartActionsAcrossAKill,
    ::testing::Values(KilledGnoteWrite { GnoteHold::beforeTheNote, false }, KilledGnoteWrite { GnoteHold::afterTheNote, false },
        KilledGnoteWrite { GnoteHold::beforeTheNote, true }),
    [](const ::testing::TestParamInfo<KilledGnoteWrite>& info) {
        return std::string(info.param.hold == GnoteHold::beforeTheNote ? "BeforeTheNote" : "AfterTheNote")
            + (info.param.signedIn ? "SignedIn" : "");
    });

// The panel's voice button around espeak-ng's words over content typed into the panel: the
// recording it starts is transcribed as the instruction, the backend plans one note from the
// connectors' tools, the review shows it, and Create writes it into the vault once.
TEST_F(SmartActionsEndToEnd, ASpokenInstructionOnThePanelsContentIsPlannedReviewedAndCreatedAsOneVaultNote)
{
    const QString kInstruction = QStringLiteral("Save this as a meeting note");
    ASSERT_NO_FATAL_FAILURE(startWithTheVaultHearing(kInstruction));
    ASSERT_TRUE(session->setContentActionPlan(QLatin1String(plans::note)));
    const SpokenClip clip = SpokenClip::make(kInstruction, session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // The panel takes a spoken instruction on content given to it, not on a selection it read
    // by itself (that one's voice button is off): opened over no selection, the content is typed
    // into it.
    const QString selection = QStringLiteral("Budget review moved to Friday; Ana owns the slides");
    ASSERT_NO_FATAL_FAILURE(typeIntoEmptyPanel(selection));
    ASSERT_NO_FATAL_FAILURE(speakThroughThePanel(clip));

    // Planned at the backend from the instruction and the selection, then shown for review.
    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("voice_workflow_plan body plan:content_actions"); },
        "the content-action planning request"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->backend().output().contains(kInstruction.toUtf8())) << session->backend().output().right(3000).toStdString();
    ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();

    QStringList notes;
    ASSERT_TRUE(waitUntil(
        [&] {
            notes.clear();
            QDirIterator it(session->vaultFolder(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                notes << it.next();
            return !notes.isEmpty();
        },
        "a note in the vault"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(ledgerSaysCreated());
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().contains(QLatin1String(plans::noteTitle))) << notes.first().toStdString();
    EXPECT_TRUE(smartActionsE2eFileText(notes.first()).contains(selection)) << smartActionsE2eFileText(notes.first()).toStdString();
}

// The same spoken instruction whose transcription never got an answer (the connection dropped):
// the take is kept with the content it was about, beside it and the person's alone; the program
// killed, the next start offers it, and Send again plans it for that content as the same Smart
// Action (its review writes the note), never as a voice command of its own.
TEST_F(SmartActionsEndToEnd, ASpokenInstructionKeptAfterAFailureIsSentAgainAfterARestartAsTheSameActionOnItsContent)
{
    const QString kInstruction = QStringLiteral("Save this as a meeting note");
    ASSERT_NO_FATAL_FAILURE(startWithTheVaultHearing(kInstruction));
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    ASSERT_TRUE(session->setContentActionPlan(QLatin1String(plans::note)));
    const SpokenClip clip = SpokenClip::make(kInstruction, session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    const QString selection = QStringLiteral("Budget review moved to Friday; Ana owns the slides");
    ASSERT_NO_FATAL_FAILURE(typeIntoEmptyPanel(selection));
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("drop")));
    ASSERT_NO_FATAL_FAILURE(speakThroughThePanel(clip));
    ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();

    QStringList descriptions;
    for (QDirIterator it(session->venkalDataFolder() + QStringLiteral("/FailedRecordings"), { QStringLiteral("*.json") }, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();)
        descriptions << it.next();
    ASSERT_EQ(descriptions.size(), 1) << descriptions.join(' ').toStdString();
    EXPECT_TRUE(smartActionsE2eFileText(descriptions.first()).contains(selection))
        << "kept without what it was about: " << smartActionsE2eFileText(descriptions.first()).toStdString();
    EXPECT_EQ(QFileInfo(descriptions.first()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QString keptRecording = QFileInfo(descriptions.first()).path() + QLatin1Char('/')
        + QFileInfo(descriptions.first()).completeBaseName() + QStringLiteral(".wav");
    ASSERT_TRUE(QFile::exists(keptRecording));
    EXPECT_FALSE(session->backend().output().contains("voice_workflow_plan body")) << "nothing was planned yet";

    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Send again"), "the offer's Send again"));

    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("voice_workflow_plan body plan:content_actions"); },
        "the content-action planning request"))
        << session->venkal().output().right(4000).toStdString() << "\n"
        << session->backend().output().right(3000).toStdString();
    const QByteArray backend = session->backend().output();
    EXPECT_FALSE(backend.contains("create_preview")) << "sent to the voice command planner: " << backend.right(3000).toStdString();
    QString plan;
    for (const QString& line : QString::fromUtf8(backend).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("voice_workflow_plan body plan:content_actions")))
            plan = line;
    }
    EXPECT_TRUE(plan.contains(selection)) << "planned without its content: " << plan.toStdString();
    EXPECT_TRUE(plan.contains(kInstruction)) << plan.toStdString();
    ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();
    QStringList notes;
    ASSERT_TRUE(waitUntil(
        [&] {
            notes.clear();
            for (QDirIterator it(session->vaultFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                notes << it.next();
            return !notes.isEmpty();
        },
        "a note in the vault"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(smartActionsE2eFileText(notes.first()).contains(selection)) << smartActionsE2eFileText(notes.first()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(keptRecording) && !QFile::exists(descriptions.first()); },
        "the kept take and its content gone once planned"));
}

// A spoken instruction the backend fails (a 500 on its transcription): the failure is told in
// its own panel, and the person's next press of the shortcut brings back the panel with what
// they typed, never an empty one.
TEST_F(SmartActionsEndToEnd, ASpokenInstructionThatFailsLeavesTheTypedContentForTheNextPress)
{
    const QString kInstruction = QStringLiteral("Save this as a meeting note");
    ASSERT_NO_FATAL_FAILURE(startWithTheVaultHearing(kInstruction));
    const SpokenClip clip = SpokenClip::make(kInstruction, session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    const QString content = QStringLiteral("Budget review moved to Friday; Ana owns the slides");
    ASSERT_NO_FATAL_FAILURE(typeIntoEmptyPanel(content));
    ASSERT_TRUE(waitUntil([&] { return panelShowsText(content); }, "the typed content in the panel"));
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    ASSERT_NO_FATAL_FAILURE(speakThroughThePanel(clip));
    ASSERT_TRUE(session->venkal().waitForOutput("operation=\"voice_workflow\" result=\"failure\""))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

    const qsizetype opened = session->venkal().output().count("smart_translate_draft_open");
    ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
    EXPECT_TRUE(waitUntil([&] { return panelShowsText(content); }, "the panel back with the typed content"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(panelShowsText(QStringLiteral("try again"))) << "the panel says nothing of what failed: " << panelTexts().toStdString();
    EXPECT_EQ(session->venkal().output().count("smart_translate_draft_open"), opened) << "a new, empty draft opened";
    EXPECT_FALSE(session->backend().output().contains("voice_workflow_plan body")) << "the press ran an action on the draft";
}

// Escape while the spoken instruction records cancels that recording alone: the panel stays
// with what was typed into it, and nothing is sent.
TEST_F(SmartActionsEndToEnd, EscapeDuringASpokenInstructionCancelsTheRecordingAndKeepsTheTypedContent)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheVaultHearing(QStringLiteral("Save this as a meeting note")));
    const QString content = QStringLiteral("Budget review moved to Friday; Ana owns the slides");
    ASSERT_NO_FATAL_FAILURE(startSpeakingOverTypedContent(content));
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(session->venkal().waitForOutput("title: Input canceled.")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return panelShowsText(content); }, "the panel with the typed content"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains("voice_process_done")) << "the cancelled take was processed";
    EXPECT_FALSE(session->backend().output().contains("voice_workflow_plan body"));
}

// A create-in-app action to the calendar seeded, the calendar connector with it.
DictationSession::Options smartActionsE2eCalendarOptions()
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.calendarConnector = true;
    options.contentActionConfiguration = e2eCreateInAppActionConfiguration(QStringLiteral("custom.add-to-calendar"),
        QStringLiteral("Add to Calendar"), QStringLiteral("calendar"), QStringLiteral("Add the selection to my calendar."),
        QStringLiteral("apple_calendar"));
    return options;
}

// A seeded create-in-app action to the calendar: Return sends the selection to the planner with
// the calendar's tools alone, the event it plans is reviewed, and Create writes one VEVENT into
// the desktop's data server.
TEST_F(SmartActionsEndToEnd, ASeededCreateInCalendarActionIsPlannedReviewedAndWritesOneEvent)
{
    const QString started = start(smartActionsE2eCalendarOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setContentActionPlan(QLatin1String(plans::timedEvent)));

    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Dentist tomorrow at nine, bring the insurance card")));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());
    ASSERT_TRUE(waitUntil([&] { return session->backend().output().contains("voice_workflow_plan body plan:content_actions"); },
        "the calendar planning request"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(ledgerSaysCreated()) << session->venkal().output().right(4000).toStdString();

    // The data server's own file of the local calendar, its folded lines joined.
    QString calendar = smartActionsE2eFileText(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"))
        + QStringLiteral("/evolution/calendar/system/calendar.ics"));
    calendar.remove(QStringLiteral("\r\n "));
    EXPECT_EQ(calendar.count(QStringLiteral("BEGIN:VEVENT")), 1) << calendar.toStdString();
    EXPECT_EQ(calendar.count(QStringLiteral("SUMMARY:") + QLatin1String(plans::eventTitle) + QStringLiteral("\r\n")), 1)
        << calendar.toStdString();
}

// Everyday titles as events: the same action planned as one timed event per title (a Japanese
// one, a no-break space before a colon, decomposed accents, an emoji with a skin tone, a
// right-to-left override, Russian, 31 accents), reviewed and created once; the data server's
// calendar, read by a client of the test's own as a calendar application reads it, holds each
// as every store keeps it: the override removed, the accents composed.
TEST_F(SmartActionsEndToEnd, EverydayTitlesAsEventsReadBackFromTheCalendarAsTheOneStoredTitle)
{
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(e2eEverydayTitles(true), planned, expected);
    const QString started = start(smartActionsE2eCalendarOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // The calendar's action makes exactly one event a run: one run per title.
    for (qsizetype index = 0; index < planned.size(); ++index) {
        SCOPED_TRACE(planned.at(index).toStdString());
        ASSERT_TRUE(session->setContentActionPlan(QLatin1String(plans::titledEvents), { planned.at(index) }));
        ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Meeting %1").arg(index + 1)));
        ASSERT_NO_FATAL_FAILURE(openAndSubmit());
        ASSERT_TRUE(waitUntil([&] { return session->backend().output().count("voice_workflow_plan body plan:content_actions") == index + 1; },
            "the calendar planning request"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return smartActionsE2eCreatedRecords(session->venkalDataFolder()) == index + 1; },
            "the event settled as created in the content-action ledger"))
            << session->venkal().output().right(4000).toStdString();
        // The status HUD's "Saved to Calendar" goes by itself; a key pressed before would go to it.
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().count("venkal.hud info: hide success") == index + 1; },
            "the saved event's status to go"))
            << session->venkal().output().right(4000).toStdString();
    }

    EdsTaskListReader reader(session->desktop().dbusAddress());
    const std::optional<QStringList> read = reader.eventSummaries(QStringLiteral("system-calendar"));
    ASSERT_TRUE(read.has_value()) << reader.error().toStdString();
    QStringList held = *read;
    held.sort();
    EXPECT_EQ(held, expected) << held.join(QStringLiteral(" | ")).toStdString();
}

// The calendar service ends after the review: Create writes nothing, and the status card where
// the person acted says the calendars cannot be reached, as a screen reader reads it.
TEST_F(SmartActionsEndToEnd, ACalendarServiceGoneAtCreateIsToldInWordsOnTheStatusPanel)
{
    const QString started = start(smartActionsE2eCalendarOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheEventsReview(QStringLiteral("Dentist tomorrow at nine")));
    session->stopCalendarService();
    ASSERT_NO_FATAL_FAILURE(listenAsAScreenReader());
    ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();
    // The status card is painted: its title is its name, why it failed its description.
    expectToldAndNoEventWritten(QStringLiteral("Save failed"), QStringLiteral("Venkal could not reach your calendars."));
}

// While the event's review is open, the person switches the calendar's connection off in App
// Connections and saves it, then presses the review's Create: nothing is written, and the status
// card says why, as a screen reader reads it.
TEST_F(SmartActionsEndToEnd, AConnectionSwitchedOffWhileTheReviewIsOpenIsToldInWordsAtCreate)
{
    const QString started = start(smartActionsE2eCalendarOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheEventsReview(QStringLiteral("Dentist tomorrow at nine")));

    const QString activated = session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    const std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Calendar")));
    ASSERT_TRUE(E2eWindowTest::press(*sheet, QStringLiteral("Enabled"))) << describedNames(*sheet);
    ASSERT_TRUE(E2eWindowTest::press(*sheet, QStringLiteral("Save connection"))) << describedNames(*sheet);
    const auto calendarOn = [&] {
        for (const QJsonValue& value : session->storedConnectors()) {
            if (value.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("apple_calendar"))
                return value.toObject().value(QStringLiteral("isEnabled")).toBool();
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return !calendarOn(); }, "the calendar's connection stored switched off"))
        << describedNames(*sheet) << "\n" << session->venkal().output().right(3000).toStdString();

    ASSERT_NO_FATAL_FAILURE(listenAsAScreenReader());
    ASSERT_TRUE(pressCreate()) << venkalNames() << "\n" << session->venkal().output().right(4000).toStdString();
    expectToldAndNoEventWritten(QStringLiteral("Review expired"), QStringLiteral("The connection changed. Run the action and review it again."));
}

// A seeded create-in-app action to Notion, in the real program with its web providers at a
// Notion fake of this test's own (handed to it as the test backend is, in internal test mode),
// the connector's token in the desktop's keyring and its inbox page in the connector record.
DictationSession::Options smartActionsE2eNotionOptions(const FakeNotionServer& notion)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.environment.insert(QStringLiteral("VENKAL_TEST_PROVIDER_ORIGIN"), notion.server.url(QString()).toString());
    options.connectors.append({ QStringLiteral("notion_api"), QStringLiteral("Notion"),
        QJsonObject { { QStringLiteral("notionInbox"),
            QJsonObject { { QStringLiteral("type"), QStringLiteral("page_id") }, { QStringLiteral("id"), QStringLiteral("inbox-page-1") },
                { QStringLiteral("displayName"), QStringLiteral("Inbox") } } } },
        notion.token });
    options.contentActionConfiguration = e2eCreateInAppActionConfiguration(QStringLiteral("custom.save-to-notion"),
        QStringLiteral("Save to Notion"), QStringLiteral("square.and.arrow.down"), QStringLiteral("Save the selection as a page."),
        QStringLiteral("notion_api"));
    return options;
}

// Return reviews the selection under the connector's inbox page, Create writes one page there,
// and the ledger says created.
TEST_F(SmartActionsEndToEnd, ASeededCreateInNotionActionIsReviewedAndWritesOnePageUnderTheInbox)
{
    FakeNotionServer notion;
    const QString started = start(smartActionsE2eNotionOptions(notion));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    const QString selection = QStringLiteral("Launch checklist: venue, speakers, catering");
    ASSERT_NO_FATAL_FAILURE(select(selection));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());
    // The review names the page's place before anything is written.
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Create")).has_value(); }, "the review's Create"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(notion.createdPages.isEmpty());
    ASSERT_TRUE(pressCreate());
    ASSERT_TRUE(waitUntil([&] { return !notion.createdPages.isEmpty(); }, "a page created at the Notion fake"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(ledgerSaysCreated());
    ASSERT_EQ(notion.createdPages.size(), 1);
    const QJsonObject page = notion.createdPages.first();
    EXPECT_EQ(page.value(QStringLiteral("parent")).toObject().value(QStringLiteral("page_id")).toString(), QStringLiteral("inbox-page-1"))
        << QJsonDocument(page).toJson().toStdString();
    EXPECT_TRUE(QJsonDocument(page).toJson(QJsonDocument::Compact).contains(selection.toUtf8())) << QJsonDocument(page).toJson().toStdString();
}

// The answer lost: Notion's fake makes the page and closes the connection without an answer. The
// write is not repeated: the status panel asks "Write result needs confirmation" where the person
// acted; having found the page in Notion, the person answers "It was created", which settles the
// ledger's record as created, and the fake saw exactly one create.
TEST_F(SmartActionsEndToEnd, ANotionWriteWhoseAnswerIsLostIsAskedAboutAndSettledByTheAnswerWithoutAnotherPage)
{
    FakeNotionServer notion;
    notion.pageAnswer = [](const QJsonObject&) {
        LoopbackHttpResponse lost;
        lost.raw = QByteArray();
        return lost;
    };
    const QString started = start(smartActionsE2eNotionOptions(notion));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Offsite agenda: budget, hiring, roadmap")));
    ASSERT_NO_FATAL_FAILURE(openAndSubmit());
    ASSERT_TRUE(pressCreate()) << session->venkal().output().right(4000).toStdString();
    const QByteArray question = "title: Write result needs confirmation";
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains(question); }, "\"Write result needs confirmation\""))
        << session->venkal().output().right(6000).toStdString();
    EXPECT_EQ(notion.createdPages.size(), 1);
    EXPECT_TRUE(session->statusHudShown());
    const QList<QJsonObject> asked = smartActionsE2eLedgerRecords(session->venkalDataFolder());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_NE(asked.first().value(QLatin1String("terminal")).toString(), QLatin1String("created"))
        << QJsonDocument(asked.first()).toJson(QJsonDocument::Compact).toStdString();

    ASSERT_EQ(clickStatusPanelAction(QStringLiteral("It was created")), QString());
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("title: Creation confirmed"); }, "the answer taken"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(ledgerSaysCreated()) << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(notion.createdPages.size(), 1) << "the write was repeated";
    EXPECT_EQ(notion.requestCount("/v1/pages"), 1);
}

} // namespace
} // namespace venkal::testing
