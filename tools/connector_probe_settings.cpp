// venkal-connector-probe's connector settings commands, run by the application state's own
// operations on a hub over a profile folder and the session's keyring:
//
//   venkal-connector-probe settings commit --profile DIR [--scope replacement|selected] < batch.json
//       batch.json: {"mutations": [{"connector": <saved connector JSON>, "secret": "…"|null,
//                    "requiresValidation": true|false}, …], "deleted": ["<uuid>", …]}
//   venkal-connector-probe settings save --profile DIR --kind RAW [--name N] [--endpoint E]
//       [--transport streamable_http|sse] [--auto-dispatch]            (the token: stdin's first line)
//   venkal-connector-probe settings list --profile DIR
//   venkal-connector-probe settings check|test|delete --profile DIR --id UUID   (check: the secret on stdin)
//   venkal-connector-probe settings enable --profile DIR --id UUID [--off]
//   venkal-connector-probe settings prefs-reset --profile DIR
//   venkal-connector-probe settings google --profile DIR --product gmail|calendar [--draft]
//       (the browser's Google sign-in; --draft only signs in and prints the change it makes)
//   venkal-connector-probe settings notion-inbox --profile DIR --id UUID [--choose PARENT_ID]
//       (lists the parents the connector's integration reaches; --choose stores the one listed
//       with that identifier as its inbox)
//
// Secrets come on standard input only, never on the command line. The profile folder holds the
// defaults documents (the saved connector list) between runs. Output is JSON: the operation's
// result, the status line and its kind, the status panel shown, and the saved connectors.
// Exit status 0 when the operation succeeded, 1 when it did not, 2 for a wrong command line.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/storage/background_file_store.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/configuration/studio_connection_models.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/secret_store.h"
#include "platform/system/tasks/wait_for_result.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QWindow>

#include <algorithm>

namespace venkal {

namespace {

void printSettingsJson(const QJsonObject& object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

int settingsUsage(const QString& message)
{
    QTextStream(stderr) << message << "\n";
    return 2;
}

QJsonObject settingsOutcome(AppState& state, std::optional<bool> result)
{
    QJsonObject out;
    if (result)
        out.insert(QStringLiteral("result"), *result);
    out.insert(QStringLiteral("status"), state.voiceWorkflowStatusMessage());
    const std::optional<ToastKind> kind = state.voiceWorkflowStatusKind();
    out.insert(QStringLiteral("statusKind"),
        kind ? QJsonValue(*kind == ToastKind::success ? QStringLiteral("success") : QStringLiteral("error")) : QJsonValue());
    if (const std::optional<StatusHUDController::Presentation>& panel = state.statusHUD().currentPresentation()) {
        out.insert(QStringLiteral("panel"), QJsonObject { { QStringLiteral("kind"), StatusHUDController::kindName(panel->kind) },
                                                { QStringLiteral("title"), panel->title }, { QStringLiteral("detail"), panel->detail } });
    }
    QJsonArray connectors;
    for (const VoiceWorkflowConnectorConfig& connector : state.panels().voiceWorkflowConnectors())
        connectors.append(QJsonDocument::fromJson(connector.encode().toJson()).object());
    out.insert(QStringLiteral("connectors"), connectors);
    return out;
}

QString firstStdinLine()
{
    QTextStream in(stdin);
    return in.readLine();
}

} // namespace

int runSettingsProbe(int argc, char** argv)
{
    if (argc < 2 || QLatin1String(argv[1]) != QLatin1String("settings"))
        return -1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one connector settings operation of the application state."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("settings"), QStringLiteral("settings"));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("commit, save or list"));
    for (const char* name : { "profile", "scope", "kind", "name", "endpoint", "transport", "id", "product", "choose" })
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("auto-dispatch"), QStringLiteral("Write personal captures at once.")));
    parser.addOption(QCommandLineOption(QStringLiteral("off"), QStringLiteral("Switch the connector off.")));
    parser.addOption(QCommandLineOption(QStringLiteral("draft"), QStringLiteral("Only sign in; print the change.")));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(1);
    const QString profile = parser.value(QStringLiteral("profile"));
    if (profile.isEmpty())
        return settingsUsage(QStringLiteral("--profile DIR is required"));
    if (!QDir().mkpath(profile))
        return settingsUsage(QStringLiteral("cannot make the profile folder"));

