// The first-run onboarding with the real program on its private desktop, walked through the
// desktop's accessibility bus as a screen reader walks it, with the keys and clicks of a hand
// where the demos ask for them: a fresh profile closed at the second step is recorded as
// dismissed; one walked through every step with the demos watched, and one with both demos tried
// live (the desktop's task lists connected, a spoken command, the Smart Actions panel over the
// sample note), are recorded as completed; the sample note selects itself until a hand takes it.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/eds_task_list_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace venkal::testing {
namespace {

constexpr char kOnboardingRole[] = "venkal-onboarding";
constexpr char kSetupSheetRole[] = "venkal-setup-sheet";
constexpr char kSmartActionsPanelRole[] = "venkal-smart-actions-hud";
constexpr char kPreviewPanelRole[] = "venkal-voice-command-preview-hud";
constexpr char kSnippetsPaletteRole[] = "venkal-common-text-palette";
const QString kSampleSentence
    = QStringLiteral("Can we move tomorrow's design review to Thursday afternoon? I'd like to finish the prototype first.");

class OnboardingEndToEnd : public E2eWindowTest {
protected:
    // A fresh profile; with `desktopTasks`, a desktop whose task lists (Evolution Data Server,
    // its default list) the onboarding can connect, and a Reminders connector stored for them.
    QString startFirstRun(bool desktopTasks = false, QList<std::pair<QString, QString>> snippets = {})
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.firstRun = true;
        options.remindersConnector = desktopTasks;
        options.commonTexts = std::move(snippets);
        return start(std::move(options));
    }

    // The flow reports each step it shows in the program's log, on the step's own "viewed" line:
    // the line of the step before, which names it as the next ("next_step_name="), comes first,
    // and the program's output may arrive between the two.
    bool stepShown(const QString& step)
    {
        const QRegularExpression viewed(
            QStringLiteral("onboarding_step_viewed [^\\n]* step_name=\"%1\"").arg(QRegularExpression::escape(step)));
        return waitUntil([&] { return viewed.match(QString::fromUtf8(session->venkal().output())).hasMatch(); }, "the onboarding step");
    }

