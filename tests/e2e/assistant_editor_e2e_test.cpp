// The assistant editor of the real program on its private desktop, driven through the
// accessibility bus as a screen reader drives it and with the keys of a person: the AI
// Dictation card's editor records Ctrl+Alt+D as its own shortcut and that chord dictates into
// the target; an assistant made in the Studio's Mine page, put in the AI Dictation tab, named,
// given instructions and a shortcut, dictates with those instructions in its prompt; on this
// desktop, which has no tray, a refused Save is said in the sheet itself.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/status_notifier_desk.h"
#include "tests/support/desktop/test_desktop.h"

#include "platform/linux/x11/keyboard/x_global_key_grabs.h"
#include "platform/linux/x11/keyboard/xkb_keyboard_map.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QUuid>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QFile>

#include <algorithm>
#include <memory>

#include <cstdio>

#include <signal.h>

namespace venkal::testing {
namespace {

const QString kEditorE2eTranscript = QStringLiteral("Hello from Venkal.");
const QString kEditorE2eFieldBefore = QStringLiteral("Note: ");

class AssistantEditorEndToEnd : public E2eWindowTest {
protected:
    QString startWithClip()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.transcript = kEditorE2eTranscript;
        if (const QString started = start(options); !started.isEmpty())
            return started;
        clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        return clip.error;
    }

    // One dictation with `keys` into the target's field, the answer arrived there.
    void dictateWith(const QString& keys)
    {
        const QString focused = session->focusTarget(QStringLiteral("singleLine"));
        ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
        TargetApp& target = session->target();
        target.mark();
        QJsonObject receipt;
        const QString dictated = dictateAgainstTheClock(
            [&] { return session->dictateWithShortcut(keys, clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        EXPECT_TRUE(target.waitForFieldText(QStringLiteral("singleLine"), kEditorE2eFieldBefore + kEditorE2eTranscript))
            << "the answer never arrived; the target's lines:\n"
            << target.transcript().right(3000).toStdString() << "\nVenkal's log:\n"
            << session->venkal().output().right(4000).toStdString();
    }

    // Venkal's window in front, the Studio's Mine and its "Create agent": the new assistant's
    // sheet (the one with a shortcut recorder) into `sheet`.
    void openNewAssistant(std::optional<AccessibleTree::Node>& sheet)
    {
        const QString activated = session->activateVenkalWindow();
        ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
        ASSERT_TRUE(press(*venkal, QStringLiteral("Studio")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Create agent"))) << session->venkal().output().right(3000).toStdString();
        sheet = waitForWindowWith(QStringLiteral("Record"));
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    }

    // A card of Mine names its assistant, or its Edit does.
    bool mineLists(const QString& name)
    {
        return tree->firstNamed(*venkal, [&](const QString& seen) { return seen == name || seen == QStringLiteral("Edit ") + name; })
            .has_value();
    }
    // The same as a person reads it after a start, which leaves Mine scrolled to its top: a card
    // out of view shows no controls to assistive technology, so one not seen where the page is
    // is looked for at the page's end, where the custom assistants are, by the mouse's wheel.
    bool mineListsScrolledToIt(const QString& name)
    {
        if (mineLists(name))
            return true;
        // The window's middle is on the page, right of the sidebar.
        const std::optional<AccessibleTree::Node> window = windowWith(QStringLiteral("Create agent"));
        const std::optional<QRect> place = window ? tree->extents(*window) : std::nullopt;
        if (!place || place->isEmpty())
            return false;
        const TestDesktop& desktop = session->desktop();
        if (!desktop.xdotool({ QStringLiteral("mousemove"), QString::number(place->center().x()), QString::number(place->center().y()) })
                 .succeeded()
            || !desktop.xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("30"), QStringLiteral("--delay"),
                                    QStringLiteral("5"), QStringLiteral("5") })
                    .succeeded())
            return false;
        return mineLists(name);
    }
    // A new AI Dictation assistant named `name` saved from its sheet, whose own window is in
    // `sheet` until it closes.
    void saveNewAssistant(const QString& name, std::optional<AccessibleTree::Node>& sheet)
    {
        ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
        ASSERT_TRUE(press(*sheet, QStringLiteral("AI Dictation")));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("Style preferences")).has_value(); },
            "the AI Dictation tab"));
        ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), name));
        ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Style preferences"), QStringLiteral("Mend the punctuation only.")));
        ASSERT_TRUE(press(*sheet, QStringLiteral("Save")));
    }
    // Venkal started again after a kill, its window in front on the Studio's Mine.
    void restartOnMine()
    {
        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_TRUE(session->activateVenkalWindow().isEmpty());
        ASSERT_TRUE(press(*venkal, QStringLiteral("Studio")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Mine")));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Create agent")).has_value(); }, "Mine shown"));
    }

    SpokenClip clip;
};

