// One voice command with the real program on its private desktop (the dictation session of
// tests/support/desktop/dictation_session.h): the voice-command assistant's chord, spoken words, the
// test backend's "create_preview" answer shown in the preview panel, and the panel's own keys;
// a confirmed plan written into a vault and a task list of the session's own, exactly once.
// scripts/e2e-voice-command runs it for a person.
#include "tests/e2e/e2e_everyday_titles.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/desktop_default_application.h"
#include "tests/support/desktop/gnote_notes.h"
#include "tests/support/desktop/program_threads.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/eds_task_list_reader.h"
#include "tests/support/runner/test_wait.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTime>
#include <QTimeZone>
#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <signal.h>
#include <utility>
#include <thread>

namespace venkal::testing {
namespace {

constexpr char kVoiceCommandPreviewPanelRole[] = "venkal-voice-command-preview-hud";

class VoiceCommandEndToEnd : public E2eWindowTest {
protected:
    // The analytics sink's lines ("venkal.analytics" at debug level), each "<event> key=value ...".
    QStringList analyticsEvents()
    {
        QStringList events;
        for (const QString& line : QString::fromUtf8(session->venkal().output()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(QStringLiteral("venkal.analytics debug: "));
            if (at >= 0)
                events.append(line.mid(at + int(sizeof("venkal.analytics debug: ")) - 1).trimmed());
        }
        return events;
    }

    // How many requests of the planning operations (a pattern) the backend logged ("<operation> <client
    // mutation id> -> <status>"), answered or not.
    qsizetype backendRequests(const QString& operation, const QString& status = QStringLiteral("\\S+"))
    {
        const QRegularExpression line(
            QStringLiteral("^voice_workflow_plan: %1 \\S+ -> %2").arg(operation, status),
            QRegularExpression::MultilineOption);
        return QString::fromUtf8(session->backend().output()).count(line);
    }

    // The planning requests the backend answered, as "<operation> <client mutation id> -> <status>".
    QStringList backendAnswers()
    {
        QStringList answered;
        const QRegularExpression planning(QStringLiteral("^voice_workflow_plan: (\\S+ \\S+ -> .*)$"), QRegularExpression::MultilineOption);
        for (QRegularExpressionMatchIterator it = planning.globalMatch(QString::fromUtf8(session->backend().output())); it.hasNext();)
            answered.append(it.next().captured(1));
        return answered;
    }

    // The "mutations" of each "confirm_preview" request the backend logged, in order, one list.
    QJsonArray confirmedMutations()
    {
        QJsonArray mutations;
        const QRegularExpression body(QStringLiteral("^voice_workflow_plan body confirm_preview: (.*)$"), QRegularExpression::MultilineOption);
        for (QRegularExpressionMatchIterator it = body.globalMatch(QString::fromUtf8(session->backend().output())); it.hasNext();) {
            for (const QJsonValue& mutation :
                QJsonDocument::fromJson(it.next().captured(1).toUtf8()).object().value(QStringLiteral("mutations")).toArray())
                mutations.append(mutation);
        }
        return mutations;
    }

    // The program's accessible object named `name`, once one is there.
    bool accessibleNamed(const QString& name)
    {
        return venkal && tree->firstNamed(*venkal, name).has_value();
    }

    // The objects showing in the program's window that holds `landmark` that a screen reader
    // reads with no word: a text, a sign or a control whose name is empty or a glyph alone; each
    // as its role and place.
    QStringList namelessAround(const QString& landmark)
    {
        constexpr quint64 showing = quint64(1) << 25;
        // ATSPI_ROLE_CHECK_BOX, _ICON, _IMAGE, _LABEL, _PUSH_BUTTON, _TOGGLE_BUTTON.
        const QSet<quint32> read { 7, 26, 27, 29, 43, 62 };
        QStringList nameless;
        const std::optional<AccessibleTree::Node> window = windowWith(landmark);
        if (!window)
            return { QStringLiteral("no window holds ") + landmark };
        QList<AccessibleTree::Node> level { *window };
        for (int visited = 0; !level.isEmpty() && visited < 4000; visited += int(level.size())) {
            const QList<AccessibleTree::Reading> readings = tree->read(level,
                AccessibleTree::ReadName | AccessibleTree::ReadStates | AccessibleTree::ReadRole | AccessibleTree::ReadExtents
                    | AccessibleTree::ReadChildren);
            QList<AccessibleTree::Node> next;
            for (const AccessibleTree::Reading& reading : readings) {
                if (!(reading.states & showing))
                    continue;
                next << reading.children;
                const bool worded = std::any_of(reading.name.cbegin(), reading.name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
                if (!worded && read.contains(reading.role)) {
                    const QRect place = reading.extents.value_or(QRect());
                    nameless << QStringLiteral("role %1 at %2,%3 %4x%5").arg(reading.role).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
                }
            }
            level = next;
        }
        return nameless;
    }

    // The summaries of the events in the desktop's local calendar, as a person's calendar
    // application reads them from the data server; none but the reader's error when it cannot.
    QStringList calendarSummaries()
    {
        EdsTaskListReader reader(session->desktop().dbusAddress());
        const std::optional<QStringList> read = reader.eventSummaries(QStringLiteral("system-calendar"));
        return read.value_or(QStringList { reader.error() });
    }

    // The notes Gnote holds, read over its bus, less those it held when this was asked.
    static std::function<QStringList()> gnoteNotesFromNow(const QString& bus)
    {
        const QStringList before = gnoteNotes(bus);
        return [bus, before] {
            QStringList made = gnoteNotes(bus);
            made.removeIf([&](const QString& uri) { return before.contains(uri); });
            return made;
        };
    }

    // Space confirms the plan with Gnote stopped as it is asked for the note (the call seen on its
    // way, as a busy or hung desktop holds it), until the note's outcome is in. Gnote may have
    // answered the call just before the stop.
    void confirmWithGnoteStoppedAtTheCreate(const QString& bus, qint64 gnote)
    {
        {
            const std::unique_ptr<StopProcessWhen> hold = StopProcessWhen::called(bus, QStringLiteral("CreateNamedNote"), pid_t(gnote));
            ASSERT_TRUE(waitUntil([&] { return hold->watching(); }, "the hold watching"));
            ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
            ASSERT_TRUE(waitUntil([&] { return hold->stopped(); }, "Gnote stopped as it is asked for the note"))
                << session->venkal().output().right(4000).toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished "))).size() == 1; },
            "the note's outcome (vc_outcome_finished)"))
            << session->venkal().output().right(4000).toStdString();
    }

    // The one note made since the command (`made`) holds the planned text, its title and the
    // title's sentence, as Gnote holds it.
    void expectTheOneNewNoteFinished(const std::function<QStringList()>& newNotes, const QString& made, const QString& title, const char* what)
    {
        const QString bus = session->desktop().dbusAddress();
        const QString planned = title + QLatin1Char('.');
        QString held;
        EXPECT_TRUE(waitUntil(
            [&] {
                held = gnoteNoteText(bus, made);
                return held.section(QLatin1Char('\n'), 0, 0) == title && held.section(QLatin1Char('\n'), 1).trimmed() == planned;
            },
            what))
            << held.toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
        EXPECT_EQ(newNotes().size(), 1) << newNotes().join(QLatin1Char(' ')).toStdString();
    }

    // A note (`title`) said as `said`, planned into Gnote and confirmed with Gnote stopped at its
    // create, the create kept unanswered; then Venkal killed (as a crash or power cut ends it:
    // nothing flushed at the end), Gnote still stopped (`gnote`). Skipped when Gnote answered the
    // create just before the stop landed.
    void heldAtTheCreateAndVenkalKilled(const QString& title, const QString& said, qint64& gnote, std::function<QStringList()>& newNotes)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.notesConnector = true;
        ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
        ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
        const QString bus = session->desktop().dbusAddress();
        newNotes = gnoteNotesFromNow(bus);
        gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
        ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";
        const SpokenClip clip = SpokenClip::make(said, session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("app_notes"), QJsonArray { title } } }))
            << "the test backend did not take the plan";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());

        const pid_t stopped = pid_t(gnote);
        auto resumed = qScopeGuard([stopped] { ::kill(stopped, SIGCONT); });
        ASSERT_NO_FATAL_FAILURE(confirmWithGnoteStoppedAtTheCreate(bus, gnote));
        // Gnote may answer the create just before the stop lands, and then not the text set on it:
        // only a create left unanswered itself is kept for the next start.
        QFile keptCreates(session->venkalDataFolder() + QStringLiteral("/gnote-unanswered-creates-v1.json"));
        if (session->venkal().output().contains("notes_readback status=verified")
            || !(keptCreates.open(QIODevice::ReadOnly) && keptCreates.readAll().contains(title.toUtf8())))
            GTEST_SKIP() << "Gnote answered the create before it was stopped";
        ASSERT_TRUE(session->killVenkal());
        resumed.dismiss();
    }

    // Two notes (`titles`) said as `said`, planned into Gnote on a session started with the notes
    // connector, shown and confirmed with Space; the notes Gnote holds from before the command on,
    // as it lists them, into `newNotes`.
    void createTwoGnoteNotes(const QStringList& titles, const QString& said, std::function<QStringList()>& newNotes)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.notesConnector = true;
        ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
        ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
        newNotes = gnoteNotesFromNow(session->desktop().dbusAddress());
        const SpokenClip clip = SpokenClip::make(said, session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("app_notes"), QJsonArray::fromStringList(titles) } }))
            << "the test backend did not take the plan";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Create 2 items")); }, "the panel's \"Create 2 items\""))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    }

    // The preview panel's window as it is on the screen, if it is.
    std::optional<DesktopWindows::Placement> shownPanel()
    {
        std::optional<DesktopWindows::Placement> shown;
        for (const DesktopWindows::Placement& window : session->windows().windowsWithRole(kVoiceCommandPreviewPanelRole)) {
            if (window.viewable)
                shown = window;
        }
        return shown;
    }

    // A picture of the shown panel as the screen shows it, for a person reading the run, in
    // VENKAL_E2E_PICTURES (else the logs), named after the stage; printed as an "e2e: " line.
    void picturePanel(const QString& stage)
    {
        QString folder = qEnvironmentVariable("VENKAL_E2E_PICTURES");
        if (folder.isEmpty())
            folder = session->logDirectory();
        const QString path = QDir(folder).filePath(QStringLiteral("voice-command-panel-%1.png").arg(stage));
        const std::optional<DesktopWindows::Placement> panel = shownPanel();
        const bool saved = panel && session->windows().savePicture(panel->frame, path);
        std::fprintf(stdout, "e2e: the panel (%s): %s\n", qPrintable(stage), saved ? qPrintable(path) : "no picture (the panel is not shown)");
        std::fflush(stdout);
    }

    // The session with these options; its logs' folder printed.
    void startPrintingTheLogs(const DictationSession::Options& options)
    {
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
    }

    // The session with the profile's vault connector; its logs' folder printed.
    void startWithTheVault()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        startPrintingTheLogs(options);
    }

    // Says the command and waits for its one "create_preview" request, answered with a plan.
    void speakAndAwaitOnePlannedPreview(const SpokenClip& clip)
    {
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview")) == 1; }, "one create_preview request"))
            << session->backend().output().right(2000).toStdString();
        ASSERT_EQ(backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")), 1)
            << session->backend().output().right(2000).toStdString();
    }

    // The planned command said, its `items` confirmed with Space on the panel, and the run
    // accounted for: its items' outcomes, one "vc_outcome_finished" line each.
    void confirmThePlannedItems(const SpokenClip& clip, int items, QStringList& outcomes)
    {
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        const QString create = QStringLiteral("Create %1 items").arg(items);
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create); }, qPrintable(create)))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
            "the run's accounting (vc_run_finished)"))
            << session->venkal().output().right(4000).toStdString();
        outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    }

    // "remind me to buy milk tomorrow and note the shopping list" said, planned by the backend as
    // the reminder "Buy milk" and the note "Shopping list" (found in the snapshot, else 422), and
    // shown in the panel, both ready; what the snapshot offered into `offered` (printed as an
    // "e2e: " line).
    void speakTheReminderAndTheNote(QStringList& offered)
    {
        const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to buy milk tomorrow and note the shopping list"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
            { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } }))
            << "the test backend did not take the reminder and the note";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        ASSERT_NO_FATAL_FAILURE(snapshotOffered(offered));
        std::fprintf(stdout, "e2e: the snapshot offered %s\n", qPrintable(offered.join(QStringLiteral(", "))));
        std::fflush(stdout);
        ASSERT_NO_FATAL_FAILURE(expectUploadedAsLongAs(clip));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
            "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
            << session->venkal().output().right(3000).toStdString();
        for (const QString& row : { QStringLiteral("Buy milk"), QStringLiteral("Shopping list") })
            EXPECT_TRUE(waitUntil([&] { return accessibleNamed(row); }, "a preview row named after the item")) << row.toStdString();
        // Both ready as the panel judges them: neither left out of what Space creates.
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Create 2 items")); }, "the panel's \"Create 2 items\""))
            << session->venkal().output().right(3000).toStdString();
    }

    // What the recording's capability snapshot offered, as the backend names it
    // ("<connector kind>:<availability>"), sorted.
    void snapshotOffered(QStringList& offered)
    {
        const QRegularExpression offersLine(QStringLiteral("create_preview snapshot offers ([^\\n]*)"));
        QRegularExpressionMatch offers;
        ASSERT_TRUE(waitUntil([&] { return (offers = offersLine.match(QString::fromUtf8(session->backend().output()))).hasMatch(); },
            "the backend to name what the snapshot offered"));
        offered = offers.captured(1).trimmed().split(QStringLiteral(", "));
        offered.sort();
    }

    // The backend's "create_preview" recording, whose words must be as long as the clip's
    // (±0.3 s): the upload held the whole command. The backend names the file it kept right
    // after the answer's line, which may reach us a read later.
    void expectUploadedAsLongAs(const SpokenClip& clip)
    {
        const QRegularExpression keptLine(QStringLiteral("create_preview audio in (\\S+)"));
        QRegularExpressionMatch kept;
        ASSERT_TRUE(waitUntil([&] { return (kept = keptLine.match(QString::fromUtf8(session->backend().output()))).hasMatch(); },
            "the backend to name the recording it kept"))
            << session->backend().output().right(2000).toStdString();
        const double uploaded = e2eSpeechSeconds(kept.captured(1));
        const double said = e2eSpeechSeconds(clip.wavPath);
        std::fprintf(stdout, "e2e: words spoken %.2f s, words uploaded %.2f s\n", said, uploaded);
        std::fflush(stdout);
        ASSERT_GT(said, 0.5) << "sox could not measure the spoken clip";
        EXPECT_NEAR(uploaded, said, 0.3) << "the uploaded recording does not hold the whole command";
    }

    // Each task as "<summary>" due <instant in UTC> (<stored DUE> <its zone>), for a message.
    static QString described(const QList<EdsTaskListReader::Task>& tasks)
    {
        QStringList lines;
        for (const EdsTaskListReader::Task& task : tasks)
            lines.append(QStringLiteral("\"%1\" due %2 (%3 %4)")
                             .arg(task.summary, task.due.toUTC().toString(Qt::ISODate), task.dueText, task.dueZone));
        return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(QStringLiteral("; "));
    }

    // A refused item's line reads its reason to a screen reader, and the Retry beside it is
    // described by the same words: the person hears why before choosing to try again.
    void expectTheLineAndItsRetryTell(const QString& reason)
    {
        SCOPED_TRACE(reason.toStdString());
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(reason); }, "the item's line saying why it was not created"))
            << session->venkal().output().right(3000).toStdString();
        const QList<AccessibleTree::Node> retry = tree->findNamed(*venkal, QStringLiteral("Retry"));
        EXPECT_TRUE(std::any_of(retry.begin(), retry.end(), [&](const AccessibleTree::Node& node) { return tree->description(node) == reason; }))
            << "no Retry described by the reason";
    }

    // One event planned into the session's second calendar; once its row shows, the desktop's
    // calendars go wrong (`breakTheCalendar`), and Space confirms: the line tells `reason` and no
    // calendar holds the event.
    void eventRefusedAfterThePlanIsShown(const std::function<void()>& breakTheCalendar, const QString& reason, const QString& picture)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.calendarConnector = true;
        options.otherCalendar = true;
        ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
        ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
        const SpokenClip clip = SpokenClip::make(QStringLiteral("put the quarterly review in my work calendar tomorrow at ten"),
            session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("events"), QJsonArray { QStringLiteral("Quarterly review") } },
            { QStringLiteral("events_other_calendar"), true } }))
            << "the test backend did not take the plan";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Quarterly review")); }, "the event's preview row"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(breakTheCalendar());
        ASSERT_NO_FATAL_FAILURE(confirmAndExpectEachLineRefusedTelling({ reason }, picture));
        // Every calendar's file, the removed one's too if it is left: none holds the event.
        QDirIterator files(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/evolution/calendar"),
            { QStringLiteral("*.ics") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_FALSE(file.readAll().contains("Quarterly review")) << "the event was written into " << file.fileName().toStdString();
        }
    }

    // Space confirms the plan the panel shows; once the run is over, each refused line and its
    // Retry tell its reason, and every item ended refused before its write.
    void confirmAndExpectEachLineRefusedTelling(const QStringList& reasons, const QString& picture)
    {
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
            "the run's accounting (vc_run_finished)"))
            << session->venkal().output().right(4000).toStdString();
        for (const QString& reason : reasons)
            expectTheLineAndItsRetryTell(reason);
        picturePanel(picture);
        const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
        EXPECT_EQ(outcomes.size(), reasons.size()) << outcomes.join(QLatin1Char('\n')).toStdString();
        for (const QString& outcome : outcomes)
            EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"failed_before_write\""))) << outcome.toStdString();
    }

    // The panel asks for the input focus as it is shown, and the window manager hands it over a
    // moment after the map: a key pressed in between would go to the window that had it.
    void awaitPanelFocus()
    {
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kVoiceCommandPreviewPanelRole); },
            "the preview panel to hold the input focus"))
            << "the focus is in window 0x" << std::hex << session->windows().inputFocus() << std::dec << "\n"
            << session->venkal().output().right(3000).toStdString();
    }

    // A mail draft "Lanterns and tea" spoken, planned, shown and confirmed with Space, on a
    // session started with the mail connector.
    void speakOneDraftAndConfirm()
    {
        const SpokenClip clip = SpokenClip::make(QStringLiteral("draft an email about lanterns and tea"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("mail_drafts"), QJsonArray { QStringLiteral("Lanterns and tea") } } }))
            << "the test backend did not take the plan";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
            "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    }

    // The start's first look at the microphone's permission, which a chord pressed before it
    // does not wait for: the command would be dropped without a recording, as for a person who
    // speaks within the program's first moment.
    void awaitTheMicrophoneLookedAt()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                static const QRegularExpression granted(QStringLiteral("perm_state_changed new_state=\"granted\"[^\\n]* perm_type=\"microphone\""));
                return granted.match(QString::fromUtf8(session->venkal().output())).hasMatch();
            },
            "the start's look at the microphone"))
            << session->venkal().output().right(3000).toStdString();
    }

    // The preview panel mapped and holding the keyboard, then Escape, which cancels the preview
    // and closes the panel.
    void closeThePanelWithEscape()
    {
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
            "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Escape to close the preview panel"))
            << session->venkal().output().right(3000).toStdString();
    }

    // Space on the shown preview's create button (which holds the keyboard; Return is bound to
    // nothing): the run is accounted once and the panel says "Created"; a picture of it named
    // after `stage`.
    void confirmWithSpace(const QString& stage)
    {
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_NO_FATAL_FAILURE(awaitConfirmed(stage));
    }

    void awaitConfirmed(const QString& stage)
    {
        ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
            "the run's accounting (vc_run_finished)"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Created")); }, "the status \"Created\" in the panel"))
            << session->venkal().output().right(3000).toStdString();
        picturePanel(stage);
    }

    // The run's accounting as the analytics sink logged it, into `events`: "vc_run_finished" last
    // with two created, and each of the two outcomes' receipts created, once.
    void expectTwoOutcomesAccountedCreated(QStringList& events)
    {
        events = analyticsEvents();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_TRUE(events.last().startsWith(QStringLiteral("vc_run_finished "))) << events.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(events.last().contains(QStringLiteral(" created_count=2"))) << events.last().toStdString();
        const QStringList finished = events.filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
        EXPECT_EQ(finished.size(), 2) << events.join(QLatin1Char('\n')).toStdString();
        for (const QString& outcome : finished)
            EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"created\""))) << outcome.toStdString();
    }

    // The start's look for parked tasks, which would resume a run left unfinished, listed none.
    ::testing::AssertionResult noTaskParkedAfterTheStart()
    {
        static const QRegularExpression listed(QStringLiteral("pending tasks listed count=(\\d+)"));
        QRegularExpressionMatch match;
        if (!waitUntil([&] { return (match = listed.match(QString::fromUtf8(session->venkal().output()))).hasMatch(); },
                "the start lists the parked voice-command tasks"))
            return ::testing::AssertionFailure() << session->venkal().output().right(3000).toStdString();
        if (match.captured(1) != QLatin1String("0"))
            return ::testing::AssertionFailure() << "parked after the start: " << match.captured(0).toStdString();
        return ::testing::AssertionSuccess();
    }

    // What each store holds of the items a run wrote, as its own readers read it, each sorted.
    struct StoredTitles {
        QStringList gnote;
        QStringList vault;
        QStringList vaultNames;
        QStringList tasks;
        QStringList calendar;
        QStringList subjects;
    };

    // `planned` (at most ten) planned into every desktop store the voice command writes, one plan
    // for each (Gnote, the vault, the task list, the calendar, the mail drafts), each confirmed
    // once and every item written; then each store read back: Gnote's notes' first lines over its
    // bus, the vault's front matter and file names, the task list and the calendar through a data
    // server client of the test's own, the drafts through Python's mail parser.
    void writeIntoEveryStoreAndReadBack(const QStringList& planned, StoredTitles& held)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        options.notesConnector = true;
        options.remindersConnector = true;
        options.calendarConnector = true;
        options.mailConnector = true;
        ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
        ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
        const QString bus = session->desktop().dbusAddress();
        const std::function<QStringList()> newNotes = gnoteNotesFromNow(bus);
        const char* const writers[] = { "app_notes", "vault_notes", "reminders", "events", "mail_drafts" };
        // Each item's write as it is issued, before the run accounts for them all.
        const auto writesSoFar = [&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_effect "))).size(); };
        for (qsizetype run = 1; run <= qsizetype(std::size(writers)); ++run) {
            const QLatin1String key(writers[run - 1]);
            SCOPED_TRACE(key.data());
            const SpokenClip clip = SpokenClip::make(QStringLiteral("write each of these"), session->logDirectory());
            ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
            ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { key, QJsonArray::fromStringList(planned) } }))
                << "the test backend did not take the plan";
            const QString spoken = session->speakVoiceCommand(clip);
            ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
            ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")) == run; }, "the plan"))
                << session->backend().output().right(2000).toStdString();
            const QString create = QStringLiteral("Create %1 items").arg(planned.size());
            ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create); }, qPrintable(create)))
                << session->venkal().output().right(3000).toStdString();
            ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
            const qsizetype before = writesSoFar();
            ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
            // Gnote proves each note once its own file holds it, seconds each: the items one by one.
            for (qsizetype made = 1; made <= planned.size(); ++made) {
                ASSERT_TRUE(waitUntil([&] { return writesSoFar() >= before + made; }, "the next item's write"))
                    << made << "\n" << session->venkal().output().right(3000).toStdString();
            }
            ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == run; },
                "the run's accounting (vc_run_finished)"))
                << session->venkal().output().right(4000).toStdString();
            picturePanel(QStringLiteral("every-store-%1").arg(key));
            // The result's Done closes the panel before the next command.
            ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
            ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Done to close the panel"));
        }
        // Each written and proved; a draft ends saved (accepted), unread back by the program.
        const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
        EXPECT_EQ(outcomes.size(), qsizetype(std::size(writers)) * planned.size()) << outcomes.join(QLatin1Char('\n')).toStdString();
        for (const QString& outcome : outcomes)
            EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"created\"")) || outcome.contains(QStringLiteral(" terminal=\"accepted\"")))
                << outcome.toStdString();

        for (const QString& uri : newNotes())
            held.gnote << gnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
        for (const QString& file : vaultFiles()) {
            QFile note(QDir(session->vaultFolder()).filePath(file));
            ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << file.toStdString();
            // The title part of the name: after the stamp and the short id, before ".md".
            held.vaultNames << QFileInfo(file).fileName().section(QLatin1Char('-'), 5).chopped(3);
            for (const QByteArray& line : note.readAll().split('\n')) {
                if (line.startsWith("title: ")) {
                    // The front matter's value is a JSON string.
                    held.vault << QJsonDocument::fromJson("[" + line.mid(7) + "]").array().at(0).toString();
                    break;
                }
            }
        }
        for (const EdsTaskListReader::Task& task : tasksOf(DictationSession::taskListSource()))
            held.tasks << task.summary;
        EXPECT_TRUE(waitUntil([&] { return (held.calendar = calendarSummaries()).size() >= planned.size(); }, "every event in the calendar"))
            << held.calendar.join(QStringLiteral(" | ")).toStdString();
        QString unread;
        const QList<E2eReadDraft> drafts
            = e2eDraftsAsAMailParserReadsThem(ApplicationFolders::of(session->desktop().environment()).data, unread);
        ASSERT_TRUE(unread.isEmpty()) << unread.toStdString();
        for (const E2eReadDraft& draft : drafts)
            held.subjects << draft.subject;
        for (QStringList* list : { &held.gnote, &held.vault, &held.vaultNames, &held.tasks, &held.calendar, &held.subjects })
            list->sort();
    }

    // Lets time pass with the event loop running, for what must not happen.
    static void settle(std::chrono::milliseconds span)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < span.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(VoiceCommandEndToEnd, ASpokenCommandsPreviewIsShownInThePanelAndEscapeClosesIt)
{
    const QString started = start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";

    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    ASSERT_TRUE(session->backend().waitForOutput("create_preview")) << session->backend().output().right(2000).toStdString();
    // The panel holds the keyboard: Escape cancels the preview and closes it.
    ASSERT_NO_FATAL_FAILURE(closeThePanelWithEscape());
    EXPECT_FALSE(session->backend().output().contains("confirm_preview"));
}