    bool press(const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "a button of the onboarding");
    }

    // An object of the program named `name` where the screen shows it.
    std::optional<QRect> placeOf(const QString& name)
    {
        std::optional<QRect> place;
        waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if ((place = tree->extents(node)))
                        return true;
                }
                return false;
            },
            "an object of the onboarding on the screen");
        return place;
    }

    // Whether an object of the program has this name now (a headline, a guidance line).
    bool shows(const QString& name)
    {
        return waitUntil([&] { return tree->firstNamed(*venkal, name).has_value(); }, "a line of the onboarding");
    }

    // The onboarding window in front with the keyboard, as a person brings it there (its
    // window's activation); empty on success.
    QString focusOnboarding(const char* role = kOnboardingRole)
    {
        quint32 window = 0;
        if (!waitUntil(
                [&] {
                    for (const DesktopWindows::Placement& placement : session->windows().windowsWithRole(role)) {
                        if (placement.viewable)
                            window = placement.window;
                    }
                    return window != 0;
                },
                "the onboarding window (role venkal-onboarding) is mapped"))
            return QStringLiteral("no onboarding window on the screen");
        const DesktopToolRun activated = session->desktop().activateWindow(window);
        if (!activated.succeeded())
            return QStringLiteral("cannot bring the onboarding to the front: ") + activated.description;
        if (!waitUntil([&] { return session->windows().isWithin(session->windows().inputFocus(), window); },
                "the onboarding window has the input focus"))
            return QStringLiteral("the onboarding window never got the input focus (it is 0x%1)").arg(session->windows().inputFocus(), 0, 16);
        return {};
    }

    // A click of the first mouse button at a point of the screen.
    bool clickAt(const QPoint& point)
    {
        if (!session->desktop()
                 .xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()), QString::number(point.y()) })
                 .succeeded())
            return false;
        return session->desktop().xdotool({ QStringLiteral("click"), QStringLiteral("1") }).succeeded();
    }

    // Welcome, the desktop apps connected (those this desktop has: its calendars and task lists),
    // the live demo chosen: the voice-command step teaching its keys.
    void walkToTheLiveVoiceDemo()
    {
        ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value")));
        ASSERT_TRUE(press(QStringLiteral("Connect desktop apps")));
        // Gnote and a Drafts folder are not on this desktop: the two others stay unconnected.
        ASSERT_TRUE(shows(QStringLiteral("Try again"))) << session->venkal().output().right(4000).toStdString();
        session->pause();
        ASSERT_TRUE(press(QStringLiteral("Skip for now")));
        ASSERT_TRUE(stepShown(QStringLiteral("readiness")));
        ASSERT_TRUE(press(QStringLiteral("Start")));
        ASSERT_TRUE(stepShown(QStringLiteral("voice_demo")));
        EXPECT_TRUE(session->venkal().output().contains("demo_branch=\"can_speak\"")) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(shows(QStringLiteral("Press these keys and say any line below")));
        session->pause();
    }

    // The live attempt: the chord, the words, the chord; the backend's reminder for the desktop's
    // default task list in the preview, the guidance asking for the review.
    void speakTheLiveVoiceDemo()
    {
        const QList<EdsTaskListReader::Task> before = tasksOf(DictationSession::taskListSource());
        ASSERT_TRUE(before.isEmpty());
        const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to pick up the package after work"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(
            QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Pick up the package") } } }))
            << "the test backend did not take the reminder";
        ASSERT_GE(session->pressVoiceCommandChord(), 0);
        ASSERT_TRUE(shows(QStringLiteral("Press again when done"))) << session->venkal().output().right(4000).toStdString();
        session->microphone().play(clip.samples);
        ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the sound server has read the spoken clip"))
            << session->microphone().status().toStdString();
        ASSERT_GE(session->pressVoiceCommandChord(), 0);
        session->microphone().release();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kPreviewPanelRole); },
            "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
            << session->venkal().output().right(4000).toStdString() << session->backend().output().right(2000).toStdString();
        EXPECT_TRUE(shows(QStringLiteral("Pick up the package")));
        EXPECT_TRUE(shows(QStringLiteral("Review and confirm the actions in Vozudi Ridi.")));
        EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "a task was written before the confirmation";
        session->pause();
    }

    // The preview confirmed with Space on its create button, which holds the keyboard (Return is
    // bound to nothing in the panel): the step's guidance says the demo is done, its action
    // leads on to Smart Actions, and the reminder is in the desktop's default task list as a
    // libecal client of the test's own reads it, on no other list.
    void confirmTheLiveVoiceDemo()
    {
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kPreviewPanelRole); }, "the preview panel to hold the keyboard"))
            << "the focus is in window 0x" << std::hex << session->windows().inputFocus() << std::dec;
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(shows(QStringLiteral("That's Vozudi Ridi. One more to go."))) << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(shows(QStringLiteral("Try Smart Actions")));
        const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks.first().summary, QStringLiteral("Pick up the package"));
        EXPECT_TRUE(tasksOf(DictationSession::otherTaskListSource()).isEmpty()) << "written into the other list";
        std::fprintf(stdout, "e2e: the task list holds \"%s\"\n", qPrintable(tasks.first().summary));
        std::fflush(stdout);
        session->pause();
    }

    // A first run with the desktop's task lists through the live voice-command demo, spoken and
    // confirmed, then on to Smart Actions.
    void tryTheLiveVoiceDemoAndGoOn()
    {
        const QString started = startFirstRun(true);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        ASSERT_NO_FATAL_FAILURE(walkToTheLiveVoiceDemo());
        ASSERT_NO_FATAL_FAILURE(speakTheLiveVoiceDemo());
        ASSERT_NO_FATAL_FAILURE(confirmTheLiveVoiceDemo());
        ASSERT_TRUE(press(QStringLiteral("Try Smart Actions")));
    }

    // The Smart Actions step tried: the onboarding brought forward, a click in the sample note
    // and Ctrl+A, the shortcut; the real panel over the note's whole sentence, closed again.
    void tryTheSmartActionsDemo()
    {
        const QString focused = focusOnboarding();
        ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
        // The note's card lies under the step's title, its column's spacing (24) below it, and
        // its text 16 inside the card; the click goes on its first line.
        const std::optional<QRect> title = placeOf(QStringLiteral("Transform any selected text."));
        const std::optional<QRect> headline = placeOf(QStringLiteral("Watch, or try it yourself"));
        ASSERT_TRUE(title && headline) << "the step's title and headline are not on the screen";
        ASSERT_LT(title->bottom(), headline->top());
        ASSERT_TRUE(clickAt(QPoint(title->center().x(), title->bottom() + 24 + 16 + 8)));
        ASSERT_GE(session->pressKey(QStringLiteral("ctrl+a")), 0);
        ASSERT_TRUE(shows(QStringLiteral("Nice. Now press the shortcut"))) << session->venkal().output().right(4000).toStdString();
        session->pause();

        // The built-in Smart Actions assistant's shortcut: Shift and Super held together.
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kSmartActionsPanelRole); },
            "the Smart Actions panel (window role venkal-smart-actions-hud) is mapped"))
            << session->venkal().output().right(4000).toStdString();
        // The panel took the onboarding's selection, the whole sentence, and no other application's.
        // (The draft's report may come a moment after the panel.)
        const QByteArray supplied = QStringLiteral("read: allowed=true suppliedLength=%1").arg(kSampleSentence.size()).toUtf8();
        EXPECT_TRUE(waitUntil(
            [&] {
                const QByteArray output = session->venkal().output();
                return output.contains("smart_translate_draft_open") && output.contains("selection_present=true")
                    && output.contains(supplied);
            },
            "the draft over the onboarding's whole sentence"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(shows(QStringLiteral("Pick an action to try")));
        session->pause();

        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSmartActionsPanelRole); }, "Escape to close the panel"));
        EXPECT_TRUE(shows(QStringLiteral("✓ You just saw Smart Actions in action")));
    }

    // Every name of the program's objects, for a failure's message.
    std::string namesShown()
    {
        QStringList names;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString& name) { return !name.isEmpty(); }))
            names << tree->name(node);
        names.removeDuplicates();
        return names.join(QStringLiteral(" | ")).toStdString();
    }

    // Toggles the object named `name` that can be toggled (a segment of a mode control), as a
    // screen reader does; false when none could.
    bool toggle(const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Toggle") }))
                        return true;
                }
                return false;
            },
            "a toggle of the onboarding");
    }

    // Whether an object of the program holds this text (an editor's contents).
    bool holdsText(const QString& text)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
                    if (tree->text(node) == text)
                        return true;
                }
                return false;
            },
            "the text in an object of the program");
    }

    // The setup sheet from the Home page's tutorial card, as a person opens it once the first
    // run is behind them; the sheet's first step shown.
    void openTheSetupSheet()
    {
        const QString activated = session->activateVenkalWindow();
        ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
        ASSERT_TRUE(press(QStringLiteral("Open the tutorial"))) << namesShown();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_started"); }, "the setup sheet's start"))
            << session->venkal().output().right(3000).toStdString();
    }

    // From the sheet's first step through the permissions to the voice step.
    void walkToTheVoiceStep()
    {
        ASSERT_TRUE(stepShown(QStringLiteral("core_value")));
        ASSERT_TRUE(press(QStringLiteral("Start setup"))) << namesShown();
        ASSERT_TRUE(stepShown(QStringLiteral("permissions")));
        // This desktop's microphone (the private sound server's source) and accessibility bus
        // are there: both granted.
        ASSERT_TRUE(shows(QStringLiteral("Microphone: Enabled"))) << namesShown();
        ASSERT_TRUE(shows(QStringLiteral("Accessibility: Enabled"))) << namesShown();
        // Nothing has recorded yet: the checks asked the device-list helper, and the sound
        // server's client is not in the program.
        EXPECT_FALSE(programMapsSoundClient()) << "the start's microphone checks loaded the sound server's client";
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("ai_input_flow")));
    }

    // Whether the profile step's Name field holds `name`.
    bool nameFieldHolds(const QString& name)
    {
        return waitUntil([&] { return nameInTheField() == name; }, "the name in its field");
    }
    // What the profile step's Name field holds now, if it is there.
    std::optional<QString> nameInTheField()
    {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Name"))) {
            if (const std::optional<QString> text = tree->text(node))
                return text;
        }
        return std::nullopt;
    }

    // A fresh profile's first run closed, the setup sheet walked from Home through the practice
    // to the profile step, and `name` typed there and stored with the step.
    void reachTheProfileStepWithTheName(const QString& name)
    {
        ASSERT_NO_FATAL_FAILURE(startAndCloseTheFirstRun());
        ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
        ASSERT_NO_FATAL_FAILURE(walkToTheVoiceStep());
        const SpokenClip clip = SpokenClip::make(QStringLiteral("we have three things this week"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        const QString dictated = session->dictate(clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_voice_demo_done"); }, "the practice's result"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("voice_workflow")));
        ASSERT_TRUE(press(QStringLiteral("Set it later"))) << namesShown();
        ASSERT_TRUE(stepShown(QStringLiteral("profile")));
        ASSERT_TRUE(session->typeText(name));
        ASSERT_TRUE(nameFieldHolds(name)) << namesShown();
        // Stored at each keystroke: what comes next starts once the name is on the disk.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QJsonObject progress = storedWorkspace().value(QStringLiteral("onboardingProgress")).toObject();
                return progress.value(QStringLiteral("stepRawValue")).toInt() == 6 && storedDraftName(progress) == name;
            },
            "the profile step and the name stored"))
            << QJsonDocument(storedWorkspace()).toJson().toStdString();
    }
    static QString storedDraftName(const QJsonObject& progress)
    {
        return progress.value(QStringLiteral("draftProfile")).toObject().value(QStringLiteral("displayName")).toString();
    }
    // Whether this start opened the sheet again by itself, as the stored guest's, on the profile step.
    bool resumedOnTheProfileStep()
    {
        return waitUntil(
            [&] {
                for (const QByteArray& line : session->venkal().output().split('\n')) {
                    if (line.contains("onboarding_started") && line.contains("is_resumed=true")
                        && line.contains("starting_step_name=\"profile\"") && line.contains("auth_state=\"guest\""))
                        return true;
                }
                return false;
            },
            "the sheet resumed on the profile step");
    }

    // What the program has mapped now (/proc/PID/maps).
    QByteArray programMaps()
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(session->venkal().pid()));
        EXPECT_TRUE(maps.open(QIODevice::ReadOnly)) << maps.fileName().toStdString();
        return maps.readAll();
    }

    bool programMapsSoundClient() { return programMaps().contains("/libpulse.so"); }

    // A fresh profile's first start, its first run closed at the second step, and the dismissal
    // stored.
    void startAndCloseTheFirstRun()
    {
        const QString started = startFirstRun();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value")));
        ASSERT_TRUE(press(QStringLiteral("Close")));
        ASSERT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasDismissedOnboarding")); }, "the first run's dismissal stored"));
    }

    // The assistant workspace as the program stored it last, under any of its scopes.
    bool storedFlag(const QString& key)
    {
        const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
        QDirIterator files(data, { QStringLiteral("venkal.expression-workspace.v1*.json") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (QJsonDocument::fromJson(file.readAll()).object().value(key).toBool())
                return true;
        }
        return false;
    }

    // The guest's assistant workspace as the program stored it last.
    QJsonObject storedWorkspace()
    {
        QFile file(session->workspaceDocumentPath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject {};
    }

    // The sample note's text object as assistive technology sees it: the object whose text is the
    // note's sentence and that reports a selection.
    std::optional<AccessibleTree::Node> sampleNoteText()
    {
        std::optional<AccessibleTree::Node> found;
        waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
                    if (tree->text(node) == kSampleSentence && tree->textSelection(node)) {
                        found = node;
                        return true;
                    }
                }
                return false;
            },
            "the sample note's text on the accessibility bus");
        return found;
    }

    QByteArray primarySelection() { return session->desktop().xclip({ QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary") }).standardOutput; }

    // A click on the sample note's first character, which leaves it with no selection.
    void clickTheNotesFirstCharacter(const AccessibleTree::Node& note)
    {
        const std::optional<QRect> first = tree->characterExtents(note, 0);
        ASSERT_TRUE(first) << "the note's first character has no place on the screen";
        ASSERT_TRUE(clickAt(first->center()));
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<std::pair<int, int>> selected = tree->textSelection(note);
                return selected && selected->first == selected->second;
            },
            "the click to leave no selection"));
    }

    // A drag through the pointer from the start of "design" to the end of "review" in the
    // sample note, which then has those words selected.
    void dragOverDesignReview(const AccessibleTree::Node& note)
    {
        const int from = int(kSampleSentence.indexOf(QStringLiteral("design review")));
        const int to = from + int(QStringLiteral("design review").size());
        const std::optional<QRect> start = tree->characterExtents(note, from);
        const std::optional<QRect> end = tree->characterExtents(note, to - 1);
        ASSERT_TRUE(start && end);
        const auto at = [](const QPoint& point) { return QStringList { QString::number(point.x()), QString::number(point.y()) }; };
        const QStringList move { QStringLiteral("mousemove"), QStringLiteral("--sync") };
        ASSERT_TRUE(session->desktop().xdotool(move + at(QPoint(start->left() + 1, start->center().y()))).succeeded());
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }).succeeded());
        ASSERT_TRUE(session->desktop().xdotool(move + at(QPoint(end->center().x(), end->center().y()))).succeeded());
        ASSERT_TRUE(session->desktop().xdotool(move + at(QPoint(end->right(), end->center().y()))).succeeded());
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }).succeeded());
        EXPECT_TRUE(waitUntil([&] { return tree->textSelection(note) == std::pair { from, to }; }, "the drag to select \"design review\""))
            << "selected: " << (tree->textSelection(note) ? tree->textSelection(note)->first : -1) << ".."
            << (tree->textSelection(note) ? tree->textSelection(note)->second : -1);
    }

    // From the welcome to the Smart Actions step of a first run, the connecting skipped and the
    // voice-command demo passed by.
    void walkToTheSmartActionsStep()
    {
        ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value")));
        ASSERT_TRUE(press(QStringLiteral("Skip for now")));
        ASSERT_TRUE(stepShown(QStringLiteral("readiness")));
        ASSERT_TRUE(press(QStringLiteral("Start")));
        ASSERT_TRUE(stepShown(QStringLiteral("voice_demo")));
        ASSERT_TRUE(press(QStringLiteral("Got it — show me Smart Actions")));
        ASSERT_TRUE(stepShown(QStringLiteral("text_actions_demo")));
    }
};