TEST_F(AssistantEditorEndToEnd, TheAIDictationCardsEditorRecordsCtrlAltDAndThatChordDictates)
{
    const QString started = startWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString activated = session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    ASSERT_TRUE(press(*venkal, QStringLiteral("Edit AI Dictation"))) << session->venkal().output().right(3000).toStdString();
    const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(QStringLiteral("Dedicated shortcut"));
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    const QString keyboard = sheetHasTheKeyboard();
    ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
    ASSERT_NO_FATAL_FAILURE(recordShortcut(*sheet, QStringLiteral("ctrl+alt+d")));
    ASSERT_NO_FATAL_FAILURE(saveSheet(QStringLiteral("Dedicated shortcut")));

    ASSERT_NO_FATAL_FAILURE(dictateWith(QStringLiteral("ctrl+alt+d")));
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_FALSE(polish.isEmpty());
    EXPECT_EQ(polish.last().value("prompt_type").toString(), QStringLiteral("buildin"))
        << QJsonDocument(polish.last()).toJson().toStdString();
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AssistantEditorEndToEnd, AnAssistantMadeInTheStudioDictatesWithItsOwnInstructions)
{
    const QString started = startWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
    const QString keyboard = sheetHasTheKeyboard();
    ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();

    // A new assistant starts as a writing workflow; the AI Dictation tab makes it a dictation
    // assistant whose instructions are its style preferences.
    ASSERT_TRUE(press(*sheet, QStringLiteral("AI Dictation")));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("Style preferences")).has_value(); }, "the AI Dictation tab"));
    const QString instructions = QStringLiteral("Keep my words and mend the punctuation only.");
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), QStringLiteral("Plain notes")));
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Style preferences"), instructions));
    ASSERT_NO_FATAL_FAILURE(recordShortcut(*sheet, QStringLiteral("ctrl+alt+j")));
    ASSERT_NO_FATAL_FAILURE(saveSheet(QStringLiteral("Re-record")));

    ASSERT_NO_FATAL_FAILURE(dictateWith(QStringLiteral("ctrl+alt+j")));
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_FALSE(polish.isEmpty());
    const std::string request = QJsonDocument(polish.last()).toJson().toStdString();
    EXPECT_EQ(polish.last().value("prompt_type").toString(), QStringLiteral("custom")) << request;
    EXPECT_TRUE(polish.last().value("prompt").toString().contains(instructions)) << request;
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// The shortcut recorder of a new assistant, pressed a chord someone already holds: one that
// another assistant holds (a global shortcut of the program, which the desktop hands to the
// program's grab, not to the sheet) is said to be that assistant's and starts no dictation; one
// that another program holds (another X client's grab, which never reaches the program's
// windows) is said to be another program's; Alt+C is said to be the snippets'. None is recorded,
// and the recorder still listens.
TEST_F(AssistantEditorEndToEnd, TheRecorderSaysWhoHoldsAChordAndNeverStartsADictation)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.customAssistant = e2ePlainNotesAssistant();
    ASSERT_EQ(start(options), QString());
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
    const auto says = [&](const QString& part) {
        return waitUntil([&] {
            return tree->firstNamed(*sheet, [&part](const QString& name) { return name.contains(part); }).has_value();
        }, qPrintable(part));
    };

    ASSERT_TRUE(press(*sheet, QStringLiteral("Record")));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("Press shortcut...")).has_value(); }, "the recorder listening"));
    ASSERT_GE(session->pressKey(options.customAssistant->keys), 0);
    ASSERT_TRUE(says(QStringLiteral("Plain notes"))) << describedNames(*sheet);
    EXPECT_FALSE(session->statusHudShown()) << "the chord started a recording";
    EXPECT_TRUE(tree->firstNamed(*sheet, QStringLiteral("Press shortcut...")).has_value()) << "the recorder stopped listening";

    // Alt+C is the snippets' own shortcut: the recorder names its owner as Home's card does, and
    // the chord opens no palette while the recorder has it.
    ASSERT_FALSE(tree->firstNamed(*sheet, [](const QString& name) { return name.contains(QLatin1String("Snippets")); }).has_value())
        << describedNames(*sheet);
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    ASSERT_TRUE(says(QStringLiteral("Already used by Snippets"))) << describedNames(*sheet);
    EXPECT_FALSE(session->windowWithRoleShown("venkal-common-text-palette")) << "the chord opened the snippets' palette";
    EXPECT_TRUE(tree->firstNamed(*sheet, QStringLiteral("Press shortcut...")).has_value()) << "the recorder stopped listening";

    // Another client of the desktop holds Ctrl+Alt+Y.
    XkbKeyboardMap keyboard(session->desktop().displayName());
    XGlobalKeyGrabs other(session->desktop().displayName());
    ASSERT_EQ(other.connectionError(), 0);
    const std::optional<quint32> y = keyboard.keycodeForKeysym(0x79);
    ASSERT_TRUE(y);
    const quint32 ctrlAlt = keyboard.modifierMask(KeyboardMap::Modifier::control) | keyboard.modifierMask(KeyboardMap::Modifier::alt);
    ASSERT_TRUE(other.grab(*y, ctrlAlt, 0));
    ASSERT_GE(session->pressKey(QStringLiteral("ctrl+alt+y")), 0);
    ASSERT_TRUE(says(QStringLiteral("Another program already uses"))) << describedNames(*sheet);
    EXPECT_TRUE(tree->firstNamed(*sheet, QStringLiteral("Press shortcut...")).has_value());
    other.ungrab(*y, ctrlAlt, 0);
    EXPECT_FALSE(session->statusHudShown());
}