// A desktop without a keyring (so each start signs a new guest up): the preview's record cannot
// be sealed, so the plan cannot be created safely. The panel says why on its status line in the
// person's language, the create button is off, and Space on it sends nothing to the planner.
// An edit then is not kept either, and the line still names the keyring, not a save gone wrong.
struct NoKeyringPreview {
    const char* language;
    const char* createButton;
    const char* reason;
    const char* selectForCreation;
    const char* changesNotSaved;
    const char* retrySave;
};

void PrintTo(const NoKeyringPreview& each, std::ostream* out)
{
    *out << each.language;
}

class VoiceCommandWithoutAKeyring : public VoiceCommandEndToEnd, public ::testing::WithParamInterface<NoKeyringPreview> {
protected:
    // Started in the case's language with the vault connected, on a desktop with a keyring or
    // without one.
    void startInTheLanguage(bool keyring)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        options.secretService = keyring;
        options.settings = QJsonObject { { QStringLiteral("interfaceLanguage"), QLatin1String(GetParam().language) } };
        ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
        ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    }

    // "note the shopping list" said and planned as one note into the vault.
    void speakTheShoppingList()
    {
        const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } }))
            << "the test backend did not take the plan";
        ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    }
};

TEST_P(VoiceCommandWithoutAKeyring, ThePreviewSaysTheKeyringIsMissingAndCreatesNothing)
{
    const NoKeyringPreview& param = GetParam();
    ASSERT_NO_FATAL_FAILURE(startInTheLanguage(false));
    ASSERT_NO_FATAL_FAILURE(speakTheShoppingList());
    const QString create = QString::fromUtf8(param.createButton);
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create); }, qPrintable(create))) << session->venkal().output().right(3000).toStdString();

    const QString reason = QString::fromUtf8(param.reason);
    const bool told = waitUntil([&] { return accessibleNamed(reason); }, "the status line saying why nothing can be created");
    picturePanel(QStringLiteral("without-a-keyring-%1").arg(QLatin1String(param.language)));
    ASSERT_TRUE(told) << reason.toStdString() << "; the panel reads "
                      << (accessibleNamed(QStringLiteral("Confirmation failed")) || accessibleNamed(QStringLiteral("\u78BA\u8A8D\u5931\u6557"))
                                 ? "\"Confirmation failed\""
                                 : "something else");
    constexpr quint64 enabledState = quint64(1) << 8;
    const std::optional<AccessibleTree::Node> button = tree->firstNamed(*venkal, create);
    ASSERT_TRUE(button.has_value());
    EXPECT_FALSE(tree->states(*button) & enabledState) << "the create button is offered with nothing that can be created";
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    settle(std::chrono::milliseconds(1500));
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 0) << session->backend().output().right(2000).toStdString();

    // The note left out of the plan: that edit's draft cannot be sealed either, and the footer
    // offers the save again.
    const QString cancel = param.language == QLatin1String("japanese") ? QStringLiteral("\u30AD\u30E3\u30F3\u30BB\u30EB") : QStringLiteral("Cancel");
    const QString select = QString::fromUtf8(param.selectForCreation);
    ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name.startsWith(select); }, "the note's check box", cancel));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    const QString retrySave = QString::fromUtf8(param.retrySave);
    const bool offeredAgain = waitUntil([&] { return accessibleNamed(retrySave); }, qPrintable(retrySave));
    picturePanel(QStringLiteral("without-a-keyring-edited-%1").arg(QLatin1String(param.language)));
    ASSERT_TRUE(offeredAgain) << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(accessibleNamed(reason)) << reason.toStdString() << " after the edit; the panel reads "
                                         << (accessibleNamed(QString::fromUtf8(param.changesNotSaved)) ? param.changesNotSaved : "something else");
    EXPECT_FALSE(accessibleNamed(QString::fromUtf8(param.changesNotSaved)));
}

// The keyring comes back while such a preview shows (its daemon started again on the same
// keyrings and its keyring unlocked, as the session's bus and the person bring it back): the
// preview's record is sealed then, the status line no longer names the keyring, the create button
// comes on, and Space writes the note once.
TEST_P(VoiceCommandWithoutAKeyring, TheKeyringStartedWhileThePreviewShowsLetsTheNoteBeCreatedOnce)
{
    const NoKeyringPreview& param = GetParam();
    ASSERT_NO_FATAL_FAILURE(startInTheLanguage(true));
    ASSERT_EQ(session->desktop().killKeyring(), QString());
    ASSERT_NO_FATAL_FAILURE(speakTheShoppingList());
    const QString create = QString::fromUtf8(param.createButton);
    const QString reason = QString::fromUtf8(param.reason);
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create) && accessibleNamed(reason); }, "the preview saying no keyring runs"))
        << session->venkal().output().right(3000).toStdString();
    constexpr quint64 enabledState = quint64(1) << 8;
    const auto createOffered = [&] {
        const std::optional<AccessibleTree::Node> button = tree->firstNamed(*venkal, create);
        return button && (tree->states(*button) & enabledState);
    };
    EXPECT_FALSE(createOffered()) << "the create button is offered with no keyring";

    ASSERT_EQ(session->desktop().restartKeyringLocked(), QString());
    ASSERT_EQ(session->desktop().unlockKeyring(), QString());
    const bool offered = waitUntil(createOffered, "the create button on once the keyring is back");
    picturePanel(QStringLiteral("keyring-back-%1").arg(QLatin1String(param.language)));
    ASSERT_TRUE(offered) << "the panel still reads " << (accessibleNamed(reason) ? param.reason : "something else") << "\n"
                         << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(accessibleNamed(reason));

    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
        "the run's accounting (vc_run_finished)"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(vaultFiles().size(), 1) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(vaultText().count("Shopping list."), 1) << vaultText().toStdString();
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(InTwoLanguages, VoiceCommandWithoutAKeyring,
    ::testing::Values(NoKeyringPreview { "english", "Create 1 item", "No keyring is running", "Select for creation", "Changes not saved", "Retry save" },
        NoKeyringPreview { "japanese", "1\u4EF6\u3092\u4F5C\u6210", "\u30AD\u30FC\u30EA\u30F3\u30B0\u304C\u52D5\u4F5C\u3057\u3066\u3044\u307E\u305B\u3093",
            "\u4F5C\u6210\u5BFE\u8C61\u306B\u9078\u629E", "\u5909\u66F4\u672A\u4FDD\u5B58", "\u4FDD\u5B58\u3092\u518D\u8A66\u884C" }),
    [](const ::testing::TestParamInfo<NoKeyringPreview>& info) { return std::string(info.param.language); });