TEST_F(OnboardingEndToEnd, AFirstRunClosedAtTheSecondStepIsRecordedAsDismissed)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_skipped"); }, "the dismissal"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasDismissedOnboarding")); }, "the dismissal stored"));
    EXPECT_FALSE(storedFlag(QStringLiteral("hasCompletedOnboarding")));
}

// At a first start the onboarding opens with the main window, which the window manager places
// only as it maps it: the onboarding stands over where the main window ended, not where the
// manager would put a window of its own, and the screen shows its content.
TEST_F(OnboardingEndToEnd, AtAFirstStartTheOnboardingStandsCentredOverTheMainWindowWithItsContentShown)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    DesktopWindows::Placement sheet;
    std::optional<DesktopWindows::Placement> owner;
    const auto offCentre = [&] {
        for (const DesktopWindows::Placement& placement : session->windows().windowsWithRole(kOnboardingRole)) {
            if (placement.viewable)
                sheet = placement;
        }
        owner = sheet.window ? session->windows().ownerOf(sheet.window) : std::nullopt;
        // Both framed alike by the window manager: their clients' centres stand where their frames' do.
        return owner && owner->viewable ? (sheet.frame.center() - owner->frame.center()).manhattanLength() : -1;
    };
    EXPECT_TRUE(waitUntil([&] { const int off = offCentre(); return off >= 0 && off <= 4; }, "the onboarding centred over the main window"))
        << "onboarding at " << sheet.frame.x() << "," << sheet.frame.y() << " " << sheet.frame.width() << "x" << sheet.frame.height()
        << (owner ? QStringLiteral(", main window at %1,%2 %3x%4").arg(owner->frame.x()).arg(owner->frame.y()).arg(owner->frame.width()).arg(owner->frame.height())
                  : QStringLiteral(", no main window it belongs to")).toStdString();
    // A window the screen never got the content of is black there; the welcome step is a light page.
    const auto blackShare = [&] {
        const std::optional<QImage> shown = session->windows().picture(sheet.frame);
        if (!shown || shown->isNull())
            return 1.0;
        const QImage pixels = shown->convertToFormat(QImage::Format_RGB32);
        qsizetype black = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x)
                black += qGray(pixels.pixel(x, y)) < 16 ? 1 : 0;
        }
        return double(black) / double(pixels.width() * pixels.height());
    };
    EXPECT_TRUE(waitUntil([&] { return blackShare() < 0.5; }, "the onboarding's content on the screen")) << blackShare() << " of it black";
}

// A second start while the first run stands out of sight, as a person leaves it: both windows on
// another workspace, both minimized, or one of them minimized. The first run's window comes to the
// workspace shown, with the main window it belongs to, and is the active window there, on the
// step it was left on: the same window, never closed (a close is recorded as the person's skip).
TEST_F(OnboardingEndToEnd, ASecondStartBringsTheFirstRunLeftOutOfSightHereActiveOnItsStep)
{
    const struct {
        const char* left;
        bool elsewhere;
        bool mainMinimized;
        bool firstRunMinimized;
    } cases[] = {
        { "both on another workspace", true, false, false },
        { "both minimized", false, true, true },
        { "the main window minimized", false, true, false },
        { "the first run minimized", false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        const QString started = startFirstRun();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(press(QStringLiteral("Continue")));
        ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value")));
        ASSERT_TRUE(shows(QStringLiteral("Connect desktop apps"))) << namesShown();
        quint32 firstRun = 0;
        const auto firstRunShown = [&] {
            for (const DesktopWindows::Placement& placement : session->windows().windowsWithRole(kOnboardingRole)) {
                if (placement.viewable)
                    return placement.window;
            }
            return quint32(0);
        };
        ASSERT_TRUE(waitUntil([&] { return (firstRun = firstRunShown()) != 0; }, "the first run's window on the screen"));
        QString why;
        const std::optional<quint64> main = session->venkalWindow(why);
        ASSERT_TRUE(main) << why.toStdString();
        TestDesktop& desktop = session->desktop();
        const auto number = [&](const QStringList& arguments) { return e2eXdotoolNumber(desktop, arguments); };
        const auto desktopOf = [&](quint64 window) { return number({ QStringLiteral("get_desktop_for_window"), QString::number(window) }); };
        ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_num_desktops"), QStringLiteral("3") }).succeeded());
        ASSERT_TRUE(waitUntil([&] { return number({ QStringLiteral("get_num_desktops") }) == 3u; }, "three workspaces"));
        if (c.elsewhere) {
            for (const quint64 window : { *main, quint64(firstRun) }) {
                ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_desktop_for_window"), QString::number(window), QStringLiteral("2") }).succeeded());
            }
            ASSERT_TRUE(waitUntil([&] { return desktopOf(*main) == 2u && desktopOf(firstRun) == 2u; }, "both windows on workspace 2"));
            ASSERT_TRUE(desktop.xdotool({ QStringLiteral("set_desktop"), QStringLiteral("0") }).succeeded());
        }
        if (c.mainMinimized) {
            ASSERT_TRUE(desktop.xdotool({ QStringLiteral("windowminimize"), QString::number(*main) }).succeeded());
        }
        if (c.firstRunMinimized) {
            ASSERT_TRUE(desktop.xdotool({ QStringLiteral("windowminimize"), QString::number(firstRun) }).succeeded());
        }
        ASSERT_TRUE(waitUntil([&] { return number({ QStringLiteral("get_desktop") }) == 0u && firstRunShown() == 0; },
            "the first run out of sight on workspace 0"));
        ASSERT_NE(number({ QStringLiteral("getactivewindow") }), std::optional<quint64>(firstRun));

        const QString again = session->startVenkalAgain();
        ASSERT_TRUE(again.isEmpty()) << again.toStdString();
        EXPECT_TRUE(waitUntil(
            [&] {
                return firstRunShown() == firstRun && desktopOf(firstRun) == 0u && desktopOf(*main) == 0u
                    && number({ QStringLiteral("getactivewindow") }) == std::optional<quint64>(firstRun);
            },
            "the first run's window active on workspace 0"))
            << "its window shown: 0x" << std::hex << firstRunShown() << " (was 0x" << firstRun << ")" << std::dec
            << ", on workspace " << desktopOf(firstRun).value_or(99) << ", the main window's " << desktopOf(*main).value_or(99)
            << ", active " << number({ QStringLiteral("getactivewindow") }).value_or(0);
        EXPECT_TRUE(shows(QStringLiteral("Connect desktop apps"))) << "not on its step: " << namesShown();
        EXPECT_FALSE(session->venkal().output().contains("onboarding_skipped")) << session->venkal().output().right(4000).toStdString();
        EXPECT_FALSE(storedFlag(QStringLiteral("hasDismissedOnboarding")));
        tree.reset();
        session.reset();
    }
}

// Every window of a first start carries the application's icon for the switcher and the task
// bar: the main window, given it once it is on the screen, and the onboarding made over it, each
// with the bundle's pictures up to 256 pixels (no icon theme holds this uninstalled copy's).
TEST_F(OnboardingEndToEnd, AFirstStartsWindowsCarryTheApplicationsIcon)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    const QList<QSize> bundled { QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64),
        QSize(128, 128), QSize(256, 256) };
    quint32 sheet = 0;
    std::optional<DesktopWindows::Placement> owner;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const DesktopWindows::Placement& placement : session->windows().windowsWithRole(kOnboardingRole)) {
                if (placement.viewable)
                    sheet = placement.window;
            }
            owner = sheet ? session->windows().ownerOf(sheet) : std::nullopt;
            return owner && owner->viewable;
        },
        "the onboarding over the main window"));
    QList<QSize> mainIcon;
    QList<QSize> sheetIcon;
    EXPECT_TRUE(waitUntil(
        [&] {
            mainIcon = session->windows().iconSizes(owner->window);
            sheetIcon = session->windows().iconSizes(sheet);
            return mainIcon == bundled && sheetIcon == bundled;
        },
        "both windows' icons"))
        << "the main window's icon holds " << mainIcon.size() << " pictures, the onboarding's " << sheetIcon.size();
}