// Openbox offers no tray, as GNOME without an extension does not: the program says so, and the
// refusal of a Save without a name shows in the sheet, read by assistive technology as an alert
// while the sheet stays open.
TEST_F(AssistantEditorEndToEnd, ARefusedSaveIsSaidInTheSheetOnADesktopWithoutATray)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("No system tray on this desktop"); },
        "the program's word that this desktop has no tray"))
        << session->venkal().output().right(3000).toStdString();
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));

    ASSERT_TRUE(press(*sheet, QStringLiteral("Save")));
    const QString refusal = QStringLiteral("Add a name and describe what this assistant should do before saving.");
    constexpr quint32 alertRole = 2;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<AccessibleTree::Node> said = tree->findNamed(*sheet, refusal);
            return std::any_of(said.cbegin(), said.cend(), [&](const AccessibleTree::Node& node) { return tree->role(node) == alertRole; });
        },
        "the refusal in the sheet"))
        << describedNames(*sheet);
    EXPECT_TRUE(windowWith(QStringLiteral("Record"))) << "a refused Save keeps the sheet";

    // The same Save by the keyboard (Tab to it, Space): the refusal leaves the keyboard in the
    // name field, so what the person types next is the name, and a Return closes nothing.
    ASSERT_NO_FATAL_FAILURE(tabUntilFocused(
        [](const QString& name, const QString&) { return name == QStringLiteral("Save"); }, "Save", QStringLiteral("Record")));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    std::optional<std::pair<AccessibleTree::Node, QString>> focus;
    ASSERT_TRUE(waitUntil(
        [&] {
            focus = panelFocus(QStringLiteral("Record"));
            return focus && focus->second != QStringLiteral("Save") && tree->characterCount(focus->first).has_value();
        },
        "the keyboard in a text field after the refusal"))
        << (focus ? focus->second.toStdString() : std::string("nothing focused"));
    std::fprintf(stdout, "e2e: after the refused Save the keyboard is in \"%s\"\n", qPrintable(focus->second));
    std::fflush(stdout);
    EXPECT_NE(focus->second, QStringLiteral("Close"));
    ASSERT_TRUE(session->typeText(QStringLiteral("Draft helper")));
    EXPECT_TRUE(waitUntil([&] { return tree->characterCount(focus->first) == 12; }, "the name typed into the field"));
    ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    ASSERT_GE(session->pressKey(QStringLiteral("Shift_L")), 0);
    EXPECT_TRUE(windowWith(QStringLiteral("Record"))) << "a Return after the refusal closed the sheet";
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// The window manager's close (openbox's Alt+F4, which asks the active window to close) of a
// changed draft asks "Save changes?" as Escape does: the sheet stays with what was typed, and
// Cancel keeps it. Asked again, a termination signal still ends the program within two seconds
// by its own way out: the question never holds a quit.
TEST_F(AssistantEditorEndToEnd, TheWindowManagersCloseOfAChangedDraftAsksAndASignalStillEndsTheProgram)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), QStringLiteral("Draft helper")));

    const auto asked = [&] { return tree->firstNamed(*venkal, QStringLiteral("Save changes?")).has_value(); };
    const auto closeByTheWindowManager = [&] {
        const QString keyboard = sheetHasTheKeyboard();
        ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("alt+F4")), 0);
        ASSERT_TRUE(waitUntil(asked, "the sheet's question after the window manager's close"))
            << "the sheet is " << (windowWith(QStringLiteral("Record")) ? "still shown" : "gone") << "\n"
            << session->venkal().output().right(3000).toStdString();
        EXPECT_TRUE(windowWith(QStringLiteral("Record"))) << "the changed draft was closed without a word";
    };
    ASSERT_NO_FATAL_FAILURE(closeByTheWindowManager());
    ASSERT_TRUE(press(*sheet, QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return !asked(); }, "the question gone after Cancel"));
    ASSERT_TRUE(windowWith(QStringLiteral("Record"))) << "Cancel closed the sheet";

    // The draft is still changed: the next close asks again.
    ASSERT_NO_FATAL_FAILURE(closeByTheWindowManager());
    ASSERT_NO_FATAL_FAILURE(expectTheSignalEndsVenkalWithinTwoSeconds(SIGTERM));
}