// A command the planner finds nothing to do in: no panel opens, and the person is told so on the
// status panel where they spoke, read by a screen reader in their language, not only in the tray
// menu's status line, which a desktop without a tray never shows.
class VoiceCommandWithNothingToDo : public VoiceCommandEndToEnd, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(VoiceCommandWithNothingToDo, ThePersonIsToldOnTheStatusPanelThatNoActionWasFound)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.settings = QJsonObject { { QStringLiteral("interfaceLanguage"), QLatin1String(GetParam().first) } };
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("well, never mind"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    QJsonObject plan = e2eOneNotePlan();
    plan.insert(QStringLiteral("outcomes"), QJsonArray {});
    plan.insert(QStringLiteral("source_inputs"), QJsonArray {});
    plan.insert(QStringLiteral("summary"),
        QJsonObject { { QStringLiteral("active_count"), 0 }, { QStringLiteral("ready_count"), 0 }, { QStringLiteral("attention_count"), 0 } });
    ASSERT_TRUE(session->setCreatedPreview(plan)) << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    const QString told = QString::fromUtf8(GetParam().second);
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-status-hud") && accessibleNamed(told); },
        "the status panel saying no action was found"))
        << told.toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kVoiceCommandPreviewPanelRole)) << "a panel opened with nothing in it";
}

INSTANTIATE_TEST_SUITE_P(InTwoLanguages, VoiceCommandWithNothingToDo,
    ::testing::Values(std::pair<const char*, const char*> { "english", "No clear action found" },
        std::pair<const char*, const char*> { "japanese", "\u660E\u78BA\u306A\u64CD\u4F5C\u306A\u3057" }),
    [](const ::testing::TestParamInfo<std::pair<const char*, const char*>>& info) { return std::string(info.param.first); });

// A Things connector saved before, on a desktop without an application for "things:" addresses:
// the planner is not offered it ready, as the connection views do not offer it. An application
// registered while the program runs is seen by the next voice command; nothing is opened.
TEST_F(VoiceCommandEndToEnd, ASavedThingsConnectorIsOfferedReadyOnlyOnceTheDesktopCanOpenItsAddresses)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.connectors.append({ QStringLiteral("things_url_scheme"), QStringLiteral("Things"), {}, std::nullopt });
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // What the `request`-th recording's snapshot offered Things, as the backend names it.
    const auto thingsOffered = [&](int request) -> QString {
        const QRegularExpression offersLine(QStringLiteral("create_preview snapshot offers ([^\\n]*)"));
        QStringList lines;
        EXPECT_TRUE(waitUntil(
            [&] {
                lines.clear();
                for (QRegularExpressionMatchIterator it = offersLine.globalMatch(QString::fromUtf8(session->backend().output())); it.hasNext();)
                    lines.append(it.next().captured(1).trimmed());
                return lines.size() >= request;
            },
            "the backend to name what the snapshot offered"))
            << session->backend().output().right(2000).toStdString();
        const QString offered = lines.value(request - 1);
        std::fprintf(stdout, "e2e: voice command %d: the snapshot offered %s\n", request, qPrintable(offered));
        std::fflush(stdout);
        for (const QString& connection : offered.split(QStringLiteral(", "))) {
            if (connection.startsWith(QLatin1String("things_url_scheme:")))
                return connection.mid(int(sizeof("things_url_scheme:")) - 1);
        }
        return QString();
    };
    const auto speakAndClose = [&](int request) {
        ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")) == request; },
            "the create_preview request answered"))
            << session->backend().output().right(2000).toStdString();
        ASSERT_NO_FATAL_FAILURE(closeThePanelWithEscape());
    };

    ASSERT_NO_FATAL_FAILURE(speakAndClose(1));
    const QString without = thingsOffered(1);
    EXPECT_FALSE(without.isEmpty()) << "the saved connector is still presented";
    EXPECT_NE(without, QStringLiteral("ready")) << "Things offered ready on a desktop that cannot open its addresses";

    const ApplicationFolders desktop = ApplicationFolders::of(session->desktop().environment());
    ASSERT_NO_FATAL_FAILURE(registerRecordingApplication(QStringLiteral("x-scheme-handler/things"), QStringLiteral("venkal-e2e-things.desktop"), true, desktop));
    ASSERT_NO_FATAL_FAILURE(speakAndClose(2));
    EXPECT_EQ(thingsOffered(2), QStringLiteral("ready")) << "the application registered while the program runs was not seen";
    EXPECT_TRUE(launchedApplications(desktop).isEmpty()) << launchedApplications(desktop).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 0);
}

// A draft made by a voice command into the desktop's mail account, on a desktop whose text editor
// is the default for plain text (and so, through its parent type, for a mail message): "Open
// draft" never hands the raw draft to the editor. Without an application registered for mail
// messages themselves the panel says on the screen that it could not open it; with one registered
// while Venkal runs, that application alone is started, on the saved draft's file.
TEST_F(VoiceCommandEndToEnd, OpenDraftStartsOnlyTheApplicationForMailMessagesAndSaysSoWithoutOne)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const ApplicationFolders desktop = ApplicationFolders::of(session->desktop().environment());
    ASSERT_NO_FATAL_FAILURE(registerRecordingApplication(QStringLiteral("text/plain"), QStringLiteral("venkal-e2e-editor.desktop"), true, desktop));
    ASSERT_NO_FATAL_FAILURE(speakOneDraftAndConfirm());
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Saved to Drafts")); }, "the panel saying the draft was saved"))
        << session->venkal().output().right(3000).toStdString();
    picturePanel(QStringLiteral("mail-draft"));

    const QString drafts = desktop.data + QStringLiteral("/evolution/mail/local/.Drafts");
    const auto savedDrafts = [&] {
        QStringList saved;
        for (const char* folder : { "cur", "new" }) {
            const QDir in(drafts + QLatin1Char('/') + QLatin1String(folder));
            for (const QString& name : in.entryList(QDir::Files))
                saved.append(in.filePath(name));
        }
        return saved;
    };
    ASSERT_TRUE(waitUntil([&] { return savedDrafts().size() == 1; }, "one draft saved in the drafts folder"))
        << savedDrafts().join(QLatin1Char(' ')).toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    const auto pressNamed = [&](const QString& name) {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("press") }))
                        return true;
                }
                return false;
            },
            qPrintable(name));
    };

    ASSERT_TRUE(pressNamed(QStringLiteral("Open draft"))) << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Could not open the draft")); }, "the panel saying it could not open the draft"))
        << session->venkal().output().right(3000).toStdString();
    // And why, on the screen where the person pressed, not only in the log.
    EXPECT_TRUE(waitUntil(
        [&] {
            return accessibleNamed(QStringLiteral(
                "The desktop has no application for mail messages. Install a mail program, such as Evolution, then try again."));
        },
        "the panel saying why it could not open the draft"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(launchedApplications(desktop).isEmpty()) << "started: " << launchedApplications(desktop).join(QLatin1Char('\n')).toStdString();

    ASSERT_NO_FATAL_FAILURE(registerRecordingApplication(QStringLiteral("message/rfc822"), QStringLiteral("venkal-e2e-mail.desktop"), true, desktop));
    ASSERT_TRUE(pressNamed(QStringLiteral("Could not open the draft")));
    ASSERT_TRUE(waitUntil([&] { return !launchedApplications(desktop).isEmpty(); }, "an application started on the draft"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_EQ(launchedApplications(desktop), QStringList { QStringLiteral("venkal-e2e-mail.desktop ") + savedDrafts().value(0) })
        << "only the application for mail messages, on the saved draft";
}

// A Drafts folder whose own "cur" is a link to another place: the draft is refused before
// anything is written, and the draft's line says why on the screen, not only "Not created".
TEST_F(VoiceCommandEndToEnd, ADraftIntoALinkedDraftsFolderIsRefusedWithItsReasonOnTheDraftsLine)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const ApplicationFolders desktop = ApplicationFolders::of(session->desktop().environment());
    const QString drafts = desktop.data + QStringLiteral("/evolution/mail/local/.Drafts");
    const QString elsewhere = session->logDirectory() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(drafts + QStringLiteral("/tmp")) && QDir().mkpath(drafts + QStringLiteral("/new")) && QDir().mkpath(elsewhere));
    QDir(drafts + QStringLiteral("/cur")).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, drafts + QStringLiteral("/cur")));

    ASSERT_NO_FATAL_FAILURE(speakOneDraftAndConfirm());
    const QString reason = QStringLiteral(
        "Nothing was written: the mail Drafts folder (or a folder inside it) is a link to another place. Make it a folder of its own, then try again.");
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(reason); }, "the draft's line saying why it was not created"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(accessibleNamed(QStringLiteral("Not created")));
    picturePanel(QStringLiteral("mail-draft-refused"));
    for (const QString& folder : { elsewhere, drafts + QStringLiteral("/new"), drafts + QStringLiteral("/tmp") })
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "written into " << folder.toStdString();
}

// One plan into four stores that each refuse before anything is written: Gnote stopped (it
// answers nothing), the calendar service ended, the vault's inbox a link, the mail Drafts folder
// itself a link (a linked "cur" inside it has its own test). Each item's line says why on the
// screen, in its own words, beside "Not created", and its Retry carries the same words for a
// screen reader; nothing lands where a link points.
TEST_F(VoiceCommandEndToEnd, EachStoresRefusalBeforeTheWriteIsReadOnItsLineByAScreenReader)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.vaultConnector = true;
    options.notesConnector = true;
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to buy milk, note the list twice and draft a mail"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
        { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } },
        { QStringLiteral("app_notes"), QJsonArray { QStringLiteral("Packing list") } },
        { QStringLiteral("mail_drafts"), QJsonArray { QStringLiteral("Lanterns and tea") } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Create 4 items")); }, "the panel's \"Create 4 items\""))
        << session->venkal().output().right(3000).toStdString();

    // The stores go wrong once the plan is shown, as a person's desktop may while they read it.
    const QString elsewhere = session->logDirectory() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, session->vaultFolder() + QStringLiteral("/Venkal Inbox")));
    const ApplicationFolders desktop = ApplicationFolders::of(session->desktop().environment());
    const QString drafts = desktop.data + QStringLiteral("/evolution/mail/local/.Drafts");
    // A whole mail folder elsewhere, as a person who moved their drafts and linked them back has.
    const QString draftsElsewhere = session->logDirectory() + QStringLiteral("/drafts-elsewhere");
    for (const char* folder : { "/tmp", "/new", "/cur" })
        ASSERT_TRUE(QDir().mkpath(draftsElsewhere + QLatin1String(folder)));
    QDir(drafts).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(drafts).path()));
    ASSERT_TRUE(QFile::link(draftsElsewhere, drafts));
    session->stopCalendarService();
    const qint64 gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
    ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";
    ASSERT_EQ(::kill(pid_t(gnote), SIGSTOP), 0);
    const auto resumed = qScopeGuard([gnote] { ::kill(pid_t(gnote), SIGCONT); });

    const QStringList reasons {
        QStringLiteral("Gnote did not answer in time. Check that it is running and responding, then try again."),
        QStringLiteral("Venkal could not reach your task lists. Check that Evolution Data Server is installed and running (GNOME To Do "
                       "and Evolution use it), then try again."),
        QStringLiteral("Nothing was written: the vault's \"Venkal Inbox\" folder is a link to another place. Make it a folder inside "
                       "the vault, then try again."),
        QStringLiteral("Nothing was written: the mail Drafts folder (or a folder inside it) is a link to another place. Make it a "
                       "folder of its own, then try again."),
    };
    ASSERT_NO_FATAL_FAILURE(confirmAndExpectEachLineRefusedTelling(reasons, QStringLiteral("every-store-refused")));
    for (const char* folder : { "", "/new", "/tmp", "/cur" })
        EXPECT_TRUE(QDir(draftsElsewhere + QLatin1String(folder)).entryList(QDir::Files).isEmpty())
            << "written into " << (draftsElsewhere + QLatin1String(folder)).toStdString();
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "written into " << elsewhere.toStdString();
}

// Two items the panel takes that their stores' writers refuse before anything is written: a
// reminder due on a day the desktop's calendar cannot keep, and a draft whose subject is within
// the panel's bound as planned but over the writer's once its Hebrew presentation forms are
// composed as every store keeps text (one letter becomes three). Each line says why in its
// words, and its Retry carries them for a screen reader.
TEST_F(VoiceCommandEndToEnd, ADateTheCalendarCannotKeepAndASubjectOverTheMailBoundAreToldOnTheirLines)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to plant the orchard and draft a mail"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    const QString subject(3000, QChar(0xFB2C));
    ASSERT_EQ(subject.normalized(QString::NormalizationForm_C).size(), 9000) << "the letters no longer grow as they are composed";
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Plant the orchard") } },
        { QStringLiteral("reminders_due_day"), QStringLiteral("2583-06-01") }, { QStringLiteral("mail_drafts"), QJsonArray { subject } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Create 2 items")); }, "the panel's \"Create 2 items\""))
        << session->venkal().output().right(3000).toStdString();

    const QStringList reasons {
        QStringLiteral("Nothing was written: the calendar cannot keep an item on 2583-06-01. Choose another date, then try again."),
        QStringLiteral("Nothing was written: the draft's subject is too long. A draft takes at most 8,000 characters there, an emoji or "
                       "accent made of several parts counting as several. Shorten it, then try again."),
    };
    ASSERT_NO_FATAL_FAILURE(confirmAndExpectEachLineRefusedTelling(reasons, QStringLiteral("date-and-subject-refused")));
    const QString drafts = ApplicationFolders::of(session->desktop().environment()).data + QStringLiteral("/evolution/mail/local/.Drafts");
    for (const char* folder : { "/new", "/cur", "/tmp" })
        EXPECT_TRUE(QDir(drafts + QLatin1String(folder)).entryList(QDir::Files).isEmpty()) << "written into " << folder;
}

// The mail account removed from the desktop while the plan is read: the draft's refusal (no
// account to save it under) is told on its line in its words, its Retry carries them for a screen
// reader, and no draft is written.
TEST_F(VoiceCommandEndToEnd, ADraftWhoseMailAccountIsGoneIsToldSoOnItsLineForAScreenReader)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("draft a mail about lanterns and tea"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("mail_drafts"), QJsonArray { QStringLiteral("Lanterns and tea") } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Lanterns and tea")); }, "the draft's preview row"))
        << session->venkal().output().right(3000).toStdString();

    const ApplicationFolders desktop = ApplicationFolders::of(session->desktop().environment());
    EdsTaskListReader registry(session->desktop().dbusAddress());
    ASSERT_TRUE(registry.removeSource(QStringLiteral("venkal-e2e-mail"))) << registry.error().toStdString();
    const QString drafts = desktop.data + QStringLiteral("/evolution/mail/local/.Drafts");

    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
        "the run's accounting (vc_run_finished)"))
        << session->venkal().output().right(4000).toStdString();
    expectTheLineAndItsRetryTell(QStringLiteral("No mail account is set up. Add one in the mail app, then try again."));
    picturePanel(QStringLiteral("mail-account-gone"));
    const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    ASSERT_EQ(outcomes.size(), 1) << outcomes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(outcomes.first().contains(QStringLiteral(" terminal=\"failed_before_write\""))) << outcomes.first().toStdString();
    for (const char* folder : { "/new", "/cur", "/tmp" })
        EXPECT_TRUE(QDir(drafts + QLatin1String(folder)).entryList(QDir::Files).isEmpty()) << "written into " << folder;
}