// A first start shows its windows without the libraries that only a later use needs: they are
// opened by that use (a card read aloud, the browser sign-in, the first synthetic key), so the
// start neither maps nor relocates them. (The property-list library is opened late too, but this
// desktop's start reads the sign-in's configuration file, its first use.)
TEST_F(OnboardingEndToEnd, AFirstStartShowsItsWindowsWithoutTheLibrariesOnlyALaterUseNeeds)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !session->windows().windowsWithRole(kOnboardingRole).isEmpty(); }, "the onboarding window"));
    const QByteArray maps = programMaps();
    // The reading itself works: the program's widgets are there.
    ASSERT_TRUE(maps.contains("/libQt6Widgets.so")) << maps.left(4000).toStdString();
    for (const char* later : { "/libQt6TextToSpeech.so", "/libvenkal-desktop-speech.so", "/libQt6NetworkAuth.so",
             "/libvenkal-browser-sign-in.so", "/libxcb-xtest.so" })
        EXPECT_FALSE(maps.contains(later)) << "the start mapped " << later;
}

TEST_F(OnboardingEndToEnd, AFirstRunWalkedThroughEveryStepIsRecordedAsCompleted)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
    // Its action opens once the preview has been watched (10 s) or the note used: its button
    // is pressed once it is enabled.
    constexpr quint64 enabledState = quint64(1) << 8;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Continue"))) {
                if ((tree->states(node) & enabledState) && tree->doAction(node, { QStringLiteral("Press") }))
                    return true;
            }
            return false;
        },
        "the Smart Actions step's Continue, enabled"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("done"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_completed"); }, "the completion"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasCompletedOnboarding")); }, "the completion stored"));
}

// The Smart Actions step for a person who tries it: the onboarding in front, a click in the
// sample note and Ctrl+A select its sentence, and the Smart Actions shortcut opens the real
// panel over that sentence, read from the onboarding's own selection; the step's headline
// follows the panel, and its close finishes the demo.
TEST_F(OnboardingEndToEnd, TheSmartActionsShortcutOpensThePanelOverTheSampleNotesSelection)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
    session->pause();

    ASSERT_NO_FATAL_FAILURE(tryTheSmartActionsDemo());
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("done")));
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_completed"); }, "the completion"));
    EXPECT_TRUE(session->venkal().output().contains("demo_outcome=\"finished\"")) << session->venkal().output().right(4000).toStdString();
}

// The live voice-command demo for a person who speaks: the desktop's calendars and task lists
// connected on the second step, the live demo chosen, the assistant's shortcut pressed while the
// demo step shows, the words said into the microphone and the shortcut again; the test backend
// plans a reminder into the connected task list, the preview is confirmed with Space, and the
// task is read back from the desktop's task list. The step's guidance follows each phase (keys,
// "press again", the review, done) and its action becomes the way on to Smart Actions.
TEST_F(OnboardingEndToEnd, TheLiveVoiceCommandDemoWritesTheSpokenReminderIntoTheDesktopsTaskList)
{
    ASSERT_NO_FATAL_FAILURE(tryTheLiveVoiceDemoAndGoOn());
    EXPECT_TRUE(stepShown(QStringLiteral("text_actions_demo")));
}

// The whole first run as a person makes it: welcome, the desktop apps connected, the live
// voice-command demo spoken and its reminder created, the Smart Actions demo tried with the real
// panel, the recap; stored as completed, with the voice-command demo's completion kept.
TEST_F(OnboardingEndToEnd, AFirstRunWithBothDemosTriedLiveIsRecordedAsCompleted)
{
    ASSERT_NO_FATAL_FAILURE(tryTheLiveVoiceDemoAndGoOn());
    ASSERT_TRUE(stepShown(QStringLiteral("text_actions_demo")));
    ASSERT_NO_FATAL_FAILURE(tryTheSmartActionsDemo());
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("done")));
    session->pause();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_completed"); }, "the completion"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->venkal().output().contains("demo_outcome=\"finished\""));
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasCompletedOnboarding")); }, "the completion stored"));
}

// The Smart Actions step before anyone touches it: the sample note selects its own sentence,
// growing to the whole of it within one ten-second cycle, as a screen reader reads it, while the
// desktop's primary selection keeps what another application put there; a click in the note ends
// the loop for good, and a drag over two of its words selects them, which the step's guidance
// follows.
TEST_F(OnboardingEndToEnd, TheSampleNoteSelectsItselfUntilAClickAndADragSelectsWhatItCovers)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QByteArray kept = "selected in another application";
    ASSERT_TRUE(session->desktop().xclip({ QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("primary") }, kept).succeeded());
    ASSERT_TRUE(waitUntil([&] { return primarySelection() == kept; }, "xclip to own the primary selection"));
    ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
    const std::optional<AccessibleTree::Node> note = sampleNoteText();
    ASSERT_TRUE(note) << "no object of the program holds the sample note's sentence";

    // Before any input: the selection grows to the whole sentence (one cycle is ten seconds).
    const std::pair<int, int> whole { 0, int(kSampleSentence.size()) };
    int largest = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<std::pair<int, int>> selected = tree->textSelection(*note);
            if (selected)
                largest = std::max(largest, selected->second - selected->first);
            return selected == whole;
        },
        "the note to select its whole sentence"))
        << "the largest selection seen was " << largest << " characters";
    EXPECT_EQ(primarySelection(), kept) << "the note's own selection took the primary selection";
    session->pause();

    // A click in the note ends the loop: for the next twelve seconds it selects nothing itself.
    ASSERT_NO_FATAL_FAILURE(clickTheNotesFirstCharacter(*note));
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 12000) {
        const std::optional<std::pair<int, int>> selected = tree->textSelection(*note);
        ASSERT_TRUE(selected && selected->first == selected->second)
            << "the note selected " << (selected ? selected->second - selected->first : -1) << " characters by itself after "
            << watched.elapsed() << " ms";
        QTest::qWait(250);
    }

    // A drag from the start of "design" to the end of "review" selects those words.
    ASSERT_NO_FATAL_FAILURE(dragOverDesignReview(*note));
    EXPECT_TRUE(shows(QStringLiteral("Nice. Now press the shortcut"))) << session->venkal().output().right(4000).toStdString();
}


