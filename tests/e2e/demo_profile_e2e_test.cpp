// A profile that looks used, made by using the real program on the private desktop against the
// test backend, the way a person would: dictations into the target's fields and into a
// terminal, correction learning turned on from the card that asks after them, a
// misheard name mended twice and remembered from the correction card (a term of the dictionary
// then), the desktop's task lists and Gnote connected in the Studio's App Connections sheet, a
// voice command that creates a reminder and a note there, one whose preview asks the reminder's
// day and is answered by keys, a cast of a selection into two notes
// there, a Smart Actions translation of a selection, a voice translation with its learning
// card, then the Studio's items
// (demo_profile_studio_steps.h). Stored before the program starts are only the signed-in account
// and the translation's learning extension; the program's folders are kept, as it left them, in
// VENKAL_DEMO_PROFILE_OUT, and the run fails unless they hold each of these.
//
// Not part of the regular runs (it takes minutes): scripts/demo-profile runs it, and prints
// where the profile is and how to start Venkal on it; scripts/gallery --profile pictures it.
#include "tests/e2e/demo_profile_studio_steps.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/eds_task_list_reader.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace venkal::testing {
namespace {

constexpr char kDemoPreviewPanelRole[] = "venkal-voice-command-preview-hud";
// What the test backend's voice translation and its Smart Actions translation answer by default.
const QString kDemoTranslation = QStringLiteral("Translated speech from the test backend.");
const QString kDemoContentAction = QStringLiteral("Translated by the test backend.");

// The files under `folder` whose name holds `named` and whose bytes hold `text`.
QStringList demoFilesHolding(const QString& folder, const QString& named, const QString& text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!QFileInfo(path).fileName().contains(named, Qt::CaseInsensitive))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            holding << path;
    }
    return holding;
}

// The notes of Gnote on `bus` that are not among `before` and whose text begins with one of
// `titles`.
QStringList demoNewGnoteNotes(const QString& bus, const QStringList& before, const QStringList& titles)
{
    QStringList made;
    for (const QString& uri : e2eGnoteNotes(bus)) {
        const QString text = e2eGnoteNoteText(bus, uri);
        if (!before.contains(uri)
            && std::any_of(titles.begin(), titles.end(), [&](const QString& title) { return text.startsWith(title); }))
            made << uri;
    }
    return made;
}

// Whether some object of `records` holds each of `fields` with its value.
bool demoHoldsRecord(const QJsonArray& records, const QJsonObject& fields)
{
    return std::any_of(records.begin(), records.end(), [&](const QJsonValue& record) {
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            if (record.toObject().value(field.key()) != field.value())
                return false;
        }
        return true;
    });
}

class DemoProfileEndToEnd : public E2eWindowTest {
protected:
    bool shows(const QString& name) { return tree->firstNamed(*venkal, name).has_value(); }

    // `text` selected in the target, the Smart Actions panel opened over it with the built-in
    // assistant's shortcut, and its row named `row` pressed: the panel's own row, not an entry
    // of the main window's that reads the same. Return would run the action used last instead.
    void runSmartActionsRowOn(const QString& text, const QString& row)
    {
        ASSERT_NO_FATAL_FAILURE(openSmartActionsOver(text));
        // A row past the strip's edge is scrolled in first.
        const std::optional<AccessibleTree::Node> panel = smartActionsPanelOffering({ row }, "the row in the Smart Actions panel");
        ASSERT_TRUE(panel.has_value()) << row.toStdString();
        ASSERT_TRUE(press(*panel, row)) << describedNames(*panel);
    }
};

