#include "tests/support/workflow_harness/hub_mode.h"
#include "tests/support/workflow_harness/harness_output.h"

#include "account/signin/identity_operation_error.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/errors/caught_error.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "voice-workflows/execution/voice_workflow_revision_planning.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "program/venkal_app.h"
#include "program/voice_workflow_program_runs.h"
#include "app/storage/raw_value_enum.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/linux/desktop_stores.h"
#include "platform/session/single_instance.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/desktop/stop_process_when.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/planning/voice_workflow_planning_client.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <signal.h>

namespace venkal::workflow_harness {

namespace {

using namespace std::chrono_literals;

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// "<event> key=value key=\"text\" ...", as the program's analytics sink logs an event, read back
// into its name and parameters (numbers and booleans as JSON numbers and booleans).
QJsonObject analyticsLine(const QString& message)
{
    const qsizetype space = message.indexOf(QLatin1Char(' '));
    const QString name = space < 0 ? message : message.left(space);
    QJsonObject parameters;
    qsizetype at = space < 0 ? message.size() : space + 1;
    while (at < message.size()) {
        const qsizetype equals = message.indexOf(QLatin1Char('='), at);
        if (equals < 0)
            break;
        const QString key = message.mid(at, equals - at);
        qsizetype end = equals + 1;
        QJsonValue value;
        if (end < message.size() && message.at(end) == QLatin1Char('"')) {
            // Texts are written in quotes as they are; the closing quote is the one before the
            // next " key=" or the end.
            qsizetype close = message.indexOf(QLatin1Char('"'), end + 1);
            while (close >= 0 && close + 1 < message.size() && message.at(close + 1) != QLatin1Char(' '))
                close = message.indexOf(QLatin1Char('"'), close + 1);
            if (close < 0)
                close = message.size();
            value = message.mid(end + 1, close - end - 1);
            end = close + 1;
        } else {
            qsizetype stop = message.indexOf(QLatin1Char(' '), end);
            if (stop < 0)
                stop = message.size();
            const QString text = message.mid(end, stop - end);
            bool number = false;
            const double parsed = text.toDouble(&number);
            value = text == QLatin1String("true") ? QJsonValue(true)
                : text == QLatin1String("false") ? QJsonValue(false)
                : number ? QJsonValue(parsed)
                         : QJsonValue(text);
            end = stop;
        }
        parameters.insert(key, value);
        at = end + 1;
    }
    return { { "type", "analytics" }, { "name", name }, { "parameters", parameters } };
}

QtMessageHandler g_previousHandler = nullptr;

// The program's own lines go where they always go; its analytics sink's lines are also
// printed as events.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, "venkal.analytics") == 0)
        printLine(analyticsLine(message));
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The program's writer with each write and its answer printed around it.
class PrintingWriter final : public VoiceWorkflowStepWriter {
public:
    PrintingWriter(std::shared_ptr<VoiceWorkflowStepWriter> inner, std::function<QString(const CaughtError&)> describe)
        : m_inner(std::move(inner))
        , m_describe(std::move(describe))
    {
    }

