// One voice-workflow run with the program's own hub on the private desktop of the dictation
// session: the workflow harness's hub mode (the program's application object, started as the
// program is) plans an instruction with the test backend, the run asks its one question in the
// real clarification panel, a key answers it, the backend revises the plan, and both steps are
// written into real applications: an event into an Evolution Data Server calendar on the
// desktop's bus and a note into a vault, exactly once. scripts/e2e-workflow runs it for a person.
#include "app/storage/raw_value_enum.h"
#include "platform/calendar/calendar_store.h"
#include "platform/linux/desktop_stores.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/e2e/e2e_everyday_titles.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/services/eds_task_list_reader.h"
#include "tests/support/services/fake_contract_workflow_plans.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <signal.h>

namespace venkal::testing {
namespace {

namespace workflow_plans = contract_workflow_plans;

constexpr char kClarificationPanelRole[] = "venkal-voice-workflow-clarification-hud";
const QString kInstruction = QStringLiteral("Put the dentist on my calendar tomorrow and note what to ask");

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A vault note's title as its front matter holds it (a JSON string), or none.
std::optional<QString> frontMatterTitle(const QString& path)
{
    for (const QString& line : fileText(path).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("title: ")))
            continue;
        const QJsonDocument value = QJsonDocument::fromJson("[" + line.mid(7).toUtf8() + "]");
        if (!value.isArray() || !value.array().at(0).isString())
            return std::nullopt;
        return value.array().at(0).toString();
    }
    return std::nullopt;
}

class VoiceWorkflowEndToEnd : public E2eSessionTest {
protected:
    // The backend plans quick commands with the contract scenario from now on, its items titled
    // `titles`.
    bool setContractScenario(const QString& name, const workflow_plans::Titles& titles = {})
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(session->backendOrigin() + QStringLiteral("/__workflow_plan")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject body { { QStringLiteral("scenario"), name },
            { QStringLiteral("titles"), QJsonObject { { QStringLiteral("event"), titles.event }, { QStringLiteral("note"), titles.note } } } };
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        return waitUntil([&] { return reply->isFinished(); }, "the test backend takes the plan scenario")
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

    // The harness's JSON lines so far.
    QList<QJsonObject> harnessLines()
    {
        QList<QJsonObject> lines;
        for (const QByteArray& line : session->venkal().output().split('\n')) {
            if (!line.startsWith('{'))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject())
                lines.append(document.object());
        }
        return lines;
    }

    QList<QJsonObject> linesOf(const QString& type)
    {
        QList<QJsonObject> matching;
        for (const QJsonObject& line : harnessLines()) {
            if (line.value(QStringLiteral("type")).toString() == type)
                matching.append(line);
        }
        return matching;
    }

    // The planning bodies the backend logged, by operation ("plan:voice_quick_command", "resolve").
    QList<QJsonObject> backendBodies(const QString& operation)
    {
        QList<QJsonObject> bodies;
        const QString prefix = QStringLiteral("voice_workflow_plan body %1: ").arg(operation);
        for (const QString& line : QString::fromUtf8(session->backend().output()).split(QLatin1Char('\n'))) {
            if (line.startsWith(prefix))
                bodies.append(QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object());
        }
        return bodies;
    }

