// venkal-connector-probe: one write through the connector executor's provider path, as the
// program makes it, with its result and receipt as JSON on standard output.
//
//   venkal-connector-probe reminder --title T [--notes N] [--due D] [--list L] [--priority P]
//   venkal-connector-probe event --title T --calendar ID --start S --end E --zone Z [--alert M] [--location L]
//   venkal-connector-probe obsidian --vault PATH --title T --content C [--tags "a b"]
//   venkal-connector-probe targets
//   venkal-connector-probe test-obsidian --vault PATH [--language english|german|...]
//   venkal-connector-probe markdown [--text FILE] [--html FILE] [--rtf FILE] [--param name=value]...
//   venkal-connector-probe mail | note | test ...   (tools/connector_probe_local_apps.cpp)
//   venkal-connector-probe dispatch | confirm | reconcile | content-action ...   (tools/connector_probe_dispatch.cpp)
//   and the web providers' commands of tools/connector_probe_web.cpp and
//   tools/connector_probe_notion_google.cpp
//
// In internal test mode (VENKAL_INTERNAL_TEST_MODE=1), --provider-origin [SERVICE=]URL, before or
// after the command and once per service, puts a web provider's API at a loopback fake, as the
// tests put theirs: SERVICE is flomo, todoist, notion, gmail or google-calendar, none for all of
// them, and URL is http://127.0.0.1:PORT (venkal-fake-providers prints the arguments for its
// fakes). The Google providers then act for the fakes' signed-in user.
//
// Reminders and events go to the desktop's Evolution Data Server; every write is authorised at
// once. A connection test writes its marked entry as the connector settings' test does and
// prints its result. Exit status 0 when the write was created and proved, 1 when it failed, 2
// for a wrong command line.

#include "account/signin/google_authorization_client.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "platform/linux/desktop_stores.h"
#include "platform/system/tasks/wait_for_result.h"
#include "tests/support/services/signed_in_google_client.h"
#include "tools/connector_probe_notion_google.h"
#include "tools/connector_probe_checks.h"
#include "tools/connector_probe_web.h"
#include "tools/connector_probe_markdown.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace venkal {

int runLocalAppProbe(int argc, char** argv);
int runDispatchProbe(int argc, char** argv);
int runSettingsProbe(int argc, char** argv);