// Escape pressed into the shown sheet (xdotool's key to the focused field or switch, as a person's)
// of a changed draft asks "Save changes?" as the close button and Alt+F4 do, and keeps what was
// typed: a new assistant's name with the keyboard in its field, and AI Dictation's sheet with its
// switch flipped and the keyboard on it. Unchanged, AI Dictation's sheet closes on Escape at once.
TEST_F(AssistantEditorEndToEnd, EscapeInAChangedSheetAsksAndKeepsTheDraft)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const auto asked = [&] { return tree->firstNamed(*venkal, QStringLiteral("Save changes?")).has_value(); };
    const auto escapeAsks = [&](const QString& window) {
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        ASSERT_TRUE(waitUntil(asked, "the sheet's question after Escape"))
            << "the sheet is " << (windowWith(window) ? "still shown" : "gone") << "\n"
            << session->venkal().output().right(3000).toStdString();
        EXPECT_TRUE(windowWith(window)) << "the changed draft was closed without a word";
    };

    std::optional<AccessibleTree::Node> sheet;
    const auto openDictation = [&] {
        const QString activated = session->activateVenkalWindow();
        ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
        ASSERT_TRUE(press(*venkal, QStringLiteral("Edit AI Dictation"))) << session->venkal().output().right(3000).toStdString();
        sheet = waitForWindowWith(QStringLiteral("Dedicated shortcut"));
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        const QString keyboard = sheetHasTheKeyboard();
        ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(openDictation());
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Dedicated shortcut")); }, "the unchanged sheet closed by Escape"));

    ASSERT_NO_FATAL_FAILURE(openDictation());
    const auto isSwitch = [](const QString& seen) { return seen.startsWith(QStringLiteral("AI Enhancement: ")); };
    ASSERT_NO_FATAL_FAILURE(clickOn(*sheet, isSwitch, "AI Dictation's switch"));
    ASSERT_NO_FATAL_FAILURE(escapeAsks(QStringLiteral("Dedicated shortcut")));
    ASSERT_TRUE(press(*sheet, QStringLiteral("Discard")));
    ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Dedicated shortcut")); }, "the discarded sheet gone"));

    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), QStringLiteral("Draft helper")));
    ASSERT_NO_FATAL_FAILURE(escapeAsks(QStringLiteral("Record")));
    ASSERT_TRUE(press(*sheet, QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return !asked(); }, "the question gone after Cancel"));
    ASSERT_TRUE(windowWith(QStringLiteral("Record"))) << "Cancel closed the sheet";
    ASSERT_TRUE(press(*sheet, QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil(asked, "the question of the close button"));
    ASSERT_TRUE(press(*sheet, QStringLiteral("Discard")));
    ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Record")); }, "the discarded sheet gone"));

    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// New assistants saved from the Studio's sheet, one a round, with Venkal killed (SIGKILL) across
// the workspace's write at the moments of killSweepMoments() (as the sheet has closed on Mine
// listing the assistant, and at the times after Save), over a workspace heavy enough that its
// write is still going at the early kills. Wherever the kill lands, the next start's Mine lists
// the assistants it listed before the save, or those and the saved one, never anything else, and
// the stored workspace holds the same, whole; once Mine had listed the saved assistant before the
// kill, it stays. For a stored guest and for a signed-in account.
TEST_F(AssistantEditorEndToEnd, AnAssistantSavedAndKilledAcrossItsWriteIsThereOnceMineListedIt)
{
    const QList<KillMoment> moments = killSweepMoments();
    const auto nameOf = [](qsizetype round) { return QStringLiteral("Swept %1").arg(round, 2, 10, QLatin1Char('0')); };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const auto [workspacePath, heavy] = startSweptOnAHeavyDocument(signedIn, &E2eWindowTest::startOnAHeavyWorkspace);
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        const auto listedOnMine = [&] {
            QStringList names;
            for (qsizetype round = 0; round < moments.size(); ++round) {
                if (mineListsScrolledToIt(nameOf(round)))
                    names.append(nameOf(round));
            }
            return names;
        };
        // The stored assistants of the sweep, sorted; "(torn)" unless the workspace reads whole
        // with its heavy member.
        const auto storedNames = [path = workspacePath] {
            const std::optional<QJsonObject> document = wholeHeavyDocument(path);
            if (!document)
                return QStringList { QStringLiteral("(torn)") };
            QStringList names;
            for (const QJsonValue& agent : document->value(QStringLiteral("agents")).toArray()) {
                const QString name = agent.toObject().value(QStringLiteral("name")).toString();
                if (name.startsWith(QStringLiteral("Swept ")))
                    names.append(name);
            }
            names.sort();
            return names;
        };
        QStringList listed;
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            SCOPED_TRACE(describeKillMoment(moment));
            const QString name = nameOf(round);
            std::optional<AccessibleTree::Node> sheet;
            ASSERT_NO_FATAL_FAILURE(saveNewAssistant(name, sheet));
            QElapsedTimer sinceTheSave;
            sinceTheSave.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceTheSave,
                [&] { return !windowWith(QStringLiteral("Record")).has_value() && mineLists(name); }, shown));

            ASSERT_NO_FATAL_FAILURE(restartOnMine());
            QStringList saved = listed;
            saved.append(name);
            // Mine, and the stored workspace, settled on one of the two states the kill may leave.
            QStringList after;
            EXPECT_TRUE(waitUntil(
                [&] {
                    after = listedOnMine();
                    return (after == saved || (!shown && after == listed)) && storedNames() == after;
                },
                shown ? "Mine and the stored workspace with the saved assistant" : "Mine and the stored workspace alike, before or after the save"))
                << (shown ? "the saved assistant is gone after the kill; " : "") << "Mine lists: " << after.join(", ").toStdString()
                << "; stored: " << storedNames().join(", ").toStdString();
            listed = after;
        }
        endSweptAccount(signedIn);
    }
}