// The Smart Actions shortcut acts on what the note shows selected: first on the sentence its
// own loop selected, before anyone touched it, then on two words dragged over; each time the
// panel holds that text, and the step's tick comes only after a panel that held it closed.
TEST_F(OnboardingEndToEnd, TheSmartActionsShortcutTakesTheNotesOwnSelectionAndADraggedOne)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
    const std::optional<AccessibleTree::Node> note = sampleNoteText();
    ASSERT_TRUE(note) << "no object of the program holds the sample note's sentence";
    const auto readsOf = [&](qsizetype length) {
        return session->venkal().output().count(QStringLiteral("read: allowed=true suppliedLength=%1\n").arg(length).toUtf8());
    };
    // The shortcut over the note's selection of `length` characters: the panel opens holding it.
    const auto openThePanelOver = [&](qsizetype length, bool first) {
        const qsizetype before = readsOf(length);
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kSmartActionsPanelRole); },
            "the Smart Actions panel (window role venkal-smart-actions-hud) is mapped"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return readsOf(length) > before; }, "the panel to read the note's selection"))
            << session->venkal().output().right(4000).toStdString();
        // The step's headline follows the panel until its first tick, which stays.
        if (first) {
            EXPECT_TRUE(shows(QStringLiteral("Pick an action to try")));
        }
        EXPECT_FALSE(session->venkal().output().contains("supplied=false sourceApp=Venkal"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSmartActionsPanelRole); }, "Escape to close the panel"));
        EXPECT_TRUE(shows(QStringLiteral("✓ You just saw Smart Actions in action")));
    };

    // The loop's own selection of the whole sentence, nothing pressed in the note.
    const std::pair<int, int> whole { 0, int(kSampleSentence.size()) };
    ASSERT_TRUE(waitUntil([&] { return tree->textSelection(*note) == whole; }, "the note to select its whole sentence"));
    ASSERT_NO_FATAL_FAILURE(openThePanelOver(kSampleSentence.size(), true));

    // A click in the note (the window takes the keyboard back from the closed panel), then a
    // drag over "design review".
    ASSERT_NO_FATAL_FAILURE(clickTheNotesFirstCharacter(*note));
    ASSERT_NO_FATAL_FAILURE(dragOverDesignReview(*note));
    ASSERT_NO_FATAL_FAILURE(openThePanelOver(QStringLiteral("design review").size(), false));
}

// An Escape pressed right behind the Smart Actions shortcut, while the first run's window still
// holds the keyboard and the panel is only being opened, is the panel's: the first run stays on
// its step, as a screen reader reads it, and no panel is left open; the shortcut then opens the
// panel over the note as before, and its close ticks the step.
TEST_F(OnboardingEndToEnd, AnEscapeRightBehindTheSmartActionsShortcutClosesThePanelNotTheFirstRun)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
    const QString focused = focusOnboarding();
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
    const std::optional<AccessibleTree::Node> note = sampleNoteText();
    ASSERT_TRUE(note) << "no object of the program holds the sample note's sentence";
    const std::pair<int, int> whole { 0, int(kSampleSentence.size()) };
    ASSERT_TRUE(waitUntil([&] { return tree->textSelection(*note) == whole; }, "the note to select its whole sentence"));
    const auto reads = [&] {
        return session->venkal().output().count(QStringLiteral("read: allowed=true suppliedLength=%1\n").arg(kSampleSentence.size()).toUtf8());
    };
    const qsizetype readBefore = reads();

    // One run of the key tool: the Escape follows the shortcut before any panel can take the keyboard.
    ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("Super_L+Shift_L"), QStringLiteral("Escape") }).succeeded());
    // The shortcut again opens the panel over the note: by then the first press has ended, opened
    // or stopped. A panel the first press left open would be closed by this press instead.
    ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kSmartActionsPanelRole) && reads() > readBefore; },
        "the Smart Actions panel open over the note's sentence"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains("onboarding_skipped")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(shows(QStringLiteral("Pick an action to try"))) << namesShown();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSmartActionsPanelRole); }, "Escape to close the panel"));
    EXPECT_TRUE(shows(QStringLiteral("✓ You just saw Smart Actions in action"))) << namesShown();
    EXPECT_TRUE(shows(QStringLiteral("Transform any selected text."))) << "the first run is gone: " << namesShown();
    EXPECT_FALSE(session->venkal().output().contains("onboarding_skipped")) << session->venkal().output().right(4000).toStdString();
    std::fprintf(stdout, "e2e: the panel read the note %lld time(s) for two presses\n", static_cast<long long>(reads() - readBefore));
    std::fflush(stdout);
}