TEST_F(DemoProfileEndToEnd, DISABLED_AProfileFilledByUsingTheProgram)
{
    const QString out = qEnvironmentVariable("VENKAL_DEMO_PROFILE_OUT");
    ASSERT_FALSE(out.isEmpty()) << "VENKAL_DEMO_PROFILE_OUT names no folder for the profile";
    DictationSession::Options options = e2eBuildSessionOptions();
    // The desktop's task lists and its Gnote, connected below from the Studio.
    options.taskLists = true;
    options.notes = true;
    // A translation gets its learning card only for an account that is not a guest, with the
    // extension the studio catalog lists added.
    options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("demo-user-1") };
    options.officialCatalog = QStringLiteral("studio");
    options.learningExtension = true;
    // No speech service for the card's read-aloud button: listing the desktop's thirteen
    // thousand voices takes the sanitizer build minutes, and the program's end waits for the
    // listing, past the time the profile's save gives it.
    options.environment.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("inet_socket:127.0.0.1:1"));
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    QStringList dictated;

    const QString lunch = QStringLiteral("Lunch with Mira moved to Thursday at noon.");
    QString failed = dictateIntoTheTarget(QStringLiteral("singleLine"), QStringLiteral("lunch with mira moved to thursday at noon"), lunch,
        QStringLiteral("Note: ") + lunch, QStringLiteral("Note: "));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    dictated << lunch;

    const QString update = QStringLiteral("Draft the quarterly update for the design team and share it on Friday.");
    failed = dictateIntoTheTarget(QStringLiteral("multiLine"), QStringLiteral("draft the quarterly update for the design team and share it on friday"),
        update, update);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    dictated << update;
    // Each of these writes into the target is an opportunity for the card to ask (one that a busy
    // machine's paste typed only in part is not): yes.
    ASSERT_TRUE(press(*venkal, QStringLiteral("Turn on"))) << "the card never asked to learn from corrections";
    static const QRegularExpression consented(QStringLiteral("correction_learning_consent_changed[^\\n]*status=\"enabled\""));
    ASSERT_TRUE(waitUntil([&] { return QString::fromUtf8(session->venkal().output()).contains(consented); }, "correction learning on"))
        << session->venkal().output().right(3000).toStdString();

    // A misheard name, mended in the field and remembered, twice: a term of the dictionary.
    const QString misheard = QStringLiteral("Send the slides to Venkul.");
    const QString mended = QStringLiteral("Note: Send the slides to Venkal. (draft)");
    TargetApp& target = session->target();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        failed = dictateIntoTheTarget(QStringLiteral("singleLine"), QStringLiteral("send the slides to venkul"), misheard,
            QStringLiteral("Note: Send the slides to Venkul. (draft)"), QStringLiteral("Note:  (draft)"), E2eDelivery::readBack);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        failed = mendInTheTarget(QStringLiteral("singleLine"), mended.indexOf(QStringLiteral("Venkal")), QStringLiteral("Venkal"), mended,
            QStringLiteral("multiLine"));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_TRUE(press(*venkal, QStringLiteral("Remember"))) << "the correction card never asked";
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Remember")); }, "the correction card answered"));
    }
    dictated << misheard;
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("personal_dictionary_learning_changed action=\"promoted\""); },
        "the name a term of the dictionary"));

    // A dictation into a terminal.
    {
        TerminalProgram terminal(session->desktop(), TerminalProgram::Kind::xterm);
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        const QString command = QStringLiteral("Remember to water the plants.");
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), command));
        const SpokenClip clip = SpokenClip::make(QStringLiteral("remember to water the plants"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        QJsonObject receipt;
        failed = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        EXPECT_TRUE(terminal.waitForReceived(command.toUtf8()));
        dictated << command;
        waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
    }

    // The desktop's task lists and notes app connected in the Studio's App Connections sheet,
    // and tested.
    {
        const QString activated = session->activateVenkalWindow();
        ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
        const std::optional<AccessibleTree::Node> sheet = openAppConnections();
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        for (const auto& [app, kind] : { std::pair { "Tasks", "apple_reminders" }, std::pair { "Notes", "apple_notes" } }) {
            ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QLatin1String(app)));
            ASSERT_NO_FATAL_FAILURE(connectChosenApp(*sheet, QLatin1String(kind)));
            ASSERT_NO_FATAL_FAILURE(testAppConnection(*sheet, QLatin1String(app)));
        }
        ASSERT_TRUE(press(*sheet, QStringLiteral("Close")));
        ASSERT_TRUE(waitUntil([&] { return !appConnectionsWindow().has_value(); }, "the sheet closed"));
    }

    // A voice command that creates a reminder in the desktop's task list and a note in Gnote.
    const QString bus = session->desktop().dbusAddress();
    const QStringList notesBefore = e2eGnoteNotes(bus);
    const QString noteTitle = QStringLiteral("Book club picks");
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
        { QStringLiteral("app_notes"), QJsonArray { noteTitle } } }));
    const SpokenClip command
        = SpokenClip::make(QStringLiteral("remind me to buy milk tomorrow and note the book club picks"), session->logDirectory());
    ASSERT_TRUE(command.error.isEmpty()) << command.error.toStdString();
    failed = session->speakVoiceCommand(command);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kDemoPreviewPanelRole); }, "the preview panel with the keyboard"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Buy milk")); }, "the reminder in the preview"));
    ASSERT_TRUE(waitUntil([&] { return shows(noteTitle); }, "the note in the preview"));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Created")); }, "the reminder and the note created"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kDemoPreviewPanelRole); }, "Done to close the panel"));
    EdsTaskListReader tasks(session->desktop().dbusAddress());
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QList<EdsTaskListReader::Task>> read = tasks.tasks(DictationSession::taskListSource());
            return read && std::any_of(read->begin(), read->end(), [](const auto& task) { return task.summary == QLatin1String("Buy milk"); });
        },
        "the reminder in the desktop's task list"))
        << tasks.error().toStdString();
    QStringList notesMade;
    EXPECT_TRUE(waitUntil([&] { return (notesMade = demoNewGnoteNotes(bus, notesBefore, { noteTitle })).size() == 1; }, "one note in Gnote"))
        << notesMade.size() << " notes";

    // A voice command on the workflow assistant's chord whose preview asks one question: the
    // reminder's time was said, its day was not. The second of the two days offered is chosen
    // from the panel's day menu by keys, the reminder taken in with its box, and created due
    // that day at 15:00.
    const QString openDayTitle = QStringLiteral("Call the dentist");
    {
        const QDate spokenOn = QDate::currentDate();
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject {
            { QStringLiteral("reminders"), QJsonArray { openDayTitle } }, { QStringLiteral("reminders_day_open"), true } }));
        const SpokenClip clip = SpokenClip::make(QStringLiteral("remind me to call the dentist at three"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        failed = session->speakVoiceCommand(clip);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kDemoPreviewPanelRole); }, "the preview panel with the keyboard"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return shows(openDayTitle); }, "the reminder in the preview"));
        constexpr quint64 enabledState = quint64(1) << 8;
        // The panel's create button, enabled.
        const auto creatable = [&] {
            const std::optional<AccessibleTree::Node> panel = windowWith(openDayTitle);
            const QList<AccessibleTree::Node> buttons = panel
                ? tree->findNamed(*panel, [](const QString& name) { return name.startsWith(QLatin1String("Create")); })
                : QList<AccessibleTree::Node> {};
            return std::any_of(buttons.begin(), buttons.end(), [&](const AccessibleTree::Node& button) { return tree->states(button) & enabledState; });
        };
        EXPECT_FALSE(creatable()) << "nothing to create before the question is answered";
        const QString chooseDay = QStringLiteral("Choose a date");
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == chooseDay; }, "the day's menu"));
        // The pointer out of the menu's way: a row under it would be the one the keys start from.
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0") }).succeeded());
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the menu of the days offered"));
        // The menu gives the keyboard to its first row (the first day offered) as it opens: one
        // Down is the second day, the one meant; a second would be "Another date…". The due
        // checked below tells which day was taken.
        for (const char* key : { "Down", "Return" })
            ASSERT_GE(session->pressKey(QLatin1String(key)), 0);
        // Answered, the reminder can be created, and is taken back in with its box: the panel
        // left it out while it could not be.
        // The box is named by its kind and then its item ("…: Reminder, Call the dentist").
        const auto isReminderBox = [](const QString& name) { return name.contains(QLatin1String(": Reminder")); };
        const bool answered = waitUntil(
            [&] {
                const std::optional<AccessibleTree::Node> panel = windowWith(openDayTitle);
                const QList<AccessibleTree::Node> boxes = panel ? tree->findNamed(*panel, isReminderBox) : QList<AccessibleTree::Node> {};
                return boxes.size() == 1 && (tree->states(boxes.first()) & enabledState);
            },
            "the question answered");
        if (!answered)
            session->windows().savePicture(session->windows().screen(), session->logDirectory() + QStringLiteral("/day-unanswered.png"));
        ASSERT_TRUE(answered) << "the screen then: " << session->logDirectory().toStdString() << "/day-unanswered.png";
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return isReminderBox(name); }, "the reminder's box"));
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil(creatable, "the reminder taken in"));
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused(
            [](const QString& name, const QString&) { return name.startsWith(QLatin1String("Create")); }, "the create button"));
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Created")); }, "the reminder created"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kDemoPreviewPanelRole); }, "Done to close the panel"));
        // The second day after the one it was said on (the date may have turned meanwhile), at
        // the hour said where it was said (the program's zone is this machine's), in the
        // desktop's task list.
        const auto threeOClock = [](const QDate& day) { return QDateTime(day.addDays(2), QTime(15, 0)); };
        const QList<QDateTime> dues { threeOClock(spokenOn), threeOClock(QDate::currentDate()) };
        EdsTaskListReader openDayTasks(session->desktop().dbusAddress());
        QString seenDue;
        EXPECT_TRUE(waitUntil(
            [&] {
                const std::optional<QList<EdsTaskListReader::Task>> read = openDayTasks.tasks(DictationSession::taskListSource());
                return read && std::any_of(read->begin(), read->end(), [&](const EdsTaskListReader::Task& task) {
                    if (task.summary != openDayTitle)
                        return false;
                    seenDue = task.dueText + QLatin1Char(' ') + task.dueZone;
                    return !task.dueIsDate && dues.contains(task.due);
                });
            },
            "the reminder due on the chosen day in the desktop's task list"))
            << "due " << seenDue.toStdString() << ", not " << dues.first().toString(Qt::ISODate).toStdString() << " "
            << openDayTasks.error().toStdString();
    }

    // A cast: the target's selection planned from the Smart Actions panel's Zoze row into two
    // notes of Gnote, previewed, confirmed with Space there and written once.
    const QStringList castTitles { QStringLiteral("Pack the tent"), QStringLiteral("Charge the lamps") };
    {
        const QStringList notesBeforeTheCast = e2eGnoteNotes(bus);
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("app_notes"), QJsonArray::fromStringList(castTitles) } }));
        ASSERT_NO_FATAL_FAILURE(runSmartActionsRowOn(QStringLiteral("Pack the tent, then charge the lamps"), QStringLiteral("Zoze")));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kDemoPreviewPanelRole); }, "the cast's preview with the keyboard"))
            << session->venkal().output().right(4000).toStdString();
        for (const QString& title : castTitles)
            ASSERT_TRUE(waitUntil([&] { return shows(title); }, "a preview row named after the note")) << title.toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Created")); }, "the cast's notes created"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kDemoPreviewPanelRole); }, "Done to close the panel"));
        QStringList castNotes;
        EXPECT_TRUE(waitUntil([&] { return (castNotes = demoNewGnoteNotes(bus, notesBeforeTheCast, castTitles)).size() == castTitles.size(); },
            "the cast's two notes in Gnote"))
            << castNotes.size() << " notes";
    }

    // A content action: the target's selection translated from the Smart Actions panel's
    // Translate row at the test backend, and its result copied. The profile is left with it as
    // the action used last, the one Return runs next.
    {
        ASSERT_NO_FATAL_FAILURE(runSmartActionsRowOn(QStringLiteral("Bonjour tout le monde"), QStringLiteral("Translate")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Copy"))) << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == kDemoContentAction; }, "the action's result on the CLIPBOARD"));
        if (session->windowWithRoleShown("venkal-smart-actions-hud")) {
            ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        }
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-smart-actions-hud"); }, "the Smart Actions panel closed"));
    }

    // A voice translation on its assistant's chord, into the target: its history entry carries
    // the learning card the backend made, and the card's panel comes up. One whose delivery a
    // busy machine's clock lost is said again, and each keeps its entry.
    int translations = 0;
    {
        const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        const auto translateOnce = [&]() -> QString {
            if (!target.setText(QStringLiteral("singleLine"), QString()))
                return QStringLiteral("the field: ") + target.errorText();
            if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
                return focused;
            return session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
        };
        QJsonObject receipt;
        failed = dictateAgainstTheClock(translateOnce, E2eDelivery::written, &receipt, &translations);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        const auto landed = target.waitForLine(e2eFieldLineHolding(QStringLiteral("singleLine"), kDemoTranslation), "the translation in the target's field");
        ASSERT_TRUE(landed.has_value()) << session->venkal().output().right(4000).toStdString();
        const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
        EXPECT_TRUE(waitUntil(
            [&] {
                const QList<QJsonObject> entries = e2eHistoryEntries(data, kDemoTranslation);
                return entries.size() == translations && std::any_of(entries.begin(), entries.end(), [](const QJsonObject& entry) {
                    return entry.value(QStringLiteral("learningCardDiagnostic")).toString() == QLatin1String("shown");
                });
            },
            "the translation's history entry with its learning card shown"));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-learning-card-hud"); }, "the learning card's panel"));
        // Read, and closed: the card leaves the desktop to what comes next.
        ASSERT_TRUE(press(*venkal, QStringLiteral("Close learning tip")));
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-learning-card-hud"); }, "the learning card closed"));
        waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
    }

    DemoProfileStudioSteps studio(*this);
    ASSERT_NO_FATAL_FAILURE(studio.run());
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
    const QString saved = session->saveProfile(out);
    ASSERT_TRUE(saved.isEmpty()) << saved.toStdString();
    studio.expectKeptIn(out);
    // What the kept folders must hold besides: each dictation and the content action in the
    // history, the translation's entry with its card, correction learning's yes, the learned
    // name, the connected task lists and notes app, and the reminders and note the voice commands
    // created there.
    for (const QString& text : dictated)
        EXPECT_FALSE(e2eHistoryFilesHolding({ out }, text).isEmpty()) << "the kept history does not hold " << text.toStdString();
    EXPECT_FALSE(e2eHistoryFilesHolding({ out }, kDemoContentAction).isEmpty()) << "the kept history does not hold the content action";
    const QList<QJsonObject> translated = e2eHistoryEntries(out, kDemoTranslation);
    EXPECT_TRUE(translated.size() == translations && std::any_of(translated.begin(), translated.end(), [](const QJsonObject& entry) {
        return entry.value(QStringLiteral("learningCard")).isObject();
    })) << "the kept history holds " << translated.size() << " of " << translations << " translations, none with a learning card";
    // The action Return runs over a selection on the kept profile: the gallery's Smart Actions
    // result is the translation's.
    EXPECT_EQ(e2eJsonDocument(session->workspaceDocumentPath(out))
                  .value(QStringLiteral("contentActionConfiguration"))
                  .toObject()
                  .value(QStringLiteral("lastUsedActionID")),
        QStringLiteral("builtin.translate"));
    EXPECT_EQ(e2eJsonDocument(session->workspaceDocumentPath(out)).value(QStringLiteral("inputPreferences")).toObject().value(
                  QStringLiteral("correctionLearningConsent")),
        QStringLiteral("enabled"));
    const QJsonArray terms = session->storedAccountDocument(QStringLiteral("venkal.personal-dictionary.v1"), out)
                                 .object()
                                 .value(QStringLiteral("entries"))
                                 .toArray();
    EXPECT_TRUE(demoHoldsRecord(terms, { { QStringLiteral("preferred"), QStringLiteral("Venkal") },
                                           { QStringLiteral("aliases"), QJsonArray { QStringLiteral("Venkul") } } }))
        << "the kept dictionary: " << QJsonDocument(terms).toJson().toStdString();
    const QJsonArray learned = session->storedAccountDocument(QStringLiteral("venkal.correction-learning-evidence.v1"), out)
                                   .object()
                                   .value(QStringLiteral("records"))
                                   .toArray();
    EXPECT_TRUE(demoHoldsRecord(learned,
        { { QStringLiteral("pair"), QJsonObject { { QStringLiteral("observed"), QStringLiteral("Venkul") }, { QStringLiteral("preferred"), QStringLiteral("Venkal") } } } }))
        << "the kept corrections: " << QJsonDocument(learned).toJson().toStdString();
    const QJsonArray connectors = session->storedConnectors(out);
    for (const char* kind : { "apple_reminders", "apple_notes" })
        EXPECT_TRUE(demoHoldsRecord(connectors, { { QStringLiteral("kind"), QLatin1String(kind) }, { QStringLiteral("isEnabled"), true } }))
            << kind << " among the kept connectors: " << QJsonDocument(connectors).toJson().toStdString();
    EXPECT_FALSE(demoFilesHolding(out, QStringLiteral(".ics"), QStringLiteral("Buy milk")).isEmpty()) << "no kept task list holds the reminder";
    EXPECT_FALSE(demoFilesHolding(out, QStringLiteral(".note"), noteTitle).isEmpty()) << "no kept note of Gnote holds the voice command's";
    EXPECT_FALSE(demoFilesHolding(out, QStringLiteral(".ics"), openDayTitle).isEmpty()) << "no kept task list holds the reminder whose day was asked";
    for (const QString& title : castTitles)
        EXPECT_FALSE(demoFilesHolding(out, QStringLiteral(".note"), title).isEmpty()) << "no kept note of Gnote holds the cast's " << title.toStdString();
    // The cast's writes are recorded in its own ledger, beside its snapshots.
    const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
    const QString castLedger = QDir(out).filePath(QStringLiteral("data/") + QDir(data).relativeFilePath(session->venkalDataFolder())
        + QStringLiteral("/ContentCast/effects-v1.enc"));
    EXPECT_GT(QFileInfo(castLedger).size(), 0) << "no kept ledger of the cast's writes: " << castLedger.toStdString();
    std::fprintf(stdout,
        "e2e: the profile: %s (%lld dictations, correction learning on, a remembered correction, the task lists and Gnote connected, a "
        "voice command's reminder and note, a reminder whose day the preview asked, a content action, a translation with its learning card, a cast's two notes, the Studio's "
        "items)\n",
        qPrintable(out), qint64(dictated.size()));
    std::fflush(stdout);
}

} // namespace
} // namespace venkal::testing
