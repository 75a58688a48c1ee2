// venkal-workflow-harness: runs one plan file on the real effect loop with a scripted connector
// and prints, one JSON object a line, every effect the session decides, every write and its
// scripted answer, every status-panel presentation, every analytics event, and at the end the
// run's ledger rows.
//
//     venkal-workflow-harness PLAN.json [--frozen] [--language english|...] [STEP=ANSWER ...]
//
// ANSWER is created, accepted, not_created, failed (refused before sending) or unknown (failed
// after sending). The steps are routed to the connectors the program's own hub writes to (its
// saved list in its defaults, the enabled ones), though the writes are scripted. --frozen runs the
// plan as a quick command with a frozen request context of those connectors' tools.
//
//     venkal-workflow-harness --hub --instruction TEXT [--start-when PATH]
//
// runs the program's own hub instead, planned by its backend (hub_mode.h).

#include "app/analytics/analytics_service.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "connectors/executor/mcp_client_manager.h"
#include "dictation/recording/voice_connector_availability.h"
#include "insertion/hud/status_hud_panel_host.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/desktop_stores.h"
#include "platform/system/files/user_defaults.h"
#include "tests/support/services/scripted_voice_workflow_step_writer.h"
#include "tests/support/workflow_harness/harness_output.h"
#include "tests/support/workflow_harness/hub_mode.h"
#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/planning/voice_workflow_transcript_request_payload.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

using namespace venkal;
using venkal::workflow_harness::effectName;
using venkal::workflow_harness::printLine;

namespace {

class PrintingHUDHost final : public StatusHUDPanelHost {
public:
    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext*) override
    {
        return ScreenDescription { QStringLiteral("harness"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900) };
    }
    double compactTitleWidth(const QString& title) override { return m_real.compactTitleWidth(title); }
    void render(const StatusHUDController::Presentation& p, const StatusHUDRenderRequest&, StatusHUDRecordingLevel&,
        StatusHUDLivePreview*) override
    {
        QJsonArray actions;
        for (const auto& action : p.actions)
            actions.append(action.title);
        QJsonArray rows;
        for (const auto& row : p.candidateRows)
            rows.append(QJsonObject { { "id", row.id }, { "title", row.title }, { "subtitle", row.subtitle } });
        QJsonObject line { { "type", "hud" }, { "kind", StatusHUDController::kindName(p.kind) }, { "title", p.title },
            { "detail", p.detail }, { "actions", actions }, { "rows", rows } };
        if (p.lifecycleID)
            line.insert("lifecycle_id", *p.lifecycleID);
        if (p.textInput)
            line.insert("text_input", p.textInput->text);
        printLine(line);
    }
    void setOrigin(const QPoint&) override { }
    void hide() override { }
    bool isPanelVisible() const override { return false; }
    bool hasPanel() const override { return false; }

private:
    StatusHUDPanel m_real { nullptr };
};

class PrintingAnalytics final : public AnalyticsService {
protected:
    void deliver(const QString& name, const AnalyticsEventParameters& parameters) override
    {
        QJsonObject values;
        for (const auto& [key, value] : parameters) {
            switch (value.kind) {
            case AnalyticsValue::Kind::text: values.insert(key, value.text); break;
            case AnalyticsValue::Kind::integer: values.insert(key, qint64(value.integer)); break;
            case AnalyticsValue::Kind::boolean: values.insert(key, value.boolean); break;
            case AnalyticsValue::Kind::decimal: values.insert(key, value.number); break;
            }
        }
        printLine({ { "type", "analytics" }, { "name", name }, { "parameters", values } });
    }
};