// An Escape that follows a shortcut pressed over the first run (or the setup sheet), its window
// holding the keyboard, is the person's way out of what the shortcut opened or what they expected
// it to open: the status panel Alt+C answers with when there is no snippet, on a step that lets
// it act; on the Smart Actions step, which holds the other shortcuts back (the voice command's
// Shift+Alt, the snippets' Alt+C), the next Escape, however late, unless another key came between.
// The first run stays on its step, as a screen reader reads it, and its own demo still works.
TEST_F(OnboardingEndToEnd, AnEscapeRightBehindAShortcutTheSmartActionsStepHoldsBackLeavesTheFirstRunOnIt)
{
    enum class Where { welcome, smartActionsStep, setupSheet };
    // When the Escape comes: in the shortcut's own key-tool run; once the program has read the
    // shortcut (its log says so), in a run of its own; behind another key; once read, behind
    // words typed in another application's field, or behind an Escape pressed there, the first
    // run given the keyboard back after either; or once read, behind an Escape given to another
    // window of ours, the Smart Actions panel the step's own shortcut opens with the keyboard
    // (the main window cannot hold the keyboard under the first run: the toolkit hands a key
    // pressed there to the modal first run). Or, once read, two Escapes in one run: the first
    // closes what the shortcut opened, the second the first run.
    enum class Order { atOnce, onceRead, behindAnotherKey, behindKeysElsewhere, behindAnEscapeElsewhere, behindAnEscapeInOurPanel, twiceOnceRead };
    const QStringList shiftAlt { QStringLiteral("keydown"), QStringLiteral("Shift_L"), QStringLiteral("keydown"),
        QStringLiteral("Alt_L"), QStringLiteral("keyup"), QStringLiteral("Alt_L"), QStringLiteral("keyup"), QStringLiteral("Shift_L") };
    const QStringList altC { QStringLiteral("key"), QStringLiteral("alt+c") };
    const struct {
        const char* name;
        const QStringList& keys;
        Where where;
        Order order;
        bool stays;
        // A snippet stored: Alt+C opens the palette.
        bool snippet = false;
    } cases[] = {
        { "Alt+C on the welcome step, Escape at once", altC, Where::welcome, Order::atOnce, true },
        { "Alt+C on the welcome step, Escape once its panel shows", altC, Where::welcome, Order::onceRead, true },
        { "Alt+C on the setup sheet, Escape at once", altC, Where::setupSheet, Order::atOnce, true },
        { "Shift+Alt held back, Escape at once", shiftAlt, Where::smartActionsStep, Order::atOnce, true },
        { "Alt+C held back, Escape at once", altC, Where::smartActionsStep, Order::atOnce, true },
        { "Alt+C held back, Escape once it is read", altC, Where::smartActionsStep, Order::onceRead, true },
        { "Alt+C held back, Escape behind another key", altC, Where::smartActionsStep, Order::behindAnotherKey, false },
        { "Alt+C held back, Escape behind keys typed in another application", altC, Where::smartActionsStep,
            Order::behindKeysElsewhere, false },
        { "Alt+C held back, Escape behind an Escape in another application", altC, Where::smartActionsStep,
            Order::behindAnEscapeElsewhere, false },
        { "Alt+C held back, Escape behind an Escape that closed the Smart Actions panel", altC, Where::smartActionsStep,
            Order::behindAnEscapeInOurPanel, false },
        { "Alt+C on the welcome step with a snippet, Escape once the palette shows", altC, Where::welcome, Order::onceRead,
            true, true },
        { "Alt+C on the welcome step, two quick Escapes once its panel shows", altC, Where::welcome, Order::twiceOnceRead,
            false },
        { "Alt+C on the welcome step with a snippet, two quick Escapes once the palette shows", altC, Where::welcome,
            Order::twiceOnceRead, false, true },
    };
    const QList<std::pair<QString, QString>> snippet { { QStringLiteral("Greeting"), QStringLiteral("Kind regards") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.where == Where::setupSheet) {
            const QString started = start(e2eBuildSessionOptions());
            ASSERT_TRUE(started.isEmpty()) << started.toStdString();
            ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
            ASSERT_TRUE(stepShown(QStringLiteral("core_value")));
        } else {
            const QString started = startFirstRun(false, c.snippet ? snippet : QList<std::pair<QString, QString>> {});
            ASSERT_TRUE(started.isEmpty()) << started.toStdString();
            if (c.where == Where::smartActionsStep) {
                ASSERT_NO_FATAL_FAILURE(walkToTheSmartActionsStep());
            }
        }
        const char* role = c.where == Where::setupSheet ? kSetupSheetRole : kOnboardingRole;
        const QString focused = focusOnboarding(role);
        ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
        const bool heldBack = c.where == Where::smartActionsStep;
        // What says the program has read the shortcut: the step's hold-back, or the panel it opened.
        const auto read = [&] {
            if (c.snippet)
                return session->windowWithRoleShown(kSnippetsPaletteRole);
            return session->venkal().output().contains(
                heldBack ? QByteArray("a shortcut held back by the onboarding's step") : QByteArray("show error title: No snippets yet"));
        };
        const QByteArray escapeTaken("hide error reason: manual");
        const qsizetype opened = session->venkal().output().count("smart_translate_draft_open");

        const QStringList escape { QStringLiteral("key"), QStringLiteral("Escape") };
        if (c.order == Order::twiceOnceRead) {
            ASSERT_TRUE(session->desktop().xdotool(c.keys).succeeded());
            ASSERT_TRUE(waitUntil(read, "the shortcut read")) << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(session->desktop().xdotool(escape + QStringList { QStringLiteral("Escape") }).succeeded());
        } else if (c.order == Order::onceRead || c.order == Order::behindKeysElsewhere || c.order == Order::behindAnEscapeElsewhere
            || c.order == Order::behindAnEscapeInOurPanel) {
            ASSERT_TRUE(session->desktop().xdotool(c.keys).succeeded());
            ASSERT_TRUE(waitUntil(read, "the shortcut read")) << session->venkal().output().right(4000).toStdString();
            if (c.order == Order::behindAnEscapeInOurPanel) {
                ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
                ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kSmartActionsPanelRole); },
                    "the Smart Actions panel open with the keyboard"))
                    << session->venkal().output().right(4000).toStdString();
                ASSERT_TRUE(session->desktop().xdotool(escape).succeeded());
                ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSmartActionsPanelRole); }, "the panel closed by its Escape"))
                    << session->venkal().output().right(4000).toStdString();
                ASSERT_FALSE(session->venkal().output().contains("onboarding_skipped")) << "the panel's Escape closed the first run";
            }
            if (c.order == Order::behindKeysElsewhere || c.order == Order::behindAnEscapeElsewhere) {
                const QString target = session->focusTarget(QStringLiteral("singleLine"));
                ASSERT_TRUE(target.isEmpty()) << target.toStdString();
                if (c.order == Order::behindKeysElsewhere) {
                    ASSERT_TRUE(session->typeText(QStringLiteral("elsewhere")));
                } else {
                    ASSERT_TRUE(session->desktop().xdotool(escape).succeeded());
                }
            }
            if (c.order != Order::onceRead) {
                const QString back = focusOnboarding(role);
                ASSERT_TRUE(back.isEmpty()) << back.toStdString();
            }
            ASSERT_TRUE(session->desktop().xdotool(escape).succeeded());
        } else {
            const QStringList between = c.order == Order::behindAnotherKey
                ? QStringList { QStringLiteral("key"), QStringLiteral("Tab") }
                : QStringList();
            ASSERT_TRUE(session->desktop().xdotool(c.keys + between + escape).succeeded());
        }
        if (c.order == Order::twiceOnceRead) {
            // The first Escape closed what the shortcut opened and only that; the second, the first run.
            EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_skipped"); }, "the first run closed"))
                << session->venkal().output().right(4000).toStdString();
            const QByteArray output = session->venkal().output();
            if (c.snippet) {
                // The palette logs no close of its own: a single Escape's row shows it takes the first.
                EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSnippetsPaletteRole); }, "the palette closed"));
            } else {
                EXPECT_TRUE(output.contains(escapeTaken) && output.indexOf(escapeTaken) < output.indexOf("onboarding_skipped"))
                    << "the status panel was not closed first\n" << output.right(4000).toStdString();
            }
            EXPECT_EQ(output.count("onboarding_skipped"), 1) << output.right(4000).toStdString();
        } else if (!c.stays) {
            EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_skipped"); }, "the first run closed"))
                << session->venkal().output().right(4000).toStdString();
            EXPECT_TRUE(read()) << session->venkal().output().right(4000).toStdString();
        } else if (c.snippet) {
            EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kSnippetsPaletteRole); }, "the palette closed by the Escape"))
                << session->venkal().output().right(4000).toStdString();
            EXPECT_TRUE(session->windowWithRoleShown(role)) << "the first run is gone";
        } else if (heldBack) {
            // The Smart Actions shortcut then opens its panel: by then the Escape has been read.
            ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
            EXPECT_TRUE(waitUntil(
                [&] {
                    return session->windowWithRoleShown(kSmartActionsPanelRole)
                        && session->venkal().output().count("smart_translate_draft_open") > opened;
                },
                "the Smart Actions panel open"))
                << session->venkal().output().right(4000).toStdString();
            EXPECT_TRUE(shows(QStringLiteral("Transform any selected text."))) << "the first run is gone: " << namesShown();
        } else {
            // The panel closed by that Escape, not by its own time.
            EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains(escapeTaken); }, "the Escape to close the status panel"))
                << session->venkal().output().right(4000).toStdString();
            EXPECT_TRUE(session->windowWithRoleShown(role)) << "the first run is gone";
        }
        if (c.stays) {
            EXPECT_FALSE(session->venkal().output().contains("onboarding_skipped")) << session->venkal().output().right(4000).toStdString();
        }
        tree.reset();
        session.reset();
    }
}

// The setup sheet from the Home page, as a person who skipped the first run's voice walkthrough
// takes it: the practice through the real pipeline (the base shortcut around espeak-ng's words,
// the test backend's result written into the sheet's own editor; then the translation mode on
// its chord), the desktop apps connected (the private task lists), a name, "Sign in later":
// recorded as completed.
TEST_F(OnboardingEndToEnd, TheSetupSheetPractisesDictationAndTranslationAndIsRecordedAsCompleted)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.notes = true;
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
    ASSERT_NO_FATAL_FAILURE(walkToTheVoiceStep());
    ASSERT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();
    session->pause();

    const SpokenClip clip = SpokenClip::make(QStringLiteral("we have three things this week"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    EXPECT_TRUE(holdsText(QStringLiteral("Hello from Venkal."))) << "the sheet's editor holds no result; " << namesShown();
    EXPECT_TRUE(shows(QStringLiteral("Written into the current input field."))) << namesShown();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_voice_demo_done"); }, "the practice's result"));
    session->pause();

    ASSERT_TRUE(toggle(QStringLiteral("Voice Translation"))) << namesShown();
    ASSERT_TRUE(shows(QStringLiteral("Ctrl + Alt"))) << "the translation's chord is not taught; " << namesShown();
    const QString translated = session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
    ASSERT_TRUE(translated.isEmpty()) << translated.toStdString();
    EXPECT_TRUE(holdsText(QStringLiteral("Translated speech from the test backend."))) << namesShown();
    EXPECT_TRUE(shows(QStringLiteral("The translated result has been written."))) << namesShown();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_xlang_demo_done"); }, "the translation's result"));
    session->pause();

    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("voice_workflow")));
    ASSERT_TRUE(press(QStringLiteral("Connect desktop apps"))) << namesShown();
    // The task lists of this desktop's data server connect; the tile says so.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Tasks"))) {
                if (tree->description(node) == QLatin1String("Connected"))
                    return true;
            }
            return false;
        },
        "the Tasks tile connected"))
        << [&] {
               std::string tiles;
               for (const QString& app : { QStringLiteral("Tasks"), QStringLiteral("Calendar"), QStringLiteral("Notes"), QStringLiteral("Mail drafts") }) {
                   for (const AccessibleTree::Node& node : tree->findNamed(*venkal, app))
                       tiles += (app + QStringLiteral(": ") + tree->description(node) + QStringLiteral("; ")).toStdString();
               }
               return tiles;
           }();
    session->pause();
    ASSERT_TRUE(press(QStringLiteral("Set it later"))) << namesShown();
    ASSERT_TRUE(stepShown(QStringLiteral("profile")));
    // Each step viewed carries the index the sheet shows ("5 / 5" on the last) and its other
    // events name, never past the total.
    const QRegularExpression viewed(QStringLiteral("onboarding_step_viewed .*step_index=(\\d+) step_name=\"(\\w+)\".*total_steps=(\\d+)"));
    QStringList numbered;
    for (QRegularExpressionMatchIterator it = viewed.globalMatch(QString::fromUtf8(session->venkal().output())); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        numbered.append(match.captured(2) + QLatin1Char(' ') + match.captured(1) + QLatin1Char('/') + match.captured(3));
    }
    EXPECT_EQ(numbered.filter(QStringLiteral("profile ")), QStringList { QStringLiteral("profile 5/5") }) << numbered.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(numbered.contains(QStringLiteral("ai_input_flow 3/5"))) << numbered.join(QStringLiteral(", ")).toStdString();

    // The name field has the keyboard on the profile step.
    ASSERT_TRUE(session->typeText(QStringLiteral("Ada")));
    ASSERT_TRUE(nameFieldHolds(QStringLiteral("Ada"))) << namesShown();
    ASSERT_TRUE(press(QStringLiteral("Save and continue"))) << namesShown();
    ASSERT_TRUE(press(QStringLiteral("Sign in later"))) << namesShown();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_completed"); }, "the completion"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasCompletedOnboarding")); }, "the completion stored"));
}