    QStringList vaultNotes() const
    {
        QStringList notes;
        QDirIterator it(session->vaultFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            notes.append(it.next());
        return notes;
    }

    // The local calendar's file as the data server keeps it, its folded lines joined.
    QString calendarFile()
    {
        const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
        QString text = fileText(data + QStringLiteral("/evolution/calendar/system/calendar.ics"));
        text.remove(QStringLiteral("\r\n "));
        return text;
    }

    // The session of a page into the Notion fake and an unrelated note: the harness's web
    // providers at the fake, the integration's token in the desktop's keyring and its inbox set.
    DictationSession::Options notionRunOptions(FakeNotionServer& notion, const QString& startFlag)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.venkalProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_WORKFLOW_HARNESS));
        options.venkalArguments = { QStringLiteral("--hub"), QStringLiteral("--instruction"),
            QStringLiteral("Put the launch plan in Notion and note the packing list"), QStringLiteral("--start-when"), startFlag,
            QStringLiteral("--provider-origin"), notion.server.url(QString()).toString() };
        options.vaultConnector = true;
        options.connectors.append({ QStringLiteral("notion_api"), QStringLiteral("Notion"),
            QJsonObject { { QStringLiteral("notionInbox"),
                QJsonObject { { QStringLiteral("type"), QStringLiteral("page_id") }, { QStringLiteral("id"), QStringLiteral("inbox-page-1") },
                    { QStringLiteral("displayName"), QStringLiteral("Inbox") } } } },
            notion.token });
        return options;
    }

    // A run of "event_and_note" into the desktop's calendar and the vault, its items titled
    // `titles`, on the harness started with `extraArguments` too; `beforeTheRun` puts the desktop
    // as the test wants it once the session is up. The run's question is answered in its panel
    // with "2" (the afternoon).
    void runEventAndNoteAnsweredInThePanel(const workflow_plans::Titles& titles, const QStringList& extraArguments = {},
        const std::function<void()>& beforeTheRun = {})
    {
        ASSERT_TRUE(flags.isValid());
        const QString startFlag = flags.filePath(QStringLiteral("start"));
        QFile::remove(startFlag);
        DictationSession::Options options = e2eBuildSessionOptions();
        options.venkalProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_WORKFLOW_HARNESS));
        options.venkalArguments = QStringList { QStringLiteral("--hub"), QStringLiteral("--instruction"), kInstruction,
                                      QStringLiteral("--start-when"), startFlag }
            + extraArguments;
        options.vaultConnector = true;
        options.calendarConnector = true;
        session.reset();
        session = std::make_unique<DictationSession>(std::move(options));
        ASSERT_EQ(session->start(), QString());
        std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        ASSERT_TRUE(setContractScenario(QLatin1String(workflow_plans::eventAndNote), titles));
        if (beforeTheRun) {
            ASSERT_NO_FATAL_FAILURE(beforeTheRun());
        }
        QFile flag(startFlag);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kClarificationPanelRole); },
            "the clarification panel to ask, holding the keyboard"))
            << QString::fromUtf8(session->venkal().output().right(4000)).toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("2")), 0);
    }

    // The summaries of the events in the desktop's calendar, as a person's calendar application
    // reads them from the data server; none but the reader's error when it cannot.
    QStringList calendarSummaries()
    {
        EdsTaskListReader reader(session->desktop().dbusAddress());
        const std::optional<QStringList> read = reader.eventSummaries(QStringLiteral("system-calendar"));
        return read.value_or(QStringList { reader.error() });
    }

    // The panel draws its actions itself: the action is clicked where the harness saw it.
    void clickStatusPanelAction(const QString& action)
    {
        QJsonArray at;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QJsonObject& line : linesOf(QStringLiteral("hud_actions"))) {
                    const QJsonArray titles = line.value(QStringLiteral("actions")).toArray();
                    const QJsonArray points = line.value(QStringLiteral("points")).toArray();
                    const qsizetype index = titles.toVariantList().indexOf(action);
                    if (index >= 0 && index < points.size())
                        at = points.at(index).toArray();
                }
                return at.size() == 2;
            },
            "the status panel's actions on the screen"));
        ASSERT_TRUE(session->desktop()
                        .xdotool({ QStringLiteral("mousemove"), QString::number(at.at(0).toInt()), QString::number(at.at(1).toInt()),
                            QStringLiteral("click"), QStringLiteral("1") })
                        .succeeded());
    }

    // The status panel's presentations the harness printed with this title.
    QList<QJsonObject> statusPanelsTitled(const QString& title)
    {
        QList<QJsonObject> shown;
        for (const QJsonObject& hud : linesOf(QStringLiteral("hud"))) {
            if (hud.value(QStringLiteral("title")).toString() == title)
                shown.append(hud);
        }
        return shown;
    }

    // The description of the program's object named `name` (a painted card's detail), as a
    // screen reader reads it over the accessibility bus, once it ends with `ending`; what it
    // read last otherwise.
    ::testing::AssertionResult readsOnScreen(const QString& name, const QString& ending, QString& read)
    {
        AccessibleTree tree(session->desktop());
        if (!tree.error().isEmpty())
            return ::testing::AssertionFailure() << tree.error().toStdString();
        std::optional<AccessibleTree::Node> program;
        return waitUntil(
            [&] {
                if (!program)
                    program = tree.application(session->venkal().pid());
                if (!program)
                    return false;
                for (const AccessibleTree::Node& node : tree.findNamed(*program, name)) {
                    read = tree.description(node);
                    if (read.endsWith(ending))
                        return true;
                }
                return false;
            },
            "the card read over the accessibility bus");
    }

    // The program's run and step ledgers as it stored them, read from its defaults document.
    VoiceWorkflowRunStore storedRuns()
    {
        const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
        const QString folder = session->desktop().environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
        return VoiceWorkflowRunStore(storedDefaultsCopy(domain, folder));
    }

    QTemporaryDir flags;
};