    LifecycleNotices lifecycle;
    AppState::Environment environment;
    auto defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.connector-probe"), profile);
    environment.defaults = defaults;
    environment.secrets = SecretStore::system();
    environment.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    environment.files = std::make_shared<BackgroundFileStore>(
        profile + QStringLiteral("/files"), std::chrono::milliseconds(0), QStringLiteral("connector-probe"));
    environment.lifecycle = &lifecycle;
    environment.temporaryDirectory = QDir::tempPath();
    HubServices services;
    services.voiceWorkflows = std::make_unique<LiveVoiceWorkflowHubService>(defaults);
    AppState state(std::move(environment), std::move(services));
    // The start-up loaded the saved list; it reaches the panel state once attached and, when
    // it needed a repair that reads the keyring, once that is done (at most ten seconds).
    if (auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(state.services().voiceWorkflows.get())) {
        workflows->attach(state.panels());
        QDeadlineTimer repair(10000);
        while (workflows->isNormalizingConnectors() && !repair.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    std::optional<bool> result;
    if (command == QLatin1String("list")) {
        printSettingsJson(settingsOutcome(state, std::nullopt));
        return 0;
    }
    if (command == QLatin1String("commit")) {
        const QJsonObject batch = QJsonDocument::fromJson(QTextStream(stdin).readAll().toUtf8()).object();
        QList<VoiceWorkflowConnectorSettingsMutation> mutations;
        const QJsonArray listed = batch.value(QStringLiteral("mutations")).toArray();
        for (qsizetype index = 0; index < listed.size(); ++index) {
            const QJsonObject entry = listed.at(index).toObject();
            const auto connector = VoiceWorkflowConnectorConfig::decode(
                entry.value(QStringLiteral("connector")), QStringLiteral("mutations[%1].connector").arg(index));
            if (!connector)
                return settingsUsage(QStringLiteral("mutation %1: not a saved connector").arg(index));
            VoiceWorkflowConnectorSettingsMutation mutation;
            mutation.connector = connector.value();
            if (entry.value(QStringLiteral("secret")).isString())
                mutation.secret = entry.value(QStringLiteral("secret")).toString();
            mutation.requiresValidation = entry.value(QStringLiteral("requiresValidation")).toBool();
            mutations.append(mutation);
        }
        QSet<QUuid> deleted;
        for (const QJsonValue& id : batch.value(QStringLiteral("deleted")).toArray())
            deleted.insert(QUuid::fromString(id.toString()));
        VoiceWorkflowConnectorSettingsMutationScope scope { VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {} };
        // A recovery's scope needs a recovery request, which only a preview on screen makes: the
        // commit refuses it here, as it should.
        if (parser.value(QStringLiteral("scope")) == QLatin1String("selected")) {
            QSet<QUuid> ids = deleted;
            for (const VoiceWorkflowConnectorSettingsMutation& mutation : std::as_const(mutations))
                ids.insert(mutation.connector.id);
            scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { ids };
        }
        QCoro::Task<bool> committing = state.commitVoiceWorkflowConnectorSettings(mutations, deleted, scope, std::nullopt, true);
        result = waitForResult(committing);
    } else if (command == QLatin1String("save")) {
        const std::optional<VoiceWorkflowConnectorKind> kind = fromRawValue<VoiceWorkflowConnectorKind>(parser.value(QStringLiteral("kind")));
        if (!kind)
            return settingsUsage(QStringLiteral("--kind takes a connector kind's raw value"));
        const std::optional<VoiceWorkflowTransport> transport = parser.isSet(QStringLiteral("transport"))
            ? fromRawValue<VoiceWorkflowTransport>(parser.value(QStringLiteral("transport")))
            : std::optional(VoiceWorkflowTransport::streamableHTTP);
        if (!transport)
            return settingsUsage(QStringLiteral("--transport takes streamable_http or sse"));
        const QString token = firstStdinLine();
        QCoro::Task<bool> saving = state.saveVoiceWorkflowConnector(*kind, parser.value(QStringLiteral("name")),
            parser.value(QStringLiteral("endpoint")), token, *transport, parser.isSet(QStringLiteral("auto-dispatch")));
        result = waitForResult(saving);
    } else if (command == QLatin1String("check") || command == QLatin1String("test") || command == QLatin1String("delete")
        || command == QLatin1String("enable")) {
        const QUuid id = QUuid::fromString(parser.value(QStringLiteral("id")));
        const QList<VoiceWorkflowConnectorConfig> saved = state.panels().voiceWorkflowConnectors();
        const auto found = std::find_if(saved.begin(), saved.end(), [&id](const VoiceWorkflowConnectorConfig& c) { return c.id == id; });
        if (id.isNull())
            return settingsUsage(QStringLiteral("--id UUID names a saved connector"));
        if (command == QLatin1String("check")) {
            if (found == saved.end())
                return settingsUsage(QStringLiteral("no saved connector has that id"));
            QCoro::Task<std::optional<StudioConnectionTestEvidence>> checking
                = state.checkStudioConnectionReadOnly(*found, firstStdinLine());
            const std::optional<StudioConnectionTestEvidence> evidence = waitForResult(checking);
            result = evidence && !evidence->failure;
            QJsonObject out = settingsOutcome(state, result);
            if (evidence)
                out.insert(QStringLiteral("health"), rawValue(evidence->health));
            defaults->synchronize();
            printSettingsJson(out);
            return *result ? 0 : 1;
        }
        if (command == QLatin1String("test")) {
            QCoro::Task<bool> testing = state.testVoiceWorkflowConnector(id);
            result = waitForResult(testing);
        } else if (command == QLatin1String("delete")) {
            QCoro::Task<void> deleting = state.deleteVoiceWorkflowConnector(id);
            QCoro::waitFor(deleting);
            const QList<VoiceWorkflowConnectorConfig> after = state.panels().voiceWorkflowConnectors();
            result = std::none_of(after.begin(), after.end(), [&id](const VoiceWorkflowConnectorConfig& c) { return c.id == id; });
        } else {
            state.setVoiceWorkflowConnectorEnabled(id, !parser.isSet(QStringLiteral("off")));
            result = found != saved.end();
        }
    } else if (command == QLatin1String("google")) {
        const QString product = parser.value(QStringLiteral("product"));
        if (product != QLatin1String("gmail") && product != QLatin1String("calendar"))
            return settingsUsage(QStringLiteral("google takes --product gmail or calendar"));
        // The sign-in is asked from a window of the application, as the settings would.
        QWindow presenting;
        presenting.setTitle(QStringLiteral("Venkal Google sign-in"));
        presenting.resize(1, 1);
        presenting.show();
        const GoogleWorkspaceConnectorProduct which
            = product == QLatin1String("gmail") ? GoogleWorkspaceConnectorProduct::gmail : GoogleWorkspaceConnectorProduct::calendar;
        if (parser.isSet(QStringLiteral("draft"))) {
            QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>> drafting
                = state.authorizeGoogleWorkspaceConnectorDraft(which, std::nullopt);
            const std::optional<VoiceWorkflowConnectorSettingsMutation> draft = waitForResult(drafting);
            QJsonObject out = settingsOutcome(state, draft.has_value());
            if (draft) {
                // The account record is the secret: only its keys are shown.
                out.insert(QStringLiteral("draft"), QJsonDocument::fromJson(draft->connector.encode().toJson()).object());
                out.insert(QStringLiteral("secretKeys"),
                    QJsonArray::fromStringList(QJsonDocument::fromJson(draft->secret.value_or(QString()).toUtf8()).object().keys()));
            }
            printSettingsJson(out);
            return draft ? 0 : 1;
        }
        QCoro::Task<bool> connecting = state.connectGoogleWorkspaceConnector(which);
        result = waitForResult(connecting);
    } else if (command == QLatin1String("notion-inbox")) {
        const QUuid id = QUuid::fromString(parser.value(QStringLiteral("id")));
        if (id.isNull())
            return settingsUsage(QStringLiteral("--id UUID names a saved connector"));
        QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> loading = state.loadNotionInboxCandidates(id);
        const std::optional<QList<VoiceWorkflowNotionInbox>> candidates = waitForResult(loading);
        QJsonArray listed;
        for (const VoiceWorkflowNotionInbox& inbox : candidates.value_or(QList<VoiceWorkflowNotionInbox> {}))
            listed.append(QJsonObject { { QStringLiteral("type"), inbox.type }, { QStringLiteral("id"), inbox.id },
                { QStringLiteral("displayName"), inbox.displayName } });
        result = candidates.has_value();
        if (candidates && parser.isSet(QStringLiteral("choose"))) {
            const QString chosen = parser.value(QStringLiteral("choose"));
            const auto found = std::find_if(candidates->begin(), candidates->end(),
                [&chosen](const VoiceWorkflowNotionInbox& inbox) { return inbox.id == chosen; });
            if (found == candidates->end())
                return settingsUsage(QStringLiteral("--choose names none of the listed parents"));
            state.setNotionInbox(*found, id);
        }
        QJsonObject out = settingsOutcome(state, result);
        if (candidates)
            out.insert(QStringLiteral("candidates"), listed);
        defaults->synchronize();
        printSettingsJson(out);
        return *result ? 0 : 1;
    } else if (command == QLatin1String("prefs-reset")) {
        state.resetVoiceWorkflowPreferences();
        result = true;
    } else {
        return settingsUsage(QStringLiteral(
            "settings takes commit, save, list, check, test, delete, enable, google, notion-inbox or prefs-reset"));
    }
    defaults->synchronize();
    printSettingsJson(settingsOutcome(state, result));
    return *result ? 0 : 1;
}

} // namespace venkal