// A writer that prints each write and answers as its step's script says.
class PrintingWriter final : public VoiceWorkflowStepWriter {
public:
    QHash<QString, QString> answers;
    QCoro::Task<Result<Receipt, Failure>> write(Write write) override
    {
        // The gate every connector passes right before its request: the step's records and the
        // effect's issue happen there, or the write is refused before anything leaves.
        if (write.authorize && !write.authorize()) {
            printLine({ { "type", "write_refused" }, { "step", write.step.id } });
            const MCPClientManagerError refused = MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector);
            co_return Unexpected { Failure { CaughtError(refused), false } };
        }
        const QString answer = answers.value(write.step.id, QStringLiteral("created"));
        printLine({ { "type", "write" }, { "step", write.step.id }, { "answer", answer } });
        if (answer == QLatin1String("failed"))
            co_return Unexpected { Failure { CaughtError(MCPClientManagerError::httpError(403, QString())), true } };
        if (answer == QLatin1String("unknown"))
            co_return Unexpected { Failure { CaughtError(MCPClientManagerError::httpError(502, QString())), true } };
        if (answer == QLatin1String("accepted"))
            co_return Receipt { VoiceCommandEffectTerminal::accepted, std::nullopt };
        if (answer == QLatin1String("not_created"))
            co_return Receipt { VoiceCommandEffectTerminal::notCreated, std::nullopt };
        // A scripted item is created with its proof, as a connector that read it back reports it.
        Receipt created { VoiceCommandEffectTerminal::created, std::nullopt };
        created.createdEvidenceKind = QStringLiteral("provider_object_id");
        co_return created;
    }
};

} // namespace