// The calendar an event was planned into is removed from the desktop, or the calendar service
// ends, while the plan is read: the event's line says why, its Retry carries it for a screen
// reader, and no event is written.
TEST_F(VoiceCommandEndToEnd, AnEventWhoseCalendarIsRemovedWhileThePlanIsShownIsToldSoOnItsLine)
{
    eventRefusedAfterThePlanIsShown([this] {
        EdsTaskListReader registry(session->desktop().dbusAddress());
        ASSERT_TRUE(registry.removeSource(DictationSession::otherCalendarSource())) << registry.error().toStdString();
    }, QStringLiteral("Nothing was written: the calendar this event was meant for is no longer there, or can no longer be written "
                      "to. Choose another calendar, then try again."),
        QStringLiteral("calendar-gone"));
}

TEST_F(VoiceCommandEndToEnd, AnEventWhoseCalendarServiceEndsWhileThePlanIsShownIsToldSoOnItsLine)
{
    eventRefusedAfterThePlanIsShown([this] { session->stopCalendarService(); },
        QStringLiteral("Venkal could not reach your calendars. Check that Evolution Data Server is installed and running (GNOME "
                       "Calendar and Evolution use it), then try again."),
        QStringLiteral("calendar-service-gone"));
}

// The calendar service freezes (SIGSTOP, as a hung service does) while the plan is read: the
// event's line says, within the store's bound and not the minutes a silent service cost, that it
// did not answer in time; once it wakes, Retry writes the event, once.
TEST_F(VoiceCommandEndToEnd, AnEventWhoseCalendarServiceFreezesWhileThePlanIsShownIsToldSoInTimeAndRetried)
{
    const QString reason = QStringLiteral("Evolution Data Server did not answer in time. Check that it is running and responding, then "
                                          "try again.");
    qint64 frozen = 0;
    const auto thaw = qScopeGuard([&] {
        if (frozen > 0)
            ::kill(pid_t(frozen), SIGCONT);
    });
    QElapsedTimer told;
    eventRefusedAfterThePlanIsShown(
        [&] {
            frozen = session->busNameOwnerProcess(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
            ASSERT_GT(frozen, 0) << "no calendar service on the desktop's bus";
            ASSERT_EQ(::kill(pid_t(frozen), SIGSTOP), 0);
            told.start();
        },
        reason, QStringLiteral("calendar-service-frozen"));
    if (::testing::Test::HasFatalFailure())
        return;
    // One unanswered request cost the library 25 s, and a write makes several.
    EXPECT_LT(told.elapsed(), 45000);

    ASSERT_EQ(::kill(pid_t(frozen), SIGCONT), 0);
    frozen = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Retry"))) {
                if (tree->description(node) == reason && tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("press") }))
                    return true;
            }
            return false;
        },
        "the event's Retry pressed"));
    EdsTaskListReader reader(session->desktop().dbusAddress());
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<QStringList> events = reader.eventSummaries(DictationSession::otherCalendarSource());
            return events && events->contains(QStringLiteral("Quarterly review"));
        },
        "the retried event in the calendar, as a calendar application reads it"))
        << reader.error().toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    EXPECT_EQ(reader.eventSummaries(DictationSession::otherCalendarSource()).value_or(QStringList()).count(QStringLiteral("Quarterly review")), 1);
}

// The task list a reminder was planned into (the desktop's default, "Errands") is removed while
// the plan is read: the reminder's line says so, its Retry carries it for a screen reader, and no
// list holds the reminder, the built-in one the store falls back to neither.
TEST_F(VoiceCommandEndToEnd, AReminderWhoseTaskListIsRemovedWhileThePlanIsShownIsToldSoOnItsLine)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.otherTaskListDefault = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const QString title = QStringLiteral("Pick up the parcel");
    const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to pick up the parcel tomorrow"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { title } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(title); }, "the reminder's preview row"))
        << session->venkal().output().right(3000).toStdString();
    {
        EdsTaskListReader registry(session->desktop().dbusAddress());
        ASSERT_TRUE(registry.removeSource(DictationSession::otherTaskListSource())) << registry.error().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(confirmAndExpectEachLineRefusedTelling(
        { QStringLiteral("Nothing was written: the task list this reminder was meant for is no longer there, or can no longer be "
                         "written to. Choose another list, then try again.") },
        QStringLiteral("task-list-gone")));
    EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "the reminder was written into the built-in list";
    QFile errands(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/evolution/tasks/")
        + DictationSession::otherTaskListSource() + QStringLiteral("/tasks.ics"));
    if (errands.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(errands.readAll().contains(title.toUtf8())) << "the reminder was written into the removed list";
    }
}

// The whole road of a confirmed voice command: the vault connector of the profile goes out in
// the recording's capability snapshot, the backend plans two notes into it, the panel shows
// them, Space on the create button confirms, and both notes are written once, read back and
// accounted. A second Space and a restart write nothing more.
TEST_F(VoiceCommandEndToEnd, ASpokenTwoNotePlanConfirmedWithSpaceWritesBothNotesIntoTheVaultOnce)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheVault());
    ASSERT_TRUE(vaultFiles().isEmpty()) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    const QStringList titles { QStringLiteral("Shopping list"), QStringLiteral("Packing list") };
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list and note the packing list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedVaultNotes(titles)) << "the test backend did not take the notes";

    // The backend answered with the plan: it found the seeded vault in the snapshot (else 422).
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    // The recording went up whole: its words as long as the spoken clip's.
    ASSERT_NO_FATAL_FAILURE(expectUploadedAsLongAs(clip));
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();
    for (const QString& title : titles) {
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(title); }, "a preview row named after the note"))
            << title.toStdString();
    }
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written before the confirmation: " << vaultFiles().join(QLatin1Char(' ')).toStdString();
    picturePanel(QStringLiteral("preview"));
    session->pause();

    // The panel holds the keyboard, its create button the focus: Space confirms the plan.
    ASSERT_NO_FATAL_FAILURE(confirmWithSpace(QStringLiteral("created")));
    session->pause();
    const QStringList written = vaultFiles();
    EXPECT_EQ(written.size(), 2) << written.join(QLatin1Char(' ')).toStdString();
    const QByteArray text = vaultText();
    for (const QString& title : titles)
        EXPECT_EQ(text.count(title.toUtf8() + '.'), 1) << title.toStdString() << " in:\n" << text.toStdString();
    QStringList events;
    ASSERT_NO_FATAL_FAILURE(expectTwoOutcomesAccountedCreated(events));
    QStringList names;
    for (const QString& event : events)
        names.append(event.section(QLatin1Char(' '), 0, 0));
    std::fprintf(stdout, "e2e: the analytics events: %s\n", qPrintable(names.join(QStringLiteral(", "))));
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    QStringList answered;
    const QRegularExpression planning(QStringLiteral("^voice_workflow_plan: (\\S+ \\S+ -> .*)$"), QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = planning.globalMatch(QString::fromUtf8(session->backend().output())); it.hasNext();)
        answered.append(it.next().captured(1));
    std::fprintf(stdout, "e2e: the backend answered %s\ne2e: the vault holds %s\ne2e: the run's accounting: %s\n",
        qPrintable(answered.join(QStringLiteral("; "))), qPrintable(written.join(QStringLiteral(", "))), qPrintable(events.last()));
    std::fflush(stdout);

    // A second Space is the result's "Done": it closes the panel and confirms nothing more.
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Done to close the panel"));
    settle(std::chrono::seconds(3));
    EXPECT_EQ(vaultFiles(), written);
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1);
    EXPECT_EQ(analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size(), 1);
    // The Home page counts the run once.
    EXPECT_TRUE(dashboardCountsOneRun()) << session->venkal().output().right(3000).toStdString();

    // Nor does a restart on the same folders: the finished run is no parked task.
    const QStringList criticalBefore = session->criticalLines();
    EXPECT_TRUE(criticalBefore.isEmpty()) << "Venkal logged: " << criticalBefore.join(QLatin1Char('\n')).toStdString();
    const qsizetype requestsBefore = backendRequests(QStringLiteral("\\S+"));
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    ASSERT_TRUE(noTaskParkedAfterTheStart());
    EXPECT_EQ(vaultFiles(), written);
    EXPECT_EQ(vaultText(), text);
    EXPECT_EQ(backendRequests(QStringLiteral("\\S+")), requestsBefore)
        << session->backend().output().right(3000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kVoiceCommandPreviewPanelRole));
    // The count is the stored one, not counted again by the start-up.
    const QString reattached = attachAccessibility();
    ASSERT_TRUE(reattached.isEmpty()) << reattached.toStdString();
    EXPECT_TRUE(dashboardCountsOneRun()) << session->venkal().output().right(3000).toStdString();
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged after the restart: " << critical.join(QLatin1Char('\n')).toStdString();
}

// Titles of everyday text, each planned as a note into Gnote and one into the vault and confirmed
// once: each store holds the one title every store keeps, read back from the store itself (Gnote's
// note over its own bus, the vault's file's front matter).
TEST_F(VoiceCommandEndToEnd, EverydayTitlesReadBackFromGnoteAndTheVaultAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eEverydayTitles();
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(titles, planned, expected);
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    options.notesConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const QString bus = session->desktop().dbusAddress();
    const std::function<QStringList()> newNotes = gnoteNotesFromNow(bus);
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note these five titles in both places"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray::fromStringList(planned) },
        { QStringLiteral("app_notes"), QJsonArray::fromStringList(planned) } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    // Gnote proves each note once its own file holds it, seconds each: the notes one by one.
    for (qsizetype made = 1; made <= planned.size(); ++made) {
        ASSERT_TRUE(waitUntil([&] { return newNotes().size() >= made; }, "the next note in Gnote"))
            << made << "\n" << session->venkal().output().right(3000).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(awaitConfirmed(QStringLiteral("titles-created")));

    QStringList inGnote;
    for (const QString& uri : newNotes())
        inGnote << gnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
    inGnote.sort();
    EXPECT_EQ(inGnote, expected);
    QStringList inVault;
    for (const QString& file : vaultFiles()) {
        QFile note(QDir(session->vaultFolder()).filePath(file));
        ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const QByteArray& line : note.readAll().split('\n')) {
            if (!line.startsWith("title: "))
                continue;
            // The front matter's value is a JSON string.
            const QJsonDocument value = QJsonDocument::fromJson("[" + line.mid(7) + "]");
            inVault << value.array().at(0).toString();
            break;
        }
    }
    inVault.sort();
    EXPECT_EQ(inVault, expected);
    std::fprintf(stdout, "e2e: Gnote holds %s\ne2e: the vault holds %s\n", qPrintable(e2eCodePoints(inGnote)), qPrintable(e2eCodePoints(inVault)));
    std::fflush(stdout);
}

// Two notes of one title planned into Gnote: Gnote numbers the second ("… (2)"), and each line
// names its note by the title Gnote gave it (the cards keep the planned one), read by a screen
// reader, as Gnote holds them.
TEST_F(VoiceCommandEndToEnd, ANoteUnderATitleGnoteHoldsIsNamedOnItsLineByTheTitleGnoteGaveIt)
{
    const QString title = QStringLiteral("Weekly plan 9c4");
    std::function<QStringList()> newNotes;
    ASSERT_NO_FATAL_FAILURE(createTwoGnoteNotes({ title, title }, QStringLiteral("note the weekly plan twice"), newNotes));
    const QString bus = session->desktop().dbusAddress();
    ASSERT_TRUE(waitUntil([&] { return newNotes().size() >= 2; }, "both notes in Gnote"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitConfirmed(QStringLiteral("numbered-note-named")));

    QStringList inGnote;
    for (const QString& uri : newNotes())
        inGnote << gnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
    inGnote.sort();
    ASSERT_EQ(inGnote, (QStringList { title, title + QStringLiteral(" (2)") }));
    for (const QString& held : inGnote) {
        const QString line = QStringLiteral("Saved as “%1”.").arg(held);
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(line); }, "the line naming the note as Gnote holds it"))
            << line.toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    }
}