// The road of one question: the harness plans the instruction; the run asks the event's start in
// the clarification panel, which holds the keyboard while it asks; "2" answers it; the backend's
// resolve revises the plan with the chosen time; the run writes the event and the note, each once,
// and says "Done"; the keyboard goes back to the application the user was in.
TEST_F(VoiceWorkflowEndToEnd, AQuestionAnsweredInThePanelWritesTheEventAtTheChosenTimeAndTheNoteOnce)
{
    ASSERT_TRUE(flags.isValid());
    const QString startFlag = flags.filePath(QStringLiteral("start"));
    DictationSession::Options options = e2eBuildSessionOptions();
    options.venkalProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_WORKFLOW_HARNESS));
    options.venkalArguments = { QStringLiteral("--hub"), QStringLiteral("--instruction"), kInstruction,
        QStringLiteral("--start-when"), startFlag };
    options.vaultConnector = true;
    options.calendarConnector = true;
    session = std::make_unique<DictationSession>(std::move(options));
    ASSERT_EQ(session->start(), QString());
    std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
    ASSERT_TRUE(setContractScenario(QLatin1String(workflow_plans::eventAndNote)));
    const quint32 targetWindow = session->target().windowId();

    QFile flag(startFlag);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();

    // The question, asked in the real panel, which holds the keyboard while it asks.
    ASSERT_TRUE(waitUntil(
        [&] { return session->windowWithRoleShown(kClarificationPanelRole); }, "the clarification panel to ask"))
        << QString::fromUtf8(session->venkal().output().right(4000)).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kClarificationPanelRole); },
        "the clarification panel to hold the keyboard"))
        << "the focus is on 0x" << std::hex << session->windows().inputFocus();
    const QList<QJsonObject> asked = linesOf(QStringLiteral("effect"));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().value(QStringLiteral("kind")).toString(), QStringLiteral("request_field"));
    EXPECT_EQ(asked.first().value(QStringLiteral("step")).toString(), QStringLiteral("event"));
    EXPECT_TRUE(linesOf(QStringLiteral("write")).isEmpty()) << "nothing is written before the answer";
    session->pause();

    ASSERT_GE(session->pressKey(QStringLiteral("2")), 0);
    ASSERT_TRUE(waitUntil([&] { return backendBodies(QStringLiteral("resolve")).size() == 1; }, "the answer's resolve request"));
    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("run_finished")).isEmpty(); }, "the run to end"))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QJsonObject& hud : linesOf(QStringLiteral("hud"))) {
                if (hud.value(QStringLiteral("title")).toString() == QLatin1String("Done"))
                    return true;
            }
            return false;
        },
        "the status panel to say \"Done\""));
    EXPECT_FALSE(session->windowWithRoleShown(kClarificationPanelRole)) << "the panel goes with its answer";
    EXPECT_TRUE(waitUntil([&] { return session->windows().isWithin(session->windows().inputFocus(), targetWindow); },
        "the keyboard back on the target application"))
        << "the focus is on 0x" << std::hex << session->windows().inputFocus();
    session->pause();

    // Both items, once each, read back: the note in the vault, the event at the chosen time.
    const QStringList notes = vaultNotes();
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    const QString note = fileText(notes.first());
    EXPECT_TRUE(notes.first().contains(QLatin1String(workflow_plans::noteTitle))) << notes.first().toStdString();
    EXPECT_TRUE(note.contains(QLatin1String(workflow_plans::noteContent))) << note.toStdString();
    const QString calendar = calendarFile();
    EXPECT_EQ(calendar.count(QStringLiteral("BEGIN:VEVENT")), 1) << calendar.toStdString();
    EXPECT_EQ(calendar.count(QStringLiteral("SUMMARY:") + QLatin1String(workflow_plans::eventTitle) + QStringLiteral("\r\n")), 1)
        << calendar.toStdString();
    static const QRegularExpression uidLine(QStringLiteral("\\nUID:([^\\r\\n]+)"));
    const QString uid = uidLine.match(calendar).captured(1);
    ASSERT_FALSE(uid.isEmpty()) << calendar.toStdString();
    // The connector's own reading of the data server, on the desktop's bus (this test's own
    // process: GLib keeps the first session bus it connects to).
    qputenv("DBUS_SESSION_BUS_ADDRESS", session->desktop().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8());
    qputenv("GSETTINGS_BACKEND", "memory");
    const std::shared_ptr<CalendarStore> store = makeDesktopCalendarStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->requestFullAccess(CalendarEntityType::event).granted);
    const std::optional<CalendarEvent> event = store->event(uid);
    ASSERT_TRUE(event) << uid.toStdString();
    EXPECT_EQ(event->title, QLatin1String(workflow_plans::eventTitle));
    EXPECT_EQ(event->notes, QLatin1String(workflow_plans::eventNotes));
    const QList<QJsonObject> planningBodies = backendBodies(QStringLiteral("plan:voice_quick_command"));
    ASSERT_EQ(planningBodies.size(), 1);
    const QJsonObject planning = planningBodies.first();
    const QDateTime requestedAt
        = QDateTime::fromString(planning.value(QStringLiteral("current_datetime")).toString(), Qt::ISODateWithMs);
    const QDateTime chosen = workflow_plans::optionStart(requestedAt, planning.value(QStringLiteral("current_time_zone")).toString(), 2);
    EXPECT_EQ(event->start.toSecsSinceEpoch(), chosen.toSecsSinceEpoch())
        << event->start.toString(Qt::ISODate).toStdString() << " for " << chosen.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(event->end.toSecsSinceEpoch(), chosen.addSecs(3600).toSecsSinceEpoch());

    // For a person: the receipts of the writes and the ledgers, as the harness printed them.
    for (const QString& type : { QStringLiteral("write_result"), QStringLiteral("step_ledger"), QStringLiteral("run_ledger") }) {
        for (const QJsonObject& line : linesOf(type))
            std::fprintf(stdout, "e2e: %s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    std::fprintf(stdout, "e2e: the event starts %s; the note is %s\n", qPrintable(event->start.toString(Qt::ISODate)),
        qPrintable(notes.first()));
    std::fflush(stdout);

    // The ledgers: the run dispatched, each step written once and created.
    const QList<QJsonObject> runs = linesOf(QStringLiteral("run_ledger"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().value(QStringLiteral("status")).toString(), QStringLiteral("dispatched"));
    const QString runID = runs.first().value(QStringLiteral("run_id")).toString();
    QStringList steps;
    for (const QJsonObject& entry : linesOf(QStringLiteral("step_ledger"))) {
        steps.append(entry.value(QStringLiteral("step")).toString());
        EXPECT_EQ(entry.value(QStringLiteral("status")).toString(), QStringLiteral("dispatched")) << entry.value("step").toString().toStdString();
        EXPECT_EQ(entry.value(QStringLiteral("effect_terminal")).toString(), QStringLiteral("created"))
            << entry.value("step").toString().toStdString();
    }
    steps.sort();
    EXPECT_EQ(steps, QStringList({ QStringLiteral("event"), QStringLiteral("note") }));
    EXPECT_EQ(linesOf(QStringLiteral("write")).size(), 2);

    // The Home activity lists the run once; the run's analytics close it as a success of two.
    const QList<QJsonObject> home = linesOf(QStringLiteral("home_activity"));
    ASSERT_EQ(home.size(), 1);
    EXPECT_EQ(home.first().value(QStringLiteral("recent_activity_ids")).toArray().toVariantList().count(runID), 1)
        << QJsonDocument(home.first()).toJson().toStdString();
    QList<QJsonObject> completed;
    for (const QJsonObject& line : linesOf(QStringLiteral("analytics"))) {
        if (line.value(QStringLiteral("name")).toString() == QLatin1String("workflow_completed"))
            completed.append(line.value(QStringLiteral("parameters")).toObject());
    }
    ASSERT_EQ(completed.size(), 1);
    // A run closed with every outcome written reports "completed", with its dispatched count.
    EXPECT_EQ(completed.first().value(QStringLiteral("status")).toString(), QStringLiteral("completed"))
        << QJsonDocument(completed.first()).toJson().toStdString();
    EXPECT_EQ(completed.first().value(QStringLiteral("success_count")).toInt(), 2);

    // The two bodies as the planning client sends them.
    for (const char* key : { "transcript", "entry_point", "tool_catalog", "interface_language", "current_datetime",
             "current_time_zone", "current_locale" })
        EXPECT_TRUE(planning.contains(QLatin1String(key))) << "the planning body lacks " << key;
    EXPECT_EQ(planning.value(QStringLiteral("transcript")).toString(), kInstruction);
    EXPECT_EQ(planning.value(QStringLiteral("entry_point")).toString(), QStringLiteral("voice_quick_command"));
    EXPECT_FALSE(planning.contains(QStringLiteral("resolution_event")));
    const QJsonObject resolve = backendBodies(QStringLiteral("resolve")).first();
    for (const char* key : { "transcript", "entry_point", "tool_catalog", "interface_language", "current_datetime",
             "current_time_zone", "current_locale", "resolution_event" })
        EXPECT_TRUE(resolve.contains(QLatin1String(key))) << "the resolve body lacks " << key;
    for (const char* key : { "command", "source_text", "revision_context", "client_capabilities" })
        EXPECT_FALSE(resolve.contains(QLatin1String(key))) << "the resolve body carries " << key;
    // The kept request context goes back unchanged, with the answer bound to what was asked.
    for (const char* key : { "transcript", "tool_catalog", "interface_language", "current_datetime", "current_time_zone", "current_locale" })
        EXPECT_EQ(resolve.value(QLatin1String(key)), planning.value(QLatin1String(key))) << key;
    const QJsonObject answer = resolve.value(QStringLiteral("resolution_event")).toObject();
    EXPECT_EQ(answer.value(QStringLiteral("event_kind")).toString(), QStringLiteral("select_option"));
    EXPECT_EQ(answer.value(QStringLiteral("option_id")).toString(), QStringLiteral("afternoon"));
    EXPECT_EQ(answer.value(QStringLiteral("request_id")).toString(), QStringLiteral("when"));
    EXPECT_EQ(answer.value(QStringLiteral("step_id")).toString(), QStringLiteral("event"));

    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
}

// The answer lost: the plan is a Notion page, then an unrelated note. Notion (a loopback fake of
// the test's own) creates the page and closes the connection without an answer. The run never
// writes the page again: its step stays `outcomeUnknown`, the recovery panel says "Write result
// unknown", and "Stop remaining" closes the run `outcome_unknown` without writing the note. The
// fake saw exactly one create.
TEST_F(VoiceWorkflowEndToEnd, AWriteWhoseAnswerIsLostIsNeverRepeatedAndStopRemainingClosesTheRunUnknown)
{
    ASSERT_TRUE(flags.isValid());
    FakeNotionServer notion;
    notion.pageAnswer = [](const QJsonObject&) {
        LoopbackHttpResponse lost;
        lost.raw = QByteArray();
        return lost;
    };
    const QString startFlag = flags.filePath(QStringLiteral("start"));
    DictationSession::Options options = notionRunOptions(notion, startFlag);
    session = std::make_unique<DictationSession>(std::move(options));
    ASSERT_EQ(session->start(), QString());
    std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
    ASSERT_TRUE(setContractScenario(QLatin1String(workflow_plans::pageThenNote)));
    QFile flag(startFlag);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();

    const auto recoveryShown = [&] {
        for (const QJsonObject& hud : linesOf(QStringLiteral("hud"))) {
            if (hud.value(QStringLiteral("title")).toString() == QLatin1String("Write result unknown"))
                return hud;
        }
        return QJsonObject {};
    };
    ASSERT_TRUE(waitUntil([&] { return !recoveryShown().isEmpty(); }, "the recovery panel to say \"Write result unknown\""))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    EXPECT_TRUE(recoveryShown().value(QStringLiteral("actions")).toArray().contains(QStringLiteral("Stop remaining")))
        << QJsonDocument(recoveryShown()).toJson().toStdString();
    EXPECT_EQ(notion.createdPages.size(), 1);
    const QList<QJsonObject> pageResults = linesOf(QStringLiteral("write_result"));
    ASSERT_EQ(pageResults.size(), 1);
    EXPECT_TRUE(pageResults.first().value(QStringLiteral("request_was_issued")).toBool());
    EXPECT_TRUE(vaultNotes().isEmpty()) << "the note waits for the decision";
    session->pause();

    ASSERT_NO_FATAL_FAILURE(clickStatusPanelAction(QStringLiteral("Stop remaining")));
    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("run_finished")).isEmpty(); }, "the run to end"))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    session->pause();

    for (const QString& type : { QStringLiteral("write_result"), QStringLiteral("step_ledger"), QStringLiteral("run_ledger") }) {
        for (const QJsonObject& line : linesOf(type))
            std::fprintf(stdout, "e2e: %s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    std::fflush(stdout);
    const QList<QJsonObject> runs = linesOf(QStringLiteral("run_ledger"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().value(QStringLiteral("status")).toString(), QStringLiteral("outcome_unknown"));
    EXPECT_EQ(runs.first().value(QStringLiteral("error_code")).toString(), QStringLiteral("outcome_unknown"));
    QMap<QString, QJsonObject> steps;
    for (const QJsonObject& entry : linesOf(QStringLiteral("step_ledger")))
        steps.insert(entry.value(QStringLiteral("step")).toString(), entry);
    ASSERT_EQ(steps.keys(), QStringList({ QStringLiteral("note"), QStringLiteral("page") }));
    EXPECT_EQ(steps.value("page").value(QStringLiteral("status")).toString(), QStringLiteral("outcome_unknown"));
    EXPECT_EQ(steps.value("page").value(QStringLiteral("effect_terminal")).toString(), QStringLiteral("unknown"));
    // The note was stopped, never written.
    EXPECT_EQ(steps.value("note").value(QStringLiteral("status")).toString(), QStringLiteral("skipped"));
    EXPECT_EQ(steps.value("note").value(QStringLiteral("error_code")).toString(), QStringLiteral("stopped_after_unknown"));
    EXPECT_EQ(linesOf(QStringLiteral("write")).size(), 1);
    EXPECT_EQ(notion.createdPages.size(), 1) << "one create for the whole run";
    EXPECT_TRUE(vaultNotes().isEmpty());
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
}

// The answer lost to a crash: the Notion fake holds its answer to the create, the harness is
// killed with SIGKILL while it waits, and the real program starts on the same folders. Its
// start-up closes the run `outcome_unknown` with "app_restarted_after_request", the page's step
// stays uncertain, nothing is sent again and no retry is offered; the fake saw one create.
TEST_F(VoiceWorkflowEndToEnd, ARunKilledWhileItsWriteIsOutIsClosedUnknownByTheNextStartWithoutARepeat)
{
    ASSERT_TRUE(flags.isValid());
    FakeNotionServer notion;
    notion.pageAnswer = [](const QJsonObject&) {
        LoopbackHttpResponse held;
        held.hold = true;
        return held;
    };
    const QString startFlag = flags.filePath(QStringLiteral("start"));
    DictationSession::Options options = notionRunOptions(notion, startFlag);
    options.restartProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_PROGRAM));
    session = std::make_unique<DictationSession>(std::move(options));
    ASSERT_EQ(session->start(), QString());
    std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
    ASSERT_TRUE(setContractScenario(QLatin1String(workflow_plans::pageThenNote)));
    QFile flag(startFlag);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();

    ASSERT_TRUE(waitUntil([&] { return notion.createdPages.size() == 1; }, "the page's create at the Notion fake"))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    QString runID;
    for (const QJsonObject& line : linesOf(QStringLiteral("run")))
        runID = line.value(QStringLiteral("run_id")).toString();
    ASSERT_FALSE(runID.isEmpty());
    ASSERT_EQ(::kill(pid_t(session->venkal().pid()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "the harness to die"));
    session->pause();

    ASSERT_EQ(session->restartVenkal(), QString());
    const auto stored = [&] { return storedRuns().entry(QUuid::fromString(runID)); };
    ASSERT_TRUE(waitUntil([&] { return stored() && isTerminal(stored()->status); }, "the start-up to close the run"));
    const VoiceWorkflowRunEntry entry = *stored();
    std::fprintf(stdout, "e2e: after the restart the run is %s (%s)\n", qPrintable(rawValue(entry.status)),
        qPrintable(entry.errorCode.value_or(QString())));
    EXPECT_EQ(entry.status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(entry.errorCode, QStringLiteral("app_restarted_after_request"));
    const std::optional<VoiceWorkflowPlanStepLedgerEntry> page = storedRuns().stepLedgerEntry(QUuid::fromString(runID), QStringLiteral("page"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(isUncertain(page->status)) << qPrintable(rawValue(page->status));
    EXPECT_FALSE(storedRuns().stepLedgerEntry(QUuid::fromString(runID), QStringLiteral("note"))) << "the note was never written";

    // A while on, nothing went out again and nothing offers a retry.
    session->pause();
    QEventLoop settle;
    QTimer::singleShot(3000, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(notion.createdPages.size(), 1) << "one create for the whole run";
    EXPECT_EQ(notion.requestCount("/v1/pages"), 1);
    EXPECT_FALSE(session->windowWithRoleShown("venkal-status-hud")) << "no retry is offered";
    EXPECT_TRUE(vaultNotes().isEmpty());
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
}

// A run of a page into Notion and then a note into the vault, killed (SIGKILL) at moments swept
// from the page's create reaching Notion (its answer, the step ledger's writes, the note's write,
// the run's "Done"), and the real program started on the same folders. Wherever the kill lands,
// what the start closes the run as is true to the stores written to: each write made is there
// once and recorded as made or as unknown, never as not attempted; a run that said "Done" stays
// done; a run is closed unknown exactly when a write of it may have been made unrecorded, and as
// partly written when some of its writes were made and the rest never sent. Nothing is sent again.
TEST_F(VoiceWorkflowEndToEnd, ARunKilledAnywhereAfterItsFirstWriteIsClosedAsItsStoresStandWithNothingSentAgain)
{
    ASSERT_TRUE(flags.isValid());
    // A kill as the page's create reaches Notion (before the fake answers it, or once it has), or
    // at the n-th write of the program's defaults folder or the vault from then on (the step
    // ledger's records, the note, the run's entries), stopped there (SIGSTOP) and killed. A round
    // whose write never comes kills once the run said "Done". Each moment is placed by what the
    // program does, never by a time.
    struct Kill {
        enum class At { createUnanswered, createAnswered, write, done } at;
        int write = 0;
    };
    QList<Kill> kills { { Kill::At::createUnanswered }, { Kill::At::createAnswered } };
    for (int write = 1; write <= 6; ++write)
        kills.append({ Kill::At::write, write });
    kills.append({ Kill::At::done });
    for (const bool signedIn : { false, true })
    for (const Kill& kill : kills) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a guest");
        SCOPED_TRACE(kill.at == Kill::At::createUnanswered ? std::string("killed as the page's create reached Notion, unanswered")
                : kill.at == Kill::At::createAnswered       ? std::string("killed once Notion answered the page's create")
                : kill.at == Kill::At::write ? "killed at write " + std::to_string(kill.write) + " after the page's create reached Notion"
                                             : std::string("killed as the run says \"Done\""));
        FakeNotionServer notion;
        auto created = std::make_shared<std::atomic<bool>>(false);
        // The harness's process, once started: killed from inside the create's answer.
        auto killedAtTheCreate = std::make_shared<pid_t>(0);
        notion.pageAnswer = [created, killedAtTheCreate](const QJsonObject& body) {
            created->store(true);
            if (*killedAtTheCreate > 0)
                ::kill(*killedAtTheCreate, SIGKILL);
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QJsonObject answer { { QStringLiteral("object"), QStringLiteral("page") }, { QStringLiteral("id"), id },
                { QStringLiteral("parent"), body.value(QStringLiteral("parent")) },
                { QStringLiteral("url"), QStringLiteral("https://www.notion.so/") + QString(id).remove(QLatin1Char('-')) } };
            return LoopbackHttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
        };
        const QString startFlag = flags.filePath(QStringLiteral("start"));
        QFile::remove(startFlag);
        DictationSession::Options options = notionRunOptions(notion, startFlag);
        options.restartProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_PROGRAM));
        if (signedIn)
            options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("person-1") };
        session.reset();
        session = std::make_unique<DictationSession>(std::move(options));
        ASSERT_EQ(session->start(), QString());
        std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
        ASSERT_TRUE(setContractScenario(QLatin1String(workflow_plans::pageThenNote)));
        const pid_t pid = pid_t(session->venkal().pid());
        std::unique_ptr<StopProcessWhen> stop;
        if (kill.at == Kill::At::createUnanswered)
            *killedAtTheCreate = pid;
        if (kill.at == Kill::At::write) {
            const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
            const QString defaults = session->desktop().environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain;
            auto seen = std::make_shared<int>(0);
            stop = StopProcessWhen::writeInFolders({ defaults, session->vaultFolder() }, pid,
                [created, seen, at = kill.write](const StopProcessWhen::FolderWrite&) { return created->load() && ++*seen == at; });
        }
        QFile flag(startFlag);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();

        ASSERT_TRUE(waitUntil([&] { return notion.createdPages.size() == 1; }, "the page's create at the Notion fake"))
            << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
        if (kill.at == Kill::At::createUnanswered || kill.at == Kill::At::createAnswered) {
            if (kill.at == Kill::At::createAnswered) {
                ASSERT_EQ(::kill(pid, SIGKILL), 0);
            }
            ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "the harness to die"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return (stop && stop->stopped()) || !statusPanelsTitled(QStringLiteral("Done")).isEmpty(); },
                "the harness stopped at the write, or the run done"));
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
            ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "the harness to die"));
            if (stop) {
                std::fprintf(stdout, "e2e: %s\n", stop->stopped() ? "stopped at the write" : "the write never came: killed once done");
            }
        }
        QString runID;
        for (const QJsonObject& line : linesOf(QStringLiteral("run")))
            runID = line.value(QStringLiteral("run_id")).toString();
        ASSERT_FALSE(runID.isEmpty());
        const bool saidDone = !statusPanelsTitled(QStringLiteral("Done")).isEmpty();
        const QStringList notesBefore = vaultNotes();

        ASSERT_EQ(session->restartVenkal(), QString());
        if (signedIn) {
            EXPECT_EQ(session->storedSessionAccount(), QStringLiteral("person-1")) << "the restart is not on the signed-in account";
        }
        const QUuid id = QUuid::fromString(runID);
        ASSERT_TRUE(storedRuns().entry(id)) << "the run that wrote the page is not on record";
        ASSERT_TRUE(waitUntil([&] { return isTerminal(storedRuns().entry(id)->status); }, "the run closed"));
        const VoiceWorkflowRunStore runs = storedRuns();
        const VoiceWorkflowRunEntry entry = *runs.entry(id);
        const std::optional<VoiceWorkflowPlanStepLedgerEntry> page = runs.stepLedgerEntry(id, QStringLiteral("page"));
        const std::optional<VoiceWorkflowPlanStepLedgerEntry> note = runs.stepLedgerEntry(id, QStringLiteral("note"));
        const auto described = [](const std::optional<VoiceWorkflowPlanStepLedgerEntry>& step) {
            return step ? rawValue(step->status).toStdString() : std::string("not attempted");
        };
        const QStringList notes = vaultNotes();
        std::fprintf(stdout, "e2e: %s \"Done\"; after the restart the run is %s (%s), the page %s, the note %s, %lld note(s) in the vault\n",
            saidDone ? "said" : "had not said", qPrintable(rawValue(entry.status)), qPrintable(entry.errorCode.value_or(QString())),
            described(page).c_str(), described(note).c_str(), static_cast<long long>(notes.size()));
        std::fflush(stdout);

        // Nothing sent twice, and the start sends nothing.
        EXPECT_EQ(notion.createdPages.size(), 1);
        EXPECT_EQ(notion.requestCount("/v1/pages"), 1);
        EXPECT_LE(notes.size(), 1) << "the note written twice";
        EXPECT_EQ(notes, notesBefore) << "the start wrote the note";
        // Each write made is recorded as made or as unknown.
        ASSERT_TRUE(page) << "the page Notion holds is recorded as never attempted";
        EXPECT_NE(page->status, VoiceWorkflowPlanStepLedgerStatus::failed);
        if (!notes.isEmpty()) {
            ASSERT_TRUE(note) << "the note the vault holds is recorded as never attempted";
            EXPECT_TRUE(note->status == VoiceWorkflowPlanStepLedgerStatus::dispatched || isUncertain(note->status)) << described(note);
        }
        if (note && note->status == VoiceWorkflowPlanStepLedgerStatus::dispatched) {
            EXPECT_EQ(notes.size(), 1) << "the note recorded as written is not in the vault";
        }
        // The run's closing says what happened.
        const bool anyUncertain = isUncertain(page->status) || (note && isUncertain(note->status));
        const bool allWritten = page->status == VoiceWorkflowPlanStepLedgerStatus::dispatched && note
            && note->status == VoiceWorkflowPlanStepLedgerStatus::dispatched;
        if (saidDone) {
            EXPECT_EQ(entry.status, VoiceWorkflowRunStatus::dispatched) << "the run the person saw done is closed as "
                                                                       << qPrintable(rawValue(entry.status));
        } else if (anyUncertain) {
            EXPECT_EQ(entry.status, VoiceWorkflowRunStatus::outcomeUnknown);
            EXPECT_EQ(entry.errorCode, QStringLiteral("app_restarted_after_request"));
        } else if (!allWritten) {
            // The page was written: never closed as cancelled before a write. (A run killed while
            // its own entry says it is writing is closed unknown even with every step settled.)
            if (entry.status == VoiceWorkflowRunStatus::outcomeUnknown) {
                EXPECT_EQ(entry.errorCode, QStringLiteral("app_restarted_after_request"));
            } else {
                EXPECT_EQ(entry.status, VoiceWorkflowRunStatus::partiallyDispatched) << qPrintable(rawValue(entry.status));
                EXPECT_EQ(entry.errorCode, QStringLiteral("app_restarted_with_partial_result"));
            }
        }
        // What the person sees: no retry or question left on the screen for a run that is closed,
        // read from the restarted program's objects on the accessibility bus.
        EXPECT_FALSE(session->windowWithRoleShown("venkal-status-hud")) << "a closed run offers something";
        AccessibleTree accessible(session->desktop());
        std::optional<AccessibleTree::Node> restarted;
        ASSERT_TRUE(waitUntil([&] { return (restarted = accessible.application(session->venkal().pid())).has_value(); },
            "the restarted program on the accessibility bus"));
        // Its window read: its sidebar is there.
        ASSERT_TRUE(waitUntil([&] { return accessible.firstNamed(*restarted, [](const QString& name) { return name == QLatin1String("Studio"); }).has_value(); },
            "the restarted program's window read over the accessibility bus"));
        for (const QString& offered :
            { QStringLiteral("Write result unknown"), QStringLiteral("Stop remaining"), QStringLiteral("It was created") }) {
            EXPECT_FALSE(accessible.firstNamed(*restarted, [&](const QString& name) { return name == offered; }))
                << "the restarted program shows \"" << offered.toStdString() << "\" for a run it closed";
        }
        const QStringList critical = session->criticalLines();
        EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
        if (HasFailure()) {
            std::fprintf(stdout, "e2e: FAILED; this round's logs are kept in %s\n", qPrintable(session->keepLogs()));
            std::fflush(stdout);
        }
    }
}