// Assistants deleted from their sheet (Delete, then the question's Delete by the keyboard), one a
// round, with Venkal killed (SIGKILL) at the moments of killSweepMoments() over a heavy workspace.
// Wherever the kill lands, the next start's Mine and the stored workspace hold the assistant or
// not, alike, and one Mine lists is never marked as owed a delete (which a later start would
// carry out without a word); once Mine had stopped listing it before the kill, it stays gone.
TEST_F(AssistantEditorEndToEnd, AnAssistantDeletedAndKilledAcrossItsWriteIsGoneOrWholeNeverHalfDeleted)
{
    const QList<KillMoment> moments = killSweepMoments();
    const auto nameOf = [](qsizetype round) { return QStringLiteral("Doomed %1").arg(round, 2, 10, QLatin1Char('0')); };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const auto [workspacePath, heavy] = startSweptOnAHeavyDocument(signedIn, &E2eWindowTest::startOnAHeavyWorkspace);
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        // The stored assistant named so, once the start wrote its change record into the
        // workspace: its id, whether it is marked as owed a delete; what stands instead as the id
        // while the record does, or while the workspace does not read whole with its heavy member.
        struct Stored {
            QString id;
            bool owedDelete = false;
        };
        const QString unsettled = QStringLiteral("(not settled)");
        const auto stored = [path = workspacePath, unsettled](const QString& name) -> std::optional<Stored> {
            if (QFile::exists(path + QStringLiteral(".changes")))
                return Stored { unsettled };
            const std::optional<QJsonObject> document = wholeHeavyDocument(path);
            if (!document)
                return Stored { unsettled };
            for (const QJsonValue& agent : document->value(QStringLiteral("agents")).toArray()) {
                if (agent.toObject().value(QStringLiteral("name")).toString() != name)
                    continue;
                const QString id = agent.toObject().value(QStringLiteral("id")).toString();
                return Stored { id, document->value(QStringLiteral("pendingRemoteDeletedAgentIDs")).toArray().contains(id) };
            }
            return std::nullopt;
        };
        // The rounds' deleted assistants, by name, with the reading of what the backend holds of
        // each: the later rounds' starts must not send their deletes again.
        QList<std::pair<QString, std::function<std::optional<QStringList>()>>> goneRemotely;
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            SCOPED_TRACE(describeKillMoment(moment));
            const QString name = nameOf(round);
            std::optional<AccessibleTree::Node> sheet;
            ASSERT_NO_FATAL_FAILURE(saveNewAssistant(name, sheet));
            ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Record")) && mineLists(name); }, "the assistant on Mine"));
            std::optional<Stored> before;
            ASSERT_TRUE(waitUntil([&] { return (before = stored(name)) && before->id != unsettled; }, "the assistant stored"));
            // The backend's name for it: its UUID without hyphens, lower-cased.
            const QString wire = QString(before->id).remove(u'-').toLower();
            // What the backend holds of it: whether it is live in any account, and the delete
            // calls that reached it.
            struct Remote {
                bool live = false;
                QStringList deletes;
            };
            const auto remote = [this, wire]() -> std::optional<Remote> {
                const std::optional<QJsonObject> agents = session->backendAgents();
                if (!agents)
                    return std::nullopt;
                Remote seen;
                for (const QJsonValue& account : agents->value(QStringLiteral("accounts")).toObject()) {
                    for (const QJsonValue& record : account.toArray()) {
                        seen.live = seen.live
                            || (record.toObject().value(QStringLiteral("agent_id")).toString() == wire
                                && record.toObject().value(QStringLiteral("status")).toString() != QLatin1String("deleted"));
                    }
                }
                for (const QJsonValue& line : agents->value(QStringLiteral("log")).toArray()) {
                    if (line.toString().startsWith(QStringLiteral("agent_delete ") + wire + QLatin1Char(' ')))
                        seen.deletes.append(line.toString());
                }
                return seen;
            };
            // The account's assistants are synced, so the delete is owed to the backend too: it
            // has to hold the assistant first, or the check after the kill could not tell a
            // delete sent from none.
            ASSERT_TRUE(waitUntil([&] {
                const std::optional<Remote> seen = remote();
                return seen && seen->live;
            }, "the assistant on the backend"));

            ASSERT_TRUE(press(*venkal, QStringLiteral("Edit ") + name));
            sheet = waitForWindowWith(QStringLiteral("Record"));
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(press(*sheet, QStringLiteral("Delete")));
            ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("This action cannot be undone.")).has_value(); },
                "the delete's question"));
            // The question opens on Cancel: the keyboard goes on to its Delete.
            const QString keyboard = sheetHasTheKeyboard();
            ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
            ASSERT_GE(session->pressKey(QStringLiteral("Tab")), 0);
            ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
            QElapsedTimer sinceTheDelete;
            sinceTheDelete.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceTheDelete,
                [&] { return !windowWith(QStringLiteral("Record")).has_value() && !mineLists(name); }, shown));

            ASSERT_NO_FATAL_FAILURE(restartOnMine());
            bool listed = false;
            std::optional<Stored> after;
            EXPECT_TRUE(waitUntil(
                [&] {
                    listed = mineListsScrolledToIt(name);
                    after = stored(name);
                    const bool whole = !after || after->id != unsettled;
                    return whole && listed == after.has_value() && (!shown || !listed);
                },
                shown ? "Mine and the stored workspace without the deleted assistant" : "Mine and the stored workspace alike"))
                << (shown ? "the deleted assistant is back after the kill; " : "") << "Mine lists it: " << listed
                << "; stored: " << (after ? after->id.toStdString() : std::string("no"));
            if (listed && after) {
                EXPECT_FALSE(after->owedDelete) << "listed, and marked to be deleted at a later start";
            }
            // The backend ends as this computer does, wherever the kill fell between the delete's
            // two lines of the change record and its call: one kept here is live there and was
            // never deleted; one gone here is gone there, by one call, not repeated.
            {
                std::optional<Remote> seen;
                EXPECT_TRUE(waitUntil(
                    [&] {
                        seen = remote();
                        return seen && (listed ? seen->live && seen->deletes.isEmpty() : !seen->live && seen->deletes.size() == 1);
                    },
                    listed ? "the kept assistant live on the backend, never deleted there" : "the assistant deleted on the backend once"))
                    << "Mine lists it: " << listed << "; live on the backend: " << (seen && seen->live)
                    << "; the backend's delete calls: " << (seen ? seen->deletes.join(QStringLiteral(" | ")).toStdString() : std::string("(unanswered)"));
            }
            if (!listed) {
                goneRemotely.append({ name, [remote]() -> std::optional<QStringList> {
                    const std::optional<Remote> seen = remote();
                    return seen ? std::optional(seen->deletes) : std::nullopt;
                } });
            }
        }
        for (const auto& [name, deletesOf] : goneRemotely) {
            const std::optional<QStringList> deletes = deletesOf();
            EXPECT_TRUE(deletes && deletes->size() == 1)
                << name.toStdString() << " deleted on the backend by: "
                << (deletes ? deletes->join(QStringLiteral(" | ")).toStdString() : std::string("(unanswered)"));
        }
        endSweptAccount(signedIn);
    }
}