    QCoro::Task<Result<Receipt, Failure>> write(Write write) override
    {
        const QString step = write.step.id;
        printLine({ { "type", "write" }, { "step", step }, { "tool", write.step.target.toolName } });
        const std::shared_ptr<VoiceWorkflowStepWriter> inner = m_inner;
        QCoro::Task<Result<Receipt, Failure>> writing = inner->write(std::move(write));
        Result<Receipt, Failure> result = co_await std::move(writing);
        QJsonObject line { { "type", "write_result" }, { "step", step } };
        if (result) {
            if (result->effectTerminal)
                line.insert("effect_terminal", rawValue(*result->effectTerminal));
            line.insert("destination", result->destinationName);
        } else {
            line.insert("error", m_describe ? m_describe(result.error().error) : QString());
            line.insert("request_was_issued", result.error().requestWasIssued);
        }
        printLine(line);
        co_return result;
    }

private:
    std::shared_ptr<VoiceWorkflowStepWriter> m_inner;
    std::function<QString(const CaughtError&)> m_describe;
};

void printStatusPanel(StatusHUDController& hud)
{
    const auto& shown = hud.currentPresentation();
    if (!shown) {
        printLine({ { "type", "hud" }, { "kind", "hidden" } });
        return;
    }
    QJsonArray actions;
    for (const auto& action : shown->actions)
        actions.append(action.title);
    QJsonObject line { { "type", "hud" }, { "kind", StatusHUDController::kindName(shown->kind) }, { "title", shown->title },
        { "detail", shown->detail }, { "actions", actions } };
    if (shown->lifecycleID)
        line.insert("lifecycle_id", *shown->lifecycleID);
    printLine(line);
    if (actions.isEmpty())
        return;
    // Where each action is on the screen once the panel has drawn it, for a click of a test's.
    QTimer::singleShot(300, &hud, [&hud, actions] {
        auto* panel = dynamic_cast<StatusHUDPanel*>(hud.panelHost());
        const auto* view = panel && panel->panel() ? panel->panel()->findChild<StatusHUDViewWidget*>() : nullptr;
        if (!view || !view->isVisible())
            return;
        QJsonArray points;
        for (const QRectF& rect : view->actionRects()) {
            const QPoint center = view->mapToGlobal(rect.center().toPoint());
            points.append(QJsonArray { center.x(), center.y() });
        }
        printLine({ { "type", "hud_actions" }, { "actions", actions }, { "points", points } });
    });
}

void printLedgers(AppState& hub, LiveVoiceWorkflowHubService& workflows, const QUuid& runID)
{
    for (const VoiceWorkflowPlanStepLedgerEntry& entry : workflows.runStore().stepLedgerEntries(runID)) {
        QJsonObject line { { "type", "step_ledger" }, { "step", entry.stepID }, { "status", rawValue(entry.status) } };
        if (entry.effectTerminal)
            line.insert("effect_terminal", rawValue(*entry.effectTerminal));
        if (entry.errorCode)
            line.insert("error_code", *entry.errorCode);
        printLine(line);
    }
    if (const auto entry = workflows.runStore().entry(runID)) {
        QJsonObject line { { "type", "run_ledger" }, { "run_id", uuidText(runID) }, { "status", rawValue(entry->status) } };
        if (entry->errorCode)
            line.insert("error_code", *entry->errorCode);
        printLine(line);
    }
    const HomeWorkflowActivitySnapshot& home = hub.userData().homeWorkflowActivitySnapshot();
    QJsonArray recent;
    for (const HomeWorkflowActivity& activity : home.recentActivities)
        recent.append(uuidText(activity.id));
    QJsonArray counted;
    for (const QUuid& id : home.recordedSuccessfulRunIDs)
        counted.append(uuidText(id));
    printLine({ { "type", "home_activity" }, { "successful_run_count", qint64(home.successfulRunCount) },
        { "recent_activity_ids", recent }, { "recorded_run_ids", counted } });
}

// The account's ID token once the start-up sign-in has one; none after a minute.
QCoro::Task<std::optional<QString>> signedInToken(QPointer<AppState> hub)
{
    const QDeadlineTimer deadline(60s);
    QString last;
    while (hub) {
        QCoro::Task<Result<QString, IdentityOperationError>> asking = hub->currentFirebaseIDToken(false);
        const Result<QString, IdentityOperationError> token = co_await std::move(asking);
        if (token && !token->trimmed().isEmpty())
            co_return *token;
        last = token ? QStringLiteral("an empty token") : token.error().localizedDescription();
        if (deadline.hasExpired())
            break;
        co_await QCoro::sleepFor(250ms);
    }
    printLine({ { "type", "start_failed" }, { "reason", QStringLiteral("no signed-in account: ") + last } });
    co_return std::nullopt;
}

// A caller's start of a run: the plan of the instruction, with the catalog of the connectors
// the run may write to and the request context of this moment, then the hand-off with a new run.
QCoro::Task<void> startRun(QPointer<VenkalApp> app, QString instruction, std::shared_ptr<QUuid> runID)
{
    if (!app)
        co_return;
    const QPointer<AppState> hub(&app->appState());
    VoiceWorkflowExecutionCoordinator& coordinator = app->workflowRuns().coordinator();
    QCoro::Task<std::optional<QString>> signingIn = signedInToken(hub);
    const std::optional<QString> token = co_await std::move(signingIn);
    if (!token || !app)
        co_return;
    const VoiceWorkflowExecutionHost& host = coordinator.host();
    const QDateTime startedAt = hub->currentTime();
    const QList<VoiceWorkflowConnectorConfig> connectors = host.enabledConnectors(std::nullopt);
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = host.toolCatalog(connectors, true);
    QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(listing);
    if (!app)
        co_return;
    QJsonArray tools;
    for (const VoiceWorkflowToolDescriptor& tool : catalog)
        tools.append(tool.toolName);
    printLine({ { "type", "catalog" }, { "connectors", qint64(connectors.size()) }, { "tools", tools } });

    const VoiceWorkflowQuickCommandRequestContext context
        = TranscriptRequestPayload::requestContextNow(std::move(catalog), host.interfaceLanguage(), std::nullopt, hub->currentTime());
    TranscriptRequestPayload payload = TranscriptRequestPayload::fromRequestContext(context);
    payload.transcript = instruction;
    payload.entryPoint = QString::fromLatin1(TranscriptRequestPayload::quickCommandEntryPoint);
    // Held by this frame: the client refers to the service until the request ends.
    const std::shared_ptr<FirebaseVoiceWorkflowService> service = hub->firebaseVoiceWorkflowService();
    const VoiceWorkflowPlanningClient client(*service);
    QCoro::Task<VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse>> planning = client.plan(payload, *token);
    VoiceWorkflowPlanningClient::Answer<VoiceWorkflowPlanResponse> planned = co_await std::move(planning);
    if (!app)
        co_return;
    if (!planned) {
        printLine({ { "type", "plan_failed" }, { "reason", hub->localizedErrorMessage(voiceWorkflowPlanningFailureError(planned.error())) } });
        co_return;
    }
    QJsonArray steps;
    for (const VoiceWorkflowPlanStep& step : planned->workflow.steps)
        steps.append(step.id);
    printLine({ { "type", "planned" }, { "plan_id", planned->planID.value_or(QString()) },
        { "plan_version", qint64(planned->workflow.planVersion) }, { "steps", steps } });

    // The run opens as every new run does: its entry `started`, its Home scope the account's.
    const QUuid newRunID = QUuid::createUuid();
    coordinator.recordVoiceWorkflowRun(newRunID, VoiceWorkflowRunStatus::started, std::nullopt, std::nullopt, std::nullopt, startedAt,
        std::nullopt, HomeWorkflowActivityProjectionScope { host.accountNamespace ? host.accountNamespace() : std::nullopt, std::nullopt });
    VoiceWorkflowExecutionCoordinator::PlanHandOff handOff;
    handOff.response = std::move(*planned);
    handOff.runID = newRunID;
    handOff.runStartedAt = startedAt;
    handOff.pipelineStartedAt = startedAt;
    handOff.requestContext = context;
    *runID = handOff.runID;
    printLine({ { "type", "run" }, { "run_id", uuidText(handOff.runID) } });
    QCoro::Task<bool> handing = coordinator.resolveAndDispatchVoiceWorkflowPlan(std::move(handOff));
    co_await std::move(handing);
}

// --test-connection KIND: the connection test a person starts in the connections sheet, of the
// saved connector of that kind, once the start file exists; its answer, the status line it left
// and how long it took.
QCoro::Task<void> testConnection(QPointer<VenkalApp> app, QString kind)
{
    if (!app)
        co_return;
    const QPointer<AppState> hub(&app->appState());
    std::optional<QUuid> id;
    for (const VoiceWorkflowConnectorConfig& connector : hub->panels().voiceWorkflowConnectors()) {
        if (rawValue(connector.kind) == kind) {
            id = connector.id;
            break;
        }
    }
    if (!id) {
        printLine({ { "type", "connection_test_failed" }, { "reason", QStringLiteral("no saved connector of the kind ") + kind } });
        co_return;
    }
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<bool> testing = hub->testVoiceWorkflowConnector(*id);
    const bool passed = co_await std::move(testing);
    if (!hub)
        co_return;
    printLine({ { "type", "connection_test" }, { "passed", passed }, { "status", hub->voiceWorkflowStatusMessage() },
        { "milliseconds", clock.elapsed() } });
}

// --stop-calendar-at: the calendar service stopped (SIGSTOP of its factory and the backends it
// runs its calendars in, as a hung service is) the moment before the store's first request of
// that name goes out, on the store's own thread; the factory's process id is read then from the
// file a test wrote it into. A test wakes the service itself.
struct CalendarStop {
    std::mutex lock;
    QByteArray request;
    QString processFile;
    bool done = false;
};

CalendarStop& calendarStop()
{
    static CalendarStop stop;
    return stop;
}

void stopTheCalendarServiceAtItsRequest(const char* request)
{
    CalendarStop& stop = calendarStop();
    std::lock_guard guard(stop.lock);
    if (stop.done || stop.request != request)
        return;
    stop.done = true;
    QFile file(stop.processFile);
    const pid_t factory = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toLongLong()) : 0;
    if (factory <= 0) {
        printLine({ { "type", "calendar_stop_failed" }, { "request", QString::fromLatin1(request) }, { "file", stop.processFile } });
        return;
    }
    QJsonArray stopped;
    for (const pid_t child : testing::childProcessesOf(factory)) {
        if (::kill(child, SIGSTOP) == 0)
            stopped.append(qint64(child));
    }
    if (::kill(factory, SIGSTOP) == 0)
        stopped.append(qint64(factory));
    printLine({ { "type", "calendar_stopped" }, { "request", QString::fromLatin1(request) }, { "processes", stopped } });
}

} // namespace