// Titles a store could mangle and text of other scripts, two a run (the event's, then the
// note's), planned by the workflow, its question answered in the panel: each run says "Done",
// the calendar read as a person's calendar application reads it holds the one event under the
// title every store keeps, and the vault's note holds its own in its front matter.
TEST_F(VoiceWorkflowEndToEnd, TitlesOfEveryScriptReachTheCalendarAndTheVaultAsTheOneStoredTitle)
{
    const QList<E2eEverydayTitle> titles = e2eHostileAndOtherScriptTitles();
    for (qsizetype at = 0; at + 1 < titles.size(); at += 2) {
        const E2eEverydayTitle& event = titles.at(at);
        const E2eEverydayTitle& note = titles.at(at + 1);
        SCOPED_TRACE(("the event " + e2eCodePoints({ event.planned }) + ", the note " + e2eCodePoints({ note.planned })).toStdString());
        ASSERT_NO_FATAL_FAILURE(runEventAndNoteAnsweredInThePanel({ event.planned, note.planned }));
        ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("run_finished")).isEmpty(); }, "the run to end"))
            << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
        EXPECT_TRUE(waitUntil([&] { return !statusPanelsTitled(QStringLiteral("Done")).isEmpty(); }, "the status panel to say \"Done\""));
        for (const QJsonObject& entry : linesOf(QStringLiteral("step_ledger"))) {
            EXPECT_EQ(entry.value(QStringLiteral("effect_terminal")).toString(), QStringLiteral("created"))
                << entry.value("step").toString().toStdString();
        }
        const QStringList inCalendar = calendarSummaries();
        EXPECT_EQ(inCalendar, QStringList { event.stored }) << e2eCodePoints(inCalendar).toStdString();
        const QStringList notes = vaultNotes();
        ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
        const std::optional<QString> inVault = frontMatterTitle(notes.first());
        ASSERT_TRUE(inVault) << fileText(notes.first()).toStdString();
        EXPECT_EQ(*inVault, note.stored) << e2eCodePoints({ *inVault }).toStdString();
        std::fprintf(stdout, "e2e: the calendar holds %s\ne2e: the vault holds %s\n", qPrintable(e2eCodePoints(inCalendar)),
            qPrintable(e2eCodePoints({ *inVault })));
        std::fflush(stdout);
        const QStringList critical = session->criticalLines();
        EXPECT_TRUE(critical.isEmpty()) << critical.join('\n').toStdString();
    }
}