// On a desktop with a tray, the tray's "Quit Venkal" while the window manager's close of a changed
// draft asks "Save changes?": the question never holds the quit, which ends the program within
// two seconds by its own way out.
TEST_F(AssistantEditorEndToEnd, TheTraysQuitWhileAChangedDraftAsksEndsTheProgramWithinTwoSeconds)
{
    std::unique_ptr<StatusNotifierDesk> desk;
    DictationSession::Options options = e2eBuildSessionOptions();
    options.beforeVenkal = [&]() -> QString {
        // A connection name of its own: a name used before still stands for the bus of an
        // earlier test's desktop.
        desk = std::make_unique<StatusNotifierDesk>(QDBusConnection::connectToBus(session->desktop().dbusAddress(),
            QStringLiteral("editor-e2e-tray-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        return desk->start() ? QString() : desk->errorText();
    };
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !desk->registeredItems().isEmpty(); }, "Venkal's tray item registered"));
    const QString trayItem = desk->registeredItems().last();
    const auto trayMenu = [&]() -> std::optional<DbusMenuNode> {
        const int before = desk->layoutsRead();
        desk->readLayout(trayItem);
        if (!waitUntil([&] { return desk->layoutsRead() > before; }, "the tray menu's layout"))
            return std::nullopt;
        return desk->lastLayout();
    };

    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(openNewAssistant(sheet));
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Name"), QStringLiteral("Draft helper")));
    const QString keyboard = sheetHasTheKeyboard();
    ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("alt+F4")), 0);
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Save changes?")).has_value(); },
        "the sheet's question after the window manager's close"))
        << session->venkal().output().right(3000).toStdString();

    const std::optional<DbusMenuNode> menu = trayMenu();
    ASSERT_TRUE(menu) << desk->lastError().toStdString();
    const DbusMenuNode* quit = menu->find(QStringLiteral("Quit Venkal"));
    ASSERT_TRUE(quit) << menu->describe().join(QLatin1Char('\n')).toStdString();
    QElapsedTimer sinceTheQuit;
    sinceTheQuit.start();
    desk->click(trayItem, quit->id);
    ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "Venkal's end after the tray's Quit"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_LE(sinceTheQuit.elapsed(), 2000) << "the quit took " << sinceTheQuit.elapsed() << " ms to end the program";
    EXPECT_EQ(session->venkal().exitStatus(), QProcess::NormalExit) << "the way out was cut short";
    EXPECT_EQ(session->venkal().exitCode(), 0);
}

}  // namespace
}  // namespace venkal::testing
