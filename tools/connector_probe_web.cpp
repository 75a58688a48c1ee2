// The web provider commands of venkal-connector-probe:
//
//   venkal-connector-probe flomo --connector ID [--endpoint URL] --content C
//   venkal-connector-probe todoist --connector ID --title T [--notes N] [--due D] [--priority P]
//   venkal-connector-probe things --title T [--notes N] [--when W]
//   venkal-connector-probe remote-mcp --connector ID --endpoint URL --tool NAME --content C
//   venkal-connector-probe test --kind flomo|todoist|things|remote-mcp --connector ID [--endpoint URL]
//
// The secret (a Flomo webhook address or token, a Todoist token, a server's bearer token) is the
// keyring's item of the connector ID, as the program saved it; with --secret-stdin it is read from
// the first line of standard input instead. It is never taken from the command line, where the
// process list and the shell's history would keep it.

#include "tools/connector_probe_web.h"

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/tasks/wait_for_result.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QNetworkAccessManager>
#include <QTextStream>

namespace venkal {
namespace {

} // namespace

QStringList connectorProbeWebOptions()
{
    return { QStringLiteral("connector"), QStringLiteral("endpoint"), QStringLiteral("when"), QStringLiteral("tool"),
        QStringLiteral("kind") };
}

std::optional<int> runConnectorProbeWebCommand(
    const QString& command, const QCommandLineParser& parser, const ConnectorProbeWebPrinters& printers)
{
    static const QStringList commands { QStringLiteral("flomo"), QStringLiteral("todoist"), QStringLiteral("things"),
        QStringLiteral("remote-mcp"), QStringLiteral("test") };
    if (!commands.contains(command))
        return std::nullopt;

    std::shared_ptr<ConnectedAppCredentialReading> credentials;
    if (parser.isSet(QStringLiteral("secret-stdin")))
        credentials = std::make_shared<ProbeSecret>(QTextStream(stdin).readLine());
    else
        credentials = std::make_shared<VoiceWorkflowCredentialStore>();
    QNetworkAccessManager network;
    MCPClientManager manager(&network, credentials, {});

    VoiceWorkflowConnectorConfig connector;
    connector.id = parser.isSet(QStringLiteral("connector")) ? QUuid::fromString(parser.value(QStringLiteral("connector")))
                                                             : QUuid::createUuid();
    connector.endpointURLString = parser.value(QStringLiteral("endpoint"));
    VoiceWorkflowCandidate candidate;
    for (const char* key : { "title", "notes", "due", "priority", "content", "when" }) {
        if (parser.isSet(QString::fromLatin1(key)))
            candidate.arguments.insert(QString::fromLatin1(key), parser.value(QString::fromLatin1(key)));
    }
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    const MCPClientManager::AuthorizeWrite authorize = [] { return std::optional<ConnectorFailure>(); };

    if (command == QLatin1String("test")) {
        const QString kind = parser.value(QStringLiteral("kind"));
        std::optional<MCPClientManager::Outcome<MCPConnectionTestResult>> result;
        if (kind == QLatin1String("flomo")) {
            connector.kind = VoiceWorkflowConnectorKind::flomoMCP;
            auto test = manager.runTestFlomo(connector, InterfaceLanguage::english);
            result = waitForResult(test);
        } else if (kind == QLatin1String("todoist")) {
            connector.kind = VoiceWorkflowConnectorKind::todoistAPI;
            auto test = manager.runTestTodoist(connector, InterfaceLanguage::english);
            result = waitForResult(test);
        } else if (kind == QLatin1String("things")) {
            connector.kind = VoiceWorkflowConnectorKind::thingsURLScheme;
            result = manager.runTestThings(connector);
        } else if (kind == QLatin1String("remote-mcp")) {
            connector.kind = VoiceWorkflowConnectorKind::remoteMCP;
            auto test = manager.runConnectionTest(connector, InterfaceLanguage::english);
            result = waitForResult(test);
        } else {
            QTextStream(stderr) << "venkal-connector-probe: test needs --kind flomo, todoist, things or remote-mcp\n";
            return 2;
        }
        return printers.test(*result);
    }

    std::optional<MCPClientManager::Outcome<MCPDispatchResult>> outcome;
    if (command == QLatin1String("flomo")) {
        connector.kind = VoiceWorkflowConnectorKind::flomoMCP;
        candidate.toolName = parser.isSet(QStringLiteral("endpoint")) ? QStringLiteral("memo_create") : QStringLiteral("flomo.create_memo");
        auto write = manager.dispatchFlomo(connector, candidate, std::nullopt, std::nullopt, authorize, phase);
        outcome = waitForResult(write);
    } else if (command == QLatin1String("todoist")) {
        connector.kind = VoiceWorkflowConnectorKind::todoistAPI;
        candidate.toolName = QStringLiteral("todoist.create_task");
        auto write = manager.dispatchTodoist(connector, candidate, QStringLiteral("Venkal"), authorize, phase);
        outcome = waitForResult(write);
    } else if (command == QLatin1String("things")) {
        connector.kind = VoiceWorkflowConnectorKind::thingsURLScheme;
        candidate.toolName = QStringLiteral("things.create_todo");
        auto write = manager.dispatchThings(connector, candidate, QStringLiteral("Venkal"), authorize, phase);
        outcome = waitForResult(write);
    } else {
        connector.kind = VoiceWorkflowConnectorKind::remoteMCP;
        candidate.toolName = parser.value(QStringLiteral("tool"));
        auto write = manager.dispatchRemoteMCP(connector, candidate, std::nullopt, authorize, phase);
        outcome = waitForResult(write);
    }
    return printers.write(*outcome, phase->authorizationGranted());
}

} // namespace venkal