// The calendar service stopped the moment before the event's create goes out (the store's own
// hook, in the harness): the create is sent and never answered. The status panel tells that
// Evolution Data Server did not answer in time and whether the event was saved is unknown (the
// service's own words after the panel's fixed question, so the person knows what to check), no
// retry is offered, and "Stop remaining" ends the run unknown with the note never written. Woken,
// the service holds the event exactly once: it was sent once.
TEST_F(VoiceWorkflowEndToEnd, AnEventWhoseCreateTheCalendarLeavesUnansweredIsToldSoAndSentOnce)
{
    ASSERT_TRUE(flags.isValid());
    const QString factoryFile = flags.filePath(QStringLiteral("calendar-factory"));
    QList<pid_t> stopped;
    const auto woken = qScopeGuard([&stopped] {
        for (const pid_t pid : std::as_const(stopped))
            ::kill(pid, SIGCONT);
    });
    ASSERT_NO_FATAL_FAILURE(runEventAndNoteAnsweredInThePanel(
        {}, { QStringLiteral("--stop-calendar-at"), QStringLiteral("create"), factoryFile }, [&] {
            const qint64 factory = session->busNameOwnerProcess(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
            ASSERT_GT(factory, 0) << "no calendar service on the desktop's bus";
            QFile file(factoryFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(factory));
        }));
    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("calendar_stopped")).isEmpty(); }, "the calendar service stopped at the create"))
        << QString::fromUtf8(session->venkal().output().right(4000)).toStdString();
    for (const QJsonValue& pid : linesOf(QStringLiteral("calendar_stopped")).first().value(QStringLiteral("processes")).toArray())
        stopped.append(pid_t(pid.toInteger()));
    ASSERT_FALSE(stopped.isEmpty());

    // The write's failure carries the words; the recovery panel says the write may have been
    // made and tells the event's outcome as unknown, not as failed before writing.
    const QString words = QStringLiteral("Evolution Data Server did not answer in time, so Venkal cannot tell whether it was saved. Check "
                                         "Evolution Data Server before trying again, to avoid a duplicate.");
    ASSERT_TRUE(waitUntil([&] { return !statusPanelsTitled(QStringLiteral("Write result unknown")).isEmpty(); },
        "the status panel to say \"Write result unknown\""))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    const QList<QJsonObject> results = linesOf(QStringLiteral("write_result"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().value(QStringLiteral("error")).toString(), words);
    EXPECT_TRUE(results.first().value(QStringLiteral("request_was_issued")).toBool());
    const QJsonObject told = statusPanelsTitled(QStringLiteral("Write result unknown")).last();
    std::fprintf(stdout, "e2e: %s\n", QJsonDocument(told).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    const QString detail = told.value(QStringLiteral("detail")).toString();
    EXPECT_TRUE(detail.contains(QStringLiteral("\nOutcome 1: Outcome unknown\nOutcome 2: Ready"))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("Failed before writing"))) << detail.toStdString();
    // The question's own text stands first; the service's words, naming what to check, come last.
    EXPECT_TRUE(detail.startsWith(QStringLiteral("This write may have completed. Venkal will not retry it. Stop the remaining "
                                                 "outcomes, or continue only outcomes proven to be unrelated.\n\n")))
        << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral("\n\n") + words)) << detail.toStdString();
    // And as a screen reader reads the card on the screen: its title, and its detail ending with the
    // service's words.
    QString heard;
    EXPECT_TRUE(readsOnScreen(QStringLiteral("Write result unknown"), QStringLiteral("\n\n") + words, heard)) << heard.toStdString();
    const QJsonArray actions = told.value(QStringLiteral("actions")).toArray();
    EXPECT_FALSE(actions.contains(QStringLiteral("Retry"))) << QJsonDocument(told).toJson().toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("Stop remaining"))) << QJsonDocument(told).toJson().toStdString();
    session->pause();

    ASSERT_NO_FATAL_FAILURE(clickStatusPanelAction(QStringLiteral("Stop remaining")));
    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("run_finished")).isEmpty(); }, "the run to end"))
        << QString::fromUtf8(session->venkal().output().right(6000)).toStdString();
    const QList<QJsonObject> runs = linesOf(QStringLiteral("run_ledger"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().value(QStringLiteral("status")).toString(), QStringLiteral("outcome_unknown"));
    QMap<QString, QJsonObject> steps;
    for (const QJsonObject& entry : linesOf(QStringLiteral("step_ledger")))
        steps.insert(entry.value(QStringLiteral("step")).toString(), entry);
    EXPECT_EQ(steps.value("event").value(QStringLiteral("effect_terminal")).toString(), QStringLiteral("unknown"));
    EXPECT_EQ(steps.value("note").value(QStringLiteral("status")).toString(), QStringLiteral("skipped"));
    EXPECT_EQ(linesOf(QStringLiteral("write")).size(), 1) << "the event is sent once and the note never";

    // Woken, the service carries out the one create it was sent.
    for (const pid_t pid : std::as_const(stopped))
        ::kill(pid, SIGCONT);
    stopped.clear();
    EXPECT_TRUE(waitUntil([&] { return calendarSummaries() == QStringList { QLatin1String(workflow_plans::eventTitle) }; },
        "the woken calendar to hold the event"))
        << calendarSummaries().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(calendarSummaries(), QStringList { QLatin1String(workflow_plans::eventTitle) });
    EXPECT_TRUE(vaultNotes().isEmpty());
}