// Gnote writes a note's file a few seconds after it takes the note, and a session's end (SIGTERM)
// in between loses it: a note answered as created is in Gnote's file already, so Gnote ended
// at once after the answer loads it again at its next start.
TEST_F(VoiceCommandEndToEnd, NotesAnsweredCreatedOutliveGnoteEndedAtOnceAfterTheAnswer)
{
    const QStringList titles { QStringLiteral("Kept past the logout 3b7"), QStringLiteral("R\u00e9union\u00a0: apr\u00e8s la fin 3b7") };
    std::function<QStringList()> newNotes;
    ASSERT_NO_FATAL_FAILURE(createTwoGnoteNotes(titles, QStringLiteral("note what is kept past the logout"), newNotes));
    const QString bus = session->desktop().dbusAddress();
    ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
        "the run's accounting (vc_run_finished)"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    ASSERT_EQ(outcomes.filter(QStringLiteral(" terminal=\"created\"")).size(), 2) << outcomes.join(QLatin1Char('\n')).toStdString();
    const QStringList made = newNotes();
    ASSERT_EQ(made.size(), 2) << made.join(QLatin1Char(' ')).toStdString();
    const QString ended = session->desktop().endAndRestartNotes();
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();

    QStringList kept;
    for (const QString& uri : made) {
        QFile file(session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote/")
            + uri.section(QLatin1Char('/'), -1) + QStringLiteral(".note"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no file of the note once Gnote ended: " << file.fileName().toStdString();
        kept << gnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
    }
    kept.sort();
    QStringList expected = titles;
    expected.sort();
    EXPECT_EQ(kept, expected);
}

// Gnote stopped the moment its own file holds the note (as a desktop busy writing it hangs): the
// note was sent and saved, and the read-back that would prove it goes unanswered. The note's line
// says it was sent and to check Gnote (the app its destination names), never that it was saved,
// and the note is not sent again: once Gnote answers, it holds the note once.
TEST_F(VoiceCommandEndToEnd, ANoteWhoseReadBackGnoteLeavesUnansweredIsToldSentToCheckAndNotSentAgain)
{
    const QString title = QStringLiteral("Held after its save 5d1");
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notesConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const QString bus = session->desktop().dbusAddress();
    const std::function<QStringList()> newNotes = gnoteNotesFromNow(bus);
    const qint64 gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
    ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";
    const QString folder = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The planned note's body is its title and a full stop: a note Gnote made but has not filled
    // in yet does not hold it.
    const QByteArray body = (title + QLatin1Char('.')).toUtf8();
    auto resumed = qScopeGuard([gnote] { ::kill(pid_t(gnote), SIGCONT); });
    const std::unique_ptr<StopProcessWhen> hold
        = StopProcessWhen::writeInFolders({ folder }, pid_t(gnote), [folder, body](const StopProcessWhen::FolderWrite& write) {
              if (!write.name.endsWith(QStringLiteral(".note")))
                  return false;
              QFile file(folder + QLatin1Char('/') + write.name);
              return file.open(QIODevice::ReadOnly) && file.readAll().contains(body);
          });
    ASSERT_TRUE(waitUntil([&] { return hold->watching(); }, "the hold watching"));
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note what is held after its save"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("app_notes"), QJsonArray { title } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return hold->stopped(); }, "Gnote stopped once its file holds the note"))
        << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished "))).size() == 1; },
        "the note's outcome (vc_outcome_finished)"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList finished = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    EXPECT_TRUE(finished.first().contains(QStringLiteral(" terminal=\"accepted\""))) << finished.first().toStdString();
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Sent \u00B7 check Gnote")); }, "the note's line saying it was sent"))
        << session->venkal().output().right(4000).toStdString();
    picturePanel(QStringLiteral("note-read-back-unanswered"));
    EXPECT_FALSE(accessibleNamed(QStringLiteral("Saved as \u201C%1\u201D.").arg(title)));
    // The sign before the line's words is for the eye: the card holds nothing a reader cannot name.
    const QStringList nameless = namelessAround(QStringLiteral("Sent \u00B7 check Gnote"));
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1String("; ")).toStdString();

    resumed.dismiss();
    ASSERT_EQ(::kill(pid_t(gnote), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return newNotes().size() >= 1; }, "the note in Gnote, once it answers"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList made = newNotes();
    ASSERT_EQ(made.size(), 1) << made.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(gnoteNoteText(bus, made.first()).section(QLatin1Char('\n'), 0, 0), title);
    EXPECT_EQ(analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_effect "))).size(), 1) << "the note was sent again";
}

// Gnote stopped as it is asked for the note (the call seen on its way, as a desktop busy or hung
// holds it): the create goes unanswered. Read by a screen reader in the person's language, the
// destination names Gnote's unfiled notes as Gnote does and the note's line says it was sent and
// to check Gnote; once Gnote wakes, the note it made holds the planned text, not Gnote's own
// new-note text, and it is the one note of the command.
struct GnoteLateCreate {
    const char* language;
    const char* destination;
    const char* sentLine;
};

void PrintTo(const GnoteLateCreate& each, std::ostream* out)
{
    *out << each.language;
}

class VoiceCommandGnoteLateCreate : public VoiceCommandEndToEnd, public ::testing::WithParamInterface<GnoteLateCreate> {};

TEST_P(VoiceCommandGnoteLateCreate, ANoteWhoseCreateGnoteAnswersLateHoldsThePlannedTextOnce)
{
    const GnoteLateCreate& param = GetParam();
    const QString title = QStringLiteral("Answered late 8b2");
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notesConnector = true;
    options.settings = QJsonObject { { QStringLiteral("interfaceLanguage"), QLatin1String(param.language) } };
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const QString bus = session->desktop().dbusAddress();
    const std::function<QStringList()> newNotes = gnoteNotesFromNow(bus);
    const qint64 gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
    ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note what is answered late"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("app_notes"), QJsonArray { title } } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    const QString destination = QString::fromUtf8(param.destination);
    EXPECT_TRUE(waitUntil(
        [&] { return venkal && tree->firstNamed(*venkal, [&](const QString& name) { return name.contains(destination); }).has_value(); },
        "the note's destination, named as Gnote names its unfiled notes"))
        << destination.toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());

    auto resumed = qScopeGuard([gnote] { ::kill(pid_t(gnote), SIGCONT); });
    ASSERT_NO_FATAL_FAILURE(confirmWithGnoteStoppedAtTheCreate(bus, gnote));
    if (session->venkal().output().contains("notes_readback status=verified"))
        GTEST_SKIP() << "Gnote answered the create before it was stopped";
    const QString sent = QString::fromUtf8(param.sentLine);
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(sent); }, "the note's line saying it was sent")) << sent.toStdString();
    picturePanel(QStringLiteral("note-create-unanswered-%1").arg(QLatin1String(param.language)));

    resumed.dismiss();
    ASSERT_EQ(::kill(pid_t(gnote), SIGCONT), 0);
    // The planned body is the title and a full stop, below the title's line.
    const QString planned = title + QLatin1Char('.');
    QString held;
    EXPECT_TRUE(waitUntil(
        [&] {
            const QStringList made = newNotes();
            held = made.size() == 1 ? gnoteNoteText(bus, made.first()) : made.join(QLatin1Char(' '));
            return held.section(QLatin1Char('\n'), 0, 0) == title && held.section(QLatin1Char('\n'), 1).trimmed() == planned;
        },
        "the note Gnote made holding the planned text"))
        << held.toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    ASSERT_EQ(newNotes().size(), 1);
    EXPECT_EQ(analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_effect "))).size(), 1) << "the note was sent again";
}

INSTANTIATE_TEST_SUITE_P(InTwoLanguages, VoiceCommandGnoteLateCreate,
    ::testing::Values(GnoteLateCreate { "english", "Unfiled Notes \u00B7 Gnote", "Sent \u00B7 check Gnote" },
        GnoteLateCreate { "german", "Nicht zugeordnet \u00B7 Gnote", "Gesendet \u00B7 in Gnote pr\u00FCfen" }),
    [](const ::testing::TestParamInfo<GnoteLateCreate>& info) { return std::string(info.param.language); });

// Gnote held at the create, and Venkal ended before Gnote wakes (killed, as a crash or power cut
// ends it: nothing flushed at the end). Gnote, woken, makes the note with its own new-note text;
// Venkal, started again on the same folders, finds the note under its title and finishes it with
// the planned text, once.
TEST_F(VoiceCommandEndToEnd, ANoteWhoseCreateGnoteAnswersAfterVenkalEndedIsFinishedAtTheNextStart)
{
    const QString title = QStringLiteral("Answered after the end 4c1");
    qint64 gnote = 0;
    std::function<QStringList()> newNotes;
    ASSERT_NO_FATAL_FAILURE(heldAtTheCreateAndVenkalKilled(title, QStringLiteral("note what is answered after the end"), gnote, newNotes));
    if (IsSkipped())
        return;
    const QString bus = session->desktop().dbusAddress();
    auto resumed = qScopeGuard([gnote] { ::kill(pid_t(gnote), SIGCONT); });

    // Woken, Gnote makes the note with its own text, and no Venkal is there to finish it.
    resumed.dismiss();
    ASSERT_EQ(::kill(pid_t(gnote), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return newNotes().size() >= 1; }, "the note in Gnote, once it answers"));
    const QString made = newNotes().value(0);
    const QString planned = title + QLatin1Char('.');
    EXPECT_NE(gnoteNoteText(bus, made).section(QLatin1Char('\n'), 1).trimmed(), planned) << "finished before Venkal started again";

    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    expectTheOneNewNoteFinished(newNotes, made, title, "the note Gnote made holding the planned text after the start");
}

// The same, but Venkal started again while Gnote is still stopped: the start's look at the kept
// create asks the stopped Gnote and gets no answer. Woken, Gnote makes the note with its own text,
// and Venkal finishes it with the planned text, once, though the person does nothing more.
TEST_F(VoiceCommandEndToEnd, ANoteWhoseCreateGnoteHoldsAcrossVenkalsRestartIsFinishedOnceGnoteWakes)
{
    const QString title = QStringLiteral("Held across the restart 5d2");
    qint64 gnote = 0;
    std::function<QStringList()> newNotes;
    ASSERT_NO_FATAL_FAILURE(heldAtTheCreateAndVenkalKilled(title, QStringLiteral("note what is held across the restart"), gnote, newNotes));
    if (IsSkipped())
        return;
    auto resumed = qScopeGuard([gnote] { ::kill(pid_t(gnote), SIGCONT); });

    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("notes_late_create status=look_unanswered"); },
        "the start's look left unanswered by the stopped Gnote"))
        << session->venkal().output().right(3000).toStdString();

    resumed.dismiss();
    ASSERT_EQ(::kill(pid_t(gnote), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return newNotes().size() >= 1; }, "the note in Gnote, once it answers"));
    const QString made = newNotes().value(0);
    expectTheOneNewNoteFinished(newNotes, made, title, "the note Gnote made holding the planned text once it woke");
}

// The same titles, with a subject in Russian and one of many accents (each word of its header
// cut where a reader joining the words lost the rest), planned as reminders into the desktop's
// task list and as mail drafts, confirmed once. Each store read back as its own readers read it:
// the task list by a data-server client of the test's own, each draft by Python's mail parser
// (its headers' encoded words decoded, its body by its charset). One text in each: the one every
// store keeps.
TEST_F(VoiceCommandEndToEnd, EverydayTitlesReadBackFromTheTaskListAndTheMailDraftsAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eEverydayTitles(true);
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(titles, planned, expected);
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    ASSERT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty());
    // A plan holds at most ten items: the reminders in one command, the drafts in the next.
    const struct {
        const char* key;
        const char* said;
    } commands[] = { { "reminders", "remind me of each of these" }, { "mail_drafts", "draft a mail of each of these" } };
    for (qsizetype run = 1; run <= qsizetype(std::size(commands)); ++run) {
        const auto& command = commands[run - 1];
        SCOPED_TRACE(command.key);
        const SpokenClip clip = SpokenClip::make(QString::fromLatin1(command.said), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QLatin1String(command.key), QJsonArray::fromStringList(planned) } }))
            << "the test backend did not take the plan";
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")) == run; }, "the plan"))
            << session->backend().output().right(2000).toStdString();
        // Every item ready as the panel judges them, else Space creates fewer or none.
        const QString create = QStringLiteral("Create %1 items").arg(titles.size());
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create); }, qPrintable(create))) << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == run; },
            "the run's accounting (vc_run_finished)"))
            << session->venkal().output().right(4000).toStdString();
        picturePanel(QStringLiteral("everyday-%1").arg(QLatin1String(command.key)));
        // The result's Done closes the panel before the next command.
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Done to close the panel"));
    }
    // Each written and proved: a draft may end as saved (accepted) rather than created, never
    // as unknown or refused.
    const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    EXPECT_EQ(outcomes.size(), 2 * titles.size()) << outcomes.join(QLatin1Char('\n')).toStdString();
    for (const QString& outcome : outcomes)
        EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"created\"")) || outcome.contains(QStringLiteral(" terminal=\"accepted\"")))
            << outcome.toStdString();

    QStringList inTasks;
    for (const EdsTaskListReader::Task& task : tasksOf(DictationSession::taskListSource()))
        inTasks << task.summary;
    inTasks.sort();
    EXPECT_EQ(inTasks, expected) << e2eCodePoints(inTasks).toStdString();

    QString unread;
    const QList<E2eReadDraft> drafts
        = e2eDraftsAsAMailParserReadsThem(ApplicationFolders::of(session->desktop().environment()).data, unread);
    ASSERT_TRUE(unread.isEmpty()) << unread.toStdString();
    ASSERT_EQ(drafts.size(), titles.size()) << "drafts saved";
    QStringList subjects;
    for (const E2eReadDraft& draft : drafts) {
        subjects << draft.subject;
        EXPECT_EQ(draft.body.trimmed(), draft.subject + QLatin1Char('.')) << draft.subject.toStdString();
    }
    subjects.sort();
    EXPECT_EQ(subjects, expected) << e2eCodePoints(subjects).toStdString();
    std::fprintf(stdout, "e2e: the task list holds %s\ne2e: the drafts say %s\n", qPrintable(e2eCodePoints(inTasks)), qPrintable(e2eCodePoints(subjects)));
    std::fflush(stdout);
}

// The same titles, with Russian and many accents, planned as events into the desktop's calendar
// and confirmed once: the calendar's own file holds each event under the one title every store
// keeps.
TEST_F(VoiceCommandEndToEnd, EverydayTitlesAsEventsReadBackFromTheCalendarAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eEverydayTitles(true);
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(titles, planned, expected);
    DictationSession::Options options = e2eBuildSessionOptions();
    options.calendarConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("put each of these in my calendar tomorrow at ten"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("events"), QJsonArray::fromStringList(planned) } }))
        << "the test backend did not take the plan";
    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    const QString create = QStringLiteral("Create %1 items").arg(titles.size());
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(create); }, qPrintable(create))) << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_run_finished "))).size() == 1; },
        "the run's accounting (vc_run_finished)"))
        << session->venkal().output().right(4000).toStdString();
    picturePanel(QStringLiteral("everyday-events"));
    const QStringList outcomes = analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_outcome_finished ")));
    EXPECT_EQ(outcomes.size(), titles.size()) << outcomes.join(QLatin1Char('\n')).toStdString();
    for (const QString& outcome : outcomes)
        EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"created\""))) << outcome.toStdString();

    QStringList held;
    EXPECT_TRUE(waitUntil([&] { return (held = calendarSummaries()).size() >= titles.size(); }, "every event in the calendar"))
        << held.join(QStringLiteral(" | ")).toStdString();
    held.sort();
    EXPECT_EQ(held, expected) << e2eCodePoints(held).toStdString();
}

// Hostile titles and text of other scripts, planned into every desktop store the voice command
// writes (Gnote, the vault, the task list, the calendar, the mail drafts), one plan for each:
// each store read back as its own readers read it holds the one title every store keeps, and the
// vault's file is named by it too.
TEST_F(VoiceCommandEndToEnd, HostileAndOtherScriptTitlesReadBackFromEveryStoreAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eHostileAndOtherScriptTitles();
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(titles, planned, expected);
    StoredTitles held;
    ASSERT_NO_FATAL_FAILURE(writeIntoEveryStoreAndReadBack(planned, held));
    const auto expectHeld = [&](const char* store, const QStringList& in) {
        EXPECT_EQ(in, expected) << store << ": " << e2eCodePoints(in).toStdString() << "\nexpected " << e2eCodePoints(expected).toStdString();
    };
    expectHeld("Gnote", held.gnote);
    expectHeld("the vault's front matter", held.vault);
    expectHeld("the vault's file names", held.vaultNames);
    expectHeld("the task list", held.tasks);
    expectHeld("the calendar", held.calendar);
    expectHeld("the mail drafts", held.subjects);
    std::fprintf(stdout, "e2e: every store holds %s\n", qPrintable(e2eCodePoints(expected)));
    std::fflush(stdout);
}

// Titles that show nothing once their invisible edges go, planned into every store: each store
// holds the name its writer gives an untitled item, never a line of invisible characters that
// can be neither read nor told apart. Gnote names a note after its body's first line (the planned
// text and a full stop here); the vault keeps a planned title as it stands, an empty one empty,
// and names the file "voice-note"; a task and an event take the product's default title; a
// draft has no subject.
TEST_F(VoiceCommandEndToEnd, TitlesOfNothingVisibleTakeEachStoresDefaultOnTheRealProgram)
{
    const struct {
        QString planned;
        // The note's body as every store keeps a body: the isolates go, the rest stays.
        QString body;
    } cases[] = {
        { QStringLiteral("\u200B\u200B"), QStringLiteral("\u200B\u200B.") },
        { QStringLiteral("\u2066\u2069 \u200E\u200F\u061C"), QStringLiteral(" \u200E\u200F\u061C.") },
        { QStringLiteral("\u00AD\uFE0F\uFEFF\u2060\u200C\u200D"), QStringLiteral("\u00AD\uFE0F\uFEFF\u2060\u200C\u200D.") },
        { QStringLiteral("\u3164\u00A0\u3000\U000E0041"), QStringLiteral("\u3164\u00A0\u3000\U000E0041.") },
    };
    QStringList planned;
    QStringList bodies;
    for (const auto& c : cases) {
        planned << c.planned;
        bodies << c.body;
    }
    bodies.sort();
    const qsizetype count = planned.size();
    StoredTitles held;
    ASSERT_NO_FATAL_FAILURE(writeIntoEveryStoreAndReadBack(planned, held));
    const auto expectHeld = [](const char* store, const QStringList& in, const QStringList& expected) {
        EXPECT_EQ(in, expected) << store << ": " << e2eCodePoints(in).toStdString() << "\nexpected " << e2eCodePoints(expected).toStdString();
    };
    expectHeld("Gnote", held.gnote, bodies);
    expectHeld("the vault's front matter", held.vault, QStringList(count, QString()));
    expectHeld("the vault's file names", held.vaultNames, QStringList(count, QStringLiteral("voice-note")));
    expectHeld("the task list", held.tasks, QStringList(count, QStringLiteral("Venkal Vozudi Ridi")));
    expectHeld("the calendar", held.calendar, QStringList(count, QStringLiteral("Venkal Vozudi Ridi")));
    // Python's parser reads a missing Subject header as None.
    expectHeld("the mail drafts", held.subjects, QStringList(count, QStringLiteral("None")));
}