namespace {

using Outcome = MCPClientManager::Outcome<MCPDispatchResult>;

QJsonObject receiptJson(const ConnectedAppDispatchReceipt& receipt)
{
    QJsonObject object { { QStringLiteral("terminal"), rawValue(receipt.terminal) },
        { QStringLiteral("adapterFact"), rawValue(receipt.adapterFact) }, { QStringLiteral("evidenceKind"), receipt.evidenceKind },
        { QStringLiteral("retryAllowed"), receipt.retryAllowed } };
    if (receipt.providerObjectReference)
        object.insert(QStringLiteral("providerObjectReference"), *receipt.providerObjectReference);
    return object;
}

QJsonObject errorJson(const ConnectorFailure& failure)
{
    QJsonObject error { { QStringLiteral("description"), failure.description() } };
    if (const auto* connector = failure.as<MCPClientManagerError>()) {
        error.insert(QStringLiteral("message"), connector->message(InterfaceLanguage::english));
        error.insert(QStringLiteral("analyticsCode"), connector->analyticsCode());
        if (const auto detail = connector->serverDebugDetail())
            error.insert(QStringLiteral("serverDebugDetail"), *detail);
    }
    return error;
}

QJsonObject testResultJson(const MCPClientManager::Outcome<MCPConnectionTestResult>& outcome)
{
    if (!outcome)
        return { { QStringLiteral("error"), errorJson(outcome.error()) } };
    QJsonObject result { { QStringLiteral("kind"), rawValue(outcome->kind) },
        { QStringLiteral("connectorName"), outcome->connectorName } };
    if (outcome->entryLabel)
        result.insert(QStringLiteral("entryLabel"), *outcome->entryLabel);
    if (outcome->toolCount)
        result.insert(QStringLiteral("toolCount"), *outcome->toolCount);
    return { { QStringLiteral("result"), result } };
}

QJsonObject outcomeJson(const Outcome& outcome, bool authorized)
{
    if (outcome) {
        QJsonObject result { { QStringLiteral("destinationName"), outcome->destinationName },
            { QStringLiteral("toolName"), outcome->toolName }, { QStringLiteral("outcome"), rawValue(outcome->outcome) } };
        if (outcome->responsePreview)
            result.insert(QStringLiteral("responsePreview"), *outcome->responsePreview);
        if (outcome->createdEvidence)
            result.insert(QStringLiteral("createdEvidence"),
                QJsonObject { { QStringLiteral("kind"), rawValue(outcome->createdEvidence->kind) },
                    { QStringLiteral("objectID"), outcome->createdEvidence->objectID },
                    { QStringLiteral("targetContainerID"), outcome->createdEvidence->targetContainerID } });
        return { { QStringLiteral("result"), result }, { QStringLiteral("receipt"), receiptJson(ConnectedAppReceiptClassifier::classify(*outcome)) } };
    }
    return { { QStringLiteral("error"), errorJson(outcome.error()) },
        { QStringLiteral("receipt"),
            receiptJson(ConnectedAppReceiptClassifier::classify(outcome.error(), authorized)) } };
}

void print(const QJsonObject& object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Takes every --provider-origin off the command line and puts the providers it names at their
// loopback fakes; an exit status for a wrong one, or outside internal test mode.
std::optional<int> takeProviderOrigins(int& argc, char** argv)
{
    ProviderServiceHosts hosts = ProviderServiceHosts::built();
    bool given = false;
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (qstrcmp(argv[index], "--provider-origin") != 0) {
            argv[kept++] = argv[index];
            continue;
        }
        if (!VenkalRuntimeFeatures::internalTestMode()) {
            QTextStream(stderr) << "venkal-connector-probe: --provider-origin needs internal test mode (VENKAL_INTERNAL_TEST_MODE=1)\n";
            return 2;
        }
        const QString value = index + 1 < argc ? QString::fromLocal8Bit(argv[++index]) : QString();
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        const QString service = equals < 0 ? QString() : value.left(equals);
        const QUrl origin(equals < 0 ? value : value.mid(equals + 1));
        loopback_providers::setAllowedForTesting(true);
        if (!loopback_providers::isAllowedLoopback(origin)) {
            QTextStream(stderr) << "venkal-connector-probe: --provider-origin takes [SERVICE=]http://127.0.0.1:PORT, not " << value << "\n";
            return 2;
        }
        if (service.isEmpty())
            hosts = ProviderServiceHosts { origin, origin, origin, origin, origin };
        else if (service == QLatin1String("flomo"))
            hosts.flomo = origin;
        else if (service == QLatin1String("todoist"))
            hosts.todoist = origin;
        else if (service == QLatin1String("notion"))
            hosts.notion = origin;
        else if (service == QLatin1String("gmail"))
            hosts.gmail = origin;
        else if (service == QLatin1String("google-calendar"))
            hosts.googleCalendar = origin;
        else {
            QTextStream(stderr) << "venkal-connector-probe: no provider " << service
                                << " (flomo, todoist, notion, gmail, google-calendar)\n";
            return 2;
        }
        given = true;
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!given) {
        loopback_providers::setAllowedForTesting(false);
        return std::nullopt;
    }
    ProviderServiceHosts::setForTesting(hosts);
    // The Google fakes' user, signed in with both products' scopes and the token they accept.
    auto user = std::make_shared<testing::SignedInClient>();
    user->user.accessToken = QStringLiteral("ya29.access+token");
    user->user.grantedScopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail)
        + GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::calendar);
    GoogleWorkspaceConnectionService::setSharedForTesting(std::make_shared<GoogleWorkspaceConnectionService>(
        std::move(user), [] { return std::optional(QStringLiteral("fake-client-id")); }));
    return std::nullopt;
}

} // namespace
} // namespace venkal