// The task list's connection test, run as from the connections sheet, with the calendar service
// stopped the moment before the test entry's removal goes out. The test answers while the service
// is still stopped (nothing waits for it past the store's bound): the entry was written and the
// service did not answer its removal, so it may still be in the list, never that it was cleaned
// up nor only that it is to be removed by hand. Woken, the service carries out the removal it was
// sent: no test entry is left.
TEST_F(VoiceWorkflowEndToEnd, AConnectionTestWhoseRemovalTheTaskListLeavesUnansweredSaysTheEntryMayStillBeThere)
{
    ASSERT_TRUE(flags.isValid());
    const QString startFlag = flags.filePath(QStringLiteral("start"));
    const QString factoryFile = flags.filePath(QStringLiteral("calendar-factory"));
    QList<pid_t> stopped;
    const auto woken = qScopeGuard([&stopped] {
        for (const pid_t pid : std::as_const(stopped))
            ::kill(pid, SIGCONT);
    });
    DictationSession::Options options = e2eBuildSessionOptions();
    options.venkalProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_WORKFLOW_HARNESS));
    options.venkalArguments = QStringList { QStringLiteral("--hub"), QStringLiteral("--test-connection"), QStringLiteral("apple_reminders"),
        QStringLiteral("--start-when"), startFlag, QStringLiteral("--stop-calendar-at"), QStringLiteral("remove"), factoryFile };
    options.remindersConnector = true;
    session = std::make_unique<DictationSession>(std::move(options));
    ASSERT_EQ(session->start(), QString());
    std::fprintf(stdout, "e2e: logs in %s (the harness's own lines in venkal.log)\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const qint64 factory = session->busNameOwnerProcess(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
    ASSERT_GT(factory, 0) << "no calendar service on the desktop's bus";
    {
        QFile file(factoryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(factory));
    }
    QFile flag(startFlag);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();

    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("calendar_stopped")).isEmpty(); }, "the calendar service stopped at the removal"))
        << QString::fromUtf8(session->venkal().output().right(4000)).toStdString();
    for (const QJsonValue& pid : linesOf(QStringLiteral("calendar_stopped")).first().value(QStringLiteral("processes")).toArray())
        stopped.append(pid_t(pid.toInteger()));
    ASSERT_FALSE(stopped.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !linesOf(QStringLiteral("connection_test")).isEmpty(); }, "the connection test's answer"))
        << QString::fromUtf8(session->venkal().output().right(4000)).toStdString();
    const QJsonObject tested = linesOf(QStringLiteral("connection_test")).first();
    std::fprintf(stdout, "e2e: %s\n", QJsonDocument(tested).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    const QString status = tested.value(QStringLiteral("status")).toString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Wrote a test entry tagged [Venkal connection test \u00B7 safe to delete]. Evolution Data "
                                                 "Server did not answer when asked to remove it, so it may still be in ")))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Remove it manually"))) << status.toStdString();
    EXPECT_TRUE(tested.value(QStringLiteral("passed")).toBool()) << "the entry was written and read back";

    // Woken, the service removes the entry it was asked to remove.
    for (const pid_t pid : std::as_const(stopped))
        ::kill(pid, SIGCONT);
    stopped.clear();
    EdsTaskListReader reader(session->desktop().dbusAddress());
    const auto testEntries = [&]() -> qsizetype {
        const std::optional<QList<EdsTaskListReader::Task>> tasks = reader.tasks(DictationSession::taskListSource());
        if (!tasks)
            return -1;
        return std::count_if(tasks->cbegin(), tasks->cend(),
            [](const EdsTaskListReader::Task& task) { return task.summary.contains(QStringLiteral("\u53EF\u5220\u9664]")); });
    };
    EXPECT_TRUE(waitUntil([&] { return testEntries() == 0; }, "the woken task list without the test entry"))
        << testEntries() << " " << reader.error().toStdString();
}

} // namespace
} // namespace venkal::testing