int runHubMode(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The program's identity: its folders, stores and desktop file name are found by it.
    QApplication::setApplicationName(QStringLiteral("Venkal"));
    QApplication::setApplicationDisplayName(QStringLiteral("Venkal"));
    QApplication::setOrganizationDomain(QStringLiteral("venkal.com"));
    QApplication::setDesktopFileName(InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.olvo.venkal.agent")));
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = application.arguments().mid(1);
    arguments.removeAll(QStringLiteral("--hub"));
    QString instruction;
    QString startWhen;
    QString connectionKind;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--instruction") && !arguments.isEmpty()) {
            instruction = arguments.takeFirst();
        } else if (argument == QLatin1String("--start-when") && !arguments.isEmpty()) {
            startWhen = arguments.takeFirst();
        } else if (argument == QLatin1String("--test-connection") && !arguments.isEmpty()) {
            connectionKind = arguments.takeFirst();
        } else if (argument == QLatin1String("--stop-calendar-at") && arguments.size() >= 2) {
            calendarStop().request = arguments.takeFirst().toLatin1();
            calendarStop().processFile = arguments.takeFirst();
        } else if (argument == QLatin1String("--provider-origin") && !arguments.isEmpty()) {
            // Every web provider (Notion, Todoist, ...) at a loopback fake of the test's own.
            const QUrl origin(arguments.takeFirst());
            loopback_providers::setAllowedForTesting(true);
            if (!loopback_providers::isAllowedLoopback(origin)) {
                std::fprintf(stderr, "--provider-origin takes http://127.0.0.1:PORT, not %s\n", qPrintable(origin.toString()));
                return 2;
            }
            ProviderServiceHosts::setForTesting(ProviderServiceHosts { origin, origin, origin, origin, origin });
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }
    // Without an instruction no run is started: the program alone, its web providers where
    // --provider-origin put them, for a test that drives it as a person does.
    const bool startsSomething = !instruction.isEmpty() || !connectionKind.isEmpty();
    if ((!startsSomething && !startWhen.isEmpty()) || (!instruction.isEmpty() && instruction.trimmed().isEmpty())
        || (!instruction.isEmpty() && !connectionKind.isEmpty())) {
        std::fputs("usage: venkal-workflow-harness --hub [--instruction TEXT | --test-connection KIND] [--start-when PATH]"
                   " [--provider-origin URL] [--stop-calendar-at REQUEST PID_FILE]\n",
            stderr);
        return 2;
    }

    // The analytics sink's lines are the run's analytics events.
    QLoggingCategory::setFilterRules(QStringLiteral("venkal.analytics.debug=true"));
    g_previousHandler = qInstallMessageHandler(messageHandler);

    SingleInstance instance;
    const auto claimed = instance.claim();
    if (!claimed || *claimed != SingleInstance::Role::primary) {
        printLine({ { "type", "start_failed" },
            { "reason", claimed ? QStringLiteral("another Venkal runs on these folders") : claimed.error().message } });
        return 1;
    }
    if (!calendarStop().request.isEmpty()) {
        QString error;
        const DesktopStores* stores = DesktopStores::shared(&error);
        if (!stores) {
            printLine({ { "type", "start_failed" }, { "reason", QStringLiteral("no desktop stores: ") + error } });
            return 1;
        }
        stores->setBeforeCalendarRequestForTesting(&stopTheCalendarServiceAtItsRequest);
    }
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(hub.services().voiceWorkflows.get());
    if (!workflows) {
        printLine({ { "type", "start_failed" }, { "reason", "the program built no workflow service" } });
        return 1;
    }
    VoiceWorkflowExecutionHost& host = app.workflowRuns().coordinator().host();
    host.writer = std::make_shared<PrintingWriter>(host.writer, host.localizedErrorMessage);
    const auto observed = host.observeEffect;
    host.observeEffect = [observed](const QUuid& runID, const VoiceWorkflowExecutionEffect& effect) {
        QJsonObject line { { "type", "effect" }, { "kind", effectName(effect.kind) } };
        if (!effect.stepIDs.isEmpty())
            line.insert("steps", QJsonArray::fromStringList(effect.stepIDs));
        if (!effect.stepID.isEmpty())
            line.insert("step", effect.stepID);
        if (effect.recovery) {
            line.insert("recovery", rawValue(effect.recovery->kind));
            line.insert("message", effect.recovery->message);
        }
        printLine(line);
        if (observed)
            observed(runID, effect);
    };
    QObject::connect(&hub.statusHUD(), &StatusHUDController::presentationChanged, &app, [&hub] { printStatusPanel(hub.statusHUD()); });

    // The run's end: a final run entry and no pending session; its ledgers are printed once.
    const auto runID = std::make_shared<QUuid>();
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (runID->isNull())
            return;
        const auto entry = workflows->runStore().entry(*runID);
        const auto pending = app.workflowRuns().coordinator().pendingSession();
        if (!entry || !isTerminal(entry->status) || (pending && pending->runID == *runID))
            return;
        watch.stop();
        printLedgers(hub, *workflows, *runID);
        printLine({ { "type", "run_finished" }, { "run_id", uuidText(*runID) } });
    });
    watch.start();

    std::optional<QCoro::Task<void>> run;
    const QPointer<VenkalApp> held(&app);
    QTimer start;
    start.setInterval(50);
    QObject::connect(&start, &QTimer::timeout, &app, [&] {
        if (instruction.isEmpty() && connectionKind.isEmpty()) {
            start.stop();
            return;
        }
        if (!startWhen.isEmpty() && !QFile::exists(startWhen))
            return;
        start.stop();
        if (!connectionKind.isEmpty())
            run.emplace(testConnection(held, connectionKind));
        else
            run.emplace(startRun(held, instruction, runID));
    });
    start.start();
    printLine({ { "type", "ready" } });
    return QApplication::exec();
}

} // namespace venkal::workflow_harness