// The desktop data server's client runs its calls on GLib's pools, whose threads take their name
// from the program's: writing into the desktop's calendar, task list and mail drafts starts no
// thread whose name no declared kind gives, nor two at once of a kind that runs alone.
TEST_F(VoiceCommandEndToEnd, WritingIntoTheDesktopsStoresStartsOnlyThreadsOfDeclaredKinds)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.calendarConnector = true;
    options.remindersConnector = true;
    options.mailConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    const qint64 pid = session->venkal().pid();
    ThreadNameWatch watch(pid);
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("put the review in my calendar, remind me to buy milk and draft a mail about tea"),
        session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("events"), QJsonArray { QStringLiteral("Quarterly review") } },
        { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
        { QStringLiteral("mail_drafts"), QJsonArray { QStringLiteral("Lanterns and tea") } } }))
        << "the test backend did not take the plan";
    QStringList outcomes;
    ASSERT_NO_FATAL_FAILURE(confirmThePlannedItems(clip, 3, outcomes));
    // A draft ends accepted: the mail application holds it, unread back.
    EXPECT_EQ(outcomes.filter(QRegularExpression(QStringLiteral(" terminal=\"(created|accepted)\""))).size(), 3)
        << outcomes.join(QLatin1Char('\n')).toStdString();
    const QStringList seen = watch.stop();
    const QString program = threadNamesOfProcess(pid).value(pid);
    ASSERT_FALSE(program.isEmpty()) << "no main thread in /proc/" << pid << "/task";
    // The stores' own threads show that the road opened them.
    EXPECT_FALSE(seen.filter(QRegularExpression(QStringLiteral(" calendar-store$"))).isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
    const QString unexplained = threadsNoDeclaredKindExplains(seen, watch.namesShownTogether(), program);
    EXPECT_TRUE(unexplained.isEmpty()) << unexplained.toStdString();
}

// An event planned with a length and no end, and a reminder due on another zone's clock than
// this machine's, confirmed once: the calendar holds the event for that length, and the task
// list the reminder at the instant said, as a person's calendar and task applications read them.
TEST_F(VoiceCommandEndToEnd, AnEventGivenALengthAndAReminderDueInAnotherZoneReadBackAsPlanned)
{
    const QByteArray dueZone = QTimeZone::systemTimeZoneId() == "America/New_York" ? "Asia/Tokyo" : "America/New_York";
    DictationSession::Options options = e2eBuildSessionOptions();
    options.remindersConnector = true;
    options.calendarConnector = true;
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to call Anna and book the review for three quarters of an hour"),
        session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Call Anna") } },
        { QStringLiteral("events"), QJsonArray { QStringLiteral("Review") } }, { QStringLiteral("reminders_due_zone"), QString::fromUtf8(dueZone) },
        { QStringLiteral("events_duration_minutes"), 45 } }))
        << "the test backend did not take the plan";
    QStringList outcomes;
    ASSERT_NO_FATAL_FAILURE(confirmThePlannedItems(clip, 2, outcomes));
    EXPECT_EQ(outcomes.size(), 2) << outcomes.join(QLatin1Char('\n')).toStdString();
    for (const QString& outcome : outcomes)
        EXPECT_TRUE(outcome.contains(QStringLiteral(" terminal=\"created\""))) << outcome.toStdString();

    EdsTaskListReader reader(session->desktop().dbusAddress());
    std::optional<QList<EdsTaskListReader::Event>> events;
    EXPECT_TRUE(waitUntil([&] { return (events = reader.events(QStringLiteral("system-calendar"))) && !events->isEmpty(); }, "the event"))
        << reader.error().toStdString();
    ASSERT_TRUE(events && events->size() == 1);
    const EdsTaskListReader::Event& event = events->first();
    EXPECT_EQ(event.summary, QStringLiteral("Review"));
    ASSERT_TRUE(event.start.isValid()) << event.startText.toStdString();
    EXPECT_EQ(event.start.toLocalTime().time(), QTime(10, 0)) << event.startText.toStdString();
    EXPECT_EQ(event.end, event.start.addSecs(45 * 60)) << event.end.toString(Qt::ISODate).toStdString();

    const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(tasks.size(), 1) << described(tasks).toStdString();
    const EdsTaskListReader::Task& task = tasks.first();
    EXPECT_EQ(task.summary, QStringLiteral("Call Anna"));
    ASSERT_TRUE(task.due.isValid()) << described(tasks).toStdString();
    EXPECT_FALSE(task.dueIsDate);
    // The instant said, whichever clock the list keeps it on.
    const QDateTime dueThere = task.due.toTimeZone(QTimeZone(dueZone));
    EXPECT_EQ(dueThere.time(), QTime(9, 0)) << described(tasks).toStdString();
    const qint64 daysAhead = QDate::currentDate().daysTo(dueThere.date());
    EXPECT_TRUE(daysAhead >= 0 && daysAhead <= 2) << described(tasks).toStdString();
    std::fprintf(stdout, "e2e: the event %s - %s; the task's due %s (%s)\n", qPrintable(event.startText),
        qPrintable(event.end.toString(Qt::ISODate)), qPrintable(task.dueText), qPrintable(task.dueZone));
    std::fflush(stdout);
}

// Events kept in a third zone, neither the machine's nor the program's (Tokyo here), confirmed
// once: each reads back from the calendar at the instant said and in its own zone, across the day
// New York moves its clocks and across the program's midnight (10:00 New York in January is the
// next day's 00:00 in Tokyo).
TEST_F(VoiceCommandEndToEnd, EventsInAThirdZoneReadBackAtTheirInstantWhateverTheProgramsZone)
{
    const struct {
        QString title;
        QDate day;
        QDateTime startUtc;
    } cases[] = {
        { QStringLiteral("Clocks moved review"), QDate(2027, 3, 14), QDateTime(QDate(2027, 3, 14), QTime(14, 0), QTimeZone::utc()) },
        { QStringLiteral("Past midnight in Tokyo"), QDate(2027, 1, 20), QDateTime(QDate(2027, 1, 20), QTime(15, 0), QTimeZone::utc()) },
    };
    QJsonArray titles;
    QJsonArray days;
    for (const auto& c : cases) {
        titles.append(c.title);
        days.append(c.day.toString(Qt::ISODate));
    }
    DictationSession::Options options = e2eBuildSessionOptions();
    options.calendarConnector = true;
    options.environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("put both reviews in my calendar at ten New York time"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("events"), titles },
        { QStringLiteral("events_zone"), QStringLiteral("America/New_York") }, { QStringLiteral("events_days"), days } }))
        << "the test backend did not take the plan";
    QStringList outcomes;
    ASSERT_NO_FATAL_FAILURE(confirmThePlannedItems(clip, int(std::size(cases)), outcomes));
    EXPECT_EQ(outcomes.filter(QStringLiteral(" terminal=\"created\"")).size(), qsizetype(std::size(cases)))
        << outcomes.join(QLatin1Char('\n')).toStdString();

    EdsTaskListReader reader(session->desktop().dbusAddress());
    std::optional<QList<EdsTaskListReader::Event>> events;
    EXPECT_TRUE(waitUntil([&] { return (events = reader.events(QStringLiteral("system-calendar"))) && events->size() >= 2; }, "both events"))
        << reader.error().toStdString();
    ASSERT_TRUE(events.has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const auto event = std::find_if(events->cbegin(), events->cend(), [&](const auto& e) { return e.summary == c.title; });
        ASSERT_NE(event, events->cend());
        EXPECT_EQ(event->start.toUTC(), c.startUtc) << event->startText.toStdString() << " " << event->startZone.toStdString();
        EXPECT_EQ(event->end.toUTC(), c.startUtc.addSecs(3600)) << event->end.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(event->startZone.endsWith(QStringLiteral("America/New_York"))) << event->startZone.toStdString();
        std::fprintf(stdout, "e2e: \"%s\" starts %s (%s)\n", qPrintable(c.title), qPrintable(event->startText), qPrintable(event->startZone));
    }
    std::fflush(stdout);
}

// A plan of five hundred notes, within every bound of the planner's answer: the panel shows it,
// never a network failure, and Escape closes it with nothing written. The window's stalls are
// printed: the panel still makes every card at once.
TEST_F(VoiceCommandEndToEnd, AFiveHundredNotePlanIsShownInThePanel)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheVault());
    QStringList titles;
    for (int index = 1; index <= 500; ++index)
        titles.append(QStringLiteral("Note number %1").arg(index));
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list and note the packing list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedVaultNotes(titles)) << "the test backend did not take the notes";

    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    QElapsedTimer appearing;
    appearing.start();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();
    std::fprintf(stdout, "e2e: the panel was mapped %lld ms after the plan was answered\n", static_cast<long long>(appearing.elapsed()));
    std::fflush(stdout);
    EXPECT_EQ(analyticsEvents().filter(QRegularExpression(QStringLiteral("^vc_preview_shown .* ready_count=500"))).size(), 1)
        << analyticsEvents().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(titles.first()); }, "a preview row named after the first note"));
    EXPECT_FALSE(session->venkal().output().contains("Network or service is temporarily unavailable"));
    const QStringList stalls = analyticsEvents().filter(QRegularExpression(QStringLiteral("^app_main_thread_stall ")));
    std::fprintf(stdout, "e2e: the window's stalls: %s\n", stalls.isEmpty() ? "none" : qPrintable(stalls.join(QStringLiteral("; "))));
    std::fflush(stdout);
    picturePanel(QStringLiteral("five-hundred"));

    // What a screen reader is told of the panel. What reads as showing is on the panel, but for
    // the parts of a card partly in view (a card wholly off it reads as hidden, and its parts with
    // it); nothing on the cards reads as showing without a name (their signs are for the eye).
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    const std::optional<AccessibleTree::Node> panel = windowWith(QStringLiteral("Cancel"));
    ASSERT_TRUE(panel);
    const std::optional<QRect> frame = tree->extents(*panel);
    ASSERT_TRUE(frame && !frame->isEmpty());
    const auto readShown = [&](QStringList& outside, QStringList& unnamed) {
        struct Visit {
            AccessibleTree::Node node;
            // The outermost object around it no taller than the panel (a card in the list, the
            // header, the footer), and whether the list, taller than the panel, is around it.
            std::optional<QRect> part;
            bool inList = false;
        };
        constexpr quint64 showing = quint64(1) << 25;
        QList<Visit> queue { { *panel, std::nullopt, false } };
        for (int visited = 0; !queue.isEmpty() && visited < 6000; ++visited) {
            const Visit at = queue.takeFirst();
            if (at.node.path != panel->path && !(tree->states(at.node) & showing))
                continue;
            const std::optional<QRect> extents = tree->extents(at.node);
            const bool taller = extents && extents->height() > frame->height();
            const std::optional<QRect> part = at.part ? at.part : (extents && !taller && at.node.path != panel->path ? extents : std::nullopt);
            const QList<AccessibleTree::Node> children = tree->children(at.node);
            const QString what = QStringLiteral("\"%1\" (role %2) at %3,%4")
                                     .arg(tree->name(at.node))
                                     .arg(tree->role(at.node))
                                     .arg(extents ? extents->x() : -1)
                                     .arg(extents ? extents->y() : -1);
            if (extents && !extents->isEmpty() && !frame->intersects(*extents) && (!part || !frame->intersects(*part)))
                outside << what;
            if (at.inList && children.isEmpty() && tree->name(at.node).trimmed().isEmpty())
                unnamed << what;
            for (const AccessibleTree::Node& child : children)
                queue.append({ child, part, at.inList || taller });
        }
    };
    {
        QStringList outside;
        QStringList unnamed;
        readShown(outside, unnamed);
        EXPECT_TRUE(outside.isEmpty()) << outside.size() << " read as showing off the panel: " << outside.mid(0, 6).join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " read as showing on the cards without a name: "
                                       << unnamed.mid(0, 6).join(QStringLiteral("; ")).toStdString();
    }
    // The keyboard's stops back from the create button, which has it as the panel opens: the
    // footer, "Original input" under all the cards, then up the last cards, each where the panel
    // shows it, as a screen reader is told; Tab from the header's close then goes down the first.
    const auto onThePanel = [&](const AccessibleTree::Node& node) {
        const std::optional<QRect> at = tree->extents(node);
        return at && frame->contains(*at);
    };
    std::optional<std::pair<AccessibleTree::Node, QString>> focus;
    ASSERT_TRUE(waitUntil([&] { return (focus = panelFocus()).has_value(); }, "an object of the panel to hold the keyboard"));
    const auto walk = [&](const QString& key, int presses, const std::function<bool(const QString&)>& until) {
        QStringList walked;
        for (int step = 0; step < presses && !(until && until(focus->second)); ++step) {
            const QString left = focus->first.path;
            if (session->pressKey(key) < 0
                || !waitUntil([&] { return (focus = panelFocus()).has_value() && focus->first.path != left; }, "the keyboard to move on"))
                break;
            walked << focus->second;
            EXPECT_TRUE(waitUntil([&] { return onThePanel(focus->first); }, "the stop where the panel shows it"))
                << "\"" << focus->second.toStdString() << "\" after " << walked.join(QStringLiteral(" > ")).toStdString() << " at "
                << tree->extents(focus->first).value_or(QRect()).y() << ", the panel " << frame->y() << " to " << frame->bottom();
        }
        std::fprintf(stdout, "e2e: %s: %s\n", qPrintable(key), qPrintable(walked.join(QStringLiteral(" > "))));
        std::fflush(stdout);
    };
    const QString originalInput = QStringLiteral("Original input");
    walk(QStringLiteral("shift+Tab"), 6, [&](const QString& name) { return name == originalInput; });
    ASSERT_EQ(focus->second, originalInput) << "Shift+Tab from the create button did not reach Original input";
    walk(QStringLiteral("shift+Tab"), 10, {});
    {
        QStringList outside;
        QStringList unnamed;
        readShown(outside, unnamed);
        EXPECT_TRUE(outside.isEmpty()) << outside.size() << " read as showing off the panel at the list's end: "
                                       << outside.mid(0, 6).join(QStringLiteral("; ")).toStdString();
    }

    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Escape to close the preview panel"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 0);
    EXPECT_TRUE(vaultFiles().isEmpty()) << vaultFiles().join(QLatin1Char(' ')).toStdString();
}