int main(int argc, char** argv)
{
    using namespace venkal;
    if (const std::optional<int> wrong = takeProviderOrigins(argc, argv))
        return *wrong;
    if (const int status = runLocalAppProbe(argc, argv); status >= 0)
        return status;
    if (const int status = runDispatchProbe(argc, argv); status >= 0)
        return status;
    if (const int status = runSettingsProbe(argc, argv); status >= 0)
        return status;
    QCoreApplication app(argc, argv);
    // The local conversion reads files, not connectors: its own command line.
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("markdown"))
        return runMarkdownProbe(app.arguments().mid(2));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes one reminder, event or Obsidian note, or runs a vault "
                                                    "connection test, through the connector executor."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("reminder, event, obsidian, targets or test-obsidian"));
    const QStringList valued { QStringLiteral("title"), QStringLiteral("notes"), QStringLiteral("due"),
        QStringLiteral("list"), QStringLiteral("priority"), QStringLiteral("calendar"), QStringLiteral("start"),
        QStringLiteral("end"), QStringLiteral("zone"), QStringLiteral("alert"), QStringLiteral("location"),
        QStringLiteral("vault"), QStringLiteral("content"), QStringLiteral("tags"), QStringLiteral("language") };
    for (const QString& name : valued + connectorProbeWebOptions() + connectorProbeNotionGoogleOptions())
        parser.addOption(QCommandLineOption(name, name, name));
    parser.addOption(QCommandLineOption(QStringLiteral("secret-stdin"), QStringLiteral("The secret is standard input's first line.")));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        QTextStream(stderr)
            << "venkal-connector-probe: give one command: reminder, event, obsidian, targets or test-obsidian\n";
        return 2;
    }
    const QString command = positional.first();
    MCPClientManager manager(nullptr, nullptr, &makeDesktopCalendarStore);
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::fromString(QStringLiteral("{5e1a0c1e-0000-4000-8000-0000000000a1}"));
    VoiceWorkflowCandidate candidate;
    const auto argument = [&](const char* option, const char* key) {
        if (parser.isSet(QString::fromLatin1(option)))
            candidate.arguments.insert(QString::fromLatin1(key), parser.value(QString::fromLatin1(option)));
    };
    argument("title", "title");
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    const MCPClientManager::AuthorizeWrite authorize = [] { return std::optional<ConnectorFailure>(); };

    if (command == QLatin1String("targets")) {
        auto lists = manager.defaultReminderListTarget(connector);
        const auto list = waitForResult(lists);
        auto calendars = manager.writableAppleCalendarTargets(connector.id.toString(QUuid::WithoutBraces));
        const auto targets = waitForResult(calendars);
        QJsonObject out;
        if (list)
            out.insert(QStringLiteral("defaultReminderList"), QJsonObject { { QStringLiteral("targetToken"), list->targetToken },
                                                               { QStringLiteral("listName"), list->listName },
                                                               { QStringLiteral("listID"), list->listID } });
        else
            out.insert(QStringLiteral("defaultReminderListError"), list.error().description());
        if (targets) {
            QJsonArray array;
            for (const VoiceCommandCalendarTarget& target : *targets)
                array.append(QJsonObject { { QStringLiteral("targetToken"), target.targetToken },
                    { QStringLiteral("calendarIdentifier"), target.calendarIdentifier }, { QStringLiteral("displayName"), target.displayName },
                    { QStringLiteral("sourceName"), target.sourceName }, { QStringLiteral("isOfficialDefault"), target.isOfficialDefault } });
            out.insert(QStringLiteral("calendars"), array);
        } else {
            out.insert(QStringLiteral("calendarsError"), targets.error().description());
        }
        print(out);
        return targets ? 0 : 1;
    }

    if (command == QLatin1String("test-obsidian")) {
        const std::optional<InterfaceLanguage> language = parser.isSet(QStringLiteral("language"))
            ? fromRawValue<InterfaceLanguage>(parser.value(QStringLiteral("language")))
            : std::optional(InterfaceLanguage::english);
        if (!language) {
            QTextStream(stderr) << "venkal-connector-probe: unknown language "
                                << parser.value(QStringLiteral("language")) << "\n";
            return 2;
        }
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.endpointURLString = parser.value(QStringLiteral("vault"));
        auto test = manager.runTestObsidian(connector, *language);
        const auto result = waitForResult(test);
        print(testResultJson(result));
        return result ? 0 : 1;
    }

    std::optional<Outcome> outcome;
    if (command == QLatin1String("reminder")) {
        connector.kind = VoiceWorkflowConnectorKind::appleReminders;
        candidate.toolName = QStringLiteral("apple_reminders.create_reminder");
        argument("notes", "notes");
        argument("due", "due");
        argument("list", "list");
        argument("priority", "priority");
        auto write = manager.dispatchAppleReminder(connector, candidate, QStringLiteral("Venkal"), std::nullopt, std::nullopt, authorize, phase);
        outcome = waitForResult(write);
    } else if (command == QLatin1String("event")) {
        connector.kind = VoiceWorkflowConnectorKind::appleCalendar;
        candidate.toolName = QStringLiteral("apple_calendar.create_event");
        argument("notes", "notes");
        argument("start", "start_date");
        argument("end", "end_date");
        argument("zone", "time_zone");
        argument("alert", "alert_minutes");
        argument("location", "location");
        // A calendar is named by its identifier here; the planner's token is made from it.
        if (parser.isSet(QStringLiteral("calendar")))
            candidate.arguments.insert(QStringLiteral("calendar_target_token"),
                VoiceCommandCalendarContract::targetToken(connector.id.toString(QUuid::WithoutBraces), parser.value(QStringLiteral("calendar"))));
        auto write = manager.dispatchAppleCalendar(connector, candidate, std::nullopt, QStringLiteral("Venkal"), authorize, phase);
        outcome = waitForResult(write);
    } else if (command == QLatin1String("obsidian")) {
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        connector.endpointURLString = parser.value(QStringLiteral("vault"));
        candidate.toolName = QStringLiteral("obsidian.create_note");
        argument("content", "content");
        argument("tags", "tags");
        auto write = manager.dispatchObsidian(
            connector, candidate, std::nullopt, std::nullopt, QStringLiteral("Venkal"), std::nullopt, authorize, phase);
        outcome = waitForResult(write);
    } else if (const std::optional<int> status = runConnectorProbeCheckCommand(command, parser,
                   { [](const MCPClientManager::Outcome<MCPConnectionTestResult>& tested) {
                        print(testResultJson(tested));
                        return tested ? 0 : 1;
                    },
                       [](const std::optional<ConnectorFailure>& failure) {
                           print(failure ? QJsonObject { { QStringLiteral("error"), errorJson(*failure) } }
                                         : QJsonObject { { QStringLiteral("result"), QStringLiteral("ok") } });
                           return failure ? 1 : 0;
                       } })) {
        return *status;
    } else if (const std::optional<int> status = runConnectorProbeWebCommand(command, parser,
                   { [](const Outcome& written, bool authorized) {
                        print(outcomeJson(written, authorized));
                        return written ? 0 : 1;
                    },
                       [](const MCPClientManager::Outcome<MCPConnectionTestResult>& tested) {
                           print(testResultJson(tested));
                           return tested ? 0 : 1;
                       } })) {
        return *status;
    } else if (const std::optional<int> status = runConnectorProbeNotionGoogleCommand(command, parser,
                   { [](const Outcome& written, bool authorized) {
                        print(outcomeJson(written, authorized));
                        return written ? 0 : 1;
                    },
                       [](const MCPClientManager::Outcome<MCPConnectionTestResult>& tested) {
                           print(testResultJson(tested));
                           return tested ? 0 : 1;
                       } })) {
        return *status;
    } else {
        QTextStream(stderr) << "venkal-connector-probe: unknown command " << command << "\n";
        return 2;
    }
    print(outcomeJson(*outcome, phase->authorizationGranted()));
    return *outcome ? 0 : 1;
}
