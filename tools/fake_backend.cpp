// venkal-fake-backend: the test backend (admission functions, the six admitted AI functions, the
// dictation polish functions, the planning function's voice-command preview operations and
// content-action plans, the official catalog, the official actions and text answers of
// "smart_translate" and the custom-assistant functions) and, with
// --identity-port, the fake identity service, on
// 127.0.0.1, for a person to run the real program against (scripts/run-with-fake-backend).
// Prints the URLs, then one line per answered request, until interrupted. The polish functions
// answer by scenario (--scenario, or POST /__scenario {"scenario": "...", "transcript": "..."}
// while it runs, the transcript optional): the
// built-in prompt as the expression editor, an assistant's custom prompt as a prompt of its own.
// Each polish request is logged, credentials redacted, with the protected terms its user profile
// sent ("personal_terms") and its prompt ("prompt_type", "prompt"), to --log as one JSON line;
// --audio-dir keeps the uploaded audio.
#include "tests/support/services/fake_identity_server.h"
#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/functions/fake_smart_translate_function.h"
#include "tests/support/functions/fake_official_catalog_function.h"
#include "tests/support/functions/fake_cross_language_function.h"
#include "tests/support/functions/fake_smart_reply_function.h"
#include "tests/support/functions/fake_pro_assistant_function.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/fake_contract_workflow_plans.h"
#include "tests/support/services/fake_content_action_plans.h"
#include "tests/support/services/fake_agent_functions.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