// A planner that takes the recording and never answers: past the program's planning deadline
// (shortened for the test) the user reads the planner's own words, not the network's trouble.
TEST_F(VoiceCommandEndToEnd, APlannerThatNeverAnswersIsToldAsThePlannersOwnTimeOut)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.environment.insert(QStringLiteral("VENKAL_TEST_PLANNING_TIMEOUT_MS"), QStringLiteral("4000"));
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(options));
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";
    ASSERT_TRUE(session->answerNextVoiceCommandPlanning(QStringLiteral("held"))) << "the test backend did not take the held answer";

    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    // The status HUD shows the failure's title over the words the error center keeps for it.
    const QString errorCenter = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"))
        + QStringLiteral("/com.olvo.venkal.agent/Store/venkal.error-center.v1.json");
    const auto told = [&] {
        QFile file(errorCenter);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }, "the failure kept in the error center"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_EQ(told().size(), 1) << QJsonDocument(told()).toJson().toStdString();
    const QJsonObject failure = told().first().toObject();
    EXPECT_EQ(failure.value(QStringLiteral("area")).toString(), QStringLiteral("voice_input"));
    EXPECT_EQ(failure.value(QStringLiteral("detail")).toString(),
        QStringLiteral("The Vozudi Ridi planning service did not answer in time. Please try again."));
    EXPECT_TRUE(session->venkal().output().contains("show error title: Try again")) << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains("Network or service is temporarily unavailable"))
        << session->venkal().output().right(4000).toStdString();
    // The planner still holds the request: no plan came, so nothing was previewed.
    EXPECT_EQ(backendRequests(QStringLiteral("create_preview")), 0) << session->backend().output().right(2000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kVoiceCommandPreviewPanelRole));
    // The spoken request is kept, to send to the planner again or discard, as a dictation's.
    EXPECT_TRUE(session->venkal().output().contains("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
}

// Each refusal the planner names is told in its own words and recorded under its code, never
// as the network's trouble, one command after another in one run: the planner unavailable
// (503), no notes app to take the note (422), access refused (403), a version the planner no
// longer serves (426). The status panel, where the person spoke, is read over the accessibility
// bus on this desktop without a tray: its title says what the person can do.
TEST_F(VoiceCommandEndToEnd, APlannersRefusalIsToldByItsReasonNotAsTheNetworks)
{
    ASSERT_NO_FATAL_FAILURE(startPrintingTheLogs(e2eBuildSessionOptions()));
    const QString errorCenter = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"))
        + QStringLiteral("/com.olvo.venkal.agent/Store/venkal.error-center.v1.json");
    const auto told = [&] {
        QFile file(errorCenter);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    };
    const auto failureCodes = [&] {
        QStringList codes;
        const QRegularExpression done(QStringLiteral("^voice_process_done .*error_code=(\\S+)"));
        for (const QString& event : analyticsEvents()) {
            if (const QRegularExpressionMatch match = done.match(event); match.hasMatch())
                codes.append(match.captured(1));
        }
        return codes;
    };
    const struct {
        const char* answer;
        const char* detail;
        const char* code;
        const char* title;
    } cases[] = {
        { "unavailable",
            "The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not missing information; run Vozudi Ridi again.",
            "voice_command_preview_unavailable", "Try again" },
        { "no_notes_app", "No notes app is ready for Vozudi Ridi. Start Gnote once, then run Vozudi Ridi again.", "no_ready_notes_app",
            "Start Gnote" },
        { "access_denied", nullptr, "access_denied", "Check your access" },
        { "upgrade_required", "This version of Venkal can no longer use Vozudi Ridi. Update Venkal, then run Vozudi Ridi again.",
            "voice_workflow_client_upgrade_required", "Update Venkal" },
    };
    // The painted card is heard by its title (its name) and its detail (its description).
    const auto readOnThePanel = [&](const QString& title, const QString& detail) {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, title)) {
            if (tree->description(node) == detail)
                return true;
        }
        return false;
    };
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    qsizetype spokenSoFar = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.answer);
        ASSERT_TRUE(session->answerNextVoiceCommandPlanning(QLatin1String(each.answer))) << "the test backend did not take the answer";
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ++spokenSoFar;
        ASSERT_TRUE(waitUntil([&] { return told().size() == spokenSoFar && failureCodes().size() == spokenSoFar; },
            "the failure kept in the error center and counted"))
            << QJsonDocument(told()).toJson().toStdString() << session->venkal().output().right(4000).toStdString();
        // The error center keeps the newest first.
        const QJsonObject failure = told().first().toObject();
        EXPECT_EQ(failure.value(QStringLiteral("area")).toString(), QStringLiteral("voice_input"));
        if (each.detail) {
            EXPECT_EQ(failure.value(QStringLiteral("detail")).toString(), QLatin1String(each.detail));
        }
        EXPECT_TRUE(waitUntil([&] { return readOnThePanel(QLatin1String(each.title), failure.value(QStringLiteral("detail")).toString()); },
            "the refusal's title and words read on the status panel"))
            << session->venkal().output().right(4000).toStdString();
        // Text values are logged quoted.
        EXPECT_EQ(failureCodes().last(), QStringLiteral("\"%1\"").arg(QLatin1String(each.code)))
            << analyticsEvents().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")), 0);
    EXPECT_FALSE(session->venkal().output().contains("Network or service is temporarily unavailable"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kVoiceCommandPreviewPanelRole));
}

// The account whose session the profile stores: the guest's, or a signed-in one.
class VoiceCommandLedgerAcrossAKill : public VoiceCommandEndToEnd, public ::testing::WithParamInterface<bool> {};

// A voice-command effect ledger whose journal was overwritten in its middle while Venkal was
// down, on the profile a person has (its account's session stored in the keyring): the next
// start keeps the store and its journal aside once and starts a new ledger, the next confirmed
// command writes its note once into the vault, and the user is told once.
TEST_P(VoiceCommandLedgerAcrossAKill, ADamagedLedgerJournalIsKeptAsideAndTheNextConfirmedNoteIsWrittenOnce)
{
    const bool signedIn = GetParam();
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    if (signedIn)
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("uid-ana") };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    if (!signedIn) {
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
    }
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const auto confirmNote = [&](const QString& title, qsizetype previews) {
        const SpokenClip clip = SpokenClip::make(QStringLiteral("note the ") + title.toLower(), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_TRUE(session->setCreatedVaultNotes({ title })) << "the test backend did not take the note";
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")) == previews; },
            "the command's create_preview answered"))
            << session->backend().output().right(2000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(title); }, "the preview's row named after the note"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return vaultText().count(title.toUtf8() + '.') == 1; }, "the note in the vault"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Created")); }, "the status \"Created\" in the panel"))
            << session->venkal().output().right(3000).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(confirmNote(QStringLiteral("Shopping list"), 1));

    // Venkal ends as a crash ends it, and 40 bytes in the middle of the ledger's journal are
    // overwritten meanwhile.
    ASSERT_TRUE(session->killVenkal());
    const QString ledger = session->venkalDataFolder() + QStringLiteral("/voice-command-preview-v1-effect-ledger.json");
    QFile journal(ledger + QStringLiteral(".journal"));
    ASSERT_TRUE(journal.open(QIODevice::ReadWrite)) << journal.fileName().toStdString();
    const QByteArray records = journal.readAll();
    ASSERT_GE(records.count('\n'), 2) << "the command's dispatch and its outcome";
    const qsizetype middle = records.indexOf('\n') / 2;
    ASSERT_TRUE(journal.seek(middle));
    ASSERT_EQ(journal.write(QByteArray(40, 'x')), 40);
    journal.close();
    const QByteArray damaged = records.left(middle) + QByteArray(40, 'x') + records.mid(middle + 40);

    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    const QString reattached = attachAccessibility();
    ASSERT_TRUE(reattached.isEmpty()) << reattached.toStdString();
    ASSERT_NO_FATAL_FAILURE(confirmNote(QStringLiteral("Packing list"), 2));
    // Told once, in words that say what to check, once the panel is closed (a notice taking the
    // screen from the panel would hide it and end the write).
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Done to close the panel"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return session->venkal().output().count("show error title: Venkal repaired its record of created items") == 1;
        },
        "the notice of the repaired record in the status HUD"))
        << session->venkal().output().right(3000).toStdString();
    // Read on the screen, where the person is, and there until they dismiss it.
    const QString notice = QStringLiteral("Venkal repaired its record of created items");
    const QString told = QStringLiteral("The record was damaged; a copy was kept. New items can be created again. Items confirmed "
                                        "earlier are not created twice, but Venkal can no longer tell whether they were created: "
                                        "check in the connected app before asking for them again.");
    constexpr quint64 showingState = quint64(1) << 25;
    const auto shown = [&](const QString& name) {
        QList<AccessibleTree::Node> found;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
            if (tree->states(node) & showingState)
                found.append(node);
        }
        return found;
    };
    QStringList heard;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : shown(notice)) {
                if (const QString description = tree->description(node); !heard.contains(description))
                    heard << description;
            }
            return heard.contains(told);
        },
        "the notice read on the screen"))
        << "heard: " << heard.join(QStringLiteral(" | ")).toStdString() << "\n" << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : shown(QStringLiteral("Dismiss"))) {
                if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("press") }))
                    return true;
            }
            return false;
        },
        "the notice's Dismiss pressed"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return shown(notice).isEmpty(); }, "the dismissed notice gone from the screen"));

    EXPECT_EQ(vaultFiles().size(), 2) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(vaultText().count("Shopping list."), 1) << vaultText().toStdString();
    EXPECT_EQ(vaultText().count("Packing list."), 1) << vaultText().toStdString();
    const QStringList copies = QDir(session->venkalDataFolder())
                                   .entryList({ QStringLiteral("voice-command-preview-v1-effect-ledger.json*.corrupt-*") }, QDir::Files);
    ASSERT_EQ(copies.size(), 2) << copies.join(QLatin1Char(' ')).toStdString();
    const QString journalCopy = copies.filter(QStringLiteral(".journal.corrupt-")).value(0);
    QFile kept(session->venkalDataFolder() + QLatin1Char('/') + journalCopy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << journalCopy.toStdString();
    EXPECT_EQ(kept.readAll(), damaged);
    const QString output = QString::fromUtf8(session->venkal().output());
    EXPECT_EQ(output.count(QStringLiteral("was damaged (the journal is not sealed under this key)")), 1) << output.right(3000).toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("evidence_kind=\"ledger_unavailable\""))) << output.right(3000).toStdString();
    std::fprintf(stdout, "e2e: kept aside %s\n", qPrintable(copies.join(QStringLiteral(", "))));
    std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(StoredSessions, VoiceCommandLedgerAcrossAKill, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "SignedIn" : "StoredGuest"); });