// A practice run the server refuses after a good one: the sheet leaves "Preparing the result…"
// for the failure, offers Retry beside it and counts it, and the good take's words no longer
// stand under the refused one; Retry waits for the shortcut again.
TEST_F(OnboardingEndToEnd, ThePracticeShowsAServersRefusalWithRetryAndCountsIt)
{
    const QString started = start(e2eBuildSessionOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
    ASSERT_NO_FATAL_FAILURE(walkToTheVoiceStep());
    ASSERT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();
    session->pause();

    const SpokenClip clip = SpokenClip::make(QStringLiteral("we have three things this week"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    const QString good = session->dictate(clip);
    ASSERT_TRUE(good.isEmpty()) << good.toStdString();
    const QString goodWords = QStringLiteral("Hello from Venkal.");
    ASSERT_TRUE(holdsText(goodWords)) << "the good take's result never showed; " << namesShown();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_voice_demo_done"); }, "the good take done"));

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    session->pause();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_demo_failed"); }, "the failure counted"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(session->venkal().output().contains("reason=\"processing\"")) << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(tree->firstNamed(*venkal, QStringLiteral("Preparing the result…")).has_value()) << namesShown();
    // The backend answered that its model is overloaded (a 500): the service is busy, the
    // network did its part.
    EXPECT_TRUE(shows(QStringLiteral("Venkal is busy right now. Please try again in a moment."))) << namesShown();
    EXPECT_FALSE(tree->firstNamed(*venkal, QStringLiteral("Network or service is temporarily unavailable. Please try again in a moment.")).has_value())
        << namesShown();
    // The phases' rail is heard by the phase under way: the refused one is told as stopped, by
    // the reason, not as "Refining" still running.
    const auto describedAs = [&](const QString& words) {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
            if (tree->description(node) == words)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return describedAs(QStringLiteral("Venkal is busy right now. Please try again in a moment.")); },
        "the rail told stopped by the reason"))
        << namesShown();
    EXPECT_FALSE(describedAs(QStringLiteral("Refining"))) << namesShown();
    const auto stillHeld = [&] {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
            if (tree->text(node) == goodWords)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(stillHeld()) << "the good take's words stand under the refused take; " << namesShown();
    ASSERT_TRUE(press(QStringLiteral("Try again"))) << namesShown();
    EXPECT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();
}

// A practice take cancelled with Escape while it records: the sheet says so, counts it as a
// failed demo, and its Retry waits for the shortcut again, where a new take starts.
TEST_F(OnboardingEndToEnd, APracticeTakeCancelledWithEscapeSaysSoAndCanBeTakenAgain)
{
    const QString started = start(e2eBuildSessionOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
    ASSERT_NO_FATAL_FAILURE(walkToTheVoiceStep());
    ASSERT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();

    ASSERT_GE(session->doubleTapControl(), 0);
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown(); }, "the recording to run")) << session->venkal().output().right(3000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    EXPECT_TRUE(shows(QStringLiteral("Cancelled. Nothing was written; take it again when you are ready."))) << namesShown();
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray output = session->venkal().output();
        return output.contains("onboarding_demo_failed") && output.contains("reason=\"cancelled\"");
    }, "the cancelled take counted")) << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(tree->firstNamed(*venkal, QStringLiteral("Preparing the result…")).has_value()) << namesShown();
    ASSERT_TRUE(press(QStringLiteral("Try again"))) << namesShown();
    EXPECT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();
}

// The setup sheet closed on its voice step: opened again after Venkal was started anew, it goes
// on from that step, not from the first.
TEST_F(OnboardingEndToEnd, TheSetupSheetClosedOnTheVoiceStepResumesThereAfterARelaunch)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
    ASSERT_NO_FATAL_FAILURE(walkToTheVoiceStep());
    // The sheet draws no close control of its own (the window manager's frame has one): Escape
    // closes it, as the frame's button does.
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_skipped"); }, "the close"))
        << session->venkal().output().right(3000).toStdString();

    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    const QString attached = attachAccessibility();
    ASSERT_TRUE(attached.isEmpty()) << attached.toStdString();
    ASSERT_NO_FATAL_FAILURE(openTheSetupSheet());
    EXPECT_TRUE(waitUntil(
        [&] {
            const QByteArray output = session->venkal().output();
            return output.contains("is_resumed=true") && output.contains("starting_step_name=\"ai_input_flow\"");
        },
        "the sheet resumed on the voice step"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(shows(QStringLiteral("Double-tap Ctrl to start"))) << namesShown();
}

// A person who skipped the first run opens the setup sheet from Home, practises, reaches the
// profile and types a name; Venkal is killed there (SIGKILL, nothing flushed) and started again
// on the same folders: the sheet is back on the profile step with the name in its field, and the
// first-run window does not open over it.
TEST_F(OnboardingEndToEnd, TheSetupSheetKilledOnTheProfileResumesThereWithTheTypedName)
{
    ASSERT_NO_FATAL_FAILURE(reachTheProfileStepWithTheName(QStringLiteral("Ana")));
    session->pause();

    ASSERT_TRUE(session->killVenkal());
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    const QString attached = attachAccessibility();
    ASSERT_TRUE(attached.isEmpty()) << attached.toStdString();
    // The sheet's start, as the guest the stored session brings back: on the profile step.
    EXPECT_TRUE(resumedOnTheProfileStep()) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kSetupSheetRole); }, "the setup sheet's window is mapped"));
    EXPECT_TRUE(nameFieldHolds(QStringLiteral("Ana"))) << namesShown();
    // That was the start's one choice of an onboarding: neither the first run's window nor its
    // welcome came.
    EXPECT_FALSE(session->windowWithRoleShown(kOnboardingRole)) << "the first-run window opened over the sheet";
    EXPECT_FALSE(session->venkal().output().contains("step_name=\"welcome\"")) << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(storedWorkspace().value(QStringLiteral("onboardingProgress")).toObject().value(QStringLiteral("draftProfile")).toObject()
                  .value(QStringLiteral("displayName")).toString(),
        QStringLiteral("Ana"))
        << "the saved progress was wiped: " << QJsonDocument(storedWorkspace()).toJson().toStdString();
}