using venkal::testing::FakeIdentityServer;
using venkal::testing::VenkalFakeBackend;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("venkal-fake-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Venkal test backend on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Backend port (0: any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption identityOption(QStringLiteral("identity-port"),
        QStringLiteral("Also serve the identity service on this port; its ID tokens are the ones the backend accepts."),
        QStringLiteral("port"));
    const QCommandLineOption apiKeyOption(QStringLiteral("api-key"), QStringLiteral("The identity service's API key."),
        QStringLiteral("key"), QStringLiteral("test-api-key"));
    const QCommandLineOption anyTokenOption(QStringLiteral("accept-any-id-token"),
        QStringLiteral("Accept any ID token (each token its own account), without an identity service."));
    const QCommandLineOption noAuthorityOption(
        QStringLiteral("no-task-authority"), QStringLiteral("Answer task authority requests with \"disabled\"."));
    const QCommandLineOption noSessionsOption(
        QStringLiteral("no-sessions"), QStringLiteral("Answer agent-session requests with \"disabled\"."));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
        QStringLiteral("How the polish functions answer: %1.").arg(venkal::testing::FakePolishFunctions::scenarios().join(QStringLiteral(", "))),
        QStringLiteral("name"), QStringLiteral("ok"));
    const QCommandLineOption transcriptOption(QStringLiteral("transcript"),
        QStringLiteral("The transcript the polish functions return."), QStringLiteral("text"),
        QStringLiteral("Hello from Venkal."));
    const QCommandLineOption logOption(QStringLiteral("log"),
        QStringLiteral("Append each polish request (headers redacted, parts, file, audio SHA-256, personal terms, prompt) to this JSONL file."),
        QStringLiteral("path"));
    const QCommandLineOption audioOption(QStringLiteral("audio-dir"),
        QStringLiteral("Keep the audio of each polish request in this folder (request-N.<type>)."), QStringLiteral("path"));
    parser.addOptions({ portOption, identityOption, apiKeyOption, anyTokenOption, noAuthorityOption, noSessionsOption,
        scenarioOption, transcriptOption, logOption, audioOption });
    const QCommandLineOption translationOption(QStringLiteral("translation"),
        QStringLiteral("The text the voice translation function returns."), QStringLiteral("text"));
    parser.addOption(translationOption);
    const QCommandLineOption answerOption(QStringLiteral("answer"),
        QStringLiteral("The text the professional assistant answers."), QStringLiteral("text"));
    parser.addOption(answerOption);
    const QCommandLineOption catalogOption(QStringLiteral("catalog"),
        QStringLiteral("The official catalog's scenario at start (ok, studio, retired, older, paused, unreadable, hold, ...)."),
        QStringLiteral("scenario"), QStringLiteral("ok"));
    parser.addOption(catalogOption);
    const QCommandLineOption accountOption(QStringLiteral("account"),
        QStringLiteral("An account signed in earlier, not a guest, that the identity service resumes by its refresh token."),
        QStringLiteral("uid=refresh-token"));
    parser.addOption(accountOption);
    parser.process(application);

    QTextStream out(stdout);
    QTextStream err(stderr);

    VenkalFakeBackend backend;
    bool portOK = false;
    const uint port = parser.value(portOption).toUInt(&portOK);
    if (!portOK || port > 65535 || (port != 0 && !backend.listenOn(quint16(port))) || !backend.isListening()) {
        err << "venkal-fake-backend: cannot listen on 127.0.0.1:" << parser.value(portOption) << Qt::endl;
        return 1;
    }
    backend.taskAuthorityAvailable = !parser.isSet(noAuthorityOption);

    venkal::testing::FakePolishFunctions polish(backend);
    venkal::testing::FakeSmartTranslateFunction smartTranslate(backend);
    venkal::testing::FakeVoiceWorkflowPlan plans(backend);
    venkal::testing::FakeOfficialCatalogFunction officialCatalog(backend);
    if (!officialCatalog.setScenario(parser.value(catalogOption))) {
        err << "venkal-fake-backend: no catalog scenario " << parser.value(catalogOption) << Qt::endl;
        return 1;
    }
    // The official catalog's scenario, and the official actions' traps, while it runs:
    // POST /__official_catalog {"scenario": one of FakeOfficialCatalogFunction::scenarios()},
    // POST /__smart_translate {"official_trap": ..., "approval_trap": ..., "unauthorized_once": true,
    // "suggestions": [...], "command_answer": "..."} (the next writing check's suggestions beside
    // the "teh" default; the text answer of every spoken instruction from then on).
    // POST /__official_catalog {"catalog": {...}} serves that catalog as it is.
    backend.server().route("POST", "/__official_catalog", [&officialCatalog, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        if (asked.value(QStringLiteral("catalog")).isObject()) {
            officialCatalog.setCatalog(asked.value(QStringLiteral("catalog")).toObject());
            out << "official catalog: the posted one" << Qt::endl;
            return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
        }
        const QString name = asked.value(QStringLiteral("scenario")).toString();
        if (!officialCatalog.setScenario(name))
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown scenario"})");
        out << "official catalog: " << name << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    backend.server().route("POST", "/__smart_translate", [&smartTranslate, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        const QString official = asked.value(QStringLiteral("official_trap")).toString();
        const QString approval = asked.value(QStringLiteral("approval_trap")).toString();
        if ((!official.isEmpty() && !venkal::testing::FakeSmartTranslateFunction::officialTraps().contains(official))
            || (!approval.isEmpty() && !venkal::testing::FakeSmartTranslateFunction::approvalTraps().contains(approval)))
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown trap"})");
        smartTranslate.officialTrap = official;
        smartTranslate.approvalTrap = approval;
        smartTranslate.unauthorizedOnce = asked.value(QStringLiteral("unauthorized_once")).toBool();
        if (asked.value(QStringLiteral("suggestions")).isArray())
            smartTranslate.nextSuggestions = asked.value(QStringLiteral("suggestions")).toArray();
        if (asked.value(QStringLiteral("command_answer")).isString())
            smartTranslate.commandAnswer = asked.value(QStringLiteral("command_answer")).toString();
        out << "smart_translate: official trap " << official << ", approval trap " << approval << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    // Each official action run as it arrived: its id and the parameters it ran with, one line.
    QObject::connect(&backend.server(), &venkal::testing::LoopbackHttpServer::requestReceived, &application,
        [&out](const venkal::testing::LoopbackHttpRequest& request) {
            if (!request.path.startsWith("/smart_translate"))
                return;
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.contains(QStringLiteral("official_id")))
                out << "smart_translate official " << body.value(QStringLiteral("official_id")).toString() << " parameters "
                    << QString::fromUtf8(QJsonDocument(body.value(QStringLiteral("parameters")).toObject()).toJson(QJsonDocument::Compact))
                    << Qt::endl;
        });
    // The custom assistants, while it runs: POST /__agents {"fault": {"operation": "agent_update",
    // "kind": "not_found" | "empty_502" | "deferred_delete" | "not_json" | "held"}} scripts the
    // operation's next answer ("held" is released by POST /__release_held), {"seed": [records]}
    // gives every account those remote assistants, {"change_elsewhere": {"agent_id", fields}} is
    // another device's save of that assistant, {"delete_elsewhere": {"agent_id", "hard"}} its
    // removal there, {"outage": true | false} cuts every assistant call off unanswered (the
    // network gone) or ends that, {"outage": "held"} holds every call unanswered instead (a proxy
    // that keeps the connections open; those stay held until /__release_held); GET /__agents answers what was stored and how many creates
    // arrived per assistant.
    venkal::testing::FakeAgentFunctions agents(backend);
    backend.server().route("POST", "/__agents", [&agents, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        if (asked.value(QStringLiteral("seed")).isArray()) {
            QList<QJsonObject> records;
            for (const QJsonValue& record : asked.value(QStringLiteral("seed")).toArray())
                records.append(record.toObject());
            agents.seed(records);
            out << "agents: " << records.size() << " remote assistants seeded" << Qt::endl;
        }
        if (asked.value(QStringLiteral("change_elsewhere")).isObject()) {
            const QJsonObject fields = asked.value(QStringLiteral("change_elsewhere")).toObject();
            if (!agents.changeElsewhere(fields))
                return venkal::testing::LoopbackHttpResponse::json(404, R"({"error":"no such assistant"})");
            out << "agents: " << fields.value(QStringLiteral("agent_id")).toString() << " changed by another device" << Qt::endl;
        }
        if (asked.value(QStringLiteral("delete_elsewhere")).isObject()) {
            const QJsonObject removal = asked.value(QStringLiteral("delete_elsewhere")).toObject();
            const QString id = removal.value(QStringLiteral("agent_id")).toString();
            if (!agents.deleteElsewhere(id, removal.value(QStringLiteral("hard")).toBool()))
                return venkal::testing::LoopbackHttpResponse::json(404, R"({"error":"no such assistant"})");
            out << "agents: " << id << " deleted by another device" << Qt::endl;
        }
        if (asked.value(QStringLiteral("outage")).isBool()) {
            const bool cut = asked.value(QStringLiteral("outage")).toBool();
            agents.setOutage(cut);
            out << "agents: " << (cut ? "outage begins" : "outage ends") << Qt::endl;
        } else if (asked.value(QStringLiteral("outage")).toString() == QLatin1String("held")) {
            agents.setHeldOutage(true);
            out << "agents: outage begins, calls held" << Qt::endl;
        }
        if (asked.value(QStringLiteral("fault")).isObject()) {
            const QJsonObject fault = asked.value(QStringLiteral("fault")).toObject();
            const QString operation = fault.value(QStringLiteral("operation")).toString();
            const auto kind = venkal::testing::FakeAgentFunctions::faultNamed(fault.value(QStringLiteral("kind")).toString());
            if (!kind || !venkal::testing::FakeAgentFunctions::operations().contains(operation))
                return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown fault"})");
            agents.scriptNext(operation, *kind);
            out << "agents: next " << operation << " answers " << fault.value(QStringLiteral("kind")).toString() << Qt::endl;
        }
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    backend.server().route("GET", "/__agents", [&agents](const venkal::testing::LoopbackHttpRequest&) {
        return venkal::testing::LoopbackHttpResponse::json(200, QJsonDocument(agents.snapshot()).toJson(QJsonDocument::Compact));
    });
    backend.server().route("POST", "/__release_held", [&backend, &out](const venkal::testing::LoopbackHttpRequest&) {
        const int held = backend.heldCount();
        backend.releaseHeld();
        out << "released " << held << " held answers" << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    venkal::testing::FakeCrossLanguageFunction voiceTranslation(backend);
    venkal::testing::FakeSmartReplyFunction smartReply(backend);
    venkal::testing::FakeProAssistantFunction proAssistant(backend);
    if (parser.isSet(answerOption))
        proAssistant.answer = parser.value(answerOption);
    // A person running the program gets the learning line at once, with a card of the format
    // the request asks for; POST /__learning {"scenario": "failed" | "oversized" | ...} while it
    // runs picks another record (FakeCrossLanguageFunction::LearningScenario).
    voiceTranslation.holdsLearningLine = false;
    voiceTranslation.learningScenario = venkal::testing::FakeCrossLanguageFunction::LearningScenario::requested;
    backend.server().route("POST", "/__learning", [&voiceTranslation, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QString name = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("scenario")).toString();
        const auto scenario = venkal::testing::FakeCrossLanguageFunction::learningScenarioNamed(name);
        if (!scenario)
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown scenario"})");
        voiceTranslation.learningScenario = *scenario;
        out << "learning card: " << name << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    if (parser.isSet(translationOption))
        voiceTranslation.translation = parser.value(translationOption);
    if (!polish.setScenario(parser.value(scenarioOption))) {
        err << "venkal-fake-backend: unknown scenario " << parser.value(scenarioOption) << Qt::endl;
        return 1;
    }
    polish.transcript = parser.value(transcriptOption);
    polish.logPath = parser.value(logOption);
    polish.audioFolder = parser.value(audioOption);
    backend.server().route("POST", "/__scenario", [&polish, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        const QString name = asked.value(QStringLiteral("scenario")).toString();
        if (!polish.setScenario(name))
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown scenario"})");
        // A transcript given with the scenario is what the next answers say.
        if (const QJsonValue transcript = asked.value(QStringLiteral("transcript")); transcript.isString())
            polish.transcript = transcript.toString();
        out << "scenario: " << name << " (transcript " << polish.transcript << ")" << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, QJsonDocument(QJsonObject { { QStringLiteral("scenario"), name } }).toJson(QJsonDocument::Compact));
    });
    // The plan "create_preview" answers a recording with, while it runs: POST /__create_preview
    // with the plan in its wire form ({} sets none again: 503), or {"vault_notes": [titles]} for
    // one note per title into the vault the recording's capability snapshot offers, confirmed as
    // planned; "reminders": [titles] beside or instead of them plans one reminder per title, due
    // tomorrow 09:00 where the request was made, into the snapshot's task list, before the notes;
    // "app_notes": [titles] one note per title into its notes app (the desktop's Gnote), then
    // "events": [titles] one event per title tomorrow 10:00-11:00 into its calendar, then
    // "mail_drafts": [subjects] one draft per subject into its mail account, last;
    // with "reminders_await_connection": true a snapshot without a ready task list still gets
    // them, each waiting for the list to be connected, and "requalify_preview" marks them ready
    // once it is; "reminders_await_instance": a saved connector's id has their recovery option
    // name that instance; with "reminders_day_open": true they are said for 15:00 with the day for the
    // user to choose in the preview (FakeVoiceWorkflowPlan::remindersDayOpen); "reminders_due_day":
    // "YYYY-MM-DD" makes them due that day at 09:00 in place of tomorrow; "events_other_calendar":
    // true puts the events into the snapshot's calendar other than its default;
    // "reminders_due_zone": a zone's name makes the reminders due at 09:00 on that zone's clock;
    // "events_duration_minutes": N has them written with that length and no end; "events_zone": a
    // zone's name puts them at 10:00 on that zone's clock, and "events_days": ["YYYY-MM-DD", ...]
    // gives each its day in turn. The snapshot's
    // other task lists are offered as the reminders' other targets, and a ready Notes app as the
    // notes' other app.
    backend.server().route("POST", "/__create_preview", [&plans, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonDocument asked = QJsonDocument::fromJson(request.body);
        if (!asked.isObject())
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"not a plan"})");
        const QJsonValue notes = asked.object().value(QStringLiteral("vault_notes"));
        const QJsonValue reminders = asked.object().value(QStringLiteral("reminders"));
        const QJsonValue appNotes = asked.object().value(QStringLiteral("app_notes"));
        const QJsonValue mailDrafts = asked.object().value(QStringLiteral("mail_drafts"));
        const QJsonValue events = asked.object().value(QStringLiteral("events"));
        if (notes.isArray() || reminders.isArray() || appNotes.isArray() || mailDrafts.isArray() || events.isArray()) {
            QStringList lists[5];
            const QJsonValue* asking[5] = { &notes, &reminders, &appNotes, &mailDrafts, &events };
            for (int which = 0; which < 5; ++which) {
                for (const QJsonValue& title : asking[which]->toArray()) {
                    if (!title.isString() || title.toString().trimmed().isEmpty())
                        return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"a title is no text"})");
                    lists[which].append(title.toString());
                }
            }
            if (lists[0].isEmpty() && lists[1].isEmpty() && lists[2].isEmpty() && lists[3].isEmpty() && lists[4].isEmpty())
                return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"no titles"})");
            plans.vaultNoteTitles = lists[0];
            plans.reminderTitles = lists[1];
            plans.appNoteTitles = lists[2];
            plans.mailDraftSubjects = lists[3];
            plans.eventTitles = lists[4];
            plans.remindersAwaitConnection = asked.object().value(QStringLiteral("reminders_await_connection")).toBool();
            plans.remindersAwaitInstance = asked.object().value(QStringLiteral("reminders_await_instance")).toString();
            plans.remindersDayOpen = asked.object().value(QStringLiteral("reminders_day_open")).toBool();
            plans.remindersDueDay = QDate::fromString(asked.object().value(QStringLiteral("reminders_due_day")).toString(), Qt::ISODate);
            plans.eventsIntoOtherCalendar = asked.object().value(QStringLiteral("events_other_calendar")).toBool();
            plans.remindersDueZone = asked.object().value(QStringLiteral("reminders_due_zone")).toString().toUtf8();
            plans.eventsDurationMinutes = asked.object().value(QStringLiteral("events_duration_minutes")).toInt();
            plans.eventsZone = asked.object().value(QStringLiteral("events_zone")).toString().toUtf8();
            plans.eventsDays.clear();
            for (const QJsonValue& day : asked.object().value(QStringLiteral("events_days")).toArray())
                plans.eventsDays.append(QDate::fromString(day.toString(), Qt::ISODate));
            out << "voice_workflow_plan: create_preview plans " << lists[1].size() << " reminders into the snapshot's task list and "
                << lists[0].size() << " notes into its vault and " << lists[2].size() << " into its notes app and " << lists[3].size()
                << " drafts into its mail account and " << lists[4].size() << " events into its calendar" << Qt::endl;
            return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
        }
        plans.vaultNoteTitles.clear();
        plans.reminderTitles.clear();
        plans.appNoteTitles.clear();
        plans.mailDraftSubjects.clear();
        plans.eventTitles.clear();
        plans.remindersAwaitConnection = false;
        plans.remindersAwaitInstance.clear();
        plans.remindersDayOpen = false;
        plans.remindersDueDay = QDate();
        plans.eventsIntoOtherCalendar = false;
        plans.remindersDueZone.clear();
        plans.eventsDurationMinutes = 0;
        plans.eventsZone.clear();
        plans.eventsDays.clear();
        plans.createdPreview = asked.object();
        out << "voice_workflow_plan: create_preview answers " << plans.createdPreview.value(QStringLiteral("plan_id")).toString()
            << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    // How the next cast's planning is answered, while it runs: POST /__content_cast {"answer":
    // "unauthorized" | "access_denied" | "upgrade_required" | "rate_limited" | "unavailable" |
    // "server_error" | "no_notes_app" | "held"} (FakeVoiceWorkflowPlan::castScriptNamed; a held one goes out at
    // /__release_held).
    // A cast's notes and reminders are those of /__create_preview, planned for its source. The
    // next recording's planning the same way: POST /__voice_command_planning {"answer": ...},
    // in place of the plan of /__create_preview.
    const auto routeNamedPlanningAnswer = [&backend, &out](const char* path, const char* whose,
                                              std::function<void(venkal::testing::FakeVoiceWorkflowPlan::Script)> take) {
        backend.server().route("POST", path, [whose, take, &out](const venkal::testing::LoopbackHttpRequest& request) {
            const QString name = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("answer")).toString();
            std::optional<venkal::testing::FakeVoiceWorkflowPlan::Script> script = venkal::testing::FakeVoiceWorkflowPlan::castScriptNamed(name);
            if (!script)
                return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown answer"})");
            take(std::move(*script));
            out << "voice_workflow_plan: the next " << whose << " planning answered " << name << Qt::endl;
            return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
        });
    };
    routeNamedPlanningAnswer("/__content_cast", "cast's",
        [&plans](venkal::testing::FakeVoiceWorkflowPlan::Script script) { plans.castScripts.push_back(std::move(script)); });
    routeNamedPlanningAnswer("/__voice_command_planning", "recording's", [&plans](venkal::testing::FakeVoiceWorkflowPlan::Script script) {
        plans.enqueue(QStringLiteral("create_preview"), std::move(script));
    });
    // The contract plan a quick command's planning request is answered with, while it runs:
    // POST /__workflow_plan {"scenario": "event_and_note"} (contract_workflow_plans; "" answers
    // the entry point's own plan again), with "titles": {"event": ..., "note": ...} for its items'
    // titles. Its question's answer comes back as the revised plan.
    backend.server().route("POST", "/__workflow_plan", [&plans, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString name = body.value(QStringLiteral("scenario")).toString();
        if (!name.isEmpty() && !venkal::testing::contract_workflow_plans::scenarios().contains(name))
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown scenario"})");
        plans.contractScenario = name;
        const QJsonObject titles = body.value(QStringLiteral("titles")).toObject();
        plans.contractTitles = {};
        if (titles.contains(QStringLiteral("event")))
            plans.contractTitles.event = titles.value(QStringLiteral("event")).toString();
        if (titles.contains(QStringLiteral("note")))
            plans.contractTitles.note = titles.value(QStringLiteral("note")).toString();
        out << "voice_workflow_plan: quick commands planned as " << (name.isEmpty() ? QStringLiteral("(the entry point's plan)") : name)
            << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    // How a spoken instruction on selected content is planned, while it runs: POST
    // /__content_action_plan {"scenario": "note" | "timed_event" | "all_day_event" | "no_steps" |
    // "forbidden_edit" | "several_steps" | "titled_events" | "unavailable" | "not_a_plan"}, with
    // "titles": [...] for "titled_events" (content_action_plans; "" answers a plan without steps
    // again).
    backend.server().route("POST", "/__content_action_plan", [&plans, &out](const venkal::testing::LoopbackHttpRequest& request) {
        const QString name = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("scenario")).toString();
        if (!name.isEmpty() && !venkal::testing::content_action_plans::scenarios().contains(name))
            return venkal::testing::LoopbackHttpResponse::json(400, R"({"error":"unknown scenario"})");
        plans.contentActionScenario = name;
        plans.contentActionTitles.clear();
        for (const QJsonValue& title : QJsonDocument::fromJson(request.body).object().value(QStringLiteral("titles")).toArray())
            plans.contentActionTitles.append(title.toString());
        out << "voice_workflow_plan: content actions planned as " << (name.isEmpty() ? QStringLiteral("(no steps)") : name)
            << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    // Each planning, resolution and confirmation body as it arrived (the token is never in it),
    // one line each.
    QObject::connect(&plans, &venkal::testing::FakeVoiceWorkflowPlan::requestLogged, &application, [&out, &plans](const QString&) {
        const venkal::testing::FakeVoiceWorkflowPlan::Call& call = plans.calls().last();
        if (call.operation == QLatin1String("resolve") || call.operation == QLatin1String("confirm_preview")
            || call.operation.startsWith(QLatin1String("plan:")))
            out << "voice_workflow_plan body " << call.operation << ": " << QString::fromUtf8(call.rawBody) << Qt::endl;
    });
    QObject::connect(&polish, &venkal::testing::FakePolishFunctions::requestLogged, &application,
        [&out](const QString& line) { out << "polish: " << line << Qt::endl; });
    // A recording's "create_preview" keeps its audio beside the polish requests' (--audio-dir), as
    // create_preview-N.<type>: named by the request's number, never by the client's file name.
    QObject::connect(&plans, &venkal::testing::FakeVoiceWorkflowPlan::requestLogged, &application,
        [&out, &plans, audioFolder = parser.value(audioOption)](const QString& line) {
            out << "voice_workflow_plan: " << line << Qt::endl;
            const venkal::testing::FakeVoiceWorkflowPlan::Call& call = plans.calls().last();
            // What the recording's capability snapshot offered, as "<kind>:<availability>" per
            // connection, for a test that seeded the connectors.
            if (call.operation == QLatin1String("create_preview") && call.multipart) {
                const QJsonValue sent = call.body.value(QStringLiteral("capability_snapshot"));
                const QJsonObject snapshot
                    = sent.isString() ? QJsonDocument::fromJson(sent.toString().toUtf8()).object() : sent.toObject();
                QStringList offered;
                for (const QJsonValue& connection : snapshot.value(QStringLiteral("connections")).toArray())
                    offered.append(connection.toObject().value(QStringLiteral("connector_kind")).toString() + QLatin1Char(':')
                        + connection.toObject().value(QStringLiteral("availability")).toString());
                out << "voice_workflow_plan: create_preview snapshot offers " << (offered.isEmpty() ? QStringLiteral("nothing") : offered.join(QStringLiteral(", ")))
                    << Qt::endl;
                // The app defaults the recording carried, as "<kind>:<connector>:<context>:<mode>"
                // each, for a test of what the program kept of a person's choice.
                const QJsonValue preferences = call.body.value(QStringLiteral("app_preferences"));
                const QJsonArray carried = preferences.isString()
                    ? QJsonDocument::fromJson(preferences.toString().toUtf8()).array() : preferences.toArray();
                QStringList defaults;
                for (const QJsonValue& value : carried) {
                    const QJsonObject preference = value.toObject();
                    QStringList parts;
                    for (const char* member : { "outcome_kind", "connector_id", "context", "selection_mode" })
                        parts.append(preference.value(QLatin1String(member)).toString());
                    defaults.append(parts.join(QLatin1Char(':')));
                }
                out << "voice_workflow_plan: create_preview app preferences "
                    << (defaults.isEmpty() ? QStringLiteral("none") : defaults.join(QStringLiteral(", "))) << Qt::endl;
            }
            if (audioFolder.isEmpty() || call.operation != QLatin1String("create_preview") || !call.multipart)
                return;
            const QString suffix = QFileInfo(call.fileName).suffix();
            const bool plainSuffix = !suffix.isEmpty() && suffix.size() <= 8
                && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
            const QString path = QDir(audioFolder).filePath(QStringLiteral("create_preview-%1.%2")
                    .arg(plans.callsOf(QStringLiteral("create_preview")).size())
                    .arg(plainSuffix ? suffix : QStringLiteral("bin")));
            QFile kept(path);
            if (kept.open(QIODevice::WriteOnly) && kept.write(call.fileBytes) == call.fileBytes.size())
                out << "voice_workflow_plan: create_preview audio in " << path << Qt::endl;
        });
    backend.sessionsAvailable = !parser.isSet(noSessionsOption);
    // When a "create_preview" answer's last byte left, on CLOCK_MONOTONIC: the end-to-end
    // benchmark measures the program's time to the panel from there, the backend's own left out.
    QObject::connect(&backend.server(), &venkal::testing::LoopbackHttpServer::answerWritten, &application,
        [&out, &plans](const venkal::testing::LoopbackHttpRequest& request, qint64 monotonicMicroseconds) {
            const QList<venkal::testing::FakeVoiceWorkflowPlan::Call> previews = plans.callsOf(QStringLiteral("create_preview"));
            if (!previews.isEmpty() && previews.last().rawBody == request.body)
                out << "voice_workflow_plan: create_preview answer written at monotonic_us=" << monotonicMicroseconds << Qt::endl;
        });
    // And how long a confirmation held it, from the request whole to its answer's last byte out:
    // the backend's own share of the time from Return to the first write.
    auto confirmationArrivals = std::make_shared<QHash<QByteArray, qint64>>();
    QObject::connect(&backend.server(), &venkal::testing::LoopbackHttpServer::requestReceived, &application,
        [confirmationArrivals](const venkal::testing::LoopbackHttpRequest& request) {
            if (request.path.startsWith("/voice_workflow_plan") && request.body.contains("confirm_preview")) {
                timespec now {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                confirmationArrivals->insert(request.body, qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
            }
        });
    QObject::connect(&backend.server(), &venkal::testing::LoopbackHttpServer::answerWritten, &application,
        [&out, confirmationArrivals](const venkal::testing::LoopbackHttpRequest& request, qint64 monotonicMicroseconds) {
            if (const auto arrived = confirmationArrivals->constFind(request.body); arrived != confirmationArrivals->constEnd()) {
                out << "voice_workflow_plan: confirm_preview held the backend " << monotonicMicroseconds - *arrived << " us" << Qt::endl;
                confirmationArrivals->erase(arrived);
            }
        });

    std::unique_ptr<FakeIdentityServer> identity;
    if (parser.isSet(identityOption)) {
        const uint identityPort = parser.value(identityOption).toUInt(&portOK);
        identity = std::make_unique<FakeIdentityServer>(parser.value(apiKeyOption));
        if (!portOK || identityPort > 65535 || !identity->listen(quint16(identityPort))) {
            err << "venkal-fake-backend: cannot listen on 127.0.0.1:" << parser.value(identityOption) << Qt::endl;
            return 1;
        }
        FakeIdentityServer* server = identity.get();
        for (const QString& account : parser.values(accountOption)) {
            const qsizetype split = account.indexOf(QLatin1Char('='));
            if (split <= 0 || split == account.size() - 1) {
                err << "venkal-fake-backend: --account takes uid=refresh-token" << Qt::endl;
                return 1;
            }
            server->addAccount(account.left(split), account.mid(split + 1));
        }
        backend.idTokenVerifier = [server](const QString& idToken) { return server->accountForIDToken(idToken); };
        QObject::connect(server, &FakeIdentityServer::requestReceived, &application,
            [&out](const QString& path) { out << "identity: " << path << Qt::endl; });
    } else if (parser.isSet(anyTokenOption)) {
        backend.idTokenVerifier = [](const QString& idToken) -> std::optional<QString> {
            return QStringLiteral("account-") + VenkalFakeBackend::bearerHash(idToken).left(12);
        };
    } else {
        err << "venkal-fake-backend: give --identity-port or --accept-any-id-token, else every ID token is refused"
            << Qt::endl;
    }

    // A restart of the backend and its identity service on the same origins, while it runs:
    // POST /__forget_sessions forgets every ID token, refresh token and admission credential
    // issued so far (accounts given with --account too), so a running client meets the 401s and
    // refused refreshes of a backend that never knew its session.
    const auto forgetEverySession = [&backend, &identity, &out] {
        backend.forgetSessions();
        if (identity)
            identity->forgetAccounts();
        out << "sessions forgotten" << Qt::endl;
    };
    polish.forgetSessions = forgetEverySession;
    backend.server().route("POST", "/__forget_sessions", [forgetEverySession](const venkal::testing::LoopbackHttpRequest&) {
        forgetEverySession();
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });
    // The person signs the accounts given with --account in again after a forget: the identity
    // service knows their refresh tokens again, as a provider's sign-in issues them.
    backend.server().route("POST", "/__sign_in_again", [&identity, &out, accounts = parser.values(accountOption)](
                                                          const venkal::testing::LoopbackHttpRequest&) {
        if (!identity)
            return venkal::testing::LoopbackHttpResponse::json(409, R"({"error":"no identity service"})");
        for (const QString& account : accounts) {
            const qsizetype split = account.indexOf(QLatin1Char('='));
            identity->addAccount(account.left(split), account.mid(split + 1));
        }
        out << "accounts signed in again" << Qt::endl;
        return venkal::testing::LoopbackHttpResponse::json(200, R"({"ok":true})");
    });

    QObject::connect(&backend, &VenkalFakeBackend::answered, &application,
        [&out](const QString& summary) { out << summary << Qt::endl; });

    out << "backend: " << backend.origin().toString() << " (polish scenario " << polish.scenario() << ")" << Qt::endl;
    if (identity)
        out << "identity: " << identity->baseUrl().toString() << " (API key " << identity->apiKey() << ")" << Qt::endl;
    return QCoreApplication::exec();
}