// The spoken reminder and note: the session's Reminders connector (the desktop's default task
// list), vault and Todoist connector (its token in the keyring) go out in the recording's
// snapshot; the backend plans "Buy milk" due tomorrow 09:00 on the task list and "Shopping list"
// into the vault; Space confirms. A libecal client of the test's own then reads exactly one new
// VTODO with that due time, the vault holds exactly one new note, both receipts are created, and
// neither a second Space nor a restart adds anything.
TEST_F(VoiceCommandEndToEnd, ASpokenReminderAndNoteConfirmedWithSpaceWriteOneTaskAndOneNoteOnce)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    options.remindersConnector = true;
    const QString token = QStringLiteral("e2e-todoist-token-7f3a");
    options.todoistToken = token;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    // The token lives in the (encrypted) keyring alone: no settings or data file holds it.
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME" }) {
        QDirIterator files(session->desktop().environment().value(QLatin1String(variable)), QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            EXPECT_FALSE(file.readAll().contains(token.toUtf8())) << "the Todoist token is stored in " << file.fileName().toStdString();
        }
    }
    ASSERT_TRUE(vaultFiles().isEmpty()) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    const QList<EdsTaskListReader::Task> before = tasksOf(DictationSession::taskListSource());
    ASSERT_TRUE(before.isEmpty()) << described(before).toStdString();
    // The backend found the task list and the vault in the snapshot; all three seeded connectors
    // went out in it, ready.
    QStringList offered;
    ASSERT_NO_FATAL_FAILURE(speakTheReminderAndTheNote(offered));
    EXPECT_EQ(offered, (QStringList { QStringLiteral("apple_reminders:ready"), QStringLiteral("obsidian_vault:ready"), QStringLiteral("todoist_api:ready") }))
        << offered.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written before the confirmation: " << vaultFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "a task was written before the confirmation";
    picturePanel(QStringLiteral("reminder-preview"));
    session->pause();

    ASSERT_NO_FATAL_FAILURE(confirmWithSpace(QStringLiteral("reminder-created")));
    session->pause();

    // Read back from outside: one task, due tomorrow 09:00 on this machine's clock, on the
    // default list alone.
    const QDateTime due(QDate::currentDate().addDays(1), QTime(9, 0));
    const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(tasks.size(), 1) << described(tasks).toStdString();
    EXPECT_EQ(tasks.first().summary, QStringLiteral("Buy milk"));
    EXPECT_FALSE(tasks.first().dueIsDate) << described(tasks).toStdString();
    EXPECT_EQ(tasks.first().due, due) << described(tasks).toStdString() << ", expected " << due.toUTC().toString(Qt::ISODate).toStdString();
    const QList<EdsTaskListReader::Task> elsewhere = tasksOf(DictationSession::otherTaskListSource());
    EXPECT_TRUE(elsewhere.isEmpty()) << "written into the other list: " << described(elsewhere).toStdString();
    const QStringList written = vaultFiles();
    EXPECT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
    const QByteArray text = vaultText();
    EXPECT_EQ(text.count("Shopping list."), 1) << text.toStdString();
    QStringList events;
    ASSERT_NO_FATAL_FAILURE(expectTwoOutcomesAccountedCreated(events));
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    std::fprintf(stdout, "e2e: the backend answered %s\ne2e: the task list holds %s\ne2e: the vault holds %s\ne2e: the run's accounting: %s\n",
        qPrintable(backendAnswers().join(QStringLiteral("; "))), qPrintable(described(tasks)), qPrintable(written.join(QStringLiteral(", "))), qPrintable(events.last()));
    std::fflush(stdout);

    // A second Space is the result's "Done"; then a restart on the same folders.
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "Done to close the panel"));
    settle(std::chrono::seconds(3));
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1);
    EXPECT_TRUE(dashboardCountsOneRun()) << session->venkal().output().right(3000).toStdString();
    const qsizetype requestsBefore = backendRequests(QStringLiteral("\\S+"));
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    ASSERT_TRUE(noTaskParkedAfterTheStart());
    const QList<EdsTaskListReader::Task> after = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(after.size(), 1) << described(after).toStdString();
    EXPECT_EQ(after.first().uid, tasks.first().uid);
    EXPECT_EQ(vaultFiles(), written);
    EXPECT_EQ(vaultText(), text);
    EXPECT_EQ(backendRequests(QStringLiteral("\\S+")), requestsBefore) << session->backend().output().right(3000).toStdString();
    const QString reattached = attachAccessibility();
    ASSERT_TRUE(reattached.isEmpty()) << reattached.toStdString();
    EXPECT_TRUE(dashboardCountsOneRun()) << session->venkal().output().right(3000).toStdString();
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// The reminder and the note planned with choices: the reminder's task list offers the desktop's
// other list as a second target, and the note, into the vault, offers the session's Notes on
// Gnote as another app. All by the keyboard, as a hand on it: Tab to the reminder's Item, Space
// on its pencil, "Buy oat milk" typed over the words and Return; Tab to the note's app, Space,
// Down to Notes and Space; Tab to the create button, Space. One confirmation carries both
// changes: the default list holds one VTODO "Buy oat milk" and the other list none, Gnote one
// new note "Shopping list" and the vault nothing; the create button counts "Created (2s)" down
// and the panel closes by itself.
TEST_F(VoiceCommandEndToEnd, AnEditedReminderAndANoteMovedToNotesByKeyboardAloneAreCreatedByOneConfirmation)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    options.remindersConnector = true;
    options.notesConnector = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const QString bus = session->desktop().dbusAddress();
    const QStringList notesBefore = gnoteNotes(bus);
    ASSERT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty());
    ASSERT_TRUE(tasksOf(DictationSession::otherTaskListSource()).isEmpty());
    ASSERT_TRUE(vaultFiles().isEmpty()) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    QStringList offered;
    ASSERT_NO_FATAL_FAILURE(speakTheReminderAndTheNote(offered));
    EXPECT_EQ(offered, (QStringList { QStringLiteral("apple_notes:ready"), QStringLiteral("apple_reminders:ready"), QStringLiteral("obsidian_vault:ready") }))
        << offered.join(QStringLiteral(", ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPanelFocus());
    picturePanel(QStringLiteral("choices-preview"));
    session->pause();

    // The reminder's Item, retyped.
    ASSERT_NO_FATAL_FAILURE(tabUntilFocused([](const QString& name, const QString&) { return name == QLatin1String("Edit Item"); }, "the Item's pencil"));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto focus = panelFocus();
        return focus && focus->second == QLatin1String("Item");
    }, "the Item's line to take the keyboard"));
    ASSERT_GE(session->pressKey(QStringLiteral("ctrl+a")), 0);
    ASSERT_TRUE(session->typeText(QStringLiteral("Buy oat milk")));
    ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Buy oat milk")); }, "the reminder to read \"Buy oat milk\""))
        << session->venkal().output().right(3000).toStdString();
    // Its card is titled by the new words too, not by the words the backend planned.
    EXPECT_TRUE(waitUntil([&] { return !accessibleNamed(QStringLiteral("Buy milk")); }, "the card's title \"Buy milk\" to go"))
        << session->venkal().output().right(3000).toStdString();
    picturePanel(QStringLiteral("choices-item-edited"));
    session->pause();

    // The note's app menu: the vault's row holds the keyboard as it opens, Notes is the next.
    // The menu marks its keyboard row for the eye alone; Down and Space reach it in order.
    ASSERT_NO_FATAL_FAILURE(tabUntilFocused(
        [](const QString& name, const QString& description) {
            return name == QLatin1String("Choose app") && description.startsWith(QLatin1String("Obsidian"));
        },
        "the note's app"));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    // The menu on the screen, not only in the tree: its Notes row showing and the pill expanded.
    // The row, not any other showing object of that name: the pill says expanded from the
    // picker's state as the press is taken, a moment before the menu is up to take keys.
    constexpr quint64 showing = quint64(1) << 25;
    // ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM
    constexpr std::array<quint32, 3> menuRowRoles { 8, 35, 45 };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto shown = [&](const AccessibleTree::Node& node) {
                return (tree->states(node) & showing) != 0
                    && std::find(menuRowRoles.cbegin(), menuRowRoles.cend(), tree->role(node)) != menuRowRoles.cend();
            };
            const QList<AccessibleTree::Node> rows = tree->findNamed(*venkal, QStringLiteral("Notes"));
            const QList<AccessibleTree::Node> pills = tree->findNamed(*venkal, QStringLiteral("Choose app"));
            return std::any_of(rows.cbegin(), rows.cend(), shown)
                && std::any_of(pills.cbegin(), pills.cend(), [&](const AccessibleTree::Node& pill) {
                       return tree->description(pill).startsWith(QLatin1String("Obsidian")) && tree->description(pill).endsWith(QLatin1String("Expanded"));
                   });
        },
        "the app menu to show Notes"))
        << session->venkal().output().right(3000).toStdString();
    picturePanel(QStringLiteral("choices-app-menu"));
    // Where the X server sent the keys while they were pressed and taken: a failure below says
    // whether Down and Space reached the panel at all.
    const std::optional<DesktopWindows::Placement> panel = shownPanel();
    ASSERT_TRUE(panel.has_value()) << "the panel's window is not on the screen";
    InputFocusSampler keyboard(session->desktop().displayName(), panel->window);
    ASSERT_GE(session->pressKey(QStringLiteral("Down")), 0);
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    // The note's app pill says which app it writes to ("Notes, collapsed").
    QStringList pills;
    const bool moved = waitUntil(
        [&] {
            pills.clear();
            for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Choose app")))
                pills << tree->description(node);
            return std::any_of(pills.cbegin(), pills.cend(), [](const QString& pill) { return pill.startsWith(QLatin1String("Notes")); });
        },
        "the note's app to be Notes");
    keyboard.stop();
    picturePanel(QStringLiteral("choices-moved"));
    ASSERT_TRUE(moved) << pills.join(QStringLiteral(" | ")).toStdString() << "\nthe input focus off the panel meanwhile: "
                       << (keyboard.strays().isEmpty() ? QStringLiteral("never") : keyboard.strays().join(QStringLiteral(", "))).toStdString()
                       << "\n" << session->venkal().output().right(3000).toStdString();
    session->pause();

    ASSERT_NO_FATAL_FAILURE(tabUntilFocused([](const QString& name, const QString&) { return name == QLatin1String("Create 2 items"); }, "the create button"));
    EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "a task was written before the confirmation";
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_NO_FATAL_FAILURE(awaitConfirmed(QStringLiteral("choices-created")));
    // Each of its seconds is shown a second: a tree read on a busy machine may take longer, so
    // whichever second it finds proves the countdown.
    static const QRegularExpression countdown(QStringLiteral("^Created \\([1-9][0-9]*s\\)$"));
    EXPECT_TRUE(waitUntil(
        [&] { return venkal && tree->firstNamed(*venkal, [](const QString& name) { return countdown.match(name).hasMatch(); }).has_value(); },
        "the create button to count \"Created (Ns)\" down"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); }, "the panel to close by itself"))
        << session->venkal().output().right(3000).toStdString();

    // Read back from outside: the reminder as retyped on the list it was planned into.
    const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(tasks.size(), 1) << described(tasks).toStdString();
    EXPECT_EQ(tasks.first().summary, QStringLiteral("Buy oat milk"));
    const QList<EdsTaskListReader::Task> elsewhere = tasksOf(DictationSession::otherTaskListSource());
    EXPECT_TRUE(elsewhere.isEmpty()) << "written into the other list: " << described(elsewhere).toStdString();
    // The note in Gnote, and nothing in the vault it left.
    QStringList created;
    for (const QString& uri : gnoteNotes(bus)) {
        if (!notesBefore.contains(uri))
            created << uri;
    }
    ASSERT_EQ(created.size(), 1) << created.join(QLatin1Char(' ')).toStdString();
    const QString note = gnoteNoteText(bus, created.first());
    EXPECT_TRUE(note.startsWith(QStringLiteral("Shopping list"))) << note.toStdString();
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written into the vault: " << vaultFiles().join(QLatin1Char(' ')).toStdString();
    QStringList events;
    ASSERT_NO_FATAL_FAILURE(expectTwoOutcomesAccountedCreated(events));
    // One confirmation, carrying the Item's new words and the note's new app.
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    const QJsonArray mutations = confirmedMutations();
    std::fprintf(stdout, "e2e: the backend answered %s\ne2e: the task list holds %s\ne2e: the confirmation carried %s\n",
        qPrintable(backendAnswers().join(QStringLiteral("; "))), qPrintable(described(tasks)),
        QJsonDocument(mutations).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    const auto carried = [&mutations](const char* operation, const char* outcome, const std::function<bool(const QJsonObject&)>& holds) {
        return std::count_if(mutations.begin(), mutations.end(), [&](const QJsonValue& value) {
            const QJsonObject mutation = value.toObject();
            return mutation.value(QStringLiteral("operation")).toString() == QLatin1String(operation)
                && mutation.value(QStringLiteral("outcome_id")).toString() == QLatin1String(outcome) && holds(mutation);
        });
    };
    EXPECT_EQ(carried("set_field", "reminder-1", [](const QJsonObject& mutation) {
        return mutation.value(QStringLiteral("field_name")).toString() == QLatin1String("item")
            && mutation.value(QStringLiteral("value")).toObject().value(QStringLiteral("text")).toString() == QLatin1String("Buy oat milk");
    }), 1);
    EXPECT_EQ(carried("select_app", "note-1", [](const QJsonObject& mutation) {
        return mutation.value(QStringLiteral("connector_id")).toString() == QLatin1String("apple_notes");
    }), 1);
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// A reminder whose task list was never connected: the session has the desktop's task lists but
// stores only the vault, so the backend plans the reminder waiting for a task list (and the note
// ready). The panel offers "Connect app" on the reminder; pressed, the panel's connect card offers
// the task lists, and its Connect commits them from the card; the preview is requalified at the
// backend against the snapshot that now holds them, which makes the reminder ready. Space then
// creates exactly one VTODO on the default list and the note, once.
TEST_F(VoiceCommandEndToEnd, AReminderWhoseTaskListIsConnectedFromThePanelsCardIsCreatedOnceAfterTheRequalification)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    options.taskLists = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    ASSERT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to buy milk tomorrow and note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
        { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } },
        { QStringLiteral("reminders_await_connection"), true } }))
        << "the test backend did not take the reminder and the note";

    ASSERT_NO_FATAL_FAILURE(speakAndAwaitOnePlannedPreview(clip));
    QStringList offered;
    ASSERT_NO_FATAL_FAILURE(snapshotOffered(offered));
    EXPECT_EQ(offered, QStringList { QStringLiteral("obsidian_vault:ready") });
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kVoiceCommandPreviewPanelRole); },
        "the preview panel (window role venkal-voice-command-preview-hud) is mapped"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Buy milk")); }, "the reminder's row"));
    picturePanel(QStringLiteral("connect-needed"));
    session->pause();

    // The reminder's own action opens the connect card in the panel, whose confirm names the
    // application it connects ("Connect Tasks").
    ASSERT_TRUE(press(*venkal, QStringLiteral("Connect app"))) << session->venkal().output().right(3000).toStdString();
    QString confirm;
    ASSERT_TRUE(press(
        *venkal,
        [&confirm](const QString& name) {
            const bool names = name.startsWith(QLatin1String("Connect ")) && name != QLatin1String("Connect app");
            if (names)
                confirm = name;
            return names;
        },
        "the connect card's confirm"))
        << session->venkal().output().right(3000).toStdString();
    std::fprintf(stdout, "e2e: pressed the card's \"%s\"\n", qPrintable(confirm));
    std::fflush(stdout);
    session->pause();

    // The commit stored the task lists' connector, and the preview was requalified with them.
    ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("requalify_preview"), QStringLiteral("200")) >= 1; },
        "the preview's requalification"))
        << session->backend().output().right(3000).toStdString() << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Create 2 items")); }, "the panel's \"Create 2 items\""))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "a task was written before the confirmation";
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written before the confirmation: " << vaultFiles().join(QLatin1Char(' ')).toStdString();
    picturePanel(QStringLiteral("connected"));

    // The card had the keyboard; gone, it gives it to the create button: Space confirms.
    std::optional<std::pair<AccessibleTree::Node, QString>> focus;
    ASSERT_TRUE(waitUntil([&] { return (focus = panelFocus()) && focus->second == QLatin1String("Create 2 items"); },
        "the create button to hold the keyboard once the card is gone"))
        << (focus ? focus->second.toStdString() : std::string("nothing of the panel holds it"));
    ASSERT_NO_FATAL_FAILURE(confirmWithSpace(QStringLiteral("connected-created")));
    const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(tasks.size(), 1) << described(tasks).toStdString();
    EXPECT_EQ(tasks.first().summary, QStringLiteral("Buy milk"));
    EXPECT_TRUE(tasksOf(DictationSession::otherTaskListSource()).isEmpty());
    EXPECT_EQ(vaultFiles().size(), 1) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    QStringList events;
    ASSERT_NO_FATAL_FAILURE(expectTwoOutcomesAccountedCreated(events));
    EXPECT_EQ(backendRequests(QStringLiteral("create_preview")), 1);
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    std::fprintf(stdout, "e2e: the backend answered %s\ne2e: the task list holds %s\n",
        qPrintable(backendAnswers().join(QStringLiteral("; "))), qPrintable(described(tasks)));
    std::fflush(stdout);
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// A note's app kept as the default from its card ("Target defaults", General, "Use this target
// by default"), and Venkal killed (SIGKILL) at the moments of killSweepMoments(), counted from the
// choice: as its menu goes, and at the times after. The rounds set the default and clear it in
// turn. Wherever the kill lands, the next start's recording carries the default as it was or as
// it was set, once and whole; once the menu had gone before the kill, as it was set. For a stored
// guest and for a signed-in account. The defaults domain is heavy, so that its write is still
// going when the early kills come.
TEST_F(VoiceCommandEndToEnd, ANotesAppKeptAsTheDefaultOutlivesAKillEachWay)
{
    const QList<KillMoment> moments = killSweepMoments();
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        const QString started = start(sweptAccount(signedIn, options));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const auto [domainPath, heavy] = startOnAHeavyDefaultsDomain();
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        // The app defaults each recording carried, as the backend names them, in order.
        const auto carriedDefaults = [&] {
            QStringList carried;
            static const QRegularExpression line(QStringLiteral("^voice_workflow_plan: create_preview app preferences (.*)$"),
                QRegularExpression::MultilineOption);
            for (QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(session->backend().output())); it.hasNext();)
                carried.append(it.next().captured(1).trimmed());
            return carried;
        };
        // The note said on the program as it started, its card up with its "Target defaults";
        // what its recording carried.
        const auto speakTheNote = [&](QString& carried) {
            ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
            ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } }))
                << "the test backend did not take the note";
            const qsizetype before = carriedDefaults().size();
            const QString spoken = session->speakVoiceCommand(clip);
            ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
            ASSERT_TRUE(waitUntil([&] { return carriedDefaults().size() == before + 1; }, "the recording's create_preview request"))
                << session->backend().output().right(2000).toStdString();
            carried = carriedDefaults().last();
            ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Shopping list")) && accessibleNamed(QStringLiteral("Target defaults")); },
                "the note's card with its target defaults"))
                << session->venkal().output().right(3000).toStdString();
        };
        // Whether a recording carried the note's app as the General default the person chose.
        static const QRegularExpression kept(QStringLiteral("^note:[^:]+:default:explicit$"));
        const auto keepsTheDefault = [](const QString& carried) {
            const QStringList defaults = carried.split(QStringLiteral(", "));
            return std::count_if(defaults.cbegin(), defaults.cend(), [](const QString& one) { return kept.match(one).hasMatch(); }) == 1;
        };
        QString carried;
        ASSERT_NO_FATAL_FAILURE(speakTheNote(carried));
        bool keeps = keepsTheDefault(carried);
        EXPECT_TRUE(carried == QLatin1String("none") || keeps) << carried.toStdString();
        for (const KillMoment moment : moments) {
            const QString choice = keeps ? QStringLiteral("Clear this default") : QStringLiteral("Use this target by default");
            SCOPED_TRACE(describeKillMoment(moment) + ", " + choice.toStdString());
            ASSERT_TRUE(press(*venkal, QStringLiteral("Target defaults")));
            ASSERT_TRUE(press(*venkal, QStringLiteral("General")));
            ASSERT_TRUE(waitUntil([&] { return accessibleNamed(choice); }, qPrintable(choice)));
            ASSERT_TRUE(press(*venkal, choice));
            QElapsedTimer sinceTheChoice;
            sinceTheChoice.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceTheChoice, [&] { return !accessibleNamed(choice); }, shown));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_NO_FATAL_FAILURE(speakTheNote(carried));
            std::fprintf(stdout, "e2e: the next recording carried %s\n", qPrintable(carried));
            std::fflush(stdout);
            const bool after = keepsTheDefault(carried);
            EXPECT_TRUE(carried == QLatin1String("none") || after) << "the defaults not whole: " << carried.toStdString();
            EXPECT_TRUE(waitUntil([&, path = domainPath] { return wholeHeavyDocument(path, QStringLiteral("values")).has_value(); },
                "the stored defaults domain whole"));
            if (shown) {
                EXPECT_NE(after, keeps) << "the default the person " << (keeps ? "cleared" : "chose") << " is back as it was after the kill";
            }
            keeps = after;
        }
        endSweptAccount(signedIn);
    }
}

// The preview's "Target defaults" menu, as a screen reader reaches it: pressed over the bus, it
// is a menu named as its button and a child of it (a popup window is no window of the program's on
// the bus), placed under it, holding its contexts; gone once Escape closes it.
TEST_F(VoiceCommandEndToEnd, TheTargetDefaultsMenuReadsAsAMenuUnderItsButton)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.vaultConnector = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitTheMicrophoneLookedAt());
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } }));
    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    const QString buttonName = QStringLiteral("Target defaults");
    std::optional<AccessibleTree::Node> button;
    ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Shopping list")) && (button = tree->firstNamed(*venkal, buttonName)); },
        "the note's card with its target defaults"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_FALSE(menuUnder(*button)) << "a menu under the closed button";
    ASSERT_TRUE(tree->doAction(*button, { QStringLiteral("Press") }));
    std::optional<AccessibleTree::Node> menu;
    ASSERT_TRUE(waitUntil([&] { return (menu = menuUnder(*button)) && tree->firstNamed(*menu, QStringLiteral("General")).has_value(); },
        "the open menu read under its button, holding General"))
        << describedNames(*venkal);
    expectMenuUnderClosedByEscape(*menu, *button, [&] { return !menuUnder(*button); });
}

} // namespace
} // namespace venkal::testing