// The setup sheet's name typed one letter a round on its profile step, with Venkal killed
// (SIGKILL) across the workspace's write at the moments of killSweepMoments() (as the field shows
// the letter, and at the times after the key), over a workspace heavy enough that its write is
// still going at the early kills. Wherever the kill lands, the next start resumes the sheet on the
// profile step with the name as it was or with the letter, and the stored progress holds the same
// in a workspace that reads whole; once the field had shown the letter before the kill, it stays.
TEST_F(OnboardingEndToEnd, TheSetupSheetsNameTypedAndKilledAcrossItsWriteIsOneOrTheOtherWhole)
{
    ASSERT_NO_FATAL_FAILURE(reachTheProfileStepWithTheName(QStringLiteral("Ana")));
    const auto [workspacePath, heavy] = startOnAHeavyWorkspace();
    ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
    ASSERT_EQ(workspacePath, session->workspaceDocumentPath());
    // The stored name, undefined unless the workspace reads whole with its heavy member and no
    // change is left waiting.
    const auto storedName = [path = workspacePath]() -> std::optional<QString> {
        const std::optional<QJsonObject> document = wholeHeavyDocument(path);
        if (!document || QFile::exists(path + QStringLiteral(".changes")))
            return std::nullopt;
        return storedDraftName(document->value(QStringLiteral("onboardingProgress")).toObject());
    };
    ASSERT_TRUE(resumedOnTheProfileStep()) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(nameFieldHolds(QStringLiteral("Ana"))) << namesShown();

    const QList<KillMoment> moments = killSweepMoments();
    const QString letters = QStringLiteral("bcdefghijklmnopqrstuvwxyz");
    QString kept = QStringLiteral("Ana");
    for (qsizetype round = 0; round < moments.size(); ++round) {
        SCOPED_TRACE(describeKillMoment(moments.at(round)) + ", after \"" + kept.toStdString() + "\"");
        ASSERT_NO_FATAL_FAILURE(clickOn(*venkal, [](const QString& name) { return name == QLatin1String("Name"); }, "the name field"));
        ASSERT_GE(session->pressKey(QStringLiteral("End")), 0);
        const QString typed = kept + letters.at(round % letters.size());
        QElapsedTimer sinceTheKey;
        sinceTheKey.start();
        ASSERT_TRUE(session->typeText(typed.right(1)));
        bool shown = false;
        ASSERT_TRUE(killAtMoment(moments.at(round), sinceTheKey, [&] { return nameInTheField() == typed; }, shown));

        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_TRUE(resumedOnTheProfileStep()) << session->venkal().output().right(4000).toStdString();
        std::optional<QString> after;
        ASSERT_TRUE(waitUntil(
            [&] {
                after = nameInTheField();
                return after == kept || after == typed;
            },
            "the name as it was or with the letter"))
            << "the field holds " << after.value_or(QStringLiteral("(no field)")).toStdString() << "; " << namesShown();
        if (shown) {
            EXPECT_EQ(after, typed) << "the letter the person saw typed is gone after the kill";
        }
        EXPECT_TRUE(waitUntil([&] { return storedName() == after; }, "the stored progress whole, with the name the field shows"))
            << "stored: " << storedName().value_or(QStringLiteral("(torn or waiting)")).toStdString();
        kept = *after;
    }
}

// Each start saves the workspace it read and reads it back as the guest's; a start killed once its
// window is up (SIGKILL, nothing flushed) leaves that workspace whole on the disk, with the
// person's choices in it, at every start of the stored guest's.
TEST_F(OnboardingEndToEnd, TheStoredGuestsWorkspaceOutlivesAKillRightAfterEachStart)
{
    ASSERT_NO_FATAL_FAILURE(startAndCloseTheFirstRun());
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QJsonObject before = storedWorkspace();
    ASSERT_TRUE(before.value(QStringLiteral("hasDismissedOnboarding")).toBool()) << QJsonDocument(before).toJson().toStdString();

    ASSERT_TRUE(session->killVenkal());
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        const QString restarted = session->restartVenkal();
        ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
        ASSERT_TRUE(session->killVenkal());
        QFile file(session->workspaceDocumentPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no workspace after the kill";
        QJsonParseError error;
        const QJsonDocument stored = QJsonDocument::fromJson(file.readAll(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(stored.object().value(QStringLiteral("hasDismissedOnboarding")).toBool())
            << QJsonDocument(stored).toJson().toStdString();
        EXPECT_EQ(stored.object().value(QStringLiteral("agents")), before.value(QStringLiteral("agents")))
            << "the assistants changed across the kill";
    }
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    EXPECT_TRUE(storedWorkspace().value(QStringLiteral("hasDismissedOnboarding")).toBool());
}

// A workspace of which nothing reads, found at a start of the stored guest's (the bytes of a
// file the disk gave back wrong): the person is told in true words that it could not be read at
// all and the defaults were taken, not that the program goes on with what it read; its bytes are
// kept aside once; and neither that start nor the next sends the person back to the first run.
TEST_F(OnboardingEndToEnd, AWorkspaceOfWhichNothingReadsIsToldSoAndNoStartShowsTheFirstRunAgain)
{
    const QString started = start(e2eBuildSessionOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString workspace = session->workspaceDocumentPath();
    ASSERT_TRUE(QFile::exists(workspace)) << workspace.toStdString();

    // Killed, so that nothing is written out over the damage.
    ASSERT_TRUE(session->killVenkal());
    {
        QFile file(workspace);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray damaged("\x8b\x08 not json at all");
        ASSERT_EQ(file.write(damaged), damaged.size());
    }
    const QDir store = QFileInfo(workspace).dir();
    const QString asideNames = QFileInfo(workspace).fileName() + QStringLiteral(".corrupt-*");
    // What the error center keeps, from every document of its own in the store.
    const auto told = [&] {
        QList<QJsonObject> entries;
        for (const QString& name : store.entryList({ QStringLiteral("venkal.error-center.v1*.json") }, QDir::Files)) {
            QFile file(store.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
                    entries.append(entry.toObject());
            }
        }
        return entries;
    };
    const auto toldUnread = [&] {
        const QList<QJsonObject> entries = told();
        return std::count_if(entries.cbegin(), entries.cend(), [](const QJsonObject& entry) {
            return entry.value(QStringLiteral("title")).toString() == QLatin1String("A stored document could not be read and was kept aside")
                && entry.value(QStringLiteral("detail")).toString().contains(QStringLiteral("could not be read at all"))
                && entry.value(QStringLiteral("detail")).toString().contains(QStringLiteral("Venkal starts from its defaults for it."));
        });
    };
    const auto toldInPart = [&] {
        const QList<QJsonObject> entries = told();
        return std::count_if(entries.cbegin(), entries.cend(), [](const QJsonObject& entry) {
            return entry.value(QStringLiteral("detail")).toString().contains(QStringLiteral("could be read only in part"));
        });
    };
    const auto describedTold = [&] {
        QStringList lines;
        for (const QJsonObject& entry : told())
            lines.append(entry.value(QStringLiteral("title")).toString() + QStringLiteral(": ") + entry.value(QStringLiteral("detail")).toString());
        return lines.join(QLatin1Char('\n')).toStdString();
    };

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const QString restarted = session->restartVenkal();
        ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
        ASSERT_TRUE(waitUntil([&] { return toldUnread() >= 1; }, "the unreadable workspace told in the error center"))
            << describedTold() << "\n" << session->venkal().output().right(4000).toStdString();
        // The start is over once the program stored its workspace again: a first run would be
        // on the screen by then.
        ASSERT_TRUE(waitUntil([&] { return !e2eJsonDocument(workspace).isEmpty(); }, "the workspace stored again"));
        EXPECT_TRUE(e2eJsonDocument(workspace).value(QStringLiteral("hasCompletedOnboarding")).toBool())
            << "the stored workspace sends the next start to the first run";
        EXPECT_FALSE(session->windowWithRoleShown(kOnboardingRole)) << "the first-run window opened";
        EXPECT_FALSE(session->venkal().output().contains("step_name=\"welcome\"")) << session->venkal().output().right(4000).toStdString();
        EXPECT_EQ(toldUnread(), 1) << "told once: " << describedTold();
        EXPECT_EQ(toldInPart(), 0) << "nothing of it was read: " << describedTold();
        EXPECT_EQ(store.entryList({ asideNames }, QDir::Files).size(), 1) << "its bytes kept aside once";
    }
}

} // namespace
} // namespace venkal::testing