namespace {

// The frozen catalog's listing, bounded: a connector that never answers ends the harness with
// a message instead of holding it. The task keeps its state shared, so it may finish after the
// wait gave up.
std::optional<QList<VoiceWorkflowToolDescriptor>> listedWithin(
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing, std::chrono::milliseconds within)
{
    struct Listed {
        std::optional<QList<VoiceWorkflowToolDescriptor>> tools;
        QPointer<QEventLoop> loop;
    };
    const auto listed = std::make_shared<Listed>();
    QCoro::Task<void> keeping = [](QCoro::Task<QList<VoiceWorkflowToolDescriptor>> task,
                                    std::shared_ptr<Listed> into) -> QCoro::Task<void> {
        into->tools = co_await std::move(task);
        if (into->loop)
            into->loop->quit();
    }(std::move(listing), listed);
    if (!listed->tools) {
        QEventLoop loop;
        listed->loop = &loop;
        QTimer::singleShot(within, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return listed->tools;
}

} // namespace

int main(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index) {
        if (qstrcmp(argv[index], "--hub") == 0)
            return workflow_harness::runHubMode(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("venkal.*=false"));
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs("usage: venkal-workflow-harness PLAN.json [--frozen] [--language NAME] [STEP=ANSWER ...]\n", stderr);
        return 2;
    }
    QFile file(arguments.takeFirst());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 2;
    }
    auto decoded = VoiceWorkflowPlanResponse::decode(file.readAll());
    if (!decoded) {
        std::fprintf(stderr, "not a plan: %s\n", qPrintable(decoded.error().description()));
        return 1;
    }
    bool frozen = false;
    InterfaceLanguage language = InterfaceLanguage::english;
    auto writer = std::make_shared<PrintingWriter>();
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--frozen")) {
            frozen = true;
        } else if (argument == QLatin1String("--language") && !arguments.isEmpty()) {
            language = fromRawValue<InterfaceLanguage>(arguments.takeFirst()).value_or(InterfaceLanguage::english);
        } else if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            writer->answers.insert(argument.left(equals), argument.mid(equals + 1));
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }

    // The connectors the program's hub would write to, and their tools as its executor lists them.
    const QList<VoiceWorkflowConnectorConfig> connectors = voice_connector_availability::enabledVoiceWorkflowConnectors(
        VoiceWorkflowConnectorStore(UserDefaults::standard(), QStringLiteral("global")).load(), false, std::nullopt);
    QNetworkAccessManager network;
    const auto manager = std::make_shared<MCPClientManager>(
        &network, std::make_shared<VoiceWorkflowCredentialStore>(), &makeDesktopCalendarStore);
    QJsonArray connectorNames;
    for (const VoiceWorkflowConnectorConfig& connector : connectors)
        connectorNames.append(connector.effectiveDisplayName());
    printLine({ { "type", "connectors" }, { "connectors", connectorNames } });

    HubPanelState panels;
    VoiceWorkflowRunStore store(std::make_shared<InMemoryUserDefaults>());
    StatusHUDController hud;
    hud.setPanelHost(std::make_unique<PrintingHUDHost>());
    PrintingAnalytics analytics;
    RuntimeStatusModel status;
    VoiceWorkflowExecutionHost host;
    host.panels = &panels;
    host.runStore = &store;
    host.statusHUD = &hud;
    host.analytics = &analytics;
    host.runtimeStatus = &status;
    host.writer = writer;
    host.interfaceLanguage = [language] { return language; };
    host.enabledConnectors = [connectors](const std::optional<QUuid>&) { return connectors; };
    // A contract write is issued through an effect ledger under an account's namespace; the
    // scripted ones keep theirs for this run only, never in the program's own.
    QTemporaryDir effectFolder;
    host.effectLedger = std::make_shared<FileVoiceCommandEffectLedger>(effectFolder.filePath(QStringLiteral("effects.json")));
    host.accountNamespace = [] { return std::optional(QStringLiteral("workflow-harness")); };
    host.toolCatalog = [manager](QList<VoiceWorkflowConnectorConfig> listed, bool voiceCommandV2) {
        return manager->toolCatalog(std::move(listed), voiceCommandV2);
    };
    host.observeEffect = [](const QUuid&, const VoiceWorkflowExecutionEffect& effect) {
        QJsonObject line { { "type", "effect" }, { "kind", effectName(effect.kind) } };
        if (!effect.stepIDs.isEmpty())
            line.insert("steps", QJsonArray::fromStringList(effect.stepIDs));
        if (!effect.stepID.isEmpty())
            line.insert("step", effect.stepID);
        if (effect.recovery)
            line.insert("recovery", rawValue(effect.recovery->kind));
        printLine(line);
    };
    VoiceWorkflowExecutionCoordinator coordinator(std::move(host));

    const QUuid runID = QUuid::createUuid();
    std::optional<VoiceWorkflowQuickCommandRequestContext> context;
    if (frozen) {
        // Frozen as a caller freezes it: the tools of the connectors at this moment.
        QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = manager->toolCatalog(connectors, true);
        std::optional<QList<VoiceWorkflowToolDescriptor>> listed = listedWithin(std::move(listing), std::chrono::seconds(60));
        if (!listed) {
            std::fprintf(stderr, "the connectors listed no tools within 60 s\n");
            return 1;
        }
        QList<VoiceWorkflowToolDescriptor> catalog = std::move(*listed);
        QJsonArray tools;
        for (const VoiceWorkflowToolDescriptor& tool : catalog)
            tools.append(tool.toolName);
        printLine({ { "type", "catalog" }, { "tools", tools } });
        context = TranscriptRequestPayload::requestContextNow(std::move(catalog), language, std::nullopt, QDateTime::currentDateTime());
    }
    VoiceWorkflowExecutionSession session
        = VoiceWorkflowExecutionSession::create(runID, QDateTime::currentDateTime(), std::nullopt, context, *decoded);
    coordinator.storeSession(session);
    QCoro::Task<void> run = coordinator.advanceVoiceWorkflowExecutionSession(runID);
    while (!run.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    for (const VoiceWorkflowPlanStepLedgerEntry& entry : store.stepLedgerEntries(runID)) {
        QJsonObject line { { "type", "step_ledger" }, { "step", entry.stepID },
            { "status", rawValue(entry.status) } };
        if (entry.effectTerminal)
            line.insert("effect_terminal", rawValue(*entry.effectTerminal));
        if (entry.errorCode)
            line.insert("error_code", *entry.errorCode);
        printLine(line);
    }
    if (const auto entry = store.entry(runID)) {
        QJsonObject line { { "type", "run_ledger" }, { "status", rawValue(entry->status) } };
        if (entry->errorCode)
            line.insert("error_code", *entry->errorCode);
        printLine(line);
    }
    if (const auto pending = coordinator.pendingSession(); pending && pending->recovery)
        printLine({ { "type", "waiting" }, { "recovery", rawValue(pending->recovery->kind) } });
    return 0;
}
